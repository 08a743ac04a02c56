/*
 * Lets Lua read and set the properties of a canvas texture and call its methods. Each key is
 * hashed once into a static table, and ValueForKey switches on its position. Sizes and anchors are
 * pushed as numbers. setBackground, draw and invalidate are pushed as cached C functions that take
 * the texture as argument 1, and "cache" is pushed as the proxy of the canvas's cache group. Only
 * width, height, anchorX and anchorY can be set. Every other key, read or written, falls through
 * to the base texture adapter.
 */
#include "Display/TextureResourceCanvasAdapter.h"

#include "Display/GroupObject.h"
#include "Display/LuaGroupObjectProxyVTable.h"
#include "Display/LuaLibDisplay.h"
#include "Display/TextureResourceCanvas.h"
#include "Lua.h"
#include "LuaProxy.h"
#include "LuaUserdataProxy.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// The switch in ValueForKey takes the looked-up position in kKeys as a Key, so these values must
// stay in the same order as the strings in kKeys.
enum Key
{
    kWidth = 0,
    kHeight,
    kPixelWidth,
    kPixelHeight,
    kSetBackground,
    kDraw,
    kInvalidate,
    kCache,
    kAnchorX,
    kAnchorY,
};

const char* const kKeys[] = { "width", "height", "pixelWidth", "pixelHeight", "setBackground",
                              "draw", "invalidate", "cache", "anchorX", "anchorY" };

// Only canvas textures answer these methods, so the resource is a canvas.
TextureResourceCanvas* CanvasAt(lua_State* L, int index)
{
    return static_cast<TextureResourceCanvas*>(TextureResourceAdapter::ToResource(L, index));
}

// texture:setBackground(gray | r, g, b [, a])
int SetBackground(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CanvasAt(L, 1))
    {
        // The colour is read from argument 2 onward, so it may be a single grey or separate
        // channels.
        canvas->SetClearColor(LuaLibDisplay::ToColor(L, 2, false));
    }
    return 0;
}

// texture:draw(object): the object waits in the canvas until the next
// update draws it.
int Draw(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CanvasAt(L, 1))
    {
        // Only the object at the top of the call is inserted into the canvas's children group.
        LuaGroupObjectProxyVTable::Insert(L, &canvas->GetChildrenGroup());
    }
    return 0;
}

// texture:invalidate([ "cache" | { source = "cache", accumulate = bool } ])
int Invalidate(lua_State* L)
{
    TextureResourceCanvas* canvas = CanvasAt(L, 1);
    if (!canvas)
    {
        return 0;
    }
    // Traced outcomes: no argument or any other string gives cache=false, clear=false; "cache"
    // gives true, true; { source = "cache" } gives true, true; adding accumulate = true gives
    // true, false; { accumulate = false } alone gives false, true.
    bool cache = false;
    bool clear = false;
    if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "source");
        cache = lua_type(L, -1) == LUA_TSTRING && 0 == strcmp(lua_tostring(L, -1), "cache");
        lua_pop(L, 1);
        // Without a boolean accumulate, clearing follows the source, so a cache redraw starts from
        // a cleared canvas.
        clear = cache;
        lua_getfield(L, 2, "accumulate");
        if (lua_type(L, -1) == LUA_TBOOLEAN)
        {
            clear = !lua_toboolean(L, -1);
        }
        lua_pop(L, 1);
    }
    else if (lua_type(L, 2) == LUA_TSTRING)
    {
        cache = clear = 0 == strcmp(lua_tostring(L, 2), "cache");
    }
    canvas->Invalidate(cache, clear);
    return 0;
}

// The group's Lua proxy is made on first use and reused on every later read of "cache".
void PushGroup(lua_State* L, GroupObject& group)
{
    if (!group.GetProxy())
    {
        group.InitProxy(L);
    }
    group.PushProxy(L);
}

} // namespace

const TextureResourceCanvasAdapter& TextureResourceCanvasAdapter::Constant()
{
    // One adapter is shared by all canvas proxies; it holds no per-texture state.
    static const TextureResourceCanvasAdapter sAdapter;
    return sAdapter;
}

int TextureResourceCanvasAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ResourceOf(proxy));
    // With no canvas behind the proxy, nothing is pushed and the key reads as absent.
    if (!canvas)
    {
        return 0;
    }
    switch (TextureResourceCanvasAdapter::GetHash(L)->Lookup(key))
    {
        case kWidth: lua_pushnumber(L, canvas->GetContentWidth()); return 1;
        case kHeight: lua_pushnumber(L, canvas->GetContentHeight()); return 1;
        case kPixelWidth: lua_pushinteger(L, canvas->GetPixelWidth()); return 1;
        case kPixelHeight: lua_pushinteger(L, canvas->GetPixelHeight()); return 1;
        case kAnchorX: lua_pushnumber(L, canvas->GetAnchorX()); return 1;
        case kAnchorY: lua_pushnumber(L, canvas->GetAnchorY()); return 1;
        case kSetBackground: Lua::PushCachedFunction(L, SetBackground); return 1;
        case kDraw: Lua::PushCachedFunction(L, Draw); return 1;
        case kInvalidate: Lua::PushCachedFunction(L, Invalidate); return 1;
        case kCache: PushGroup(L, canvas->GetCacheGroup()); return 1;
        default: return Super::Constant().ValueForKey(proxy, L, key);
    }
}

bool TextureResourceCanvasAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ResourceOf(proxy));
    if (!canvas)
    {
        return false;
    }
    const int index = TextureResourceCanvasAdapter::GetHash(L)->Lookup(key);
    // Any key other than the four settable ones goes to the base adapter, so a canvas inherits
    // every writable texture property.
    if (kWidth != index && kHeight != index && kAnchorX != index && kAnchorY != index)
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    if (lua_type(L, valueIndex) != LUA_TNUMBER)
    {
        // A value that is not a number is refused and leaves the canvas unchanged.
        return false;
    }
    const Real value = Real(lua_tonumber(L, valueIndex));
    switch (index)
    {
        case kWidth: canvas->SetContentWidth(value); break;
        case kHeight: canvas->SetContentHeight(value); break;
        case kAnchorX: canvas->SetAnchorX(value); break;
        // Only kAnchorY reaches this branch, because of the filter above.
        default: canvas->SetAnchorY(value); break;
    }
    return true;
}

const StringHash* TextureResourceCanvasAdapter::GetHash(lua_State*) const
{
    // The table is built once, on the first lookup, from the kKeys strings.
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 0, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
