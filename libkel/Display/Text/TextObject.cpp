/*
 * Keeps a text object's glyph bitmap in step with its text, alignment, font size and content
 * scale. Setters compare with the current value and, on a change, call DropTextMask, which removes
 * the mask and scaled font and invalidates geometry and bounds. UpdateTransform and GetSelfBounds
 * rebuild a missing mask. UpdateScaledFont keeps a copy of the font at size over content scale
 * whenever the two differ by 0.1 or more. UpdateTextMask renders with that copy and scales the
 * bitmap's size back up by the content scale.
 */
#include "Display/Text/TextObject.h"

#include "Display/Text/LuaTextObjectProxyVTable.h"
#include "Display/Paints/BitmapMask.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Paths/RectPath.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/PlatformFont.h"
#include "Runtime/Runtime.h"

#include <cmath>
#include <cstring>

namespace Kel
{

namespace
{

// Single-precision machine epsilon, used to treat a content scale as exactly 1.
const Real kScaleEpsilon = Real(1.1920929e-7);
const Real kFontSizeTolerance = Real(0.1);

// Null counts as an empty string on either side.
bool SameText(const char* a, const char* b)
{
    return 0 == std::strcmp(a ? a : "", b ? b : "");
}

} // namespace

TextObject::TextObject(Display& display, const char* text, PlatformFont* font,
                       const char* alignment, Real width, Real height)
:   Super(RectPath::NewRect(display.GetRuntime().GetAllocator(), width, height)),
    fDisplay(display),
    fText(display.GetRuntime().GetAllocator(), ""),
    fFont(font),
    fScaledFont(nullptr),
    fWidth(width),
    fHeight(height),
    fBaselineOffset(0),
    fAlignment(display.GetRuntime().GetAllocator(), "")
{
    SetClassName("TextObject");
    // Without a font, the standard platform font is made at standard size times content scale; the
    // object owns whichever font it holds and deletes it.
    if (!fFont)
    {
        const MPlatform& platform = display.GetRuntime().GetPlatform();
        fFont = platform.CreateFont(0, platform.GetStandardFontSize() * display.GetContentScaleX());
    }
    SetText(text);
    SetAlignment(alignment);
    // The mask is built now, so the object has bounds right after construction.
    Invalidate(kMaskFlag);
    UpdateTextMask();
    SetHitTestMasked(false);
}

TextObject::~TextObject()
{
    delete fFont;
    delete fScaledFont;
}

void TextObject::SetText(const char* text)
{
    if (!text)
    {
        text = "";
    }
    if (!SameText(text, fText.GetString()))
    {
        fText.Set(text);
        DropTextMask();
    }
}

void TextObject::SetAlignment(const char* alignment)
{
    // A null alignment keeps the current one.
    if (alignment && !SameText(alignment, fAlignment.GetString()))
    {
        fAlignment.Set(alignment);
        DropTextMask();
    }
}

void TextObject::SetSize(Real size)
{
    if (!fFont)
    {
        return;
    }
    // Sizes below 1, including 0, mean the standard size times the horizontal content scale.
    if (size < 1)
    {
        size = fDisplay.GetRuntime().GetPlatform().GetStandardFontSize() * fDisplay.GetContentScaleX();
    }
    // The comparison is exact, so any change drops the bitmap.
    if (size != fFont->Size())
    {
        fFont->SetSize(size);
        DropTextMask();
    }
}

Real TextObject::GetSize() const
{
    return fFont ? fFont->Size() : 0;
}

void TextObject::DropTextMask()
{
    // Removing the mask is what makes UpdateTransform and GetSelfBounds render the bitmap again.
    SetMask(fDisplay.GetRuntime().GetAllocator(), nullptr);
    delete fScaledFont;
    fScaledFont = nullptr;
    Invalidate(kGeometryFlag | kMaskFlag | kStageBoundsFlag);
    GetPath().Invalidate(ClosedPath::kFillPositions | ClosedPath::kFillTexCoords
                         | ClosedPath::kStrokePositions | ClosedPath::kStrokeTexCoords);
}

void TextObject::UpdateScaledFont()
{
    if (!fFont)
    {
        return;
    }
    const Real f = fFont->Size();
    const Real x = fDisplay.GetContentScaleX();
    if (!(x > 0))
    {
        return;
    }
    // s is the size the glyphs must be rendered at: f=20 at scale 2 gives 10.
    const Real s = f / x;
    // When s is within 0.1 of f the scale is about 1 and the font is used as it is; a leftover
    // scaled copy is dropped together with the bitmap it drew.
    if (f - kFontSizeTolerance < s && s < f + kFontSizeTolerance)
    {
        if (fScaledFont)
        {
            DropTextMask();
        }
        return;
    }
    if (fScaledFont)
    {
        const Real g = fScaledFont->Size();
        // An existing copy within 0.1 of s is kept, so at scale 2.01 (s=9.95) the size-10 copy and
        // its bitmap stay.
        if (g - kFontSizeTolerance < s && s < g + kFontSizeTolerance)
        {
            return;
        }
    }
    DropTextMask();
    fScaledFont = fFont->CloneUsing(fDisplay.GetRuntime().GetAllocator());
    if (fScaledFont)
    {
        fScaledFont->SetSize(s);
    }
}

void TextObject::UpdateTextMask()
{
    Real x = fDisplay.GetContentScaleX();
    Real y = fDisplay.GetContentScaleY();
    UpdateScaledFont();
    const PlatformFont* font = fScaledFont ? fScaledFont : fFont;
    if (!font)
    {
        return;
    }
    const char* text = fText.GetString();
    if (!text || !*text)
    {
        // Empty text is rendered as one space, so the bitmap and bounds keep a line's height.
        text = " ";
    }
    // This is computed before the non-positive reset below, so a scale of 0 counts as scaled and
    // is then multiplied by 1.
    const bool unscaled = std::fabs(x - 1) <= kScaleEpsilon && std::fabs(y - 1) <= kScaleEpsilon;
    if (!(x > 0) || !(y > 0))
    {
        x = y = 1;
    }
    Real w = fWidth;
    Real h = fHeight;
    // A wrap width is divided by the scale (width 200 at scale 2 wraps at 100); a width of 0 stays
    // single-line.
    if (!unscaled && fWidth > 0)
    {
        w = fWidth / x;
        h = fHeight / y;
    }
    float baseline = 0;
    BitmapPaint* paint = BitmapPaint::NewTextBitmap(fDisplay.GetRuntime(), text, *font,
                                                    fAlignment.GetString(), baseline, w, h);
    if (!paint)
    {
        return;
    }
    Real maskWidth = Real(paint->GetTexture() ? paint->GetTexture()->GetWidth() : 0);
    Real maskHeight = Real(paint->GetTexture() ? paint->GetTexture()->GetHeight() : 0);
    // The bitmap's size, when there is a bitmap, wins over the texture's.
    if (PlatformBitmap* bitmap = paint->GetBitmap())
    {
        maskWidth = Real(bitmap->Width());
        maskHeight = Real(bitmap->Height());
    }
    fBaselineOffset = baseline;
    if (!unscaled)
    {
        // The size is scaled back up by the content scale: a 100 by 40 bitmap at scale 2 gives a
        // 200 by 80 mask and rectangle.
        maskWidth *= x;
        maskHeight *= y;
        fBaselineOffset *= y;
    }
    SetMask(fDisplay.GetRuntime().GetAllocator(), new BitmapMask(paint, maskWidth, maskHeight));
    SetSelfBounds(maskWidth, maskHeight);
}

bool TextObject::UpdateTransform(const Matrix& parentMatrix)
{
    // The scaled font is checked first because a scale change can drop the mask, which the next
    // step then rebuilds.
    UpdateScaledFont();
    if (!GetMask())
    {
        UpdateTextMask();
    }
    return Super::UpdateTransform(parentMatrix);
}

void TextObject::GetSelfBounds(Rect& rect) const
{
    if (!GetMask())
    {
        // Bounds queries build the bitmap lazily even on a const object; if that fails, the bounds
        // are empty.
        const_cast<TextObject*>(this)->UpdateTextMask();
    }
    if (!GetMask())
    {
        rect.SetEmpty();
        return;
    }
    Super::GetSelfBounds(rect);
}

const LuaProxyVTable& TextObject::ProxyVTable() const
{
    return LuaTextObjectProxyVTable::Constant();
}

} // namespace Kel
