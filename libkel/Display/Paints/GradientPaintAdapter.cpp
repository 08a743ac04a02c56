/*
 * Lua's view of a gradient paint's two end colours: the keys r1, g1, b1, a1 and r2, g2, b2, a2. A
 * key is looked up in a static string hash. An index below kR2 selects color1, and index % 4
 * selects the channel. Reads scale the stored byte to a fraction. Writes turn a number into a byte
 * by WrappedByte and store it in the end pixel. Other keys go to the bitmap paint adapter, so
 * texture-transform keys work on gradients too.
 */
#include "Display/Paints/GradientPaintAdapter.h"

#include "Core/StringHash.h"
#include "Display/Paints/GradientPaint.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

#include <cmath>

namespace Kel {

namespace {

// The keys, in list order: channels 0..3 of color1, then 4..7 of color2.
enum Key
{
    kR1 = 0,
    kG1,
    kB1,
    kA1,
    kR2,
    kG2,
    kB2,
    kA2,

    kKeyCount
};

const char* const kKeys[] = { "r1", "g1", "b1", "a1", "r2", "g2", "b2", "a2" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

uint8_t& Channel(RGBA& c, int channel)
{
    // Any channel above 2, not only 3, maps to alpha.
    switch (channel)
    {
        case 0: return c.r;
        case 1: return c.g;
        case 2: return c.b;
        default: return c.a;
    }
}

GradientPaint* GradientOf(const LuaUserdataProxy& proxy)
{
    Paint* paint = PaintAdapter::PaintOf(proxy);
    // The cast assumes the adapter is installed only on gradient paints, which
    // GradientPaint::GetObjectAdapter ensures.
    return paint ? static_cast<GradientPaint*>(paint) : nullptr;
}

// v x 255 truncated toward zero, low 8 bits kept (1.5 gives 126). Values
// beyond the integers' range wrap the same way instead of overflowing.
uint8_t WrappedByte(lua_Number v)
{
    // For 1.5: 1.5 x 255 = 382.5, truncated to 382, and 382 mod 256 = 126. For -0.5: -127.5
    // becomes -127, and masking the low bits gives 129.
    const double wrapped = std::fmod(std::trunc(double(v) * 255.0), 256.0);
    // NaN fails its own comparison and gives 0.
    if (!(wrapped == wrapped))
    {
        return 0;
    }
    return uint8_t(int(wrapped) & 0xFF);
}

} // namespace

const GradientPaintAdapter& GradientPaintAdapter::Constant()
{
    static const GradientPaintAdapter sAdapter;
    return sAdapter;
}

int GradientPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const GradientPaint* paint = GradientOf(proxy);
    if (!paint)
    {
        return KEL_LUA_RESULTS(0);
    }
    const int index = GradientPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
    }
    // The stored bytes are premultiplied, so for a translucent colour the colour channels read
    // back lower than the values first given.
    RGBA c = RGBA::Unpack(index < kR2 ? paint->GetColor1() : paint->GetColor2());
    // The factor is about 1/255, so 255 reads back as about 1.0 and 128 as about 0.502.
    lua_pushnumber(L, float(Channel(c, index % 4)) * 0.003921569f);
    return KEL_LUA_RESULTS(1);
}

bool GradientPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    GradientPaint* paint = GradientOf(proxy);
    if (!paint)
    {
        return false;
    }
    const int index = GradientPaintAdapter::GetHash(L)->Lookup(key);
    if (index < 0)
    {
        return Super::Constant().SetValueForKey(proxy, L, key, valueIndex);
    }
    // Any finite number: its byte wraps rather than being limited.
    lua_Number v;
    // A value that is not a finite number leaves the colour as it is, and the key still counts as
    // handled.
    if (!LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kFinite, v))
    {
        return true;
    }
    // The current end colour is read, one channel is replaced, and the colour is written back
    // whole, so the other three channels keep their stored bytes.
    RGBA c = RGBA::Unpack(index < kR2 ? paint->GetColor1() : paint->GetColor2());
    Channel(c, index % 4) = WrappedByte(v);
    if (index < kR2)
    {
        paint->SetColor1(c.Pack());
    }
    else
    {
        paint->SetColor2(c.Pack());
    }
    return true;
}

const StringHash* GradientPaintAdapter::GetHash(lua_State*) const
{
    // Built once on first use and shared by all Lua states. The L argument is unused.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 2, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
