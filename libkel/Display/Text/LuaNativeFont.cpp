/*
 * Maps Lua values to platform fonts. The two system-font constants are light userdata told apart
 * only by address, and ToSystemFont turns them back into platform font kinds. Font objects are
 * full userdata holding one PlatformFont pointer under a registered metatable whose __gc deletes
 * it. CreateFont is the common entry point: it clones a font object, builds a named font, or falls
 * back to a system font. RegisterMetatable must run before PushFont for pushed fonts to be
 * collected.
 */
#include "Display/Text/LuaNativeFont.h"

#include "Display/Scene/Display.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Platform/PlatformFont.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <cmath>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

const char LuaNativeFont::kMetatableName[] = "native.Font";

// Only the two addresses matter; nothing is read through them.
static const char kSystemFontTokens[] = "01";

void* LuaNativeFont::SystemFontToken(int which)
{
    // Any nonzero argument gives the bold token.
    return (void*)(kSystemFontTokens + (which ? 1 : 0));
}

int LuaNativeFont::ToSystemFont(lua_State* L, int index)
{
    // Full userdata and every other type are not constants.
    if (LUA_TLIGHTUSERDATA != lua_type(L, index))
    {
        return -1;
    }
    const char* p = (const char*)lua_touserdata(L, index);
    if (p == kSystemFontTokens)
    {
        return MPlatform::kSystemFont;
    }
    if (p == kSystemFontTokens + 1)
    {
        return MPlatform::kSystemFontBold;
    }
    return -1;
}

static int FontGC(lua_State* L)
{
    PlatformFont** slot = (PlatformFont**)luaL_checkudata(L, 1, LuaNativeFont::kMetatableName);
    // The slot is cleared after delete, so a second __gc on the same userdata deletes nothing.
    delete *slot;
    *slot = nullptr;
    return 0;
}

void LuaNativeFont::RegisterMetatable(lua_State* L)
{
    luaL_newmetatable(L, kMetatableName);
    lua_pushcfunction(L, FontGC);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

PlatformFont* LuaNativeFont::ToFont(lua_State* L, int index)
{
    // lua_getmetatable pushes nothing when there is no metatable, so the early return leaves the
    // stack unchanged; otherwise both metatables are popped below.
    if (LUA_TUSERDATA != lua_type(L, index) || !lua_getmetatable(L, index))
    {
        return nullptr;
    }
    luaL_getmetatable(L, kMetatableName);
    // A raw comparison against the registered table, so only userdata carrying that exact
    // metatable is read as a font.
    const bool isFont = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isFont ? *(PlatformFont**)lua_touserdata(L, index) : nullptr;
}

PlatformFont* LuaNativeFont::CheckFont(lua_State* L, int index)
{
    PlatformFont* font = ToFont(L, index);
    if (!font)
    {
        LuaArgs::TypeError(L, index, kMetatableName);
    }
    return font;
}

int LuaNativeFont::PushFont(lua_State* L, PlatformFont* font)
{
    if (!font)
    {
        return 0;
    }
    PlatformFont** slot = (PlatformFont**)lua_newuserdata(L, sizeof(PlatformFont*));
    *slot = font;
    luaL_getmetatable(L, kMetatableName);
    // If RegisterMetatable has not run, nil comes back and is popped; the userdata then has no
    // metatable and its font is never deleted by __gc.
    if (lua_istable(L, -1))
    {
        lua_setmetatable(L, -2);
    }
    else
    {
        lua_pop(L, 1);
    }
    return 1;
}

PlatformFont* LuaNativeFont::CreateFont(lua_State* L, const MPlatform& platform, int index, float size)
{
    const bool sized = std::isfinite(size) && size >= 1.0f;
    const int type = lua_type(L, index);
    // A userdata that is not one of the two constants must be a font object:
    // another one (a directory constant, an image sheet) is the game's
    // mistake, not a request for the system font.
    if ((LUA_TUSERDATA == type || LUA_TLIGHTUSERDATA == type) && ToSystemFont(L, index) < 0)
    {
        const PlatformFont* font = CheckFont(L, index);
        PlatformFont* clone = font->CloneUsing(LuaContext::GetAllocator(L));
        // The clone keeps the source's size unless a size was given; the font object itself stays
        // owned by its userdata.
        if (clone && sized)
        {
            clone->SetSize(size);
        }
        return clone;
    }
    if (!sized)
    {
        Runtime* runtime = LuaContext::GetRuntime(L);
        // An unsized request uses the standard size times the horizontal content scale, or times 1
        // without a runtime; for example, standard 17 at scale 2 gives 34.
        size = platform.GetStandardFontSize() * (runtime ? runtime->GetDisplay().GetContentScaleX() : 1.0f);
    }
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
    // Plain constants, nil, tables and names the platform could not make all end here with the
    // regular system font.
    const int system = ToSystemFont(L, index);
    return platform.CreateFont(MPlatform::kSystemFontBold == system ? MPlatform::kSystemFontBold
                                                                    : MPlatform::kSystemFont, size);
}

} // namespace Kel
