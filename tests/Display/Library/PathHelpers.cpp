/*
 * Registers C functions and one Lua function as globals on a headless game's Lua state, so that
 * path tests can build shapes, read their paths and pack numbers into byte strings. Each builder
 * makes a ShapePath, hands it to a new ShapeObject, and then `Place` inserts that object into the
 * stage, pushes it, fills it white and moves it. `ShapeOf` and `PathOf` let C++ test code reach
 * the shape held by a Lua global. `InstallPathHelpers` must run before any chunk calls these
 * helpers.
 */
#include "PathHelpers.h"

#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapeAdapterMesh.h"
#include "Display/Paths/ShapeAdapterPolygon.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Display/Scene/Display.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;

namespace KelPaths {

// The four texels of the 2 x 2 test image, in the row order `Image` writes them.
const Color kImageTopLeft(255, 0, 0, 255);
const Color kImageTopRight(0, 255, 0, 255);
const Color kImageBottomLeft(0, 0, 255, 255);
const Color kImageBottomRight(255, 255, 255, 255);

namespace {

Kel::Display& DisplayOf(lua_State* L)
{
    return Kel::LuaContext::GetRuntime(L)->GetDisplay();
}

// Answers null both when the value at `index` is not a proxied object and when it is some other
// display object, because dynamic_cast gives null for a non-ShapeObject.
Kel::ShapeObject* ShapeAt(lua_State* L, int index)
{
    Kel::MLuaProxyable* object = Kel::LuaProxy::GetProxyableObject(L, index);
    return dynamic_cast<Kel::ShapeObject*>(object);
}

// The alpha is always 255, so every colour paint made here is opaque.
Kel::Paint* Colour(lua_State* L, uint8_t r, uint8_t g, uint8_t b)
{
    return Kel::Paint::NewColorBytes(DisplayOf(L).GetTextureFactory().GetDefault(), r, g, b, 255);
}

// Builds a 2 x 2 RGBA bitmap of 16 bytes: four bytes per texel, written top-left, top-right,
// bottom-left, bottom-right.
Kel::Paint* Image(lua_State* L)
{
    Kel::Display& display = DisplayOf(L);
    auto* bitmap = new Kel::BufferBitmap(Kel::LuaContext::GetAllocator(L), 2, 2, Kel::PlatformBitmap::kRGBA,
                                         Kel::DeviceOrientation::kPortrait);
    const Color texels[4] = { kImageTopLeft, kImageTopRight, kImageBottomLeft, kImageBottomRight };
    uint8_t* p = bitmap->WriteAccess();
    for (const Color& c : texels)
    {
        *p++ = c.r;
        *p++ = c.g;
        *p++ = c.b;
        *p++ = c.a;
    }
    // Every texel has alpha 255, so the premultiplied bytes are the same as the plain ones.
    bitmap->SetProperty(Kel::PlatformBitmap::kIsPremultiplied, true);
    return new Kel::BitmapPaint(display.GetTextureFactory().FindOrCreateFromPlatformBitmap(bitmap, false));
}

int PathOfShape(lua_State* L)
{
    Kel::ShapeObject* shape = ShapeAt(L, 1);
    if (!shape)
    {
        // luaL_argerror raises a Lua error, so a non-shape argument ends the call here.
        return luaL_argerror(L, 1, "shape expected");
    }
    shape->GetPath().PushProxy(L);
    return 1;
}

// Inserts the shape into the stage at (x, y) with a white fill and pushes
// it; the display owns it from here.
int Place(lua_State* L, Kel::ShapeObject* shape, Kel::Real x, Kel::Real y)
{
    Kel::Display& display = DisplayOf(L);
    const int pushed = Kel::LuaLibDisplay::InsertAndPushObject(L, display, shape, nullptr);
    shape->SetFill(Colour(L, 255, 255, 255));
    shape->Translate(x, y);
    return pushed;
}

int TestPolygon(lua_State* L)
{
    const Kel::Real x = Kel::Real(luaL_checknumber(L, 1));
    const Kel::Real y = Kel::Real(luaL_checknumber(L, 2));
    std::unique_ptr<Kel::ShapePath> path(Kel::ShapePath::NewPolygon(Kel::LuaContext::GetAllocator(L)));
    // The cast relies on NewPolygon giving a path whose tesselator is a TesselatorPolygon.
    auto& polygon = static_cast<Kel::TesselatorPolygon&>(*path->GetTesselator());
    if (!Kel::ShapeAdapterPolygon::InitializeContour(L, 3, polygon, false))
    {
        // When the contour reader refuses, the function returns no values, so the Lua call yields
        // nil and the unique_ptr frees the path.
        return 0;
    }
    // The path is released only after the reader succeeds, and the new ShapeObject then holds it.
    return Place(L, new Kel::ShapeObject(path.release()), x, y);
}

int TestMesh(lua_State* L)
{
    const Kel::Real x = Kel::Real(luaL_checknumber(L, 1));
    const Kel::Real y = Kel::Real(luaL_checknumber(L, 2));
    // The mode is read from the options table before the path is made, because NewMesh needs it.
    const Kel::Geometry::Mode mode = Kel::ShapeAdapterMesh::GetMeshMode(L, 3);
    // Held while the reader runs: it may raise.
    std::unique_ptr<Kel::ShapePath> path(Kel::ShapePath::NewMesh(Kel::LuaContext::GetAllocator(L), mode));
    auto& mesh = static_cast<Kel::MeshTesselator&>(*path->GetTesselator());
    if (!Kel::ShapeAdapterMesh::InitializeMesh(L, 3, mesh, false))
    {
        return 0;
    }
    Kel::ShapeObject* shape = new Kel::ShapeObject(path.release());
    const int pushed = Place(L, shape, x, y);
    // The options table is still at absolute index 3, below the shape that Place pushed.
    lua_getfield(L, 3, "image");
    if (lua_toboolean(L, -1))
    {
        // The image replaces the white fill that Place set, and only when `options.image` is
        // truthy.
        shape->SetFill(Image(L));
    }
    // Popping the field leaves the pushed shape on top, so `pushed` returns it.
    lua_pop(L, 1);
    return pushed;
}

int TestRoundedRect(lua_State* L)
{
    // Arguments 3 to 5 are the width, height and radius; the position in arguments 1 and 2 is read
    // afterwards.
    Kel::ShapePath* path = Kel::ShapePath::NewRoundedRect(Kel::LuaContext::GetAllocator(L),
                                                          Kel::Real(luaL_checknumber(L, 3)),
                                                          Kel::Real(luaL_checknumber(L, 4)),
                                                          Kel::Real(luaL_checknumber(L, 5)));
    return Place(L, new Kel::ShapeObject(path), Kel::Real(luaL_checknumber(L, 1)),
                 Kel::Real(luaL_checknumber(L, 2)));
}

int Fill(lua_State* L)
{
    Kel::ShapeObject* shape = ShapeAt(L, 1);
    // A first argument that is not a shape is ignored silently and nothing is returned.
    if (shape)
    {
        // Each integer is narrowed modulo 256, so 300 becomes 44 and 256 becomes 0.
        shape->SetFill(Colour(L, uint8_t(luaL_checkinteger(L, 2)), uint8_t(luaL_checkinteger(L, 3)),
                              uint8_t(luaL_checkinteger(L, 4))));
    }
    return 0;
}

// Converts each argument to T and appends its bytes in host byte order. For example, shorts(0, 1,
// 2) gives 6 bytes, and on a little-endian host colors(0xff00ff00) gives the bytes 00 ff 00 ff.
// With no arguments the result is an empty string.
template <typename T>
int Pack(lua_State* L)
{
    std::string bytes;
    for (int i = 1; i <= lua_gettop(L); ++i)
    {
        const T value = T(luaL_checknumber(L, i));
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

} // namespace

void InstallPathHelpers(Kel::Test::HeadlessGame& game)
{
    lua_State* L = game.L();
    lua_register(L, "pathOfShape", PathOfShape);
    // Games reach the path through object.path.
    luaL_dostring(L, "function pathOf(object) return object.path end");
    lua_register(L, "testPolygon", TestPolygon);
    lua_register(L, "testMesh", TestMesh);
    lua_register(L, "testRoundedRect", TestRoundedRect);
    lua_register(L, "fill", Fill);
    lua_register(L, "floats", Pack<float>);
    lua_register(L, "shorts", Pack<uint16_t>);
    lua_register(L, "colors", Pack<uint32_t>);
}

Kel::ShapeObject* ShapeOf(Kel::Test::HeadlessGame& game, const std::string& global)
{
    lua_State* L = game.L();
    lua_getglobal(L, global.c_str());
    Kel::ShapeObject* shape = ShapeAt(L, -1);
    // The global is popped before returning, so the stack is balanced whether or not a shape was
    // found.
    lua_pop(L, 1);
    return shape;
}

Kel::ShapePath* PathOf(Kel::Test::HeadlessGame& game, const std::string& global)
{
    Kel::ShapeObject* shape = ShapeOf(game, global);
    // Answers null when the global holds no shape.
    return shape ? static_cast<Kel::ShapePath*>(&shape->GetPath()) : nullptr;
}

} // namespace KelPaths
