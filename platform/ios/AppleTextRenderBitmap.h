// Kel::AppleTextRenderBitmap: a text rendered white on black into one grey
// byte per pixel, for text objects. The size is settled when the bitmap is
// made (see the constructor); the pixels are rendered on first request.
#ifndef KEL_PLATFORM_IOS_APPLETEXTRENDERBITMAP_H
#define KEL_PLATFORM_IOS_APPLETEXTRENDERBITMAP_H

#include "platform/ios/AppleBitmap.h"

#include <memory>
#include <string>

namespace Kel {

class KitFont;
class KitTextLayout;
class PlatformFont;

class AppleTextRenderBitmap : public AppleBitmap
{
public:
    typedef AppleBitmap Super;

    typedef enum _Alignment
    {
        kAlignLeft = 0,
        kAlignCenter,
        kAlignRight,
    } Alignment;

    // "center" and "right"; any other text (and null) is left. Shared with
    // the native text field and text box.
    static Alignment AlignmentForString(const char* text);
    static const char* StringForAlignment(int alignment);

public:
    // width > 0 wraps the text at that width; a height > 0 with it fixes
    // the height, else the text's own height is used. Without a width the
    // text is one line as wide as it is, unless it holds a line feed, which
    // makes it a block as wide as its widest line. Sides are whole
    // multiples of 4 past their integer part and at most the largest
    // texture. baselineOffset receives height / 2 - ascender.
    AppleTextRenderBitmap(const char* text, const PlatformFont& font, const char* alignment,
                          float& baselineOffset, float width, float height);
    ~AppleTextRenderBitmap() override;

public:
    const uint8_t* GetBits(Kel_Allocator* allocator) override;
    uint32_t Width() const override;
    uint32_t Height() const override;
    Format GetFormat() const override;

public:
    float GetLayoutWidth() const { return fWidth; }
    float GetLayoutHeight() const { return fHeight; }
    bool IsMultiline() const { return fMultiline; }
    Alignment GetAlignment() const { return fAlignment; }

private:
    std::string fText;
    std::shared_ptr<KitFont> fFont;
    // The text as laid out to measure it, kept for drawing when it wraps at
    // the width drawn with (fLayoutWidth; 0: at line feeds only); null once
    // drawn.
    std::unique_ptr<KitTextLayout> fLayout;
    float fLayoutWidth;
    float fWidth;
    float fHeight;
    bool fMultiline;
    Alignment fAlignment;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLETEXTRENDERBITMAP_H
