/*
 * Builds, for each primary face, a list of fallback candidates from fontconfig's sorted match for
 * the face's family, weight and slant. It answers which candidate draws a character, a cluster, an
 * emoji sequence or the missing glyph. The chains live in a process-wide map keyed by the face's
 * address and are made on the first request. A candidate's face is opened only once its character
 * set holds the code points asked for. Answers are kept per chain, where -1 means no candidate,
 * kPrimary means the primary face itself, and kUnknown means not yet worked out.
 */
#include "platform/ios/kit/KitFontFallback.h"

#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitSystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kel {

namespace {

// One fallback font as fontconfig listed it; opened records that opening was tried, so a file that
// will not open is not tried again.
struct Candidate
{
    std::string path;
    int index = 0;
    FcCharSet* characters = nullptr; // owned
    bool embolden = false;
    bool color = false; // a font of colour bitmaps
    bool opened = false;
    std::shared_ptr<KitFontFace> face; // once opened; null when it would not open
};

// Both codes are negative, as -1 is, so ChoiceOf alone would turn them into null.
const int kPrimary = -2;
const int kUnknown = -3;

// One face's fallback list and the answers found in it: an index into the
// candidates, or -1 for a character (or cluster) no candidate has.
struct Chain
{
    std::vector<Candidate> candidates;
    std::unordered_map<uint32_t, int> answers;
    std::unordered_map<std::u32string, int> clusterAnswers;
    std::unordered_map<std::u32string, int> sequenceAnswers; // kPrimary: the face's own
    int missingGlyph = kUnknown; // kPrimary, or the candidate whose missing glyph draws

    // Releases the references taken by FcCharSetCopy when the chain was made.
    ~Chain()
    {
        for (Candidate& candidate : candidates)
        {
            FcCharSetDestroy(candidate.characters);
        }
    }
};

typedef std::unordered_map<const KitFontFace*, std::unique_ptr<Chain>> Chains;

Chains& AllChains()
{
    static Chains* chains = new Chains;
    return *chains;
}

// The face's weight on fontconfig's scale: the OS/2 weight class converted (700 becomes
// FC_WEIGHT_BOLD), else the bold style flag picks bold or regular.
int FontconfigWeight(FT_Face face)
{
    const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0)
    {
        return FcWeightFromOpenType(os2->usWeightClass);
    }
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
}

// What fontconfig sorts a request for the face's family (or the family
// whose list it takes) and style to, less the face itself.
std::unique_ptr<Chain> MakeChain(const KitFontFace& primary)
{
    std::unique_ptr<Chain> chain(new Chain);
    // FcInit runs once per process; if it fails, every chain stays without candidates.
    static const bool initialized = FcInit();
    FT_Face face = primary.GetFreeTypeFace();
    if (!initialized || !face)
    {
        return chain;
    }

    FcPattern* request = FcPatternCreate();
    // An empty family leaves the request with weight and slant alone.
    const std::string family = KitSystemFonts::FallbackFamilyOf(primary.GetFamilyName());
    if (!family.empty())
    {
        FcPatternAddString(request, FC_FAMILY, (const FcChar8*)family.c_str());
    }
    FcPatternAddInteger(request, FC_WEIGHT, FontconfigWeight(face));
    FcPatternAddInteger(request, FC_SLANT, (face->style_flags & FT_STYLE_FLAG_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    // Trimmed sort: a font that adds no characters to those ranked before it is dropped.
    FcFontSet* sorted = FcFontSort(nullptr, request, FcTrue, nullptr, &result);

    // FreeType keeps a named instance in the upper bits of face_index, so only the low 16 bits are
    // compared with fontconfig's index.
    const int primaryIndex = (int)(face->face_index & 0xFFFF);
    for (int i = 0; sorted && i < sorted->nfont; i++)
    {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* characters = nullptr;
        FcBool scalable = FcFalse;
        int index = 0;
        // A font is skipped when it has no file or character set, or when it says outright that it
        // is not scalable; a font with no scalable property is kept.
        if (FcResultMatch != FcPatternGetString(font, FC_FILE, 0, &file)
            || FcResultMatch != FcPatternGetCharSet(font, FC_CHARSET, 0, &characters)
            || (FcResultMatch == FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) && !scalable))
        {
            continue;
        }
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        index &= 0xFFFF; // the upper bits select a variation instance
        // The primary face is dropped by path and index, so it never answers as its own fallback.
        if (primary.GetPath() == (const char*)file && primaryIndex == index)
        {
            continue;
        }
        FcBool color = FcFalse;
        FcPatternGetBool(font, FC_COLOR, 0, &color);

        Candidate candidate;
        candidate.path = (const char*)file;
        candidate.index = index;
        candidate.characters = FcCharSetCopy(characters);
        candidate.color = color;
        // The font as it would be drawn for this request: the synthetic
        // emboldening fontconfig's rules ask for when it is lighter.
        if (FcPattern* prepared = FcFontRenderPrepare(nullptr, request, font))
        {
            FcBool embolden = FcFalse;
            candidate.embolden = FcResultMatch == FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden) && embolden;
            FcPatternDestroy(prepared);
        }
        chain->candidates.push_back(std::move(candidate));
    }
    if (sorted)
    {
        FcFontSetSortDestroy(sorted);
    }
    FcPatternDestroy(request);
    // The partition is stable, so fontconfig's order holds within the outline fonts and within the
    // colour ones.
    std::stable_partition(chain->candidates.begin(), chain->candidates.end(),
                          [](const Candidate& candidate) { return !candidate.color; });
    return chain;
}

