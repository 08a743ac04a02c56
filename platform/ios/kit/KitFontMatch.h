// Kel::KitFontMatch: faces found among the installed fonts (fontconfig's
// font set), by one of their names or by fontconfig's own rules for a
// family, nearest a weight, slant and width. Faces that the text layout
// cannot shape (fonts of the Type 1 format) are taken only when nothing
// else has the name. Main thread only, as the kit's other font state.
#ifndef KEL_PLATFORM_IOS_KIT_KITFONTMATCH_H
#define KEL_PLATFORM_IOS_KIT_KITFONTMATCH_H

#include <memory>
#include <string>

namespace Kel {

class KitFontFace;

class KitFontMatch
{
public:
    // On fontconfig's scales: weight 80 is regular, 200 bold; width 100
    // is normal, 75 condensed.
    struct Style
    {
        int weight = 80;
        bool italic = false;
        int width = 100;
    };

    // False when fontconfig cannot start: no face is found then.
    static bool Initialize();

    // The face listed under a naming property (FC_POSTSCRIPT_NAME,
    // FC_FULLNAME or FC_FAMILY) that is nearest the style; null when none.
    static std::shared_ptr<KitFontFace> Listed(const char* property, const char* name, const Style& style);

    // The face fontconfig's rules give a request for the family, which may
    // be a generic one ("sans-serif", "monospace", "emoji"), in the style
    // and, when language is not null, for that language ("he", "zh-tw").
    static std::shared_ptr<KitFontFace> Matched(const char* family, const char* language, const Style& style);

    // The upright face nearest the weight and width of an installed italic
    // face (the face at index in the file at path), among the installed
    // faces of its family; null when that face is not installed (a face the
    // application opened itself), is upright, or its family has no upright
    // face.
    static std::shared_ptr<KitFontFace> InstalledUprightOf(const std::string& path, int index);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFONTMATCH_H
