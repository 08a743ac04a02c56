/*
 * Writes one Lua value as a "key": value text into a caller's buffer for property dumps. Written
 * clamps each snprintf result to what fitted, so answers can be added to a running length. A table
 * calls the function again for each entry, writing after the text so far.
 */
#include "Stub/StubPluginLuaHelpers.h"

#include "LuaUserdataProxy.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include "lua.h"
}

namespace {

// snprintf's count of what fitted, never more than was written.
int Written(int result, size_t room)
{
    // With room 8 and an snprintf result of 10, this answers 7, because one byte goes to the
    // terminator.
    if (result < 0 || 0 == room)
    {
        return 0;
    }
    return (static_cast<size_t>(result) < room) ? result : static_cast<int>(room - 1);
}

} // namespace

int ZolvinLuaPropertyToJSON(lua_State* L, int index, const char* key, char* buffer, size_t room, int position)
{
    if (!buffer || 0 == room || !key)
    {
        return 0;
    }
    // Relative indexes become absolute so that the value stays addressable after the pushes below.
    // Pseudo-indexes such as the registry are left alone.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    char* at = buffer + position;

    const int type = lua_type(L, index);
    // This check comes before the type test, so a string that converts to a number, such as "12",
    // is written as the number 12.
    if (lua_isnumber(L, index))
    {
        return Written(snprintf(at, room, "\"%s\": %g", key, lua_tonumber(L, index)), room);
    }
    if (LUA_TBOOLEAN == type)
    {
        return Written(snprintf(at, room, "\"%s\": \"%s\"", key, lua_toboolean(L, index) ? "true" : "false"), room);
    }
    if (LUA_TSTRING == type)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        std::string copy;
        for (size_t i = 0; i < length; ++i)
        {
            const bool escaped = ('"' == text[i] || '\\' == text[i]);
            // The escaped text is capped so that it and its terminator stay within 10240
            // characters; the rest of the string is dropped.
            if (copy.size() + (escaped ? 2 : 1) + 1 > 10240)
            {
                break;
            }
            if (escaped)
            {
                copy.push_back('\\');
            }
            copy.push_back(text[i]);
        }
        return Written(snprintf(at, room, "\"%s\": \"%s\"", key, copy.c_str()), room);
    }
    if (LUA_TTABLE == type)
    {
        // Only a table at the start of the buffer is written. Entries whose values are tables
        // arrive at a later position and give nothing.
        if (0 != position)
        {
            return 0;
        }
        int length = Written(snprintf(buffer, room, "\"%s\": { ", key), room);
        const int start = length;
        lua_pushnil(L);
        while (lua_next(L, index))
        {
            lua_pushvalue(L, -2); // a copy, so that converting it keeps the walk going
            const char* entryKey = lua_tostring(L, -1);
            // An entry whose key does not convert to a string is skipped. The ", " separator goes
            // in only after a written entry, and only if it fits.
            if (entryKey && static_cast<size_t>(length) + 1 < room)
            {
                int separator = 0;
                if (length > start && static_cast<size_t>(length) + 3 < room)
                {
                    memcpy(buffer + length, ", ", 3);
                    separator = 2;
                }
                const int n = ZolvinLuaPropertyToJSON(L, -2, entryKey, buffer, room - length - separator, length + separator);
                if (n > 0)
                {
                    length += separator + n;
                }
                else
                {
                    buffer[length] = '\0'; // take the separator back
                }
            }
            lua_pop(L, 2);
        }
        if (length > start)
        {
            length += Written(snprintf(buffer + length, room - length, " }"), room - length);
            return length;
        }
        // A table that gave no entries erases its opening text and answers 0.
        buffer[0] = '\0';
        return 0;
    }
    if (LUA_TUSERDATA == type)
    {
        if (strcmp(key, "path") && strcmp(key, "fill") && strcmp(key, "stroke"))
        {
            return 0;
        }
        Kel::LuaUserdataProxy* proxy = Kel::LuaUserdataProxy::ToProxy(L, index);
        if (!proxy || !proxy->GetObject())
        {
            return 0;
        }
        const int top = lua_gettop(L);
        lua_pushvalue(L, index);
        lua_pushliteral(L, "_properties");
        int result = 0;
        if (Kel::LuaUserdataProxy::Index(L, top) > 0 && lua_isstring(L, -1))
        {
            result = Written(snprintf(buffer, room, "\"%s\": { %s }", key, lua_tostring(L, -1)), room);
        }
        // Restores the stack to its height before the pushes, whatever Index left on it.
        lua_settop(L, top);
        return result;
    }
    if (LUA_TNIL == type || LUA_TNONE == type)
    {
        return Written(snprintf(at, room, "\"%s\": \"nil\"", key), room);
    }
    return 0;
}
