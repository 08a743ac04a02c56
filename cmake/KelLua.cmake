# The engine's Lua 5.1 core: the pristine sources fetched by tools/setup.sh,
# copied into the build tree, patched with the engine's additions
# (patches/lua-5.1.5/*.patch, applied in name order) and compiled as C++ so
# that a Lua error unwinds C++ frames and runs their destructors.

set(KEL_LUA_PRISTINE "${KEL_THIRD_PARTY}/lua-5.1.5/src")
if(NOT EXISTS "${KEL_LUA_PRISTINE}/lua.h")
  message(FATAL_ERROR "Lua sources missing in ${KEL_LUA_PRISTINE}: run tools/setup.sh first")
endif()

set(KEL_LUA_SRC "${CMAKE_BINARY_DIR}/lua-src")
file(GLOB KEL_LUA_PATCHES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/patches/lua-5.1.5/*.patch")
list(SORT KEL_LUA_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KEL_LUA_PATCHES})

# Re-copy and re-patch whenever the patch set changes.
set(_kel_lua_stamp_text "")
foreach(p ${KEL_LUA_PATCHES})
  file(SHA256 "${p}" _h)
  string(APPEND _kel_lua_stamp_text "${p} ${_h}\n")
endforeach()
set(_kel_lua_stamp "${KEL_LUA_SRC}/.kel-patches")
set(_kel_lua_old "")
if(EXISTS "${_kel_lua_stamp}")
  file(READ "${_kel_lua_stamp}" _kel_lua_old)
endif()
if(NOT _kel_lua_old STREQUAL _kel_lua_stamp_text OR NOT EXISTS "${KEL_LUA_SRC}/lua.h")
  file(REMOVE_RECURSE "${KEL_LUA_SRC}")
  file(COPY "${KEL_LUA_PRISTINE}/" DESTINATION "${KEL_LUA_SRC}")
  foreach(p ${KEL_LUA_PATCHES})
    execute_process(COMMAND patch -p1 --forward --quiet -i "${p}"
                    WORKING_DIRECTORY "${KEL_LUA_SRC}" RESULT_VARIABLE _r)
    if(NOT _r EQUAL 0)
      message(FATAL_ERROR "Lua patch ${p} does not apply")
    endif()
  endforeach()
  file(WRITE "${_kel_lua_stamp}" "${_kel_lua_stamp_text}")
endif()
# The Debian tree's luaconf.h names a generated header for its default paths.
file(WRITE "${KEL_LUA_SRC}/lua5.1-deb-multiarch.h" "#define DEB_HOST_MULTIARCH \"${CMAKE_LIBRARY_ARCHITECTURE}\"\n")

set(KEL_LUA_CORE_FILES
  lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser
  lstate lstring ltable ltm lundump lvm lzio
  lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(KEL_LUA_SOURCES "")
foreach(f ${KEL_LUA_CORE_FILES})
  list(APPEND KEL_LUA_SOURCES "${KEL_LUA_SRC}/${f}.c")
endforeach()
set_source_files_properties(${KEL_LUA_SOURCES} PROPERTIES LANGUAGE CXX)

add_library(kel_lua STATIC ${KEL_LUA_SOURCES})
target_include_directories(kel_lua PUBLIC "${KEL_LUA_SRC}")
target_compile_definitions(kel_lua PUBLIC LUA_USE_POSIX LUA_USE_DLOPEN)
target_compile_options(kel_lua PRIVATE -w)
target_link_libraries(kel_lua PUBLIC m dl)

# The project's own compiler: emits the engine's chunk format.
set_source_files_properties("${KEL_LUA_SRC}/luac.c" "${KEL_LUA_SRC}/print.c" PROPERTIES LANGUAGE CXX)
add_executable(zolvin-luac "${KEL_LUA_SRC}/luac.c" "${KEL_LUA_SRC}/print.c")
target_compile_options(zolvin-luac PRIVATE -w)
target_link_libraries(zolvin-luac PRIVATE kel_lua)

# Debian's static Lua C modules, linked into the one Lua core of the process.
set(KEL_LUA_MODULE_NAMES lpeg filesystem socket mime bitop)
set(KEL_LUA_MODULE_LIBS "")
foreach(m ${KEL_LUA_MODULE_NAMES})
  find_library(KEL_LUA_MOD_${m} NAMES liblua5.1-${m}.a REQUIRED)
  list(APPEND KEL_LUA_MODULE_LIBS "${KEL_LUA_MOD_${m}}")
endforeach()
add_library(kel_lua_modules INTERFACE)
target_link_libraries(kel_lua_modules INTERFACE ${KEL_LUA_MODULE_LIBS} kel_lua)

# Directory of Debian's pure-Lua modules (dkjson, socket.lua, ltn12.lua...).
set(KEL_SYSTEM_LUA_DIR "/usr/share/lua/5.1")
