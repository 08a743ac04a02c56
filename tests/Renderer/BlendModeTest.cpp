/*
 * Checks the blend factor presets, the name and GL enum conversions for factors, blend types,
 * equations and texture settings, and the RGBA alpha arithmetic. The first test compares each
 * hand-written row of kPresets with the BlendMode built from its type, and the second runs the
 * reverse lookup from factors back to a type. Describe turns a mode into a comparable string, so a
 * failed comparison prints factor names rather than raw numbers. The tests share no state and can
 * run in any order.
 */
#include "Renderer/BlendMode.h"
#include "Renderer/RGBA.h"
#include "Renderer/RenderTypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kel;

namespace {

typedef BlendMode B;
typedef RenderTypes R;

// One expected row: the factors a blend type gives when colours are premultiplied and when they
// are straight.
struct Preset
{
    R::BlendType type;
    B premultiplied;
    B straight;
};

// The blend presets as published for scripts, written out factor by factor.
const Preset kPresets[] = {
    {R::kNormal, B(B::kOne, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha),
     B(B::kSrcAlpha, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha)},
    {R::kAdd, B(B::kOne, B::kOne, B::kOne, B::kOne),
     B(B::kSrcAlpha, B::kOne, B::kSrcAlpha, B::kOne)},
    {R::kScreen, B(B::kOne, B::kOneMinusSrcColor, B::kOne, B::kOneMinusSrcColor),
     B(B::kSrcAlpha, B::kOneMinusSrcColor, B::kSrcAlpha, B::kOneMinusSrcColor)},
    {R::kMultiply, B(B::kDstColor, B::kOneMinusSrcAlpha, B::kDstColor, B::kOneMinusSrcAlpha),
     B(B::kDstColor, B::kOneMinusSrcAlpha, B::kDstColor, B::kOneMinusSrcAlpha)},
    {R::kClear, B(B::kZero, B::kZero, B::kZero, B::kZero),
     B(B::kZero, B::kZero, B::kZero, B::kZero)},
    {R::kSrc, B(B::kOne, B::kZero, B::kOne, B::kZero), B(B::kOne, B::kZero, B::kOne, B::kZero)},
    {R::kDst, B(B::kZero, B::kOne, B::kZero, B::kOne), B(B::kZero, B::kOne, B::kZero, B::kOne)},
    {R::kSrcOver, B(B::kOne, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha),
     B(B::kSrcAlpha, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha)},
    {R::kDstOver, B(B::kOneMinusDstAlpha, B::kOne, B::kOneMinusDstAlpha, B::kOne),
     B(B::kOneMinusDstAlpha, B::kOne, B::kOneMinusDstAlpha, B::kOne)},
    {R::kSrcIn, B(B::kDstAlpha, B::kZero, B::kDstAlpha, B::kZero),
     B(B::kDstAlpha, B::kZero, B::kDstAlpha, B::kZero)},
    {R::kDstIn, B(B::kZero, B::kSrcAlpha, B::kZero, B::kSrcAlpha),
     B(B::kZero, B::kSrcAlpha, B::kZero, B::kSrcAlpha)},
    {R::kSrcOut, B(B::kOneMinusDstAlpha, B::kZero, B::kOneMinusDstAlpha, B::kZero),
     B(B::kOneMinusDstAlpha, B::kZero, B::kOneMinusDstAlpha, B::kZero)},
    {R::kDstOut, B(B::kZero, B::kOneMinusSrcAlpha, B::kZero, B::kOneMinusSrcAlpha),
     B(B::kZero, B::kOneMinusSrcAlpha, B::kZero, B::kOneMinusSrcAlpha)},
    {R::kSrcAtop, B(B::kDstAlpha, B::kOneMinusSrcAlpha, B::kDstAlpha, B::kOneMinusSrcAlpha),
     B(B::kDstAlpha, B::kOneMinusSrcAlpha, B::kDstAlpha, B::kOneMinusSrcAlpha)},
    {R::kDstAtop, B(B::kOneMinusDstAlpha, B::kSrcAlpha, B::kOneMinusDstAlpha, B::kSrcAlpha),
     B(B::kOneMinusDstAlpha, B::kSrcAlpha, B::kOneMinusDstAlpha, B::kSrcAlpha)},
    {R::kXor,
     B(B::kOneMinusDstAlpha, B::kOneMinusSrcAlpha, B::kOneMinusDstAlpha, B::kOneMinusSrcAlpha),
     B(B::kOneMinusDstAlpha, B::kOneMinusSrcAlpha, B::kOneMinusDstAlpha, B::kOneMinusSrcAlpha)},
    {R::kCustom, B(B::kOne, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha),
     B(B::kSrcAlpha, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha)},
    {(R::BlendType)99, B(B::kOne, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha),
     B(B::kSrcAlpha, B::kOneMinusSrcAlpha, B::kOne, B::kOneMinusSrcAlpha)},
};

std::string Describe(const B& m)
{
    // StringForParam returns nullptr for an unnamed factor, so "?" stands in, and std::string is
    // never built from a null pointer.
    auto n = [](B::Param p) { return B::StringForParam(p) ? B::StringForParam(p) : "?"; };
    return std::string(n(m.srcColor)) + "," + n(m.dstColor) + "," + n(m.srcAlpha) + "," +
           n(m.dstAlpha);
}

// The kCustom row and the out-of-range 99 row both expect normal's factors, so any type without
// its own preset falls back to normal.
TEST(BlendMode, EveryPresetHasThePublishedFactors)
{
    for (const Preset& p : kPresets)
    {
        EXPECT_EQ(Describe(p.premultiplied), Describe(B(p.type, true))) << "type " << p.type;
        EXPECT_EQ(Describe(p.straight), Describe(B(p.type, false))) << "type " << p.type;
    }
    // A default-constructed BlendMode must equal premultiplied normal.
    EXPECT_EQ(B(R::kNormal, true), B());
}

// The lookup returns the first preset whose factors match the mode for the given premultiplied
// flag, or kCustom when none match. Multiply's premultiplied and straight factors are identical,
// so its premultiplied mode is still found when the lookup uses straight presets. Straight normal
// starts with srcAlpha where every premultiplied preset with oneMinusSrcAlpha as its destination
// factor starts with one, so the lookup falls through to custom.
TEST(BlendMode, BlendTypeOfAModeFindsTheFirstMatchingPreset)
{
    struct Case
    {
        B mode;
        bool premultiplied;
        R::BlendType expected;
    } cases[] = {
        {B(R::kSrcOver, true), true, R::kNormal}, // normal is compared first
        {B(R::kMultiply, true), false, R::kMultiply},
        {B(R::kDstIn, true), true, R::kDstIn},
        {B(R::kDstIn, true), false, R::kDstIn},
        {B(R::kNormal, false), true, R::kCustom}, // colour and alpha pairs differ
        {B(R::kAdd, false), false, R::kAdd},
        {B(R::kScreen, true), true, R::kScreen},
        {B(B::kSrcAlphaSaturate, B::kOne, B::kSrcAlphaSaturate, B::kOne), true, R::kCustom},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, R::BlendTypeForBlendMode(c.mode, c.premultiplied))
            << Describe(c.mode);
    }
    // The loop relies on kClear through kXor being a contiguous run of enum values.
    for (int t = R::kClear; t <= R::kXor; t++)
    {
        if (t != R::kSrcOver) // srcOver is normal, found first
        {
            EXPECT_EQ(t, R::PorterDuffForBlendMode(B((R::BlendType)t, false)));
        }
    }
}

