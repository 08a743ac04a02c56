/*
 * Answers Lua reads on capture textures. A static string hash maps each key to its index in kKeys,
 * and the switch compares that index with the Key enumerators. Unknown keys fall through to the
 * base texture adapter. newCaptureEvent pushes a cached function, which builds a capture event
 * tied to the texture and inserts it into the display tree.
 */
#include "Display/Captures/TextureResourceCaptureAdapter.h"

#include "Display/Captures/CaptureEventObject.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResourceCapture.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"
#include "Core/StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kWidth = 0,
    kHeight,
    kPixelWidth,
    kPixelHeight,
    kNewCaptureEvent,

    kKeyCount
};

const char* const kKeys[] = { "width", "height", "pixelWidth", "pixelHeight", "newCaptureEvent" };
// The hash's lookup index is compared with the enumerators, so the list and the enum must stay in
// the same order and count.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// texture:newCaptureEvent([parent,] x, y): a marker object that copies the
// screen under it into the texture each time it is drawn.
int NewCaptureEvent(lua_State* L)
{
    TextureResourceCapture* capture = static_cast<TextureResourceCapture*>(static_cast<TextureResource*>(
        LuaDisplayArgs::MethodUserdata<TextureResourceCaptureAdapter>(L, "capture texture")));
    // Without capture userdata the method returns no values.
    if (!capture)
    {
        return 0;
    }
    int index = 2;
    GroupObject* parent = LuaLibDisplay::GetParent(L, index);
    Real x = LuaArgs::CheckReal(L, index);
    Real y = LuaArgs::CheckReal(L, index + 1);

    TextureFactory& factory = capture->GetFactory();
    CaptureEventObject* object = new CaptureEventObject(factory.GetAllocator(), capture->GetSelf());
    const int result = LuaLibDisplay::InsertAndPushObject(L, factory.GetDisplay(), object, parent);
    // In V1 compatibility the position is shifted by 5 on each axis, so (10, 20) becomes (15, 25).
    // The shift is applied after the object is inserted.
    if (factory.GetDefaults().isV1Compatibility)
    {
        x += 5;
        y += 5;
    }
    object->Translate(x, y);
    return result;
}

} // namespace

const TextureResourceCaptureAdapter& TextureResourceCaptureAdapter::Constant()
{
    static const TextureResourceCaptureAdapter sAdapter;
    return sAdapter;
}

int TextureResourceCaptureAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const TextureResourceCapture* capture = static_cast<const TextureResourceCapture*>(ResourceOf(proxy));
    if (!capture)
    {
        // A proxy whose resource is gone yields no value at all, not even the base keys.
        return KEL_LUA_RESULTS(0);
    }
    switch (TextureResourceCaptureAdapter::GetHash(L)->Lookup(key))
    {
        case kWidth: lua_pushnumber(L, capture->GetContentWidth()); break;
        case kHeight: lua_pushnumber(L, capture->GetContentHeight()); break;
        case kPixelWidth: lua_pushinteger(L, capture->GetPixelWidth()); break;
        case kPixelHeight: lua_pushinteger(L, capture->GetPixelHeight()); break;
        case kNewCaptureEvent: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(NewCaptureEvent)); break;
        // Unknown keys are answered by the base texture adapter.
        default: return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
    }
    return KEL_LUA_RESULTS(1);
}

const StringHash* TextureResourceCaptureAdapter::GetHash(lua_State*) const
{
    // The hash is built once, on first use, from the five keys.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 2, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
