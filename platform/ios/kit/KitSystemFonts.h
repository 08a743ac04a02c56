// Kel::KitSystemFonts: the fonts a phone has built in, which answer to
// their PostScript names and family names as the phone's own font lookup
// answers. None of them is installed here: each family is drawn by a
// stand-in, the installed face with the same advance widths where there is
// one (fontconfig's metric aliases name most pairs: Nimbus Sans and
// Liberation Sans for Helvetica and Arial, Liberation Serif for Times New
// Roman, Nimbus Mono PS and Liberation Mono for the Couriers), otherwise
// the nearest installed face of the family's kind: sans, serif, monospaced,
// handwriting, symbols, emoji, or a face made for its writing system. A
// face's name takes the stand-in's face nearest its weight, slant and
// width ("Arial-BoldItalicMT" a bold italic one); a family's name is the
// name of its first face.
//
// The system font is the stand-in of Helvetica, the phone's first system
// face, whose widths the later ones keep within a few percent. The
// stand-ins have letters for Latin, Greek and Cyrillic only: what they lack
// is drawn from the list the system font has always fallen back on, DejaVu
// Sans and the fonts fontconfig sorts after it.
// Main thread only, as the kit's other font state.
#ifndef KEL_PLATFORM_IOS_KIT_KITSYSTEMFONTS_H
#define KEL_PLATFORM_IOS_KIT_KITSYSTEMFONTS_H

#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitFontFace;

class KitSystemFonts
{
public:
    // The face standing in for a phone font's name; null for a name no
    // phone has, or when no face of its kind is installed.
    static std::shared_ptr<KitFontFace> FaceNamed(const char* name);

    // Whether a phone has a font of that name, whether or not a face of its
    // kind is installed to stand in for it.
    static bool IsPhoneFontName(const char* name);

    // The system font's face, regular or bold: Helvetica's stand-in, or
    // fontconfig's sans-serif face when neither is installed. Null only on
    // a system without fonts.
    static std::shared_ptr<KitFontFace> SystemFace(bool bold);

    // Every name that answers: each family's name, then its faces'.
    static const std::vector<std::string>& Names();

    // Whether faces of the family stand in for a phone font.
    static bool IsStandIn(const std::string& family);

    // The family whose fallback list draws what a face of the family lacks:
    // the system font's list for the stand-ins, else the family's own.
    static std::string FallbackFamilyOf(const std::string& family);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSYSTEMFONTS_H
