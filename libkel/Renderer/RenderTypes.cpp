/*
 * Maps the script-visible render enumerations to and from their names through fixed tables indexed
 * by enum value. It also converts filter and wrap values between the RenderTypes numbering and
 * Texture's, and classifies a BlendMode as one of the named blend types. Name lookups and name
 * queries fall back to the first table entry for null, unknown or out-of-range input, and the
 * conversions fall back to linear or clamp-to-edge, so each call yields a usable value.
 */
#include "Renderer/RenderTypes.h"

#include "Renderer/BlendMode.h"

#include <cstring>

namespace Kel {

namespace {

// Each table lists names in the order of its enumeration, because the enum value is the index; a
// new enumerator needs its name at the same position, and the declared array size ties each table
// to its count.
const char* kBlendTypeNames[RenderTypes::kNumBlendTypes] = {
    "normal", "add",   "screen", "multiply", "clear",   "src",     "dst", "srcOver", "dstOver",
    "srcIn",  "dstIn", "srcOut", "dstOut",   "srcAtop", "dstAtop", "xor", "custom",
};

const char* kBlendEquationNames[RenderTypes::kNumBlendEquations] = {
    "add",
    "subtract",
    "reverseSubtract",
    "disabled",
};

const char* kTextureFilterNames[RenderTypes::kNumTextureFilters] = {
    "linear",
    "nearest",
};

const char* kTextureWrapNames[RenderTypes::kNumTextureWraps] = {
    "clampToEdge",
    "repeat",
    "mirroredRepeat",
};

// Index of name in names[0..count), or 0 (the enumeration's first value).
int Lookup(const char* name, const char* const* names, int count)
{
    if (name)
    {
        // The search starts at 1 because index 0 is also the answer for no match. E.g. "repeat" in
        // the wrap table returns 1, while "Repeat" returns 0, since strcmp compares
        // case-sensitively.
        for (int i = 1; i < count; i++)
        {
            if (0 == strcmp(name, names[i]))
            {
                return i;
            }
        }
    }
    return 0;
}

const char* NameOf(int value, const char* const* names, int count)
{
    // Negative or too-large values, such as an integer cast to the enum, give the first name
    // rather than reading outside the table.
    return (value > 0 && value < count) ? names[value] : names[0];
}

} // anonymous namespace

const char* RenderTypes::StringForBlendType(BlendType type)
{
    return NameOf(type, kBlendTypeNames, kNumBlendTypes);
}

RenderTypes::BlendType RenderTypes::BlendTypeForString(const char* name)
{
    return (BlendType)Lookup(name, kBlendTypeNames, kNumBlendTypes);
}

const char* RenderTypes::StringForBlendEquation(BlendEquation equation)
{
    return NameOf(equation, kBlendEquationNames, kNumBlendEquations);
}

RenderTypes::BlendEquation RenderTypes::BlendEquationForString(const char* name)
{
    return (BlendEquation)Lookup(name, kBlendEquationNames, kNumBlendEquations);
}

RenderTypes::TextureFilter RenderTypes::TextureFilterForString(const char* name)
{
    return (TextureFilter)Lookup(name, kTextureFilterNames, kNumTextureFilters);
}

const char* RenderTypes::StringForTextureFilter(TextureFilter filter)
{
    return NameOf(filter, kTextureFilterNames, kNumTextureFilters);
}

RenderTypes::TextureWrap RenderTypes::TextureWrapForString(const char* name)
{
    return (TextureWrap)Lookup(name, kTextureWrapNames, kNumTextureWraps);
}

const char* RenderTypes::StringForTextureWrap(TextureWrap wrap)
{
    return NameOf(wrap, kTextureWrapNames, kNumTextureWraps);
}

RenderTypes::TextureFilter RenderTypes::Convert(Texture::Filter filter)
{
    // Only nearest is matched; any other Texture::Filter becomes linear, and the reverse
    // conversion below works the same way.
    return Texture::kNearest == filter ? kNearestTextureFilter : kLinearTextureFilter;
}

Texture::Filter RenderTypes::Convert(TextureFilter filter)
{
    return kNearestTextureFilter == filter ? Texture::kNearest : Texture::kLinear;
}

RenderTypes::TextureWrap RenderTypes::Convert(Texture::Wrap wrap)
{
    // Clamp-to-edge is the fallback for any wrap value not matched, so an unexpected value still
    // yields a valid mode in both directions.
    switch (wrap)
    {
    case Texture::kRepeatWrap:
        return kRepeatTextureWrap;
    case Texture::kMirroredRepeatWrap:
        return kMirroredRepeatTextureWrap;
    default:
        return kClampToEdgeTextureWrap;
    }
}

Texture::Wrap RenderTypes::Convert(TextureWrap wrap)
{
    switch (wrap)
    {
    case kRepeatTextureWrap:
        return Texture::kRepeatWrap;
    case kMirroredRepeatTextureWrap:
        return Texture::kMirroredRepeatWrap;
    default:
        return Texture::kClampToEdgeWrap;
    }
}

RenderTypes::BlendType RenderTypes::BlendTypeForBlendMode(const BlendMode& mode,
                                                          bool premultipliedAlpha)
{
    // The four basic types have different factors with and without premultiplied alpha, so each is
    // rebuilt with the caller's flag and compared; the first equal one wins, before any
    // Porter-Duff operator is tried.
    for (int t = kNormal; t <= kMultiply; t++)
    {
        if (mode == BlendMode((BlendType)t, premultipliedAlpha))
        {
            return (BlendType)t;
        }
    }
    return PorterDuffForBlendMode(mode);
}

RenderTypes::BlendType RenderTypes::PorterDuffForBlendMode(const BlendMode& mode)
{
    // A mode whose colour and alpha factors differ cannot equal any of the operators tried below,
    // so it is reported as custom without building them.
    if (mode.srcColor != mode.srcAlpha || mode.dstColor != mode.dstAlpha)
    {
        return kCustom;
    }

    // Every operator from clear on uses the premultiplied table whatever the flag.
    for (int t = kClear; t <= kXor; t++)
    {
        if (mode == BlendMode((BlendType)t, true))
        {
            return (BlendType)t;
        }
    }
    // No operator's table matched the mode's factors.
    return kCustom;
}

} // namespace Kel