Chain& ChainOf(KitFontFace& primary)
{
    // operator[] makes an empty slot the first time a face is asked for; the chain is then built
    // once and kept.
    std::unique_ptr<Chain>& slot = AllChains()[&primary];
    if (!slot)
    {
        slot = MakeChain(primary);
    }
    return *slot;
}

// Opens the candidate's face the first time it is asked for.
void Open(Candidate& candidate)
{
    if (!candidate.opened)
    {
        candidate.opened = true;
        candidate.face = KitFontFace::Get(candidate.path, candidate.index);
    }
}

// Whether the candidate's font has a glyph of its own for each code point,
// by fontconfig's list of its characters and then by the font itself.
bool HasAll(Candidate& candidate, const uint32_t* codepoints, size_t count)
{
    // The character set is checked first, so a candidate that lacks a code point is rejected
    // without opening its file.
    for (size_t k = 0; k < count; k++)
    {
        if (!FcCharSetHasChar(candidate.characters, codepoints[k]))
        {
            return false;
        }
    }
    Open(candidate);
    if (!candidate.face)
    {
        return false;
    }
    // The open face must still map each code point to a glyph through its own tables.
    for (size_t k = 0; k < count; k++)
    {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(candidate.face->GetShapingFont(), codepoints[k], &glyph))
        {
            return false;
        }
    }
    return true;
}

int FirstWithAll(Chain& chain, const uint32_t* codepoints, size_t count)
{
    for (size_t i = 0; i < chain.candidates.size(); i++)
    {
        if (HasAll(chain.candidates[i], codepoints, count))
        {
            return (int)i;
        }
    }
    return -1;
}

// Whether the face shapes the code points into one glyph of its own.
bool DrawsAsOne(KitFontFace& face, const uint32_t* codepoints, size_t count)
{
    // One buffer serves every shaping call; clearing it drops the previous text.
    static hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, codepoints, (int)count, 0, (int)count);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.GetShapingFont(), buffer, nullptr, 0);
    unsigned glyphs = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphs);
    // Glyph 0 is the missing glyph, so a single one of them does not count as drawing the
    // sequence.
    return 1 == glyphs && 0 != infos[0].codepoint;
}

int FirstDrawingAsOne(KitFontFace& primary, Chain& chain, const uint32_t* drawn, size_t drawnCount,
                      const uint32_t* all, size_t allCount)
{
    // The primary is shaped without a character check, while a candidate must first hold every
    // drawn code point, which also opens its face.
    if (DrawsAsOne(primary, all, allCount))
    {
        return kPrimary;
    }
    for (size_t i = 0; i < chain.candidates.size(); i++)
    {
        Candidate& candidate = chain.candidates[i];
        if (HasAll(candidate, drawn, drawnCount) && DrawsAsOne(*candidate.face, all, allCount))
        {
            return (int)i;
        }
    }
    return -1;
}

