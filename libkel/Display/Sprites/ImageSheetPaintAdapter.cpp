/*
 * Exposes an image-sheet paint's "frame" property to Lua and passes every other key to the base
 * paint adapter. Lua sees 1-based frame numbers over the 0-based indices the paint stores. Keys
 * are matched through a StringHash built once over a single-entry key list, whose order must match
 * the Key enumerators.
 */
#include "Display/Sprites/ImageSheetPaintAdapter.h"

#include "Core/StringHash.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

#include <cmath>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kFrame = 0,

    kKeyCount
};

const char* const kKeys[] = { "frame" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

ImageSheetPaint* SheetPaintOf(const LuaUserdataProxy& proxy)
{
    Paint* paint = PaintAdapter::PaintOf(proxy);
    // The static cast relies on this adapter being reached only for image-sheet paints.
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
    KEL_LUA_ENTRY(L);
    const ImageSheetPaint* paint = SheetPaintOf(proxy);
    if (!paint)
    {
        return KEL_LUA_RESULTS(0);
    }
    // Any key other than "frame" goes to the base adapter.
    if (kFrame != ImageSheetPaintAdapter::GetHash(L)->Lookup(key))
    {
        return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
    }
    // Lua frame numbers are 1-based, so index 0 reads as 1.
    lua_pushinteger(L, paint->GetFrame() + 1);
    return KEL_LUA_RESULTS(1);
}

bool ImageSheetPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    ImageSheetPaint* paint = SheetPaintOf(proxy);
    if (!paint)
    {
        return false;
    }
    if (kFrame != ImageSheetPaintAdapter::GetHash(L)->Lookup(key))
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    // Only a number (not even a numeric string) picks a frame: its integer,
    // brought into the sheet's frames.
    lua_Number v = 0;
    // A value that is not a finite number, or not a number at all, is warned about and leaves the
    // frame unchanged.
    const LuaArgs::Problem problem = LUA_TNUMBER == lua_type(L, valueIndex)
        ? LuaArgs::ToNumber(L, valueIndex, LuaArgs::kFinite, v) : LuaArgs::kWrongType;
    if (LuaArgs::kFine != problem)
    {
        LuaArgs::WarnProperty(L, valueIndex, key, problem, "number");
        // True marks the key as handled, even though the value was refused.
        return true;
    }
    const lua_Number last = lua_Number(paint->GetNumFrames() - 1);
    // Example: 3.7 truncates to 3, which is index 2; 1, 0.5 and -4 all give index 0; with 4
    // frames, 10 gives 9, which is capped to 3.
    lua_Number frame = std::trunc(v) > 1 ? std::trunc(v) - 1 : 0;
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
    // Built once on first use and shared by every adapter call.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
