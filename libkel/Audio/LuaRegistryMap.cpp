/*
 * Keeps each map as one Lua table in a private state, reached through a reference in that state's
 * registry. Every access pushes the table and the key, does a raw get or set, then pops back to
 * the starting stack height. Create makes the state and its map owns it; CreateShare adds more
 * tables to the same state. Free on the owner closes the state and every table in it, so share
 * maps must be freed before the owner. Raw access ignores metatables, and a string handed back
 * stays valid only while its entry stays in the table.
 */
#include "Audio/LuaRegistryMap.h"

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

LuaRegistryMap::LuaRegistryMap(lua_State* L, int tableRef, bool ownsState)
:   fL(L),
    fTableRef(tableRef),
    fOwnsState(ownsState)
{
}

int LuaRegistryMap::MakeTable(lua_State* L, int arrayHint, int hashHint)
{
    // Negative hints are clamped to 0, which lets Lua size the table as it grows. luaL_ref pops
    // the new table and returns the key that PushTable later uses.
    lua_createtable(L, arrayHint > 0 ? arrayHint : 0, hashHint > 0 ? hashHint : 0);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRegistryMap* LuaRegistryMap::Create(lua_Alloc allocator, void* userdata, int arrayHint, int hashHint)
{
    // A null allocator selects luaL_newstate's default allocator; a non-null one receives userdata
    // on each allocation.
    lua_State* L = allocator ? lua_newstate(allocator, userdata) : luaL_newstate();
    if (!L)
    {
        return nullptr;
    }
    // Only this path sets ownsState, so one map per state closes it.
    return new LuaRegistryMap(L, MakeTable(L, arrayHint, hashHint), true);
}

LuaRegistryMap* LuaRegistryMap::CreateShare(const LuaRegistryMap& shared, int arrayHint, int hashHint)
{
    return new LuaRegistryMap(shared.fL, MakeTable(shared.fL, arrayHint, hashHint), false);
}

void LuaRegistryMap::FreeShare(LuaRegistryMap* map)
{
    if (!map)
    {
        return;
    }
    // Dropping the reference leaves the table unreachable, and the full collection reclaims it and
    // its strings at once rather than at a later cycle.
    luaL_unref(map->fL, LUA_REGISTRYINDEX, map->fTableRef);
    lua_gc(map->fL, LUA_GCCOLLECT, 0);
    delete map;
}

void LuaRegistryMap::Free(LuaRegistryMap* map)
{
    if (!map)
    {
        return;
    }
    if (map->fOwnsState)
    {
        // Closing frees every table in the state, share maps' tables included, so no share map may
        // be used after this.
        lua_close(map->fL);
    }
    else
    {
        luaL_unref(map->fL, LUA_REGISTRYINDEX, map->fTableRef);
    }
    delete map;
}

void LuaRegistryMap::PushTable() const
{
    lua_rawgeti(fL, LUA_REGISTRYINDEX, fTableRef);
}

const char* LuaRegistryMap::SetPointerForStringKey(const char* key, const void* value)
{
    PushTable();
    lua_pushstring(fL, key);
    // The pointer is taken from the string on the stack; once rawset stores that string as a key,
    // the table keeps it alive after the pop.
    const char* copy = lua_tostring(fL, -1);
    lua_pushlightuserdata(fL, const_cast<void*>(value));
    lua_rawset(fL, -3);
    lua_pop(fL, 1);
    return copy;
}

void LuaRegistryMap::SetStringForPointerKey(const void* key, const char* value)
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_pushstring(fL, value);
    lua_rawset(fL, -3);
    lua_pop(fL, 1);
}

void LuaRegistryMap::SetIntegerForPointerKey(const void* key, lua_Integer value)
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_pushinteger(fL, value);
    lua_rawset(fL, -3);
    lua_pop(fL, 1);
}

const void* LuaRegistryMap::GetPointerForStringKey(const char* key) const
{
    PushTable();
    lua_pushstring(fL, key);
    lua_rawget(fL, -2);
    const void* value = lua_touserdata(fL, -1);
    lua_pop(fL, 2);
    return value;
}