// Whether a face's missing glyph (glyph 0) has ink: outlines, or a
// picture of a bitmap face.
bool MissingGlyphShows(KitFontFace& face)
{
    // A bitmap face, or one without a FreeType face, counts as showing its missing glyph.
    FT_Face ft = face.GetFreeTypeFace();
    if (face.IsColorBitmap() || !ft)
    {
        return true;
    }
    // Glyph 0 is loaded in design units and shows only as an outline with at least one contour.
    return 0 == FT_Load_Glyph(ft, 0, FT_LOAD_NO_SCALE) && FT_GLYPH_FORMAT_OUTLINE == ft->glyph->format
           && ft->glyph->outline.n_contours > 0;
}

KitFontFallback::Choice ChoiceOf(const Chain& chain, int answer)
{
    // Both -1 and kPrimary come out as null here, so the callers that can answer kPrimary test for
    // it first.
    if (answer < 0)
    {
        return {nullptr, false};
    }
    const Candidate& candidate = chain.candidates[answer];
    return {candidate.face.get(), candidate.embolden};
}

} // anonymous namespace

KitFontFallback::Choice KitFontFallback::ForCharacter(KitFontFace& primary, uint32_t codepoint)
{
    Chain& chain = ChainOf(primary);
    auto known = chain.answers.find(codepoint);
    if (known == chain.answers.end())
    {
        // The answer is stored even when it is -1, so a character that no font has is searched for
        // only once.
        known = chain.answers.emplace(codepoint, FirstWithAll(chain, &codepoint, 1)).first;
    }
    return ChoiceOf(chain, known->second);
}

KitFontFallback::Choice KitFontFallback::ForCluster(KitFontFace& primary, const uint32_t* codepoints, size_t count)
{
    // A one-code-point cluster uses the per-character answers.
    if (1 == count)
    {
        return ForCharacter(primary, codepoints[0]);
    }
    Chain& chain = ChainOf(primary);
    std::u32string key(codepoints, codepoints + count);
    auto known = chain.clusterAnswers.find(key);
    if (known == chain.clusterAnswers.end())
    {
        known = chain.clusterAnswers.emplace(std::move(key), FirstWithAll(chain, codepoints, count)).first;
    }
    return ChoiceOf(chain, known->second);
}

KitFontFallback::Choice KitFontFallback::ForSequence(KitFontFace& primary, const uint32_t* drawn, size_t drawnCount,
                                                     const uint32_t* all, size_t allCount)
{
    Chain& chain = ChainOf(primary);
    // The key is the whole sequence, joiners and selectors included, since sequences with the same
    // drawn code points can shape differently.
    std::u32string key(all, all + allCount);
    auto known = chain.sequenceAnswers.find(key);
    if (known == chain.sequenceAnswers.end())
    {
        const int answer = FirstDrawingAsOne(primary, chain, drawn, drawnCount, all, allCount);
        known = chain.sequenceAnswers.emplace(std::move(key), answer).first;
    }
    if (kPrimary == known->second)
    {
        return {&primary, false};
    }
    return ChoiceOf(chain, known->second);
}

KitFontFallback::Choice KitFontFallback::ForMissingGlyph(KitFontFace& primary)
{
    Chain& chain = ChainOf(primary);
    if (kUnknown == chain.missingGlyph)
    {
        // Set before the search: when no candidate shows its missing glyph either, the primary's
        // stays the answer, and the search is not repeated.
        chain.missingGlyph = kPrimary;
        if (!MissingGlyphShows(primary))
        {
            for (size_t i = 0; i < chain.candidates.size(); i++)
            {
                Candidate& candidate = chain.candidates[i];
                Open(candidate);
                if (candidate.face && MissingGlyphShows(*candidate.face))
                {
                    chain.missingGlyph = (int)i;
                    break;
                }
            }
        }
    }
    if (kPrimary == chain.missingGlyph)
    {
        return {&primary, false};
    }
    return ChoiceOf(chain, chain.missingGlyph);
}

} // namespace Kel
