/*
 * Exposes one Lua key, frame, on image sheet paints; every other key is passed to the base paint
 * adapter. Lua frames count from 1 and the paint's frames from 0, so reads add 1 and writes
 * subtract 1, then clamp the result into the sheet's frames.
 */
#include "Display/ImageSheetPaintAdapter.h"

#include "Display/ImageSheetPaint.h"
#include "LuaUserdataProxy.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

const char* const kKeys[] = { "frame" };

ImageSheetPaint* SheetPaintOf(const LuaUserdataProxy& proxy)
{
    Paint* paint = PaintAdapter::PaintOf(proxy);
    return paint ? static_cast<ImageSheetPaint*>(paint) : nullptr;
}

} // namespace

const ImageSheetPaintAdapter& ImageSheetPaintAdapter::Constant()
{
    static const ImageSheetPaintAdapter sAdapter;
    return sAdapter;
}

int ImageSheetPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    const ImageSheetPaint* paint = SheetPaintOf(proxy);
    if (!paint)
    {
        return 0;
    }
    // A negative lookup means the key is not frame.
    if (ImageSheetPaintAdapter::GetHash(L)->Lookup(key) < 0)
    {
        return Super::Constant().ValueForKey(proxy, L, key);
    }
    // The paint's frame is 0-based, so frame 0 reads as 1 in Lua.
    lua_pushinteger(L, paint->GetFrame() + 1);
    return 1;
}

bool ImageSheetPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    ImageSheetPaint* paint = SheetPaintOf(proxy);
    if (!paint)
    {
        return false;
    }
    if (ImageSheetPaintAdapter::GetHash(L)->Lookup(key) < 0)
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    // Only true numbers are accepted; a string such as "3" is rejected.
    if (lua_type(L, valueIndex) != LUA_TNUMBER)
    {
        return false;
    }
    const lua_Integer i = lua_tointeger(L, valueIndex);
    // Values below 1 count as 1. With 4 frames, Lua 3 gives frame 2, 0 gives frame 0 and 10 clamps
    // to frame 3.
    lua_Integer frame = (i > 1 ? i : 1) - 1;
    const lua_Integer last = paint->GetNumFrames() - 1;
    if (frame > last)
    {
        frame = last;
    }
    // A sheet without frames keeps its paint on the first slot.
    paint->SetFrame(int32_t(frame > 0 ? frame : 0));
    return true;
}

const StringHash* ImageSheetPaintAdapter::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