// Name lookup is case sensitive: "SrcAlpha" is unknown while "srcAlphaSaturate" resolves.
// kUnknownParam is 12, not kNumParams, and value 11 has no name either.
TEST(BlendMode, FactorNamesAndGLValues)
{
    EXPECT_EQ(B::kUnknownParam, B::ParamForString(nullptr));
    EXPECT_EQ(B::kUnknownParam, B::ParamForString(""));
    EXPECT_EQ(B::kUnknownParam, B::ParamForString("SrcAlpha"));
    EXPECT_EQ(12, B::kUnknownParam);
    EXPECT_EQ(B::kSrcAlphaSaturate, B::ParamForString("srcAlphaSaturate"));
    EXPECT_EQ(nullptr, B::StringForParam((B::Param)11));
    EXPECT_EQ(nullptr, B::StringForParam(B::kUnknownParam));

    // The GL blend factor value for each Param, in Param order, so gl[p] pairs with Param p. The
    // loop reads gl[p] for every p below kNumParams, so this table must have at least kNumParams
    // entries.
    const uint32_t gl[] = {0, 1, 0x300, 0x301, 0x306, 0x307, 0x302, 0x303, 0x304, 0x305, 0x308};
    for (int p = 0; p < B::kNumParams; p++)
    {
        EXPECT_EQ(p, B::ParamForString(B::StringForParam((B::Param)p)));
        EXPECT_EQ(p, B::ParamForGLenum(gl[p]));
        EXPECT_EQ(gl[p], B::GLenumForParam((B::Param)p));
    }
    // A GL value that is not a blend factor maps to kZero instead of an unknown marker.
    EXPECT_EQ(B::kZero, B::ParamForGLenum(0x8006)); // an equation, not a factor
    // The reverse direction does not give zero for an unknown factor: it falls back to 0x302.
    EXPECT_EQ(0x302u, B::GLenumForParam(B::kUnknownParam));
}

