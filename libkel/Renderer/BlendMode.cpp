/*
 * Translates blend factors between their enum, their name and their GL value through one table
 * indexed by factor, and derives the four factors of a draw from a blend type and an alpha mode. A
 * blend type looks up a row in one of two factor tables. Premultiplied colour always uses the full
 * table. Straight alpha uses a short table that covers only normal, add, screen and multiply, and
 * the Porter-Duff types fall back to their premultiplied row.
 */
#include "Renderer/BlendMode.h"

#include <cstring>

namespace Kel {

namespace {

struct ParamInfo
{
    const char* name;
    uint32_t glValue;
};

// Ordered exactly as the Param enum, so a Param indexes its row; lookups by name or by GL value
// scan it from the start.
const ParamInfo kParams[BlendMode::kNumParams] = {
    {"zero", 0},
    {"one", 1},
    {"srcColor", 0x300},
    {"oneMinusSrcColor", 0x301},
    {"dstColor", 0x306},
    {"oneMinusDstColor", 0x307},
    {"srcAlpha", 0x302},
    {"oneMinusSrcAlpha", 0x303},
    {"dstAlpha", 0x304},
    {"oneMinusDstAlpha", 0x305},
    {"srcAlphaSaturate", 0x308},
};

typedef BlendMode::Param P;
const P Z = BlendMode::kZero;
const P O = BlendMode::kOne;
const P SC = BlendMode::kSrcColor;
const P OMSC = BlendMode::kOneMinusSrcColor;
const P DC = BlendMode::kDstColor;
const P SA = BlendMode::kSrcAlpha;
const P OMSA = BlendMode::kOneMinusSrcAlpha;
const P DA = BlendMode::kDstAlpha;
const P OMDA = BlendMode::kOneMinusDstAlpha;

struct Factors
{
    P sc, dc, sa, da;
};

// Indexed by blend type, normal (0) to xor (15).
const Factors kPremultiplied[RenderTypes::kCustom] = {
    {O, OMSA, O, OMSA},       // normal
    {O, O, O, O},             // add
    {O, OMSC, O, OMSC},       // screen
    {DC, OMSA, DC, OMSA},     // multiply
    {Z, Z, Z, Z},             // clear
    {O, Z, O, Z},             // src
    {Z, O, Z, O},             // dst
    {O, OMSA, O, OMSA},       // srcOver
    {OMDA, O, OMDA, O},       // dstOver
    {DA, Z, DA, Z},           // srcIn
    {Z, SA, Z, SA},           // dstIn
    {OMDA, Z, OMDA, Z},       // srcOut
    {Z, OMSA, Z, OMSA},       // dstOut
    {DA, OMSA, DA, OMSA},     // srcAtop
    {OMDA, SA, OMDA, SA},     // dstAtop
    {OMDA, OMSA, OMDA, OMSA}, // xor
};

// Straight-alpha variants of normal, add, screen, multiply; srcOver is normal.
const Factors kStraight[RenderTypes::kClear] = {
    {SA, OMSA, O, OMSA},  // normal
    {SA, O, SA, O},       // add
    {SA, OMSC, SA, OMSC}, // screen
    {DC, OMSA, DC, OMSA}, // multiply
};

Factors FactorsFor(RenderTypes::BlendType type, bool premultipliedAlpha)
{
    // Out-of-range types, kCustom included, blend as normal, so the table reads below stay in
    // bounds.
    if (type < RenderTypes::kNormal || type >= RenderTypes::kCustom)
    {
        type = RenderTypes::kNormal;
    }

    // Types from clear on have one set of factors either way, except srcOver, which takes normal's
    // straight row. Example: screen with straight alpha gives (srcAlpha, oneMinusSrcColor,
    // srcAlpha, oneMinusSrcColor), while premultiplied screen gives (one, oneMinusSrcColor, one,
    // oneMinusSrcColor); xor takes its premultiplied row in both cases.
    bool porterDuffOnly = type >= RenderTypes::kClear && RenderTypes::kSrcOver != type;
    if (premultipliedAlpha || porterDuffOnly)
    {
        return kPremultiplied[type];
    }
    return (RenderTypes::kSrcOver == type) ? kStraight[RenderTypes::kNormal] : kStraight[type];
}

} // anonymous namespace

const char* BlendMode::StringForParam(Param param)
{
    // Out-of-range params, kUnknownParam among them, give null.
    return (param >= kZero && param < kNumParams) ? kParams[param].name : nullptr;
}

BlendMode::Param BlendMode::ParamForString(const char* name)
{
    if (name)
    {
        for (int i = 0; i < kNumParams; i++)
        {
            if (0 == strcmp(name, kParams[i].name))
            {
                return (Param)i;
            }
        }
    }
    return kUnknownParam;
}

BlendMode::Param BlendMode::ParamForGLenum(uint32_t glValue)
{
    for (int i = 0; i < kNumParams; i++)
    {
        if (glValue == kParams[i].glValue)
        {
            return (Param)i;
        }
    }
    // A GL value that is not in the table maps to zero.
    return kZero;
}

uint32_t BlendMode::GLenumForParam(Param param)
{
    // An unknown factor records as srcAlpha.
    return (param >= kZero && param < kNumParams) ? kParams[param].glValue : 0x302;
}

BlendMode::BlendMode()
    : srcColor(kOne), dstColor(kOneMinusSrcAlpha), srcAlpha(kOne), dstAlpha(kOneMinusSrcAlpha)
{
}

BlendMode::BlendMode(Param srcColor_, Param dstColor_, Param srcAlpha_, Param dstAlpha_)
    : srcColor(srcColor_), dstColor(dstColor_), srcAlpha(srcAlpha_), dstAlpha(dstAlpha_)
{
}

BlendMode::BlendMode(RenderTypes::BlendType type, bool premultipliedAlpha)
{
    Factors f = FactorsFor(type, premultipliedAlpha);
    srcColor = f.sc;
    dstColor = f.dc;
    srcAlpha = f.sa;
    dstAlpha = f.da;
}

} // namespace Kel
