// Kel::TextObject: a rectangle whose mask is a platform-rendered bitmap of
// its text. The fill paint gives the colour, the mask the glyph shapes, and
// the rectangle takes the bitmap's size.
//
// The bitmap is costly, so it is made lazily (on the next transform update
// or bounds query) and only again when the text, alignment, font size or
// the font's pixel size changes. On a scaled content the font is rendered at
// its pixel size through a scaled copy; content-scale drift below 0.1 in
// pixel size keeps the existing bitmap.
#ifndef KEL_DISPLAY_TEXT_TEXTOBJECT_H
#define KEL_DISPLAY_TEXT_TEXTOBJECT_H

#include "Core/String.h"
#include "Display/Paths/RectObject.h"

namespace Kel
{

class Display;
class PlatformFont;

class TextObject : public RectObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    typedef RectObject Super;

    // Takes the font; a null font means the platform's standard font at the
    // standard size times the content scale. A width of 0 gives one line as
    // wide as the text; a width above 0 wraps at it.
    TextObject(Display& display, const char* text, PlatformFont* font, const char* alignment,
               Real width, Real height);
    ~TextObject() override;

    bool UpdateTransform(const Matrix& parentMatrix) override;
    bool PreparesAlone() const override { return false; }
    void GetSelfBounds(Rect& rect) const override;

    void SetText(const char* text);
    const char* GetText() const { return fText.GetString(); }
    void SetAlignment(const char* alignment);
    const char* GetAlignment() const { return fAlignment.GetString(); }
    // Below 1: the standard size times the content scale.
    void SetSize(Real size);
    Real GetSize() const;
    const PlatformFont* GetFont() const { return fFont; }
    // The copy used for rendering on a scaled content; null when the font
    // serves as it is.
    const PlatformFont* GetScaledFont() const { return fScaledFont; }
    // Filled in when the bitmap is made (content units).
    Real GetBaselineOffset() const { return fBaselineOffset; }
    bool HasTextMask() const { return nullptr != GetMask(); }

    // Makes the text bitmap and installs it as the mask now.
    void UpdateTextMask();

protected:
    Display& GetDisplay() const { return fDisplay; }

private:
    void DropTextMask();
    void UpdateScaledFont();

    Display& fDisplay;
    String fText;
    PlatformFont* fFont;
    PlatformFont* fScaledFont;
    Real fWidth;
    Real fHeight;
    Real fBaselineOffset;
    String fAlignment;
};

} // namespace Kel

#endif
