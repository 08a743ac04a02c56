// Stand-in for the plugin interface's Lua helper that renders one property
// as a "key": value text, used by the property dumps of proxies and userdata
// proxies (their "_properties" key). Replaced by the plugin interface's own
// ZolvinLuaPropertyToJSON: delete this file pair and include theirs in its
// place.
#ifndef KEL_STUB_PLUGIN_LUA_HELPERS_H
#define KEL_STUB_PLUGIN_LUA_HELPERS_H

#include <cstddef>

struct lua_State;

// Writes the value at index as one "key": value entry at buffer + position
// (room bytes left there, terminator included); answers the characters of
// the entry written, 0 when the value yields none. Numbers with %g,
// booleans and nil as quoted words, strings quoted with '"' and '\' escaped,
// a table (at position 0 only) as its entries between braces, and a path,
// fill or stroke userdata proxy as its "_properties" text between braces.
int ZolvinLuaPropertyToJSON(lua_State* L, int index, const char* key, char* buffer, size_t room, int position);

#endif
