/*
 * Finds an installed font face for a name or a fontconfig request and hands it back as a shared
 * KitFontFace, opened by file path and face index. Listed asks fontconfig for every face under one
 * naming property and ranks them itself with Distance through Nearest. Matched leaves the choice
 * to fontconfig's configured substitutions and matching. InstalledUprightOf finds an italic face
 * in the system set and then looks for the nearest roman face of its family. Every public entry
 * calls Initialize first, and each pattern or set it creates is destroyed only after FaceOf has
 * read the file path it holds.
 */
#include "platform/ios/kit/KitFontMatch.h"

#include "platform/ios/kit/KitFontFace.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Kel {

namespace {

// How far a face is from the style asked for; a face of a format the
// shaper cannot read comes after every other.
int Distance(FcPattern* font, const KitFontMatch::Style& style)
{
    // These defaults apply when the face lacks a property. A face with no weight, slant or width
    // is scored as a regular, roman, normal-width face.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    FcChar8* format = nullptr;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    FcPatternGetString(font, FC_FONTFORMAT, 0, &format);
    // Book (75) and regular (80) both count as the plain face.
    auto plain = [](int w) { return w >= FC_WEIGHT_BOOK && w <= FC_WEIGHT_REGULAR ? FC_WEIGHT_REGULAR : w; };
    // Any slant other than roman counts as italic, so oblique faces also count as italic.
    const bool italic = FC_SLANT_ROMAN != slant;
    // A slant mismatch costs 1000, which is more than any weight or width gap on fontconfig's
    // scales can add. A Type 1 face costs 100000, so it only wins when nothing else was kept.
    // Example: a bold (200) roman request against a book (75), roman, condensed (75) face gives
    // |80-200| + 0 + |75-100| = 145.
    const bool unshapeable = format && 0 == strcmp((const char*)format, "Type 1");
    return std::abs(plain(weight) - plain(style.weight)) + (italic == style.italic ? 0 : 1000)
           + std::abs(width - style.width) + (unshapeable ? 100000 : 0);
}

// Null when the pattern is null or has no file. The index defaults to 0 when the pattern has none.
std::shared_ptr<KitFontFace> FaceOf(FcPattern* font)
{
    FcChar8* file = nullptr;
    if (!font || FcResultMatch != FcPatternGetString(font, FC_FILE, 0, &file))
    {
        return nullptr;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return KitFontFace::Get((const char*)file, index & 0xFFFF); // the upper bits select a variation instance
}

// The installed face (of fontconfig's system set) at index in the file at
// path; null when none.
FcPattern* InstalledFace(FcFontSet* installed, const std::string& path, int index)
{
    // Faces are compared on the masked index, as FaceOf opens them, so every instance of a
    // variable face matches. The first one in set order is returned.
    for (int i = 0; installed && i < installed->nfont; i++)
    {
        FcPattern* font = installed->fonts[i];
        FcChar8* file = nullptr;
        int fontIndex = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &fontIndex);
        if (FcResultMatch == FcPatternGetString(font, FC_FILE, 0, &file) && path == (const char*)file
            && index == (fontIndex & 0xFFFF))
        {
            return font;
        }
    }
    return nullptr;
}

// A face may list several family names (FC_FAMILY values 0, 1, ...), and each one is checked until
// fontconfig reports no further value.
bool HasFamily(FcPattern* font, const FcChar8* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcResultMatch == FcPatternGetString(font, FC_FAMILY, i, &name); i++)
    {
        if (0 == FcStrCmp(name, family))
        {
            return true;
        }
    }
    return false;
}