const char* LuaRegistryMap::GetStringForPointerKey(const void* key) const
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_rawget(fL, -2);
    // The table holds the string, so it outlives the pop.
    const char* value = lua_type(fL, -1) == LUA_TSTRING ? lua_tostring(fL, -1) : nullptr;
    lua_pop(fL, 2);
    return value;
}

lua_Integer LuaRegistryMap::GetIntegerForPointerKey(const void* key) const
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_rawget(fL, -2);
    // A missing entry reads nil, which lua_tointeger turns into 0, so a first increment computes 0
    // + 1 = 1.
    const lua_Integer value = lua_tointeger(fL, -1);
    lua_pop(fL, 2);
    return value;
}

bool LuaRegistryMap::ExistsPointerKey(const void* key) const
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_rawget(fL, -2);
    const bool exists = !lua_isnil(fL, -1);
    lua_pop(fL, 2);
    return exists;
}

bool LuaRegistryMap::ExistsStringKey(const char* key) const
{
    PushTable();
    lua_pushstring(fL, key);
    lua_rawget(fL, -2);
    const bool exists = !lua_isnil(fL, -1);
    lua_pop(fL, 2);
    return exists;
}

void LuaRegistryMap::RemoveStringKey(const char* key)
{
    PushTable();
    lua_pushstring(fL, key);
    lua_pushnil(fL);
    lua_rawset(fL, -3);
    lua_pop(fL, 1);
}

void LuaRegistryMap::RemovePointerKey(const void* key)
{
    PushTable();
    lua_pushlightuserdata(fL, const_cast<void*>(key));
    lua_pushnil(fL);
    lua_rawset(fL, -3);
    lua_pop(fL, 1);
}

int LuaRegistryMap::Count() const
{
    PushTable();
    int count = 0;
    lua_pushnil(fL);
    // Counts by walking every entry, so the cost grows with the size of the map.
    while (lua_next(fL, -2))
    {
        ++count;
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1);
    return count;
}

bool LuaRegistryMap::IsEmpty() const
{
    PushTable();
    lua_pushnil(fL);
    const bool empty = 0 == lua_next(fL, -2);
    // On an empty table lua_next pops the key and pushes nothing, leaving only the table (1 slot);
    // otherwise it leaves table, key and value (3 slots).
    lua_settop(fL, lua_gettop(fL) - (empty ? 1 : 3));
    return empty;
}

void LuaRegistryMap::Clear()
{
    PushTable();
    // Setting the current key to nil during lua_next is allowed; restarting
    // from nil each time keeps it simple.
    lua_pushnil(fL);
    while (lua_next(fL, -2))
    {
        lua_pop(fL, 1);
        // The stack here is table, key. The key is copied and paired with nil, and rawset on the
        // table at -4 pops both, leaving the original key for the next lua_next.
        lua_pushvalue(fL, -1);
        lua_pushnil(fL);
        lua_rawset(fL, -4);
    }
    lua_pop(fL, 1);
}

void LuaRegistryMap::ReadValue(lua_State* L, Iterator& it)
{
    it.valueType = lua_type(L, -1);
    switch (it.valueType)
    {
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
        it.pointerValue = lua_touserdata(L, -1);
        break;
    case LUA_TSTRING:
        it.stringValue = lua_tostring(L, -1);
        break;
    case LUA_TNUMBER:
        it.numberValue = lua_tonumber(L, -1);
        break;
    default:
        // Booleans, tables and functions are reported as LUA_TNONE, so a caller only sees the
        // three kinds of value it can read.
        it.valueType = LUA_TNONE;
        break;
    }
    lua_pop(L, 1);
}

LuaRegistryMap::Iterator LuaRegistryMap::GetIteratorAtStringKey(const char* key)
{
    Iterator it;
    it.map = this;
    PushTable();
    lua_pushstring(fL, key);
    lua_rawget(fL, -2);
    // A nil result means the key is absent; the iterator then keeps tableRef at kNotFound and
    // atEnd true, so IsFound answers false.
    if (!lua_isnil(fL, -1))
    {
        it.keyType = LUA_TSTRING;
        it.tableRef = fTableRef;
        it.atEnd = false;
        ReadValue(fL, it);
    }
    else
    {
        // Only the nil is popped here; on the other branch ReadValue already popped the value, so
        // both branches leave just the table for the final pop.
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1);
    return it;
}

} // namespace Kel
