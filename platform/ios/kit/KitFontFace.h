// Kel::KitFontFace: one face of one font file, opened once per process and
// shared by every font object of that face whatever its size. Holds the
// FreeType face for drawing and the HarfBuzz font for shaping; sizes are
// applied per use, so shaping runs in design units and scales exactly.
// Besides outline faces, a colour emoji face of bitmaps at fixed sizes
// (strikes) opens too: it shapes in design units like the others, and its
// pictures are scaled to the size drawn.
#ifndef KEL_PLATFORM_IOS_KIT_KITFONTFACE_H
#define KEL_PLATFORM_IOS_KIT_KITFONTFACE_H

#include <memory>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace Kel {

class KitFontFace
{
public:
    // Null when the file holds neither a scalable font nor a face of colour
    // bitmaps at that index.
    static std::shared_ptr<KitFontFace> Get(const std::string& path, int index);

    // A face of a font file as its tables name it. distanceFromPlain is how
    // far its weight, slant and width are from a family's plain face (0
    // for a regular, upright face of normal width); regular, whether it is
    // such a face (upright, of normal width, of a weight from book to
    // regular, as fontconfig counts a family's plain face).
    struct Description
    {
        int index;
        std::string postScriptName;
        std::string familyName;
        int distanceFromPlain;
        bool regular;
    };

    // Each face of a font file that Get opens; none when the file is not a
    // font. Does not keep the file open.
    static std::vector<Description> DescribeFile(const char* path);

public:
    ~KitFontFace();

    KitFontFace(const KitFontFace&) = delete;
    KitFontFace& operator=(const KitFontFace&) = delete;

    const std::string& GetPath() const { return fPath; }
    const std::string& GetPostScriptName() const { return fPostScriptName; }
    const std::string& GetFamilyName() const { return fFamilyName; }

    // Vertical metrics in design units: ascender above the baseline
    // (positive), descender below it (negative), and the distance between
    // baselines of successive lines. A stand-in made from a PostScript font
    // has its line gap above its ascender (see the constructor), and a
    // stand-in's italic face the metrics of its family's upright face (see
    // Get).
    float GetUnitsPerEm() const { return fUnitsPerEm; }
    float GetAscender() const { return fAscender; }
    float GetDescender() const { return fDescender; }
    float GetLineSpacing() const { return fLineSpacing; }

    // A face of colour bitmaps at fixed sizes, not of outlines.
    bool IsColorBitmap() const { return fColorBitmap; }

    FT_Face GetFreeTypeFace() const { return fFace; }
    hb_font_t* GetShapingFont() const { return fShapingFont; }

private:
    KitFontFace(const std::string& path, FT_Face face, hb_font_t* shapingFont, bool colorBitmap);

    std::string fPath;
    std::string fPostScriptName;
    std::string fFamilyName;
    float fUnitsPerEm;
    float fAscender;
    float fDescender;
    float fLineSpacing;
    FT_Face fFace;
    hb_font_t* fShapingFont;
    bool fColorBitmap;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFONTFACE_H
