/*
 * Turns a name, or a request for the system font, into a KitFont: a shared face paired with a
 * point size. Name lookups go through a map of answers kept for the run, and the system faces come
 * from KitSystemFonts. Each metric is the face's design-unit value times Scale(), and a font
 * without a face answers 0 or an empty name.
 */
#include "platform/ios/kit/KitFont.h"

#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitFontMatch.h"
#include "platform/ios/kit/KitSystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <map>

namespace Kel {

namespace {

// The answers of the font set by name, misses included (null), kept for
// the run: a name asked for on every text costs one lookup here.
std::map<std::string, std::shared_ptr<KitFontFace>>& KnownNames()
{
    // Made once and never freed; a miss is stored as null, so a name that fails is not searched
    // again.
    static auto* names = new std::map<std::string, std::shared_ptr<KitFontFace>>;
    return *names;
}

// An installed font by its PostScript name, full name or family name (the
// family's regular face).
std::shared_ptr<KitFontFace> FaceNamed(const char* name)
{
    // An empty name, or a font match that will not start, gives null without being recorded, so a
    // later call can still find the name.
    if (!name || !*name || !KitFontMatch::Initialize())
    {
        return nullptr;
    }
    auto known = KnownNames().find(name);
    if (known != KnownNames().end())
    {
        return known->second;
    }
    const KitFontMatch::Style regular;
    std::shared_ptr<KitFontFace> face;
    // The first property that matches wins, so a name that is one face's full name and another's
    // family picks the full name's face.
    for (const char* property : {FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FAMILY})
    {
        if ((face = KitFontMatch::Listed(property, name, regular)))
        {
            break;
        }
    }
    KnownNames()[name] = face;
    return face;
}

std::shared_ptr<KitFont> SystemFont(bool bold, float size)
{
    return std::make_shared<KitFont>(KitFontMatch::Initialize() ? KitSystemFonts::SystemFace(bold) : nullptr, size);
}

} // anonymous namespace

std::shared_ptr<KitFont> KitFont::FontWithName(const char* name, float size)
{
    std::shared_ptr<KitFontFace> face = FaceNamed(name);
    return face ? std::make_shared<KitFont>(face, size) : nullptr;
}

std::shared_ptr<KitFont> KitFont::PhoneFontWithName(const char* name, float size)
{
    std::shared_ptr<KitFontFace> face = KitFontMatch::Initialize() ? KitSystemFonts::FaceNamed(name) : nullptr;
    return face ? std::make_shared<KitFont>(face, size) : nullptr;
}

std::shared_ptr<KitFont> KitFont::SystemFontOfSize(float size)
{
    return SystemFont(false, size);
}

std::shared_ptr<KitFont> KitFont::BoldSystemFontOfSize(float size)
{
    return SystemFont(true, size);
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
    // At 12 points with a 1000-unit em, the scale is 0.012, so an 800-unit ascender is 9.6 points;
    // an em of 0 gives 0 instead of dividing by it.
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
    // Spacing beyond the glyphs' span: with ascender 800, descender -200 and spacing 1150 units,
    // that is 150 units, or 1.8 points at 12 points.
    return fFace ? (fFace->GetLineSpacing() - (fFace->GetAscender() - fFace->GetDescender())) * Scale()
                 : 0.f;
}

float KitFont::LineHeight() const
{
    return fFace ? fFace->GetLineSpacing() * Scale() : 0.f;
}

} // namespace Kel
