// Kel::LuaRegistryMap: a small hash map kept as a Lua table in a private Lua
// state (not the game's), referenced from that state's registry. The OpenAL
// player keeps its sharing tables in three of them: file path to sound,
// sound to path, sound to its count of loads. Several maps may share one
// state; the map that made the state closes it when it is freed, last.
//
// Keys and values are strings, numbers, integers and pointers (light
// userdata). Strings handed back point into the state and live as long as
// their entry.
#ifndef KEL_AUDIO_LUA_REGISTRY_MAP_H
#define KEL_AUDIO_LUA_REGISTRY_MAP_H

#include <cstddef>

extern "C" {
#include "lua.h"
}

namespace Kel {

class LuaRegistryMap
{
public:
    enum { kNotFound = -2 };

    // The entry at a key, as found.
    struct Iterator
    {
        int keyType = LUA_TNONE;
        int valueType = LUA_TNONE;
        const void* pointerValue = nullptr;
        const char* stringValue = nullptr;
        lua_Number numberValue = 0;
        LuaRegistryMap* map = nullptr;
        int tableRef = kNotFound;
        bool atEnd = true;

        bool IsFound() const { return kNotFound != tableRef && !atEnd; }
    };

    // A map in a new state (allocator: the default one when null).
    static LuaRegistryMap* Create(lua_Alloc allocator = nullptr, void* userdata = nullptr, int arrayHint = 0,
                                  int hashHint = 0);
    // Another map in the state of shared.
    static LuaRegistryMap* CreateShare(const LuaRegistryMap& shared, int arrayHint = 0, int hashHint = 0);
    // Frees a map made by CreateShare (its state stays).
    static void FreeShare(LuaRegistryMap* map);
    // Frees the map that owns its state, closing the state.
    static void Free(LuaRegistryMap* map);

    // Set: a string key's copy in the map is returned.
    const char* SetPointerForStringKey(const char* key, const void* value);
    void SetStringForPointerKey(const void* key, const char* value);
    void SetIntegerForPointerKey(const void* key, lua_Integer value);

    // Get: a missing key gives null or 0.
    const void* GetPointerForStringKey(const char* key) const;
    const char* GetStringForPointerKey(const void* key) const;
    lua_Integer GetIntegerForPointerKey(const void* key) const;

    bool ExistsPointerKey(const void* key) const;
    bool ExistsStringKey(const char* key) const;
    void RemoveStringKey(const char* key);
    void RemovePointerKey(const void* key);

    // The whole map.
    int Count() const;
    bool IsEmpty() const;
    // Removes every key in place.
    void Clear();

    Iterator GetIteratorAtStringKey(const char* key);

    lua_State* GetState() const { return fL; }

private:
    LuaRegistryMap(lua_State* L, int tableRef, bool ownsState);
    ~LuaRegistryMap() = default;
    LuaRegistryMap(const LuaRegistryMap&) = delete;
    LuaRegistryMap& operator=(const LuaRegistryMap&) = delete;

    static int MakeTable(lua_State* L, int arrayHint, int hashHint);
    // Pushes the table.
    void PushTable() const;
    // Reads the value on top into the iterator and pops it.
    static void ReadValue(lua_State* L, Iterator& it);

    lua_State* fL;
    int fTableRef;
    bool fOwnsState;
};

} // namespace Kel

#endif
