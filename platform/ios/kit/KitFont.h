// Kel::KitFont: the host's font object, one face at one point size, found
// by name among the installed fonts (fontconfig's font set) or among the
// stand-ins of the phone's fonts, or made from a face the application
// opened itself (a game's own font file). Sizes are in points, drawn one
// pixel per point; metrics are unhinted, as the host's text layout uses
// them.
#ifndef KEL_PLATFORM_IOS_KIT_KITFONT_H
#define KEL_PLATFORM_IOS_KIT_KITFONT_H

#include <memory>
#include <string>

namespace Kel {

class KitFontFace;

class KitFont
{
public:
    // An installed font whose PostScript name, full name or family name is
    // name (the family's regular face for a family name); null when there
    // is none. Answers, misses included, are kept for the run: the fonts a
    // game opens are never added to the installed set, so what a name
    // answers here does not hang on what the game drew before.
    static std::shared_ptr<KitFont> FontWithName(const char* name, float size);

    // The stand-in of the phone font of that name (KitSystemFonts); null
    // for a name no phone has.
    static std::shared_ptr<KitFont> PhoneFontWithName(const char* name, float size);

    // The phone's system font, with Helvetica's widths (its stand-in, Nimbus
    // Sans or Liberation Sans), or whatever sans-serif face the system has.
    // The font has no face (and draws nothing) only on a system without
    // fonts.
    static std::shared_ptr<KitFont> SystemFontOfSize(float size);
    static std::shared_ptr<KitFont> BoldSystemFontOfSize(float size);

public:
    KitFont(std::shared_ptr<KitFontFace> face, float size);

    // The same face at another size.
    std::shared_ptr<KitFont> FontWithSize(float size) const;

    // PostScript name ("" without a face).
    const char* FontName() const;
    const char* FamilyName() const;
    float PointSize() const { return fSize; }

    // In points: ascender above the baseline, descender below it
    // (negative), leading the extra gap between lines; line height is
    // ascender - descender + leading.
    float Ascender() const;
    float Descender() const;
    float Leading() const;
    float LineHeight() const;

    // Design units to points at this size.
    float Scale() const;

    KitFontFace* GetFace() const { return fFace.get(); }

private:
    std::shared_ptr<KitFontFace> fFace;
    float fSize;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFONT_H
