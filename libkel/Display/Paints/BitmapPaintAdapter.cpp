/*
 * Lua's view of a bitmap paint's texture transform: the keys x, y, scaleX, scaleY and rotation. A
 * key is looked up in a static string hash whose indices follow the transform's properties. Known
 * keys read or write that property. Unknown keys go to the paint adapter. Scales are stored as
 * their reciprocals, because the transform works on texture coordinates: each scale is inverted on
 * the way in and again on the way out.
 */
#include "Display/Paints/BitmapPaintAdapter.h"

#include "Core/StringHash.h"
#include "Display/Objects/Transform.h"
#include "Display/Paints/BitmapPaint.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in the order of the texture transform's properties.
enum Key
{
    kX = 0,
    kY,
    kScaleX,
    kScaleY,
    kRotation,

    kKeyCount
};

// The order must match the Key enum and Transform::Property, since the hash's index is passed
// straight to GetProperty and SetTextureTransformProperty.
const char* const kKeys[] = { "x", "y", "scaleX", "scaleY", "rotation" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");
static_assert(int(kScaleX) == int(Transform::kScaleX) && int(kScaleY) == int(Transform::kScaleY)
                  && int(kRotation) == int(Transform::kRotation),
              "the keys follow the transform's properties");

bool IsScale(int index)
{
    return kScaleX == index || kScaleY == index;
}

BitmapPaint* BitmapOf(const LuaUserdataProxy& proxy)
{
    // The cast assumes this adapter is only installed on bitmap paints, which GetObjectAdapter
    // ensures for BitmapPaint.
    Paint* paint = PaintAdapter::PaintOf(proxy);
    return paint ? static_cast<BitmapPaint*>(paint) : nullptr;
}

} // namespace

const BitmapPaintAdapter& BitmapPaintAdapter::Constant()
{
    static const BitmapPaintAdapter sAdapter;
    return sAdapter;
}

int BitmapPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const BitmapPaint* paint = BitmapOf(proxy);
    if (!paint)
    {
        // A proxy whose paint is gone pushes nothing.
        return KEL_LUA_RESULTS(0);
    }
    const int index = BitmapPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        // Keys not in this table, such as colour or blend keys, are answered by the paint adapter.
        return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
    }
    const Real value = paint->GetTextureTransform().GetProperty(index);
    // The transform scales texture coordinates: Lua sees the picture's scale.
    lua_pushnumber(L, IsScale(index) ? Real(1) / value : value);
    return KEL_LUA_RESULTS(1);
}

bool BitmapPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    BitmapPaint* paint = BitmapOf(proxy);
    if (!paint)
    {
        return false;
    }
    const int index = BitmapPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        // Unknown keys are passed on, and the base adapter's answer decides whether the key was
        // handled.
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    Real value;
    if (!LuaArgs::PropertyReal(L, valueIndex, key, value))
    {
        // A value that fails to parse still counts as handled, and the transform stays as it was.
        return true;
    }
    if (IsScale(index))
    {
        // A zero scale would make the texture coordinates infinite.
        if (!(value != 0))
        {
            LuaArgs::WarnProperty(L, key, "a scale other than 0 expected, got 0");
            return true;
        }
        // The reciprocal is stored, so the texture shrinks its coordinate step. A Lua scale of 4
        // stores 0.25.
        paint->SetTextureTransformProperty(index, Real(1) / value);
    }
    else
    {
        paint->SetTextureTransformProperty(index, value);
    }
    return true;
}

const StringHash* BitmapPaintAdapter::GetHash(lua_State*) const
{
    // Built once on first use and shared by all Lua states. The L argument is unused.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