// For each enum, an unknown or null name and an out-of-range value both fall back to one fixed
// value: normal, add, linear and clampToEdge. Lookups are case sensitive, as "Add" and "Nearest"
// show.
TEST(RenderTypes, NamesRoundTripAndFallBackToTheFirstValue)
{
    EXPECT_STREQ("normal", R::StringForBlendType(R::kNormal));
    EXPECT_STREQ("normal", R::StringForBlendType((R::BlendType)17));
    EXPECT_STREQ("normal", R::StringForBlendType((R::BlendType)-1));
    EXPECT_STREQ("custom", R::StringForBlendType(R::kCustom));
    for (int t = 0; t < R::kNumBlendTypes; t++)
    {
        EXPECT_EQ(t, R::BlendTypeForString(R::StringForBlendType((R::BlendType)t)));
    }
    EXPECT_EQ(R::kNormal, R::BlendTypeForString("Add"));
    EXPECT_EQ(R::kNormal, R::BlendTypeForString(nullptr));
    EXPECT_EQ(R::kXor, R::BlendTypeForString("xor"));

    EXPECT_EQ(R::kReverseSubtractEquation, R::BlendEquationForString("reverseSubtract"));
    EXPECT_EQ(R::kAddEquation, R::BlendEquationForString(nullptr));
    EXPECT_STREQ("disabled", R::StringForBlendEquation(R::kDisabledEquation));
    EXPECT_STREQ("add", R::StringForBlendEquation((R::BlendEquation)9));

    EXPECT_EQ(R::kNearestTextureFilter, R::TextureFilterForString("nearest"));
    EXPECT_EQ(R::kLinearTextureFilter, R::TextureFilterForString("Nearest"));
    EXPECT_STREQ("linear", R::StringForTextureFilter((R::TextureFilter)5));
    EXPECT_EQ(R::kMirroredRepeatTextureWrap, R::TextureWrapForString("mirroredRepeat"));
    EXPECT_EQ(R::kClampToEdgeTextureWrap, R::TextureWrapForString(nullptr));
    EXPECT_STREQ("clampToEdge", R::StringForTextureWrap((R::TextureWrap)7));
    EXPECT_STREQ("repeat", R::StringForTextureWrap(R::kRepeatTextureWrap));
}

// Texture and RenderTypes number their filters and wraps separately, so Convert translates in both
// directions. Out-of-range values map to linear or clampToEdge.
TEST(RenderTypes, TextureFilterAndWrapConversionsTranslateTheNumbering)
{
    EXPECT_EQ(R::kLinearTextureFilter, R::Convert(Texture::kLinear));
    EXPECT_EQ(R::kNearestTextureFilter, R::Convert(Texture::kNearest));
    EXPECT_EQ(Texture::kLinear, R::Convert(R::kLinearTextureFilter));
    EXPECT_EQ(Texture::kNearest, R::Convert(R::kNearestTextureFilter));
    EXPECT_EQ(R::kLinearTextureFilter, R::Convert((Texture::Filter)7));
    EXPECT_EQ(Texture::kLinear, R::Convert((R::TextureFilter)7));

    EXPECT_EQ(R::kRepeatTextureWrap, R::Convert(Texture::kRepeatWrap));
    EXPECT_EQ(R::kMirroredRepeatTextureWrap, R::Convert(Texture::kMirroredRepeatWrap));
    EXPECT_EQ(R::kClampToEdgeTextureWrap, R::Convert((Texture::Wrap)9));
    EXPECT_EQ(Texture::kMirroredRepeatWrap, R::Convert(R::kMirroredRepeatTextureWrap));
    EXPECT_EQ(Texture::kClampToEdgeWrap, R::Convert((R::TextureWrap)-3));
}

// Each case expects results equal to c * a >> 8, truncated, as the shift in the test name says.
// For example, premultiplying 10 by alpha 200 gives 2000 >> 8 = 7, and modulating alpha 255 by 128
// gives 32640 >> 8 = 127. A factor of 255 leaves values as they are: 200 stays 200 rather than the
// 199 that 200 * 255 >> 8 would give.
TEST(RGBA, AlphaArithmeticShiftsByEightBits)
{
    struct Case
    {
        RGBA in;
        uint8_t alpha;
        RGBA modulated;
        RGBA premultiplied; // of the input
    } cases[] = {
        {{10, 20, 30, 255}, 128, {10, 20, 30, 127}, {10, 20, 30, 255}},
        {{10, 20, 30, 200}, 255, {10, 20, 30, 200}, {7, 15, 23, 200}},
        {{255, 255, 255, 128}, 0, {255, 255, 255, 0}, {127, 127, 127, 128}},
        {{90, 80, 70, 0}, 200, {90, 80, 70, 0}, {0, 0, 0, 0}},
    };
    // Each case starts from a fresh copy of the input, so the modulated and premultiplied results
    // do not feed into each other.
    for (const Case& c : cases)
    {
        RGBA m = c.in;
        m.ModulateAlpha(c.alpha);
        EXPECT_EQ(c.modulated.Pack(), m.Pack());
        RGBA p = c.in;
        p.PremultiplyAlpha();
        EXPECT_EQ(c.premultiplied.Pack(), p.Pack());
    }

    RGBA white = RGBA::Unpack(ColorWhite());
    EXPECT_EQ(255, white.r);
    EXPECT_EQ(255, white.a);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Filling the packed value byte by byte with memcpy makes this check about memory order,
    // whatever the host's byte order.
    Color packed;
    memcpy(&packed, bytes, 4);
    EXPECT_EQ(1, RGBA::Unpack(packed).r); // r is the first byte in memory
    // The zero colour packs to 0, so all four channels are zero.
    EXPECT_EQ(0u, ColorZero());
}

} // namespace
