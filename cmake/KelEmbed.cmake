# Embedded Lua modules: every resources/lua/NAME.lua and every shader chunk
# resources/shaders/NAME.lua is compiled with the project's luac (stripped)
# and turned into a C++ file that defines
#   const unsigned char* Kel_ChunkBytes_NAME(size_t* count);
#   int Kel_ChunkLoad_NAME(lua_State* L);
# plus a registry (Kel_EmbeddedChunks) listing every module by name.
#
# Lua sources from elsewhere (pure-Lua modules of system packages) are
# embedded the same way through EXTRA, given as pairs of module name and
# source file:
#   kel_embed_lua_modules(kel EXTRA dkjson /usr/share/lua/5.1/dkjson.lua)
# A module name may hold dots; its C++ symbols use it with every character
# that cannot appear in an identifier replaced by an underscore.

# kel_embed_lua_chunks(<target> <name> <source> ...) compiles each source
# into its C++ getter and loader in the target, without a registry entry:
# for chunks that only their own code loads (a plugin's Lua half).
function(kel_embed_lua_chunks target)
  set(_out_dir "${CMAKE_BINARY_DIR}/embedded")
  file(MAKE_DIRECTORY "${_out_dir}")
  set(_pairs ${ARGN})
  while(_pairs)
    list(POP_FRONT _pairs name src)
    string(MAKE_C_IDENTIFIER "${name}" ident)
    set(_chunk "${_out_dir}/${name}.lu")
    set(_cpp "${_out_dir}/${name}.cpp")
    add_custom_command(
      OUTPUT "${_cpp}"
      COMMAND zolvin-luac -s -o "${_chunk}" "${src}"
      COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DIDENT=${ident} -DSOURCE=${src}
              -DCHUNK=${_chunk} -DOUT=${_cpp}
              -P "${CMAKE_SOURCE_DIR}/cmake/KelEmbedChunk.cmake"
      DEPENDS "${src}" zolvin-luac "${CMAKE_SOURCE_DIR}/cmake/KelEmbedChunk.cmake"
      COMMENT "Embedding Lua module ${name}"
      VERBATIM)
    target_sources(${target} PRIVATE "${_cpp}")
  endwhile()
endfunction()

function(kel_embed_lua_modules target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "EXTRA")
  list(LENGTH _arg_EXTRA _extra_count)
  math(EXPR _odd "${_extra_count} % 2")
  if(_odd)
    message(FATAL_ERROR "kel_embed_lua_modules: EXTRA takes pairs of module name and source file")
  endif()

  file(GLOB _sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/lua/*.lua"
    "${CMAKE_SOURCE_DIR}/resources/shaders/*.lua")
  list(SORT _sources)
  set(_names "")
  foreach(src ${_sources})
    get_filename_component(name "${src}" NAME_WE)
    # Chunk names are file names, so one name may come from one folder only.
    if("${name}" IN_LIST _names)
      message(FATAL_ERROR "kel_embed_lua_modules: module ${name} exists in more than one resources folder")
    endif()
    list(APPEND _names "${name}")
    set(_src_${name} "${src}")
  endforeach()
  while(_arg_EXTRA)
    list(POP_FRONT _arg_EXTRA name src)
    get_source_file_property(_generated "${src}" GENERATED)
    if(NOT EXISTS "${src}" AND NOT _generated)
      message(FATAL_ERROR "kel_embed_lua_modules: ${src} (module ${name}) does not exist")
    endif()
    if("${name}" IN_LIST _names)
      message(FATAL_ERROR "kel_embed_lua_modules: module ${name} is embedded twice")
    endif()
    list(APPEND _names "${name}")
    set(_src_${name} "${src}")
  endwhile()
  list(SORT _names)

  set(_out_dir "${CMAKE_BINARY_DIR}/embedded")
  set(_pairs "")
  foreach(name ${_names})
    list(APPEND _pairs "${name}" "${_src_${name}}")
  endforeach()
  kel_embed_lua_chunks(${target} ${_pairs})

  # The registry of every embedded module, in name order.
  set(_reg "${_out_dir}/EmbeddedChunks.cpp")
  set(_text "// Generated: the table of embedded Lua modules.\n#include \"Lua/EmbeddedChunks.h\"\n\n")
  foreach(name ${_names})
    string(MAKE_C_IDENTIFIER "${name}" ident)
    string(APPEND _text "const unsigned char* Kel_ChunkBytes_${ident}(size_t* count);\nint Kel_ChunkLoad_${ident}(lua_State* L);\n")
  endforeach()
  string(APPEND _text "\nstatic const Kel_EmbeddedChunk kChunks[] = {\n")
  foreach(name ${_names})
    string(MAKE_C_IDENTIFIER "${name}" ident)
    string(APPEND _text "  { \"${name}\", &Kel_ChunkBytes_${ident}, &Kel_ChunkLoad_${ident} },\n")
  endforeach()
  string(APPEND _text "  { nullptr, nullptr, nullptr }\n};\n\nconst Kel_EmbeddedChunk* Kel_EmbeddedChunks() { return kChunks; }\n")
  file(CONFIGURE OUTPUT "${_reg}.in" CONTENT "${_text}")
  configure_file("${_reg}.in" "${_reg}" COPYONLY)
  target_sources(${target} PRIVATE "${_reg}")
endfunction()
