# LuaSocket's socket/http.lua, copied from the system's Lua folder and
# patched with the engine's changes (patches/luasocket/*.patch, in name
# order) into the build folder; KEL_SOCKET_HTTP_LUA names the result. The
# file is written only when its text changes, so the embedded chunk is
# rebuilt only then.
set(_src "${KEL_SYSTEM_LUA_DIR}/socket/http.lua")
set(_dir "${CMAKE_BINARY_DIR}/luasocket")
set(_work "${_dir}/work")
file(REMOVE_RECURSE "${_work}")
file(MAKE_DIRECTORY "${_work}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_src}")
configure_file("${_src}" "${_work}/http.lua" COPYONLY)
file(GLOB _patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/patches/luasocket/*.patch")
list(SORT _patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_patches})
kel_apply_patches(LuaSocket "${_work}" ${_patches})
file(READ "${_work}/http.lua" _text)
if(_text MATCHES "require *[(]? *[\"']ssl")
  message(FATAL_ERROR "${_src}: a require of LuaSec's modules under their own names is left")
endif()
configure_file("${_work}/http.lua" "${_dir}/http.lua" COPYONLY)
set(KEL_SOCKET_HTTP_LUA "${_dir}/http.lua")
