/*
 * Converts colour arguments on the Lua stack into packed colours and back, using either byte
 * channels (integers from 0 to 255) or float channels (0 to 1). It also builds colour paints on
 * the display's default texture. The proxy tables call ToColor and NewColorPaint with the object's
 * own byte-or-float setting, and PushColorResult hands four channel values back to Lua.
 */
#include "Display/LuaLibDisplay.h"

#include "Display/Display.h"
#include "Display/Paint.h"
#include "Display/TextureFactory.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <algorithm>

namespace Kel {

namespace {

// Clamps to 0..1, scales by 255 and truncates: 0.5 gives 127, 1.0 gives 255, and 2.0 clamps to
// 255.
uint8_t FloatChannel(lua_Number v)
{
    float f = float(std::min<lua_Number>(std::max<lua_Number>(v, 0), 1));
    return uint8_t(f * 255.0f);
}

} // namespace

Color LuaLibDisplay::ToColor(lua_State* L, int index, bool isBytes)
{
    return isBytes ? ToColorBytes(L, index) : ToColorFloat(L, index);
}

Color LuaLibDisplay::ToColorBytes(lua_State* L, int index)
{
    RGBA c = { 0, 0, 0, 255 };
    // n counts the values above index. With two or more (three or more in all) they are r, g, b,
    // and a fourth sets alpha. With fewer, the first is a grey level and a second one sets alpha.
    // With the colour at index 2 and top 4, n is 2, so r, g and b are read and alpha stays 255.
    int n = lua_gettop(L) - index;
    if (n >= 2)
    {
        // The uint8_t cast wraps integers modulo 256, so 300 becomes 44 and -1 becomes 255.
        c.r = uint8_t(lua_tointeger(L, index));
        c.g = uint8_t(lua_tointeger(L, index + 1));
        c.b = uint8_t(lua_tointeger(L, index + 2));
        if (n >= 3)
        {
            c.a = uint8_t(lua_tointeger(L, index + 3));
        }
    }
    else
    {
        c.r = c.g = c.b = uint8_t(lua_tointeger(L, index));
        if (n >= 1)
        {
            c.a = uint8_t(lua_tointeger(L, index + 1));
        }
    }
    return c.Pack();
}

Color LuaLibDisplay::ToColorFloat(lua_State* L, int index)
{
    RGBA c = { 0, 0, 0, 255 };
    int n = lua_gettop(L) - index;
    if (n >= 2)
    {
        c.r = FloatChannel(lua_tonumber(L, index));
        c.g = FloatChannel(lua_tonumber(L, index + 1));
        c.b = FloatChannel(lua_tonumber(L, index + 2));
        if (n >= 3)
        {
            c.a = FloatChannel(lua_tonumber(L, index + 3));
        }
    }
    else
    {
        c.r = c.g = c.b = FloatChannel(lua_tonumber(L, index));
        if (n >= 1)
        {
            c.a = FloatChannel(lua_tonumber(L, index + 1));
        }
    }
    return c.Pack();
}

void LuaLibDisplay::ArrayToColor(lua_State*, int, Color&, bool)
{
}

void LuaLibDisplay::PushColor(lua_State* L, Color color, bool isBytes)
{
    RGBA c = RGBA::Unpack(color);
    const uint8_t channels[] = { c.r, c.g, c.b, c.a };
    for (uint8_t v : channels)
    {
        if (isBytes)
        {
            lua_pushinteger(L, v);
        }
        else
        {
            // The factor is about 1/255, so 255 pushes roughly 1.0 and 128 about 0.502.
            lua_pushnumber(L, float(v) * 0.003921569f);
        }
    }
}

int LuaLibDisplay::PushColorResult(lua_State* L, Color color, bool isBytes)
{
    PushColor(L, color, isBytes);
    return 4;
}

Paint* LuaLibDisplay::NewColorPaint(lua_State* L, int index, bool isBytes)
{
    Display* display = ToDisplay(L);
    if (!display)
    {
        return nullptr;
    }
    return Paint::NewColor(display->GetTextureFactory().GetDefault(), ToColor(L, index, isBytes));
}

Paint* LuaLibDisplay::NewPaint(lua_State* L, int index)
{
    // Only a number becomes a paint, read with float channels; any other type yields null.
    if (lua_type(L, index) == LUA_TNUMBER)
    {
        return NewColorPaint(L, index, false);
    }
    return nullptr;
}

int LuaLibDisplay::getDefault(lua_State* L)
{
    return luaL_error(L, "display.getDefault() is not available yet");
}

int LuaLibDisplay::setDefault(lua_State* L)
{
    return luaL_error(L, "display.setDefault() is not available yet");
}

} // namespace Kel
