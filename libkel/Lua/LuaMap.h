// A typed snapshot of a Lua option table, read by string key. The copy is
// taken once, at construction, and never follows later changes of the Lua
// table. Every key is text: a number key becomes its "%g" text; keys of
// other types are skipped. Values are numbers, strings, booleans, light
// userdata and nested maps (Lua arrays become maps keyed "1", "2", ...);
// functions, full userdata and threads are left out.
//
// A table that contains itself, directly or through nested tables, cannot be
// copied as a tree: the snapshot leaves the looping value out and records an
// error naming the key path where the loop closes. Nesting deeper than
// kMaxDepth, and more than kMaxValues values in all (a table shared many
// times over is copied at each place, which can multiply without bound), are
// refused the same way. Construction never raises; callers
// check GetError() and report it as their Lua error.
#ifndef KEL_LUA_MAP_H
#define KEL_LUA_MAP_H

#include "Lua/LuaValue.h"

#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace Kel {

class LuaMap : public LuaValue
{
public:
    enum { kMaxDepth = 100, kMaxValues = 1 << 16 };

    typedef std::map<std::string, LuaValue*> Map;

    // Snapshot of the table at index; the stack is left as it was.
    LuaMap(lua_State* L, int index);
    ~LuaMap() override;

    LuaMap(const LuaMap&) = delete;
    LuaMap& operator=(const LuaMap&) = delete;

    // The value stored under key, or null. An absent key is added with a
    // null value (and then shows in GetKeys).
    LuaValue* GetValue(const std::string& key);
    std::vector<std::string> GetKeys() const;

    const void* Get() const override { return &fMap; }
    LuaValue* Clone() const override;

    // Why part of the table was left out (a cycle, too deep a nesting), or
    // null when all of it was copied.
    const char* GetError() const { return fError.empty() ? nullptr : fError.c_str(); }

private:
    LuaMap();

    // What one snapshot carries through its nested tables.
    struct Walk
    {
        std::vector<const void*> open; // the tables being read, outermost first
        std::vector<std::string> path; // the keys that lead to the current table
        std::string error;
        int count = 0; // values made so far
    };

    void Read(lua_State* L, int index, Walk& walk);
    void Store(const std::string& key, LuaValue* value);

    Map fMap;
    std::string fError;
};

} // namespace Kel

#endif
