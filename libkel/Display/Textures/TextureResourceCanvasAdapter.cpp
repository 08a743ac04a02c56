/*
 * Adds the canvas keys to canvas texture userdata. Reads cover the content size, pixel size,
 * anchors, the cache group and three methods, and any other key falls through to the base adapter.
 * Writes accept only width, height and the two anchors, as Lua numbers that pass their rule; other
 * writes go to the base adapter, which refuses them all. The draw method inserts an object into
 * the canvas's children group, and invalidate turns its argument into the two flags of
 * TextureResourceCanvas::Invalidate.
 */
#include "Display/Textures/TextureResourceCanvasAdapter.h"

#include "Core/StringHash.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaGroupObjectProxyVTable.h"
#include "Display/Textures/TextureResourceCanvas.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// The keys, in list order.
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

    kKeyCount
};

// The order must match the Key enumerators, because Lookup's result is compared with them.
const char* const kKeys[] = { "width", "height", "pixelWidth", "pixelHeight", "setBackground",
                              "draw", "invalidate", "cache", "anchorX", "anchorY" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// The canvas of a method.
TextureResourceCanvas* CanvasOfMethod(lua_State* L)
{
    // The userdata holds a TextureResource pointer, so it is cast back to that type before the
    // downcast; the result is null when MethodUserdata returns null.
    return static_cast<TextureResourceCanvas*>(static_cast<TextureResource*>(
        LuaDisplayArgs::MethodUserdata<TextureResourceCanvasAdapter>(L, "canvas texture")));
}

// texture:setBackground(gray | r, g, b [, a])
int SetBackground(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CanvasOfMethod(L))
    {
        // The colour is read starting at argument 2, just after the texture itself.
        canvas->SetClearColor(LuaLibDisplay::ToColor(L, 2, false));
    }
    return 0;
}

// texture:draw(object): the object waits in the canvas until the next
// update draws it.
int Draw(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CanvasOfMethod(L))
    {
        // The object joins the children group, which Render draws and then moves into the cache.
        LuaGroupObjectProxyVTable::Insert(L, &canvas->GetChildrenGroup());
    }
    return 0;
}

// texture:invalidate([ "cache" | { source = "cache", accumulate = bool } ])
int Invalidate(lua_State* L)
{
    TextureResourceCanvas* canvas = CanvasOfMethod(L);
    if (!canvas)
    {
        return 0;
    }
    bool cache = false;
    bool clear = false;
    // For example, {source="cache"} gives cache and clear; {source="cache", accumulate=true} gives
    // cache without clear; {accumulate=false} gives clear only.
    if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "source");
        cache = lua_type(L, -1) == LUA_TSTRING && 0 == strcmp(lua_tostring(L, -1), "cache");
        lua_pop(L, 1);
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
        // "cache" sets both flags, and any other string sets neither.
        cache = clear = 0 == strcmp(lua_tostring(L, 2), "cache");
    }
    else if (!lua_isnoneornil(L, 2))
    {
        // Taken as no argument, as it always was; the game hears of it.
        char problem[128];
        LuaArgs::Describe(L, 2, LuaArgs::kWrongType, "string or table", nullptr, false, problem, sizeof(problem));
        LuaArgs::Warning(L, "texture:invalidate() ignores its argument: %s", problem);
    }
    // With no argument, both flags are false, so the canvas is only queued and new objects are
    // drawn over the current pixels.
    canvas->Invalidate(cache, clear);
    return 0;
}

void PushGroup(lua_State* L, GroupObject& group)
{
    // The proxy of the cache group is created on the first read and reused after that.
    if (!group.GetProxy())
    {
        group.InitProxy(L);
    }
    group.PushProxy(L);
}

} // namespace

const TextureResourceCanvasAdapter& TextureResourceCanvasAdapter::Constant()
{
    static const TextureResourceCanvasAdapter sAdapter;
    return sAdapter;
}

int TextureResourceCanvasAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ResourceOf(proxy));
    if (!canvas)
    {
        return KEL_LUA_RESULTS(0);
    }
    // Keys outside this list, and keys that no case here handles, go to the base adapter.
    switch (TextureResourceCanvasAdapter::GetHash(L)->Lookup(key))
    {
        case kWidth: lua_pushnumber(L, canvas->GetContentWidth()); break;
        case kHeight: lua_pushnumber(L, canvas->GetContentHeight()); break;
        case kPixelWidth: lua_pushinteger(L, canvas->GetPixelWidth()); break;
        case kPixelHeight: lua_pushinteger(L, canvas->GetPixelHeight()); break;
        case kAnchorX: lua_pushnumber(L, canvas->GetAnchorX()); break;
        case kAnchorY: lua_pushnumber(L, canvas->GetAnchorY()); break;
        case kSetBackground: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(SetBackground)); break;
        case kDraw: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(Draw)); break;
        case kInvalidate: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(Invalidate)); break;
        case kCache: PushGroup(L, canvas->GetCacheGroup()); break;
        default: return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
    }
    return KEL_LUA_RESULTS(1);
}

bool TextureResourceCanvasAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ResourceOf(proxy));
    if (!canvas)
    {
        return false;
    }
    const int index = TextureResourceCanvasAdapter::GetHash(L)->Lookup(key);
    // Keys other than these four go to the base adapter, which refuses them.
    if (kWidth != index && kHeight != index && kAnchorX != index && kAnchorY != index)
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    // Only numbers (not numeric strings): sizes not negative, anchors any
    // position.
    const LuaArgs::NumberRule& rule = (kWidth == index || kHeight == index) ? LuaArgs::kSize : LuaArgs::kReal;
    lua_Number value = 0;
    // A value that is not a Lua number is reported as the wrong type, so a numeric string such as
    // "10" is refused.
    const LuaArgs::Problem problem = LUA_TNUMBER == lua_type(L, valueIndex)
        ? LuaArgs::ToNumber(L, valueIndex, rule, value) : LuaArgs::kWrongType;
    if (LuaArgs::kFine != problem)
    {
        LuaArgs::WarnProperty(L, valueIndex, key, problem, "number", &rule);
        return false;
    }
    switch (index)
    {
        case kWidth: canvas->SetContentWidth(Real(value)); break;
        case kHeight: canvas->SetContentHeight(Real(value)); break;
        case kAnchorX: canvas->SetAnchorX(Real(value)); break;
        // Only kAnchorY can reach the default case, since the check above lets only four keys
        // through.
        default: canvas->SetAnchorY(Real(value)); break;
    }
    return true;
}

const StringHash* TextureResourceCanvasAdapter::GetHash(lua_State*) const
{
    // The hash is built once from the canvas key list and is shared by every canvas.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