// The face of the set nearest the style among those keep accepts; among
// equally near ones the first by file path, so that the answer does not
// hang on the order fontconfig lists them. Null when none.
template <typename Keep>
FcPattern* Nearest(FcFontSet* fonts, const KitFontMatch::Style& style, Keep keep)
{
    FcPattern* best = nullptr;
    int bestDistance = 0;
    std::string bestFile;
    // Faces without a file are skipped, because FaceOf could not open them. The initial
    // bestDistance is never compared, since the first kept face always becomes best.
    for (int i = 0; fonts && i < fonts->nfont; i++)
    {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (FcResultMatch != FcPatternGetString(font, FC_FILE, 0, &file) || !keep(font))
        {
            continue;
        }
        const int distance = Distance(font, style);
        // The std::string comparison orders the file paths lexicographically. At equal distance
        // the smaller path wins.
        if (!best || distance < bestDistance || (distance == bestDistance && (const char*)file < bestFile))
        {
            best = font;
            bestDistance = distance;
            bestFile = (const char*)file;
        }
    }
    return best;
}

} // anonymous namespace

// The function-local static runs FcInit once. Later calls return that first result without
// retrying.
bool KitFontMatch::Initialize()
{
    static bool initialized = FcInit();
    return initialized;
}

std::shared_ptr<KitFontFace> KitFontMatch::Listed(const char* property, const char* name, const Style& style)
{
    // Null and empty names are both rejected before fontconfig starts.
    if (!name || !*name || !Initialize())
    {
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, (const FcChar8*)name);
    // Only the properties that Distance and FaceOf read are fetched for each listed face.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT,
                                            (char*)nullptr);
    // FcFontList returns every face whose property contains the name, in no ranked order. Nearest
    // does the ranking.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // FaceOf reads the file string stored in the set, so the set is destroyed only after it.
    std::shared_ptr<KitFontFace> face = FaceOf(Nearest(fonts, style, [](FcPattern*) { return true; }));
    if (fonts)
    {
        FcFontSetDestroy(fonts);
    }
    return face;
}

std::shared_ptr<KitFontFace> KitFontMatch::Matched(const char* family, const char* language, const Style& style)
{
    // Only a null family is rejected. An empty one still goes to fontconfig's matching.
    if (!family || !Initialize())
    {
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    if (language)
    {
        FcPatternAddString(pattern, FC_LANG, (const FcChar8*)language);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, style.weight);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, style.width);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules (such as generic aliases) are applied first, then defaults fill in
    // whatever the request left unset. Both must run before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is a new pattern owned here, so it is destroyed once FaceOf has opened its file.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::shared_ptr<KitFontFace> face = FaceOf(match);
    if (match)
    {
        FcPatternDestroy(match);
    }
    return face;
}

std::shared_ptr<KitFontFace> KitFontMatch::InstalledUprightOf(const std::string& path, int index)
{
    // The system set belongs to fontconfig's current configuration and is not destroyed here. The
    // family pointer taken from it stays valid while that set lives.
    FcFontSet* installed = Initialize() ? FcConfigGetFonts(nullptr, FcSetSystem) : nullptr;
    FcPattern* italic = InstalledFace(installed, path, index);
    FcChar8* family = nullptr;
    int slant = FC_SLANT_ROMAN;
    // A face without a slant value counts neither as italic nor as upright, and gives null.
    if (!italic || FcResultMatch != FcPatternGetString(italic, FC_FAMILY, 0, &family)
        || FcResultMatch != FcPatternGetInteger(italic, FC_SLANT, 0, &slant) || FC_SLANT_ROMAN == slant)
    {
        return nullptr;
    }
    // The weight and width start from Style's defaults and keep them when the italic face lacks
    // those properties. italic stays false, so Distance scores the candidates as upright.
    Style upright;
    FcPatternGetInteger(italic, FC_WEIGHT, 0, &upright.weight);
    FcPatternGetInteger(italic, FC_WIDTH, 0, &upright.width);

    // The nearest upright face of the family.
    return FaceOf(Nearest(installed, upright, [family](FcPattern* font) {
        // Only faces with a slant that is exactly roman are kept, which excludes both italic and
        // oblique faces.
        int slant = FC_SLANT_ROMAN;
        return HasFamily(font, family) && FcResultMatch == FcPatternGetInteger(font, FC_SLANT, 0, &slant)
               && FC_SLANT_ROMAN == slant;
    }));
}

} // namespace Kel
