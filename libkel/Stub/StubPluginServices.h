// Stand-in for the plugin interface entries the Lua context calls while it
// opens the libraries: the provider base class for "native.popup" and the
// loaders of the class modules ZolvinPrototype, ZolvinLibrary and
// ZolvinProvider. They register preload entries only for class modules that
// are embedded in this build; the provider base module derives its class
// from ZolvinProvider when it is required. Replaced by the plugin interface's own
// definitions: delete this file and include theirs in its place.
#ifndef KEL_STUB_PLUGIN_SERVICES_H
#define KEL_STUB_PLUGIN_SERVICES_H

struct lua_State;

void ZolvinLibraryInitialize(lua_State* L, void* userdataProxyHelper);
void ZolvinLibraryProviderDefine(lua_State* L, const char* libraryName);

#endif
