// Lua helpers of the paint and texture tests, given to a headless game: they
// stand in for the parts of the Lua interface a game would use to reach
// paints and textures:
//
//   setFill(object, value) -> paint kind ("color", "bitmap", ...) or nil:
//       the value read as a fill paint, given to the shape
//   fillOf(object)         -> the fill's userdata proxy, or nil
//   newCanvas(name, w, h, pw, ph), newCapture(name, w, h, pw, ph),
//   imageTexture(filename) -> a retained texture's userdata proxy
//   newImageSheet(...)     -> graphics.newImageSheet
//   VirtualTexturesDirectory: the directory constant of index 10
#ifndef KEL_TESTS_DISPLAY_LIBRARY_PAINT_HELPERS_H
#define KEL_TESTS_DISPLAY_LIBRARY_PAINT_HELPERS_H

#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace PaintTest
{

inline Kel::ShapeObject* ShapeAt(lua_State* L, int index)
{
    Kel::MLuaProxyable* object = Kel::LuaProxy::GetProxyableObject(L, index);
    return object ? dynamic_cast<Kel::ShapeObject*>(static_cast<Kel::DisplayObject*>(object)) : nullptr;
}

inline const char* KindName(const Kel::Paint& paint)
{
    static const char* const kNames[] = { "color", "bitmap", "imageSheet", "gradient", "composite", "camera" };
    return kNames[paint.GetKind()];
}

inline int SetFill(lua_State* L)
{
    Kel::ShapeObject* shape = ShapeAt(L, 1);
    Kel::Paint* paint = shape ? Kel::LuaLibDisplay::NewPaint(L, 2) : nullptr;
    if (!paint)
    {
        return 0;
    }
    lua_pushstring(L, KindName(*paint));
    shape->SetFill(paint);
    return 1;
}

inline int FillOf(lua_State* L)
{
    Kel::ShapeObject* shape = ShapeAt(L, 1);
    if (!shape || !shape->GetFill())
    {
        return 0;
    }
    shape->GetFill()->PushProxy(L);
    return 1;
}

inline Kel::TextureFactory& FactoryOf(lua_State* L)
{
    return Kel::LuaContext::GetRuntime(L)->GetDisplay().GetTextureFactory();
}

inline int PushRetained(lua_State* L, const Kel::TextureFactory::Reference& resource)
{
    if (resource.IsNull())
    {
        return 0;
    }
    FactoryOf(L).Retain(resource);
    resource->PushProxy(L);
    return 1;
}

inline int NewCanvas(lua_State* L)
{
    return PushRetained(L, FactoryOf(L).CreateCanvas(lua_tostring(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3),
                                                     int(lua_tointeger(L, 4)), int(lua_tointeger(L, 5)), false));
}

inline int NewCapture(lua_State* L)
{
    return PushRetained(L, FactoryOf(L).CreateCapture(lua_tostring(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3),
                                                      int(lua_tointeger(L, 4)), int(lua_tointeger(L, 5))));
}

inline int ImageTexture(lua_State* L)
{
    return PushRetained(L, FactoryOf(L).FindOrCreate(lua_tostring(L, 1), 0, 0, false));
}

// Gives the game's Lua state the helpers above and the Lua checks
// eq(want, got, what), byte(v) (a channel read back, as a byte) and
// errorOf(f, ...) (the error f raises, or nil).
inline void InstallPaintHelpers(Kel::Test::HeadlessGame& game)
{
    lua_State* L = game.L();
    lua_register(L, "setFill", SetFill);
    lua_register(L, "fillOf", FillOf);
    lua_register(L, "newCanvas", NewCanvas);
    lua_register(L, "newCapture", NewCapture);
    lua_register(L, "imageTexture", ImageTexture);
    Kel::ImageSheet::InitializeMetatable(L);
    lua_register(L, "newImageSheet", Kel::ImageSheet::CreateAndPush);
    lua_pushlightuserdata(L, Kel::LuaConstant::Make(Kel::LuaLibSystem::GetDirectoryTokenBase(), 10));
    lua_setglobal(L, "VirtualTexturesDirectory");
    ASSERT_TRUE(game.Run(R"LUA(
        function eq(want, got, what)
            if want ~= got then
                error((what or "value") .. ": wanted " .. tostring(want) .. ", got " .. tostring(got), 2)
            end
        end
        -- Channels read back as byte x 0.003921569 (a float).
        function byte(v) return math.floor(v * 255 + 0.5) end
        function errorOf(f, ...)
            local ok, message = pcall(f, ...)
            return not ok and message or nil
        end
    )LUA"));
}

} // namespace PaintTest

#endif
