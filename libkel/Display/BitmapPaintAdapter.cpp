/*
 * Exposes a bitmap paint's texture transform to Lua as the keys x, y, scaleX, scaleY and rotation.
 * One static string hash turns each key into the transform property index it names, and reads and
 * writes of other keys go on to the Super adapter. The scales are stored inverted because the
 * transform works on texture coordinates: writing scaleX = 2 stores 0.5, and reading that 0.5 back
 * gives 2.
 */
#include "Display/BitmapPaintAdapter.h"

#include "Display/BitmapPaint.h"
#include "Display/Transform.h"
#include "LuaUserdataProxy.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// In the order of the texture transform's properties.
const char* const kKeys[] = { "x", "y", "scaleX", "scaleY", "rotation" };

bool IsScale(int index)
{
    return Transform::kScaleX == index || Transform::kScaleY == index;
}

BitmapPaint* BitmapOf(const LuaUserdataProxy& proxy)
{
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
    const BitmapPaint* paint = BitmapOf(proxy);
    if (!paint)
    {
        // Without a paint, nothing is pushed.
        return 0;
    }
    const int index = BitmapPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        return Super::Constant().ValueForKey(proxy, L, key);
    }
    const Real value = paint->GetTextureTransform().GetProperty(index);
    // The transform scales texture coordinates: Lua sees the picture's scale.
    lua_pushnumber(L, IsScale(index) ? Real(1) / value : value);
    return 1;
}

bool BitmapPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    BitmapPaint* paint = BitmapOf(proxy);
    if (!paint)
    {
        return false;
    }
    const int index = BitmapPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    // lua_tonumber gives 0 for a value that is no number, so such a write sets x, y or rotation to
    // 0 and is refused for a scale.
    const Real value = Real(lua_tonumber(L, valueIndex));
    if (IsScale(index))
    {
        // A zero scale would make the texture coordinates infinite.
        if (!(value != 0))
        {
            // A refused write leaves the stored scale as it was.
            return false;
        }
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
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
