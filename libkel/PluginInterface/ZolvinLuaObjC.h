// ZolvinLuaObjC: the conversions between Lua values and plugin values
// (ZolvinValue.h), in one class of static functions, with plain-function
// wrappers of the same roles for the host view's code. The exported
// functions ZolvinLuaToValue, ZolvinLuaCreateDictionary and
// ZolvinLuaPushValue are these.
//
// Lua to values: booleans, numbers and strings (the bytes up to the first
// zero byte; kept when valid UTF-8, else read as Mac OS Roman), tables as
// dictionaries (array-like ones too, with number keys). Values to Lua:
// strings, booleans, numbers, arrays as array tables, dictionaries as
// tables (number keys stay numbers). Nulls, data and images have no Lua
// counterpart. A table that holds itself or nests deeper than
// ZOLVIN_VALUE_MAX_DEPTH leaves that entry out; a push that would have to
// cut so pushes nothing and answers false. Nothing here raises a Lua error
// or logs.
//
// Main thread only.
#ifndef KEL_PLUGINS_ZOLVINLUAOBJC_H
#define KEL_PLUGINS_ZOLVINLUAOBJC_H

#include "ZolvinValue.h"

extern "C" {
#include "lua.h"
}

namespace Kel {
class MKeyValueCoding;
}

class ZolvinLuaObjC
{
public:
    // A new value the caller releases, or null.
    static ZolvinValue ToValue(lua_State* L, int index);
    // A new dictionary of the table at the absolute index (1 or more); null
    // for another index or when no table lies there.
    static ZolvinValue ToDictionary(lua_State* L, int index);
    // Sets one field of the table at index per entry that converts; nothing
    // when no table lies there.
    static void CopyEntries(lua_State* L, ZolvinValue dictionary, int index);
    // Pushes the table and answers true, or nothing and false when nesting
    // was cut.
    static bool PushTable(lua_State* L, ZolvinValue dictionary);
    // Pushes the table (unless nesting was cut); true when every element
    // converted: the others leave holes.
    static bool PushArray(lua_State* L, ZolvinValue array);
    // Pushes one value and answers true, or pushes nothing and answers false.
    static bool PushLuaValue(lua_State* L, ZolvinValue value);

    // The object's value for the key through PushLuaValue: the number of
    // values pushed (0 when it has none).
    static int PushLuaValueForKey(lua_State* L, const Kel::MKeyValueCoding& object, const char* key);
    // Converts the value at index and sets it for the key; false (nothing
    // changed) when it converts to nothing.
    static bool SetLuaValueForKey(lua_State* L, Kel::MKeyValueCoding& object, int index, const char* key);

private:
    struct Path;

    static ZolvinValue ToValue(lua_State* L, int index, Path& path);
    static ZolvinValue ToDictionary(lua_State* L, int index, Path& path);
    static ZolvinValue ToString(lua_State* L, int index);
    // Pushes one value (true) or nothing; whole turns false when an entry
    // was cut by the depth limit (or the stack ran out).
    static bool Push(lua_State* L, ZolvinValue value, int depth, bool& whole);
    static void CopyEntries(lua_State* L, ZolvinValue dictionary, int index, int depth, bool& whole);
};

ZolvinValue LuaObjCToValue(lua_State* L, int index);
ZolvinValue LuaObjCToDictionary(lua_State* L, int index);
void LuaObjCCopyEntries(lua_State* L, int index, ZolvinValue dictionary);
bool LuaObjCPushTable(lua_State* L, ZolvinValue dictionary);
bool LuaObjCPushArray(lua_State* L, ZolvinValue array);
bool LuaObjCPushValue(lua_State* L, ZolvinValue value);

#endif // KEL_PLUGINS_ZOLVINLUAOBJC_H
