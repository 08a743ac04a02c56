/*
 * Measures a text when constructed and renders it into a grey-byte mask on the first GetBits. The
 * constructor settles multiline mode, the font, the bitmap size (rounded by RoundUpToMultipleOf4
 * and clamped to the largest texture) and the baseline offset, keeping the measuring layout.
 * GetBits draws into a zeroed buffer, reusing that layout only if it was made at the wrap width
 * used for drawing, then frees the layout.
 */
#include "platform/ios/AppleTextRenderBitmap.h"

#include "Core/Log.h"
#include "Platform/PlatformFont.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitTextLayout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// Past the integer part, the next multiple of 4, so rows need no padding.
float RoundUpToMultipleOf4(float value)
{
    // Non-positive values and NaN fail the first test and pass through unchanged.
    if (!(value > 0.f) || value >= 1e9f) // nothing to round, or clipped to the texture limit anyway
    {
        return value;
    }
    long whole = (long)value;
    // Only the integer part is tested: 13.5 has whole 13 and becomes 16, while 12.7 has whole 12
    // and stays 12.7, which Width then truncates to 12.
    return 0 != whole % 4 ? (float)((whole / 4 + 1) * 4) : value;
}

} // anonymous namespace

AppleTextRenderBitmap::Alignment AppleTextRenderBitmap::AlignmentForString(const char* text)
{
    // Matching is exact and case-sensitive, so "Center" gives left.
    if (text && 0 == strcmp(text, "center"))
    {
        return kAlignCenter;
    }
    if (text && 0 == strcmp(text, "right"))
    {
        return kAlignRight;
    }
    return kAlignLeft;
}

const char* AppleTextRenderBitmap::StringForAlignment(int alignment)
{
    switch (alignment)
    {
    case kAlignCenter:
        return "center";
    case kAlignRight:
        return "right";
    default:
        return "left";
    }
}

AppleTextRenderBitmap::AppleTextRenderBitmap(const char* text, const PlatformFont& font,
                                             const char* alignment, float& baselineOffset, float width,
                                             float height)
    : Super(),
      fText(text ? text : ""),
      fFont(),
      fLayoutWidth(0.f),
      fWidth(std::isfinite(width) ? width : 0.f),
      fHeight(std::isfinite(height) ? height : 0.f),
      fMultiline(fWidth > 0.f),
      fAlignment(AlignmentForString(alignment))
{
    // A line feed turns a one-line text into a block; the height is cleared so the block is
    // measured below.
    if (!fMultiline && KitTextLayout::HasLineBreak(fText.c_str()))
    {
        fMultiline = true;
        fHeight = 0.f;
    }

    const KitFont* native = (const KitFont*)font.NativeObject();
    // Without a native font, a system font of the same size is used.
    fFont = native ? std::make_shared<KitFont>(*native) : KitFont::SystemFontOfSize(font.Size());

    const float maxSize = (float)HostStandIn::GetMaxTextureSize();
    KitTextLayout::Size size;
    if (fMultiline)
    {
        size = {fWidth, fHeight};
        // With a fixed height, the given width and height are the size and no layout is made here.
        if (fHeight <= 0.f)
        {
            // A block without a width wraps only at the largest texture width; lines are counted
            // up to what fits in the largest texture height, and the sizes are rounded up to whole
            // pixels.
            fLayoutWidth = fWidth > 0.f ? fWidth : maxSize;
            fLayout.reset(new KitTextLayout(fText.c_str(), *fFont, fLayoutWidth));
            size = fLayout->SizeOfLines(fLayout->FittingLineCount(maxSize));
            size.width = std::ceil(size.width);
            size.height = std::ceil(size.height);
        }
    }
    else
    {
        // One line: a width of 0 lays the text out without wrapping, and all lines are measured.
        fLayout.reset(new KitTextLayout(fText.c_str(), *fFont, 0.f));
        size = fLayout->SizeOfLines(fLayout->LineCount());
    }
    // A given width overrides the measured width.
    if (fWidth > 0.f)
    {
        size.width = fWidth;
    }

    size.width = RoundUpToMultipleOf4(size.width);
    size.height = RoundUpToMultipleOf4(size.height);

    // Sizes past the largest texture are logged and cut to it, after rounding.
    if (size.width > maxSize)
    {
        Kel_Log("WARNING: The text object containing the following text will not render correctly because the "
                "width (%g) exceeds max texture dimensions (%ld): %s\n",
                size.width, (long)maxSize, fText.c_str());
        size.width = maxSize;
    }
    if (size.height > maxSize)
    {
        Kel_Log("WARNING: The text object containing the following text will not render correctly because the "
                "height (%g) exceeds max texture dimensions (%ld): %s\n",
                size.height, (long)maxSize, fText.c_str());
        size.height = maxSize;
    }

    fWidth = size.width;
    fHeight = size.height;
    // E.g. a height of 40 and an ascender of 30 give 20 - 30 = -10.
    baselineOffset = fHeight * 0.5f - fFont->Ascender();
}

AppleTextRenderBitmap::~AppleTextRenderBitmap() = default;

const uint8_t* AppleTextRenderBitmap::GetBits(Kel_Allocator*)
{
    // The bits are made once; later calls return them.
    if (fBits)
    {
        return fBits;
    }
    const uint32_t width = Width();
    const uint32_t height = Height();
    if (0 == width || 0 == height)
    {
        return nullptr;
    }
    // Zeroed bytes are the black background; one byte per pixel, each row width bytes long.
    fBits = (uint8_t*)calloc((size_t)width * height, 1);
    if (!fBits)
    {
        return nullptr;
    }

    // The measured layout, unless the text is drawn wrapped at another
    // width (the size rounded up from the one it was measured at).
    const float wrap = fMultiline ? fWidth : 0.f;
    // E.g. a width of 101 rounded to 104 is laid out again at 104; a one-line text, measured and
    // drawn at 0, reuses its layout; a fixed-height text has no layout yet.
    if (!fLayout || fLayoutWidth != wrap)
    {
        fLayout.reset(new KitTextLayout(fText.c_str(), *fFont, wrap));
    }
    KitTextLayout::Canvas canvas = {fBits, width, height, width};
    if (fMultiline)
    {
        // Only the lines that fit in the height are drawn, with the bitmap's alignment.
        fLayout->Draw(0.f, 0.f, fWidth, fLayout->FittingLineCount(fHeight), (KitTextLayout::Alignment)fAlignment,
                      canvas);
    }
    else
    {
        // A one-line text is always drawn left-aligned at its own width.
        fLayout->Draw(0.f, 0.f, 0.f, fLayout->LineCount(), KitTextLayout::kLeft, canvas);
    }
    // The layout is freed once drawn; the pixels stay for later calls.
    fLayout.reset();
    return fBits;
}

uint32_t AppleTextRenderBitmap::Width() const
{
    // Non-positive sizes give 0, which makes GetBits return null.
    return fWidth > 0.f ? (uint32_t)fWidth : 0;
}

uint32_t AppleTextRenderBitmap::Height() const
{
    return fHeight > 0.f ? (uint32_t)fHeight : 0;
}

PlatformBitmap::Format AppleTextRenderBitmap::GetFormat() const
{
    return kMask;
}

} // namespace Kel
