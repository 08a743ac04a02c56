#include "platform/ios/kit/KitFontFace.h"

#include "platform/ios/kit/KitFontMatch.h"
#include "platform/ios/kit/KitSystemFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace Kel {

namespace {

// Process-wide, made on first use and kept for the run, like the host's
// font services.
FT_Library Library()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        if (FT_Init_FreeType(&library))
        {
            library = nullptr;
        }
    }
    return library;
}

typedef std::map<std::pair<std::string, int>, std::shared_ptr<KitFontFace>> FaceCache;

FaceCache& Faces()
{
    static FaceCache* faces = new FaceCache;
    return *faces;
}

// A face of colour bitmaps at fixed sizes, with no outlines.
bool HasOnlyColorBitmaps(FT_Face face)
{
    return !FT_IS_SCALABLE(face) && FT_HAS_COLOR(face) && face->num_fixed_sizes > 0;
}

} // anonymous namespace

std::shared_ptr<KitFontFace> KitFontFace::Get(const std::string& path, int index)
{
    FaceCache& faces = Faces();
    auto key = std::make_pair(path, index);
    auto found = faces.find(key);
    if (found != faces.end())
    {
        return found->second;
    }

    FT_Library library = Library();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), index, &face))
    {
        return nullptr;
    }
    const bool colorBitmap = HasOnlyColorBitmaps(face);
    if (!FT_IS_SCALABLE(face) && !colorBitmap)
    {
        FT_Done_Face(face);
        return nullptr;
    }

    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* shapingFace = hb_face_create(blob, (unsigned)index);
    hb_blob_destroy(blob);
    // A face of bitmaps has no design units in FreeType: its tables give
    // them, for its advances as for an outline face's.
    const int unitsPerEm = colorBitmap ? (int)hb_face_get_upem(shapingFace) : face->units_per_EM;
    hb_font_t* shapingFont = hb_font_create(shapingFace);
    hb_face_destroy(shapingFace);
    hb_font_set_scale(shapingFont, unitsPerEm, unitsPerEm);

    std::shared_ptr<KitFontFace> result(new KitFontFace(path, face, shapingFont, colorBitmap));
    // The phone's faces of one family share their line metrics; the italic
    // faces of some stand-ins have their own (Nimbus Sans's lines are an
    // eighth higher in italic), so a stand-in's installed italic face takes
    // those of its family's upright face: an italic paragraph is as high as
    // an upright one, and an italic word sits on an upright one's baseline.
    if (!colorBitmap && (face->style_flags & FT_STYLE_FLAG_ITALIC) && KitSystemFonts::IsStandIn(result->fFamilyName))
    {
        if (std::shared_ptr<KitFontFace> upright = KitFontMatch::InstalledUprightOf(path, index))
        {
            result->fAscender = upright->fAscender * result->fUnitsPerEm / upright->fUnitsPerEm;
            result->fDescender = upright->fDescender * result->fUnitsPerEm / upright->fUnitsPerEm;
            result->fLineSpacing = upright->fLineSpacing * result->fUnitsPerEm / upright->fUnitsPerEm;
        }
    }
    faces[key] = result;
    return result;
}

std::vector<KitFontFace::Description> KitFontFace::DescribeFile(const char* path)
{
    std::vector<Description> faces;
    FT_Library library = Library();
    for (FT_Long index = 0, count = 1; path && library && index < count; index++)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, index, &face))
        {
            break;
        }
        count = face->num_faces;
        if (!FT_IS_SCALABLE(face) && !HasOnlyColorBitmaps(face))
        {
            FT_Done_Face(face);
            continue;
        }
        const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
        const bool hasOS2 = os2 && 0xFFFF != os2->version;
        const int weight = hasOS2 ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        const int width = hasOS2 ? os2->usWidthClass : 5; // 5: normal width, 1 to 9
        const bool italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
        const char* postScriptName = FT_Get_Postscript_Name(face);
        faces.push_back({(int)index, postScriptName ? postScriptName : "", face->family_name ? face->family_name : "",
                         std::abs(weight - 400) + (italic ? 1000 : 0) + 50 * std::abs(width - 5),
                         !italic && 5 == width && weight >= 380 && weight <= 400});
        FT_Done_Face(face);
    }
    return faces;
}

KitFontFace::KitFontFace(const std::string& path, FT_Face face, hb_font_t* shapingFont, bool colorBitmap)
    : fPath(path),
      fUnitsPerEm(face->units_per_EM),
      fAscender(face->ascender),
      fDescender(face->descender),
      fLineSpacing(face->height),
      fFace(face),
      fShapingFont(shapingFont),
      fColorBitmap(colorBitmap)
{
    const char* postScriptName = FT_Get_Postscript_Name(face);
    fPostScriptName = postScriptName ? postScriptName : "";
    fFamilyName = face->family_name ? face->family_name : "";
    if (colorBitmap)
    {
        // The line metrics of its tables, in the design units its shaping
        // font is scaled to.
        int x = 0, y = 0;
        hb_font_get_scale(shapingFont, &x, &y);
        fUnitsPerEm = (float)y;
        hb_font_extents_t extents = {};
        hb_font_get_h_extents(shapingFont, &extents);
        fAscender = (float)extents.ascender;
        fDescender = (float)extents.descender;
        fLineSpacing = (float)(extents.ascender - extents.descender + extents.line_gap);
    }
    if (fLineSpacing < fAscender - fDescender)
    {
        fLineSpacing = fAscender - fDescender;
    }
    // The stand-ins made from PostScript fonts (the URW faces) keep their
    // line gap below the descender and their ascender at the capitals, with
    // accents and ascenders above it: a line's first baseline is an
    // ascender below its top, which would cut them off. Their gap counts
    // above the ascender instead, as far as their glyphs reach (the OS/2
    // table's Windows ascent); the line stays as high.
    const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    const float gap = fLineSpacing - (fAscender - fDescender);
    if (!colorBitmap && gap > 0.f && os2 && 0xFFFF != os2->version && os2->usWinAscent > fAscender
        && KitSystemFonts::IsStandIn(fFamilyName))
    {
        fAscender = std::min(fAscender + gap, (float)os2->usWinAscent);
    }
}

KitFontFace::~KitFontFace()
{
    hb_font_destroy(fShapingFont);
    FT_Done_Face(fFace);
}

} // namespace Kel
