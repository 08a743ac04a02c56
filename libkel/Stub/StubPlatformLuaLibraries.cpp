/*
 * Installs empty native and media global tables, and picks the font for a text object from a Lua
 * value, falling back to the platform's system font.
 */
#include "Stub/StubPlatformLuaLibraries.h"

#include "LuaContext.h"
#include "Platform/MPlatform.h"
#include "Display/Display.h"
#include "Runtime.h"

#include <cstring>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

int LuaLibNative::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "native");
    return 0;
}

PlatformFont* LuaLibNative::CreateFont(lua_State* L, const MPlatform& platform, int index, float size)
{
    // A size below 1 becomes the platform's standard size times the display's horizontal content
    // scale, or times 1 without a runtime: a standard size of 17 at scale 2 gives 34.
    if (size < 1.0f)
    {
        Runtime* runtime = LuaContext::GetRuntime(L);
        size = platform.GetStandardFontSize() * (runtime ? runtime->GetDisplay().GetContentScaleX() : 1.0f);
    }
    const int type = lua_type(L, index);
    if (LUA_TSTRING == type || LUA_TNUMBER == type)
    {
        // A copy, so that a number is not turned into a string in place.
        lua_pushvalue(L, index);
        PlatformFont* font = platform.CreateFont(lua_tostring(L, -1), size);
        lua_pop(L, 1);
        if (font)
        {
            return font;
        }
    }
    // Reached for any other value type, and when the named font could not be made.
    return platform.CreateFont(MPlatform::kSystemFont, size);
}

int LuaLibMedia::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "media");
    return 0;
}

} // namespace Kel
