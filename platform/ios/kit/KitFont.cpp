#include "platform/ios/kit/KitFont.h"

#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitFontFallback.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>

namespace Kel {

namespace {

bool InitializeFontconfig()
{
    static bool initialized = FcInit();
    return initialized;
}

struct FontLocation
{
    std::string path;
    int index;
};

// How far a face is from the regular upright style of normal width.
int DistanceFromRegular(FcPattern* font)
{
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    // Book (75) and regular (80) both count as the plain face.
    int weightDistance = weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_REGULAR
                             ? 0
                             : std::abs(weight - FC_WEIGHT_REGULAR);
    return weightDistance + (FC_SLANT_ROMAN == slant ? 0 : 1000) + std::abs(width - FC_WIDTH_NORMAL);
}

// The best face listed under one naming property; false when none.
bool FindBy(const char* property, const char* name, FontLocation& location)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, (const FcChar8*)name);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT,
                                            (char*)nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    bool found = false;
    int best = 0;
    for (int i = 0; fonts && i < fonts->nfont; i++)
    {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        if (FcResultMatch != FcPatternGetString(font, FC_FILE, 0, &file))
        {
            continue;
        }
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        int distance = DistanceFromRegular(font);
        if (!found || distance < best
            || (distance == best && std::string((const char*)file) < location.path))
        {
            found = true;
            best = distance;
            location.path = (const char*)file;
            location.index = index & 0xFFFF; // the upper bits select a variation instance
        }
    }
    if (fonts)
    {
        FcFontSetDestroy(fonts);
    }
    return found;
}

// Names found once keep their answer; names not found are asked again,
// since a registration may add them.
std::map<std::string, FontLocation>& KnownNames()
{
    static std::map<std::string, FontLocation>* names = new std::map<std::string, FontLocation>;
    return *names;
}

std::shared_ptr<KitFontFace> FaceNamed(const char* name)
{
    if (!name || !*name || !InitializeFontconfig())
    {
        return nullptr;
    }
    auto known = KnownNames().find(name);
    if (known != KnownNames().end())
    {
        return KitFontFace::Get(known->second.path, known->second.index);
    }

    FontLocation location;
    if (FindBy(FC_POSTSCRIPT_NAME, name, location) || FindBy(FC_FULLNAME, name, location)
        || FindBy(FC_FAMILY, name, location))
    {
        std::shared_ptr<KitFontFace> face = KitFontFace::Get(location.path, location.index);
        if (face)
        {
            KnownNames()[name] = location;
        }
        return face;
    }
    return nullptr;
}

// The face fontconfig picks for a generic request, when the named ones are
// missing.
std::shared_ptr<KitFontFace> FallbackFace(bool bold)
{
    if (!InitializeFontconfig())
    {
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"sans-serif");
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::shared_ptr<KitFontFace> face;
    FcChar8* file = nullptr;
    if (match && FcResultMatch == FcPatternGetString(match, FC_FILE, 0, &file))
    {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = KitFontFace::Get((const char*)file, index & 0xFFFF);
    }
    if (match)
    {
        FcPatternDestroy(match);
    }
    return face;
}

} // anonymous namespace

std::shared_ptr<KitFont> KitFont::FontWithName(const char* name, float size)
{
    std::shared_ptr<KitFontFace> face = FaceNamed(name);
    return face ? std::make_shared<KitFont>(face, size) : nullptr;
}

std::shared_ptr<KitFont> KitFont::SystemFontOfSize(float size)
{
    std::shared_ptr<KitFontFace> face = FaceNamed("DejaVuSans");
    return std::make_shared<KitFont>(face ? face : FallbackFace(false), size);
}

std::shared_ptr<KitFont> KitFont::BoldSystemFontOfSize(float size)
{
    std::shared_ptr<KitFontFace> face = FaceNamed("DejaVuSans-Bold");
    return std::make_shared<KitFont>(face ? face : FallbackFace(true), size);
}

bool KitFont::RegisterFontFile(const char* path, std::string& error)
{
    if (!InitializeFontconfig())
    {
        error = "the font system could not be initialised";
        return false;
    }
    if (!path || !FcConfigAppFontAddFile(nullptr, (const FcChar8*)path))
    {
        error = "the file holds no font the font system can use";
        return false;
    }
    KitFontFallback::FontsChanged();
    return true;
}

KitFont::KitFont(std::shared_ptr<KitFontFace> face, float size) : fFace(std::move(face)), fSize(size) {}

std::shared_ptr<KitFont> KitFont::FontWithSize(float size) const
{
    return std::make_shared<KitFont>(fFace, size);
}

const char* KitFont::FontName() const
{
    return fFace ? fFace->GetPostScriptName().c_str() : "";
}

const char* KitFont::FamilyName() const
{
    return fFace ? fFace->GetFamilyName().c_str() : "";
}

float KitFont::Scale() const
{
    return fFace && fFace->GetUnitsPerEm() > 0 ? fSize / fFace->GetUnitsPerEm() : 0.f;
}

float KitFont::Ascender() const
{
    return fFace ? fFace->GetAscender() * Scale() : 0.f;
}

float KitFont::Descender() const
{
    return fFace ? fFace->GetDescender() * Scale() : 0.f;
}

float KitFont::Leading() const
{
    return fFace ? (fFace->GetLineSpacing() - (fFace->GetAscender() - fFace->GetDescender())) * Scale()
                 : 0.f;
}

float KitFont::LineHeight() const
{
    return fFace ? fFace->GetLineSpacing() * Scale() : 0.f;
}

} // namespace Kel
