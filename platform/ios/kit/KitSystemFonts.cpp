#include "platform/ios/kit/KitSystemFonts.h"

#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitFontMatch.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <set>
#include <sstream>
#include <unordered_map>

namespace Kel {

namespace {

// A family of the phone: its faces' PostScript names (apart by spaces; a
// name that begins with "-" follows the first name's part before its "-"),
// its kind, and the installed families that stand in for it, best first.
// A kind that is not one of kKinds is the language of the family's writing
// system, whose face fontconfig picks.
struct Family
{
    // Also a lookup key; it resolves to the row's first face.
    const char* name;
    const char* faces;
    // One of kKinds' names, or else a language code handed to fontconfig.
    const char* kind;
    const char* standIns; // apart by commas
};

// When two rows share a family name, only the first row answers for that name; the later row's
// faces still get their own entries.
const Family kFamilies[] = {
    {"Helvetica", "Helvetica -Bold -Oblique -BoldOblique -Light -LightOblique", "sans", "Nimbus Sans,Liberation Sans"},
    {"Helvetica Neue", "HelveticaNeue -Bold -Italic -BoldItalic -Light -LightItalic -Medium -MediumItalic -Thin "
                       "-ThinItalic -UltraLight -UltraLightItalic", "sans", "Nimbus Sans,Liberation Sans"},
    {"Helvetica Neue", "HelveticaNeue-CondensedBold -CondensedBlack", "sans", "Nimbus Sans Narrow"},
    {"Arial", "ArialMT Arial-BoldMT Arial-ItalicMT Arial-BoldItalicMT", "sans", "Liberation Sans,Nimbus Sans"},
    {"Arial Rounded MT Bold", "ArialRoundedMTBold", "sans", "Liberation Sans,Nimbus Sans"},
    {"Arial Hebrew", "ArialHebrew -Bold -Light", "he", ""},
    {"Times New Roman", "TimesNewRomanPSMT TimesNewRomanPS-BoldMT TimesNewRomanPS-ItalicMT "
                        "TimesNewRomanPS-BoldItalicMT", "serif", "Liberation Serif,Nimbus Roman"},
    {"Courier New", "CourierNewPSMT CourierNewPS-BoldMT CourierNewPS-ItalicMT CourierNewPS-BoldItalicMT", "mono",
     "Liberation Mono,Nimbus Mono PS"},
    {"Courier", "Courier -Bold -Oblique -BoldOblique", "mono", "Nimbus Mono PS,Liberation Mono"},
    {"Menlo", "Menlo-Regular -Bold -Italic -BoldItalic", "mono", "DejaVu Sans Mono"},
    {"Georgia", "Georgia -Bold -Italic -BoldItalic", "serif", ""},
    {"Palatino", "Palatino-Roman -Bold -Italic -BoldItalic", "serif", "P052"},
    {"Verdana", "Verdana -Bold -Italic -BoldItalic", "sans", "DejaVu Sans"},
    {"Trebuchet MS", "TrebuchetMS TrebuchetMS-Bold TrebuchetMS-Italic Trebuchet-BoldItalic", "sans", ""},
    {"Gill Sans", "GillSans -Bold -Italic -BoldItalic -Light -LightItalic -SemiBold -SemiBoldItalic -UltraBold",
     "sans", ""},
    {"Avenir", "Avenir-Book -Roman -Light -Medium -Heavy -Black -BookOblique -Oblique -LightOblique -MediumOblique "
               "-HeavyOblique -BlackOblique", "sans", ""},
    {"Avenir Next", "AvenirNext-Regular -Medium -DemiBold -Bold -Heavy -UltraLight -Italic -MediumItalic "
                    "-DemiBoldItalic -BoldItalic -HeavyItalic -UltraLightItalic", "sans", ""},
    {"Avenir Next Condensed", "AvenirNextCondensed-Regular -Medium -DemiBold -Bold -Heavy -UltraLight -Italic "
                              "-MediumItalic -DemiBoldItalic -BoldItalic -HeavyItalic -UltraLightItalic", "sans",
     "Nimbus Sans Narrow"},
    {"Futura", "Futura-Medium -MediumItalic -Bold", "sans", "URW Gothic"},
    {"Futura", "Futura-CondensedMedium -CondensedExtraBold", "sans", "Nimbus Sans Narrow"},
    {"Optima", "Optima-Regular -Bold -Italic -BoldItalic -ExtraBlack", "sans", ""},
    {"DIN Alternate", "DINAlternate-Bold", "sans", ""},
    {"DIN Condensed", "DINCondensed-Bold", "sans", "Nimbus Sans Narrow"},
    {"Galvji", "Galvji -Bold", "sans", ""},
    {"Kefa", "Kefa-Regular", "am", ""},
    {"Kailasa", "Kailasa -Bold", "bo", ""},
    {"Euphemia UCAS", "EuphemiaUCAS -Bold -Italic", "iu", ""},
    {"American Typewriter", "AmericanTypewriter -Light -Semibold -Bold -Condensed -CondensedLight -CondensedBold",
     "serif", ""},
    {"Baskerville", "Baskerville -Bold -Italic -BoldItalic -SemiBold -SemiBoldItalic", "serif", ""},
    {"Bodoni 72", "BodoniSvtyTwoITCTT-Book -Bold -BookIta", "serif", ""},
    {"Bodoni 72 Oldstyle", "BodoniSvtyTwoOSITCTT-Book -Bold -BookIt", "serif", ""},
    {"Bodoni 72 Smallcaps", "BodoniSvtyTwoSCITCTT-Book", "serif", ""},
    {"Charter", "Charter-Roman -Bold -Italic -BoldItalic -Black -BlackItalic", "serif", ""},
    {"Cochin", "Cochin -Bold -Italic -BoldItalic", "serif", ""},
    {"Didot", "Didot -Bold -Italic", "serif", ""},
    {"Hoefler Text", "HoeflerText-Regular -Black -Italic -BlackItalic", "serif", ""},
    {"Rockwell", "Rockwell-Regular -Bold -Italic -BoldItalic", "serif", ""},
    {"Copperplate", "Copperplate -Light -Bold", "display", ""},
    {"Academy Engraved LET", "AcademyEngravedLetPlain", "display", ""},
    {"Papyrus", "Papyrus -Condensed", "display", ""},
    {"Party LET", "PartyLetPlain", "script", ""},
    {"Bradley Hand", "BradleyHandITCTT-Bold", "script", ""},
    {"Chalkboard SE", "ChalkboardSE-Regular -Light -Bold", "script", ""},
    {"Chalkduster", "Chalkduster", "script", ""},
    {"Marker Felt", "MarkerFelt-Thin -Wide", "script", ""},
    {"Noteworthy", "Noteworthy-Light -Bold", "script", ""},
    {"Savoye LET", "SavoyeLetPlain", "script", ""},
    {"Snell Roundhand", "SnellRoundhand -Bold -Black", "script", ""},
    {"Zapfino", "Zapfino", "script", ""},
    {"Symbol", "Symbol", "symbols", "Standard Symbols PS"},
    {"Zapf Dingbats", "ZapfDingbatsITC", "symbols", "D050000L"},
    {"Apple Color Emoji", "AppleColorEmoji", "emoji", ""},
    {"Apple Symbols", "AppleSymbols", "symbols", ""},
    {"Apple SD Gothic Neo", "AppleSDGothicNeo-Regular -Thin -UltraLight -Light -Medium -SemiBold -Bold", "ko", ""},
    {"Hiragino Sans", "HiraginoSans-W3 -W6 -W7", "ja", ""},
    {"Hiragino Maru Gothic ProN", "HiraMaruProN-W4", "ja", ""},
    {"Hiragino Mincho ProN", "HiraMinProN-W3 -W6", "ja", ""},
    {"PingFang SC", "PingFangSC-Regular -Ultralight -Thin -Light -Medium -Semibold", "zh-cn", ""},
    {"PingFang TC", "PingFangTC-Regular -Ultralight -Thin -Light -Medium -Semibold", "zh-tw", ""},
    {"PingFang HK", "PingFangHK-Regular -Ultralight -Thin -Light -Medium -Semibold", "zh-tw", ""},
    {"Geeza Pro", "GeezaPro -Bold", "ar", ""},
    {"Damascus", "Damascus DamascusBold", "ar", ""},
    {"Al Nile", "AlNile -Bold", "ar", ""},
    {"Farah", "Farah", "ar", ""},
    {"Diwan Mishafi", "DiwanMishafi", "ar", ""},
    {"Noto Nastaliq Urdu", "NotoNastaliqUrdu -Bold", "ur", ""},
    {"Thonburi", "Thonburi -Bold -Light", "th", ""},
    {"Kohinoor Devanagari", "KohinoorDevanagari-Regular -Light -Semibold", "hi", ""},
    {"Kohinoor Bangla", "KohinoorBangla-Regular -Light -Semibold", "bn", ""},
    {"Kohinoor Gujarati", "KohinoorGujarati-Regular -Light -Semibold", "gu", ""},
    {"Kohinoor Telugu", "KohinoorTelugu-Regular -Light -Semibold", "te", ""},
    {"Devanagari Sangam MN", "DevanagariSangamMN -Bold", "hi", ""},
    {"Tamil Sangam MN", "TamilSangamMN -Bold", "ta", ""},
    {"Malayalam Sangam MN", "MalayalamSangamMN -Bold", "ml", ""},
    {"Sinhala Sangam MN", "SinhalaSangamMN -Bold", "si", ""},
    {"Lao Sangam MN", "LaoSangamMN -Bold", "lo", ""},
    {"Khmer Sangam MN", "KhmerSangamMN -Bold", "km", ""},
    {"Myanmar Sangam MN", "MyanmarSangamMN -Bold", "my", ""},
    {"Grantha Sangam MN", "GranthaSangamMN-Regular -Bold", "ta", ""},
    {"Noto Sans Kannada", "NotoSansKannada-Regular -Bold", "kn", ""},
    {"Noto Sans Myanmar", "NotoSansMyanmar-Regular -Bold", "my", ""},
    {"Noto Sans Oriya", "NotoSansOriya -Bold", "or", ""},
    {"Mukta Mahee", "MuktaMahee-Regular -Bold", "pa", ""},
};

// The stand-ins of each kind, after a family's own; a generic family
// ("sans-serif") is fontconfig's pick for it.
struct Kind
{
    const char* name;
    const char* standIns;
};

const Kind kKinds[] = {
    {"sans", "Nimbus Sans,Liberation Sans,sans-serif"},
    {"serif", "Nimbus Roman,Liberation Serif,serif"},
    {"display", "Nimbus Roman,Liberation Serif,serif"},
    {"mono", "Liberation Mono,Nimbus Mono PS,monospace"},
    {"script", "Z003,cursive"},
    {"symbols", "Symbola,Standard Symbols PS,sans-serif"},
    {"emoji", "Noto Color Emoji,emoji"},
};

const char* const kGenericFamilies[] = {"sans-serif", "serif", "monospace", "cursive", "fantasy", "emoji"};

// What the system font and the stand-ins fall back on.
const char kFallbackFamily[] = "DejaVu Sans";

bool IsGeneric(const std::string& family)
{
    for (const char* generic : kGenericFamilies)
    {
        if (family == generic)
        {
            return true;
        }
    }
    return false;
}

// Null for a kind that is a language code.
const char* KindStandIns(const char* kind)
{
    for (const Kind& k : kKinds)
    {
        if (0 == strcmp(k.name, kind))
        {
            return k.standIns;
        }
    }
    return nullptr;
}

// Empty parts are dropped: "A,,B" gives A and B, and "" gives nothing.
std::vector<std::string> Split(const char* text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
    {
        if (!part.empty())
        {
            parts.push_back(part);
        }
    }
    return parts;
}

// A face's weight, slant and width by the words of its PostScript name:
// those of its style part (after the last "-", or the whole name), and
// Condensed anywhere.
KitFontMatch::Style StyleOf(const std::string& name)
{
    struct Word
    {
        const char* text;
        int weight;
    };
    // The first word found decides: compound words before their parts.
    static const Word kWeights[] = {
        {"ExtraBlack", FC_WEIGHT_BLACK},
        {"Black", FC_WEIGHT_BLACK},
        {"Heavy", FC_WEIGHT_EXTRABOLD},
        {"ExtraBold", FC_WEIGHT_EXTRABOLD},
        {"UltraBold", FC_WEIGHT_EXTRABOLD},
        {"SemiBold", FC_WEIGHT_DEMIBOLD},
        {"Semibold", FC_WEIGHT_DEMIBOLD},
        {"DemiBold", FC_WEIGHT_DEMIBOLD},
        {"Bold", FC_WEIGHT_BOLD},
        {"W7", FC_WEIGHT_BOLD},
        {"W6", FC_WEIGHT_DEMIBOLD},
        {"Medium", FC_WEIGHT_MEDIUM},
        {"UltraLight", FC_WEIGHT_EXTRALIGHT},
        {"Ultralight", FC_WEIGHT_EXTRALIGHT},
        {"Thin", FC_WEIGHT_THIN},
        {"Light", FC_WEIGHT_LIGHT},
    };
    // The style part follows the last dash. "Name-SemiBoldItalic" gives "SemiBoldItalic";
    // "SemiBold" comes before "Bold" in the list, so the weight is demibold, and "Italic" makes
    // the face italic.
    const size_t dash = name.rfind('-');
    const std::string part = std::string::npos == dash ? name : name.substr(dash + 1);
    // Catches the short italic endings, such as "BookIt" and "BookIta", which hold no full word.
    auto endsWith = [&](const char* end) {
        const size_t n = strlen(end);
        return part.size() >= n && 0 == part.compare(part.size() - n, n, end);
    };

    // A part with no weight word, such as "Book", keeps the weight Style starts with.
    KitFontMatch::Style style;
    for (const Word& word : kWeights)
    {
        if (std::string::npos != part.find(word.text))
        {
            style.weight = word.weight;
            break;
        }
    }
    style.italic = std::string::npos != part.find("Italic") || std::string::npos != part.find("Oblique")
                   || endsWith("It") || endsWith("Ita");
    // The whole name is searched, since the width word may stand before the dash, as in
    // "NameCondensed-Bold".
    if (std::string::npos != name.find("Condensed"))
    {
        style.width = FC_WIDTH_CONDENSED;
    }
    return style;
}

struct Entry
{
    // Points into kFamilies, which lives for the whole program.
    const Family* family;
    std::string face; // the PostScript name whose style is taken
};

struct Catalogue
{
    // Every family name and face name, mapped to its Entry; when a name repeats, the first one
    // added wins.
    std::unordered_map<std::string, Entry> entries;
    // The keys of entries in the order first added: each family name, then that family's faces.
    std::vector<std::string> names;
    std::set<std::string> standInFamilies;
    std::unordered_map<std::string, std::shared_ptr<KitFontFace>> found;

