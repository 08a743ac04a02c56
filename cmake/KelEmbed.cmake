# Embedded Lua modules: every resources/lua/NAME.lua and every shader chunk
# resources/shaders/NAME.lua is compiled with the project's luac (stripped)
# and turned into a C++ file that defines
#   const unsigned char* Kel_ChunkBytes_NAME(size_t* count);
#   int Kel_ChunkLoad_NAME(lua_State* L);
# plus a registry (Kel_EmbeddedChunks) listing every module by name.

function(kel_embed_lua_modules target)
  file(GLOB _sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/lua/*.lua"
    "${CMAKE_SOURCE_DIR}/resources/shaders/*.lua")
  # Chunk names are file names, so one name may come from one folder only.
  set(_seen "")
  foreach(src ${_sources})
    get_filename_component(name "${src}" NAME_WE)
    if(name IN_LIST _seen)
      message(FATAL_ERROR "Embedded Lua module '${name}' exists in more than one resources folder")
    endif()
    list(APPEND _seen "${name}")
  endforeach()
  list(SORT _sources)
  set(_out_dir "${CMAKE_BINARY_DIR}/embedded")
  file(MAKE_DIRECTORY "${_out_dir}")
  set(_generated "")
  set(_names "")
  foreach(src ${_sources})
    get_filename_component(name "${src}" NAME_WE)
    set(_chunk "${_out_dir}/${name}.lu")
    set(_cpp "${_out_dir}/${name}.cpp")
    add_custom_command(
      OUTPUT "${_cpp}"
      COMMAND zolvin-luac -s -o "${_chunk}" "${src}"
      COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DCHUNK=${_chunk} -DOUT=${_cpp}
              -P "${CMAKE_SOURCE_DIR}/cmake/KelEmbedChunk.cmake"
      DEPENDS "${src}" zolvin-luac "${CMAKE_SOURCE_DIR}/cmake/KelEmbedChunk.cmake"
      COMMENT "Embedding Lua module ${name}"
      VERBATIM)
    list(APPEND _generated "${_cpp}")
    list(APPEND _names "${name}")
  endforeach()

  # The registry of every embedded module, in name order.
  list(SORT _names)
  set(_reg "${_out_dir}/EmbeddedChunks.cpp")
  set(_text "// Generated: the table of embedded Lua modules.\n#include \"EmbeddedChunks.h\"\n\n")
  foreach(name ${_names})
    string(APPEND _text "const unsigned char* Kel_ChunkBytes_${name}(size_t* count);\nint Kel_ChunkLoad_${name}(lua_State* L);\n")
  endforeach()
  string(APPEND _text "\nstatic const Kel_EmbeddedChunk kChunks[] = {\n")
  foreach(name ${_names})
    string(APPEND _text "  { \"${name}\", &Kel_ChunkBytes_${name}, &Kel_ChunkLoad_${name} },\n")
  endforeach()
  string(APPEND _text "  { nullptr, nullptr, nullptr }\n};\n\nconst Kel_EmbeddedChunk* Kel_EmbeddedChunks() { return kChunks; }\n")
  file(CONFIGURE OUTPUT "${_reg}.in" CONTENT "${_text}")
  configure_file("${_reg}.in" "${_reg}" COPYONLY)
  target_sources(${target} PRIVATE ${_generated} "${_reg}")
endfunction()
