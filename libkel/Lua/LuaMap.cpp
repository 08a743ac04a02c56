/*
 * Copies a Lua table, and every nested table under it, into a tree of owned LuaValue objects keyed
 * by text. The constructor makes the index absolute and hands one Walk to Read, which recurses
 * into each nested table. The Walk is shared by all levels: it tracks the chain of open tables for
 * loop detection, the key path for messages, the value count and the first error met. The
 * destructor deletes every stored value, and Clone copies the tree deeply.
 */
#include "Lua/LuaMap.h"

#include "Lua/LuaBooleanValue.h"
#include "Lua/LuaNumberValue.h"
#include "Lua/LuaPointerValue.h"
#include "Lua/LuaStringValue.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// Joins the path and last with dots: path {"a", "b"} and last "c" give "a.b.c"; an empty path
// gives just last.
std::string JoinPath(const std::vector<std::string>& path, const std::string& last)
{
    std::string result;
    for (const std::string& key : path)
    {
        result += key;
        result += '.';
    }
    return result + last;
}

} // namespace

LuaMap::LuaMap()
:   LuaValue(kMap)
{
}

LuaMap::LuaMap(lua_State* L, int index)
:   LuaValue(kMap)
{
    // Read pushes keys and values, which would shift a relative index, so it is made absolute (top
    // 5, index -1 gives 5); pseudo-indices are left as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    Walk walk;
    Read(L, index, walk);
    // Read sets the error only while it is empty, so this is the first problem met anywhere in the
    // tree.
    fError = walk.error;
}

LuaMap::~LuaMap()
{
    for (auto& entry : fMap)
    {
        delete entry.second;
    }
}

void LuaMap::Store(const std::string& key, LuaValue* value)
{
    // Two Lua keys can share a text (the number 1 and the string "1"): the
    // later value replaces the earlier one, which is released.
    LuaValue*& slot = fMap[key];
    delete slot;
    slot = value;
}

void LuaMap::Read(lua_State* L, int index, Walk& walk)
{
    if (!lua_istable(L, index))
    {
        return;
    }
    walk.open.push_back(lua_topointer(L, index));

    lua_pushnil(L);
    while (lua_next(L, index))
    {
        std::string key;
        const int keyType = lua_type(L, -2);
        if (LUA_TSTRING == keyType)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, -2, &length);
            key.assign(text, length);
        }
        else if (LUA_TNUMBER == keyType)
        {
            char text[64];
            // "%g" keeps six significant digits: 1 gives "1" and 1.5 gives "1.5", but 1234567
            // gives "1.23457e+06".
            snprintf(text, sizeof(text), "%g", lua_tonumber(L, -2));
            key = text;
        }
        else
        {
            // Only the value is popped; lua_next needs the key left on the stack to find the next
            // pair.
            lua_pop(L, 1);
            continue;
        }

        if (walk.count >= kMaxValues)
        {
            if (walk.error.empty())
            {
                walk.error = "table too large (more than " + std::to_string(int(kMaxValues))
                    + " values) at '" + JoinPath(walk.path, key) + "'";
            }
            // Key and value are both popped, because the loop ends without another lua_next call.
            lua_pop(L, 2);
            break;
        }

        LuaValue* value = nullptr;
        switch (lua_type(L, -1))
        {
            case LUA_TBOOLEAN:
                value = new LuaBooleanValue(0 != lua_toboolean(L, -1));
                break;
            case LUA_TLIGHTUSERDATA:
                value = new LuaPointerValue(lua_touserdata(L, -1));
                break;
            case LUA_TNUMBER:
                value = new LuaNumberValue(lua_tonumber(L, -1));
                break;
            case LUA_TSTRING:
                if (!key.empty())
                {
                    size_t length = 0;
                    const char* text = lua_tolstring(L, -1, &length);
                    value = new LuaStringValue(std::string(text, length));
                }
                break;
            case LUA_TTABLE:
            {
                const void* table = lua_topointer(L, -1);
                // Only the chain of enclosing tables is checked, so a table reached twice along
                // separate branches is copied at each place.
                if (std::find(walk.open.begin(), walk.open.end(), table) != walk.open.end())
                {
                    if (walk.error.empty())
                    {
                        walk.error = "table contains itself: the value at '" + JoinPath(walk.path, key)
                            + "' refers back to an enclosing table";
                    }
                }
                else if (walk.open.size() >= kMaxDepth || !lua_checkstack(L, 3))
                {
                    if (walk.error.empty())
                    {
                        walk.error = "tables nested too deeply (more than " + std::to_string(int(kMaxDepth))
                            + " levels) at '" + JoinPath(walk.path, key) + "'";
                    }
                }
                else
                {
                    LuaMap* map = new LuaMap();
                    walk.path.push_back(key);
                    // The nested table is the value on top, so lua_gettop gives its absolute
                    // index.
                    map->Read(L, lua_gettop(L), walk);
                    walk.path.pop_back();
                    value = map;
                }
                break;
            }
            default:
                break;
        }
        // A value that was skipped or refused stays null, so it is neither stored nor counted.
        if (value)
        {
            ++walk.count;
            Store(key, value);
        }
        lua_pop(L, 1);
    }

    walk.open.pop_back();
}

LuaValue* LuaMap::GetValue(const std::string& key)
{
    // operator[] inserts a null entry for a key that is absent.
    return fMap[key];
}

std::vector<std::string> LuaMap::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(fMap.size());
    for (const auto& entry : fMap)
    {
        keys.push_back(entry.first);
    }
    return keys;
}

LuaValue* LuaMap::Clone() const
{
    LuaMap* copy = new LuaMap();
    for (const auto& entry : fMap)
    {
        // Null entries, such as those added by GetValue, stay null in the copy.
        copy->fMap[entry.first] = entry.second ? entry.second->Clone() : nullptr;
    }
    copy->fError = fError;
    return copy;
}

} // namespace Kel