    Catalogue()
    {
        for (const Family& family : kFamilies)
        {
            // faces[0] below needs at least one face per row; Split has dropped empty parts.
            std::vector<std::string> faces = Split(family.faces, ' ');
            // Prefix for the short forms: "Name-Regular -Bold" gives the prefix "Name" and the
            // face "Name-Bold". When the first name has no dash, the whole name is the prefix.
            const std::string prefix = faces[0].substr(0, faces[0].find('-'));
            for (std::string& face : faces)
            {
                if ('-' == face[0])
                {
                    face = prefix + face;
                }
            }
            // The family name takes its first face's style. It is added before the faces, so it
            // comes first in names.
            Add(family.name, {&family, faces[0]});
            for (const std::string& face : faces)
            {
                Add(face, {&family, face});
            }
            // A language kind gives null here, which is read as an empty list.
            for (const char* list : {family.standIns, KindStandIns(family.kind)})
            {
                for (const std::string& standIn : Split(list ? list : "", ','))
                {
                    if (!IsGeneric(standIn))
                    {
                        standInFamilies.insert(standIn);
                    }
                }
            }
        }
    }

    void Add(const std::string& name, const Entry& entry)
    {
        if (entries.emplace(name, entry).second)
        {
            names.push_back(name);
        }
    }
};

Catalogue& TheCatalogue()
{
    // Built on first use and never destroyed.
    static Catalogue* catalogue = new Catalogue;
    return *catalogue;
}

std::shared_ptr<KitFontFace> StandInFor(const Entry& entry)
{
    const KitFontMatch::Style style = StyleOf(entry.face);
    const char* kindStandIns = KindStandIns(entry.family->kind);
    const char* language = kindStandIns ? nullptr : entry.family->kind;
    std::string standIns = entry.family->standIns;
    standIns += ",";
    standIns += kindStandIns ? kindStandIns : "sans-serif";
    for (const std::string& standIn : Split(standIns.c_str(), ','))
    {
        // Generic names use fontconfig's matching; any other name must be an installed family,
        // found by FC_FAMILY.
        std::shared_ptr<KitFontFace> face = IsGeneric(standIn)
                                                ? KitFontMatch::Matched(standIn.c_str(), language, style)
                                                : KitFontMatch::Listed(FC_FAMILY, standIn.c_str(), style);
        if (face)
        {
            return face;
        }
    }
    // Null when nothing in the chain is found, not even through the generic names.
    return nullptr;
}

} // anonymous namespace

std::shared_ptr<KitFontFace> KitSystemFonts::FaceNamed(const char* name)
{
    if (!name)
    {
        return nullptr;
    }
    Catalogue& catalogue = TheCatalogue();
    auto entry = catalogue.entries.find(name);
    if (entry == catalogue.entries.end())
    {
        return nullptr;
    }
    // operator[] adds an empty slot on the first request for a name; the slot is filled below.
    std::shared_ptr<KitFontFace>& face = catalogue.found[name];
    if (!face)
    {
        face = StandInFor(entry->second);
    }
    return face;
}

bool KitSystemFonts::IsPhoneFontName(const char* name)
{
    return name && 0 != TheCatalogue().entries.count(name);
}

std::shared_ptr<KitFontFace> KitSystemFonts::SystemFace(bool bold)
{
    // The system font is whatever the catalogue resolves for these two names.
    return FaceNamed(bold ? "Helvetica-Bold" : "Helvetica");
}

const std::vector<std::string>& KitSystemFonts::Names()
{
    return TheCatalogue().names;
}

bool KitSystemFonts::IsStandIn(const std::string& family)
{
    return 0 != TheCatalogue().standInFamilies.count(family);
}

std::string KitSystemFonts::FallbackFamilyOf(const std::string& family)
{
    return IsStandIn(family) ? std::string(kFallbackFamily) : family;
}

} // namespace Kel
