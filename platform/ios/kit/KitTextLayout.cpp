#include "platform/ios/kit/KitTextLayout.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitFontFallback.h"
#include "platform/ios/kit/KitTextBreaks.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kel {

namespace {

// Wrapping ignores overshoots below this, so float sums that equal the
// width do not wrap.
const float kWidthTolerance = 1e-3f;

struct PlacedGlyph
{
    uint32_t glyph;
    float x; // drawn at, from where the line's ink starts, points
    float y; // above the baseline, points
    float pen; // where the pen stood before it
    float advance;
    size_t cluster; // the text's byte it comes from
    KitFontFace* face; // the font's own, or the one standing in for a character it lacks
    bool embolden;
    bool rtl; // in a right-to-left run
};

// A glyph as shaped, before the paragraph is broken into lines; in logical
// order.
struct ShapedGlyph
{
    uint32_t glyph;
    uint32_t cluster; // the paragraph's byte it comes from
    float advance; // points
    float xOffset;
    float yOffset;
    KitFontFace* face;
    bool embolden;
    bool rtl;
};

// Bytes of a paragraph drawn with one face, in one script (common when
// it holds no character of a script of its own, or was not split by
// script).
struct Run
{
    size_t start;
    size_t end;
    KitFontFace* face;
    bool embolden;
    hb_script_t script;
};

bool IsSpace(char c)
{
    return ' ' == c || '\t' == c;
}

// Glyphs of control characters, which draw nothing.
const uint32_t kNoGlyph = UINT32_MAX;

// Whether a control character (C0, DEL or C1) starts at text[i]: it draws
// nothing, a tab only its space.
bool IsControlAt(const char* text, size_t length, size_t i)
{
    const unsigned char b = (unsigned char)text[i];
    if (b < 0x20 || 0x7F == b)
    {
        return true;
    }
    return 0xC2 == b && i + 1 < length && (unsigned char)text[i + 1] >= 0x80 && (unsigned char)text[i + 1] < 0xA0;
}

bool IsControl(uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool HasControls(const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++)
    {
        const unsigned char b = (unsigned char)text[i];
        if ((b < 0x20 || 0x7F == b || 0xC2 == b) && IsControlAt(text, length, i))
        {
            return true;
        }
    }
    return false;
}

// Where the next tab stop after the pen is, from the line's start (its
// right end in a right-to-left paragraph), and so how far a tab there
// reaches.
float TabAdvance(float pen, float interval)
{
    if (!(interval > 0.f))
    {
        return 0.f;
    }
    return (std::floor((pen + kWidthTolerance) / interval) + 1.f) * interval - pen;
}

// The code point at text[i], moving i past it; a byte that does not begin
// a well-formed sequence reads as U+FFFD on its own.
uint32_t NextCodePoint(const char* text, size_t length, size_t& i)
{
    const unsigned char lead = (unsigned char)text[i++];
    if (lead < 0x80)
    {
        return lead;
    }
    int more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? (lead < 0xF0 ? 2 : -1) : lead >= 0xC2 ? 1 : -1;
    if (more < 0 || i + more > length)
    {
        return 0xFFFD;
    }
    uint32_t c = lead & (0x3F >> more);
    for (int k = 0; k < more; k++)
    {
        const unsigned char next = (unsigned char)text[i + k];
        if (0x80 != (next & 0xC0))
        {
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    {
        return 0xFFFD;
    }
    i += more;
    return c;
}

// Marks, format characters (joiners, selectors) and controls stay in the
// face of the character before them, so that a cluster is shaped whole.
bool FollowsItsBase(uint32_t c)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c))
    {
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
        return true;
    default:
        return false;
    }
}

// The face that draws c: the font's own where it has the character, else
// the first fallback that has it; when none has, the face whose missing
// glyph shows (the font's own, unless that glyph is blank).
void FaceFor(KitFontFace& primary, uint32_t c, KitFontFace*& face, bool& embolden)
{
    hb_codepoint_t glyph = 0;
    face = &primary;
    embolden = false;
    if (!IsControl(c) && !hb_font_get_nominal_glyph(primary.GetShapingFont(), c, &glyph))
    {
        KitFontFallback::Choice choice = KitFontFallback::ForCharacter(primary, c);
        if (!choice.face)
        {
            choice = KitFontFallback::ForMissingGlyph(primary);
        }
        face = choice.face;
        embolden = choice.embolden;
    }
}

hb_script_t ScriptOf(uint32_t c)
{
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

bool IsRealScript(hb_script_t script)
{
    return HB_SCRIPT_COMMON != script && HB_SCRIPT_INHERITED != script && HB_SCRIPT_UNKNOWN != script;
}

// A mark that its base's face must have a glyph for (variation selectors
// and other default ignorables have none to draw).
bool IsDrawnMark(uint32_t c)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c))
    {
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        return !u_hasBinaryProperty((UChar32)c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    default:
        return false;
    }
}

// A cluster as a face must draw it whole: a base character with the marks,
// joiners, selectors and tags after it, and, for an emoji sequence, the
// skin tone on a person, the pictures joined to it by zero-width joiners
// and the second letter of a flag. It is grown one code point at a time;
// drawn holds the code points a face must have a glyph for, all every
// code point.
struct Cluster
{
    std::vector<uint32_t>& drawn;
    std::vector<uint32_t>& all;
    uint32_t last = 0;
    unsigned flagLetters = 0;
    bool afterJoiner = false;
    bool sequence = false; // an emoji sequence, which a face may draw as one picture

    Cluster(std::vector<uint32_t>& drawnPoints, std::vector<uint32_t>& allPoints, uint32_t base)
    :   drawn(drawnPoints),
        all(allPoints)
    {
        drawn.assign(1, base);
        all.assign(1, base);
        last = base;
        flagLetters = IsFlagLetter(base) ? 1 : 0;
    }

    // The regional indicators, two of which make a flag, and the skin tones.
    static bool IsFlagLetter(uint32_t c) { return c - 0x1F1E6u <= 0x1F1FFu - 0x1F1E6u; }
    static bool IsSkinTone(uint32_t c) { return c - 0x1F3FBu <= 0x1F3FFu - 0x1F3FBu; }

    // Whether c goes on the cluster (and then it does).
    bool Takes(uint32_t c)
    {
        bool drawnToo;
        if (FollowsItsBase(c))
        {
            drawnToo = IsDrawnMark(c);
            afterJoiner = 0x200D == c;
            sequence = sequence || 0x20E3 == c; // a keycap
        }
        else if ((afterJoiner && u_hasBinaryProperty((UChar32)c, UCHAR_EXTENDED_PICTOGRAPHIC))
                 || (IsSkinTone(c) && u_hasBinaryProperty((UChar32)last, UCHAR_EMOJI_MODIFIER_BASE))
                 || (1 == flagLetters && IsFlagLetter(c)))
        {
            drawnToo = true;
            afterJoiner = false;
            flagLetters = 0;
            sequence = true;
        }
        else
        {
            return false;
        }
        if (drawnToo)
        {
            drawn.push_back(c);
        }
        all.push_back(c);
        last = c;
        return true;
    }
};

// The face that draws a cluster. An emoji sequence goes to the first face,
// the font's own first, that draws it as one picture (a flag, a person of a
// skin tone, a family, a keycap), as a phone shows it. Otherwise the font's
// own face when it has every drawn code point, else the first fallback that
// has them all, so that a mark is never drawn as a missing glyph by a face
// that has only its base; when none has them all, the face of the base
// alone.
void FaceForCluster(KitFontFace& primary, const Cluster& cluster, KitFontFace*& face, bool& embolden)
{
    const std::vector<uint32_t>& drawn = cluster.drawn;
    if (cluster.sequence)
    {
        KitFontFallback::Choice choice =
            KitFontFallback::ForSequence(primary, drawn.data(), drawn.size(), cluster.all.data(), cluster.all.size());
        if (choice.face)
        {
            face = choice.face;
            embolden = choice.embolden;
            return;
        }
    }
    if (drawn.size() > 1)
    {
        bool all = true;
        for (size_t k = 0; k < drawn.size() && all; k++)
        {
            hb_codepoint_t glyph = 0;
            all = hb_font_get_nominal_glyph(primary.GetShapingFont(), drawn[k], &glyph);
        }
        face = &primary;
        embolden = false;
        if (all)
        {
            return;
        }
        KitFontFallback::Choice choice = KitFontFallback::ForCluster(primary, drawn.data(), drawn.size());
        if (choice.face)
        {
            face = choice.face;
            embolden = choice.embolden;
            return;
        }
    }
    FaceFor(primary, drawn[0], face, embolden);
}

// Splits a paragraph into runs by the face that draws each cluster and,
// when byScript, by script too: a character of no script of its own
// (spaces, digits, punctuation) goes with the script before it, or at the
// paragraph's start the first one after it.
void Itemize(const char* text, size_t length, KitFontFace& primary, bool byScript, std::vector<Run>& runs,
             std::vector<uint32_t>& drawn, std::vector<uint32_t>& all)
{
    hb_script_t last = HB_SCRIPT_COMMON;
    size_t i = 0;
    while (i < length)
    {
        const size_t start = i;
        const uint32_t base = NextCodePoint(text, length, i);
        Cluster cluster(drawn, all, base);
        for (size_t next = i; next < length; i = next)
        {
            if (!cluster.Takes(NextCodePoint(text, length, next)))
            {
                break;
            }
        }
        KitFontFace* face = &primary;
        bool embolden = false;
        FaceForCluster(primary, cluster, face, embolden);

        hb_script_t script = byScript ? ScriptOf(base) : HB_SCRIPT_COMMON;
        const bool real = IsRealScript(script);
        if (!real)
        {
            script = last;
        }
        if (!runs.empty() && runs.back().face == face && runs.back().embolden == embolden &&
            (!real || !IsRealScript(runs.back().script) || runs.back().script == script))
        {
            runs.back().end = i;
            runs.back().script = script;
        }
        else
        {
            runs.push_back({start, i, face, embolden, script});
        }
        last = script;
    }
    // The runs before the first script's take it.
    size_t first = 0;
    while (first < runs.size() && !IsRealScript(runs[first].script))
    {
        first++;
    }
    for (size_t k = 0; k < first && first < runs.size(); k++)
    {
        runs[k].script = runs[first].script;
    }
}

// A character of a paragraph on the Unicode layout, with the text in
// UTF-16 for ICU.
struct Character
{
    uint32_t byte;
    uint32_t c;
    uint32_t unit; // of the UTF-16 text
    hb_script_t script;
    KitFontFace* face;
    bool embolden;
    UBiDiLevel level;
};

// What the layout of one thread keeps for the next: the shaping buffer,
// the bidirectional algorithm's paragraph and line objects and the line
// break iterator, made once; and the paragraph's working arrays, emptied
// for each paragraph and kept with their room (Trim gives back the room a
// long text took).
struct Shared
{
    hb_buffer_t* buffer = hb_buffer_create();
    UBiDi* paragraph = ubidi_open();
    UBiDi* line = ubidi_open();
    UBreakIterator* breaks = nullptr;
    bool breaksTried = false;

    std::vector<ShapedGlyph> glyphs;
    std::vector<unsigned> order;
    std::vector<Run> runs;
    std::vector<Character> characters;
    std::vector<UChar> units;
    std::vector<float> pens;
    std::vector<size_t> lineBreaks;
    std::vector<uint32_t> cluster; // a cluster's drawn code points
    std::vector<uint32_t> sequence; // and all of them

    ~Shared()
    {
        if (breaks)
        {
            ubrk_close(breaks);
        }
        ubidi_close(line);
        ubidi_close(paragraph);
        hb_buffer_destroy(buffer);
    }

    UBreakIterator* LineBreaks()
    {
        if (!breaksTried)
        {
            breaksTried = true;
            UErrorCode status = U_ZERO_ERROR;
            breaks = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
            if (U_FAILURE(status))
            {
                breaks = nullptr;
            }
        }
        return breaks;
    }

    void Trim()
    {
        const size_t kKept = 4096; // elements: a few screens of text
        TrimOne(glyphs, kKept);
        TrimOne(order, kKept);
        TrimOne(runs, kKept);
        TrimOne(characters, kKept);
        TrimOne(units, kKept);
        TrimOne(pens, kKept);
        TrimOne(lineBreaks, kKept);
        TrimOne(cluster, kKept);
        TrimOne(sequence, kKept);
    }

    template <typename T>
    static void TrimOne(std::vector<T>& v, size_t kept)
    {
        if (v.capacity() > kept)
        {
            std::vector<T>().swap(v);
        }
    }
};

Shared& SharedObjects()
{
    thread_local Shared shared;
    return shared;
}

void AppendShaped(hb_buffer_t* buffer, KitFontFace* face, bool embolden, bool rtl, float size,
                  std::vector<ShapedGlyph>& glyphs)
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const float scale = face->GetUnitsPerEm() > 0.f ? size / face->GetUnitsPerEm() : 0.f;
    for (unsigned k = 0; k < count; k++)
    {
        // A right-to-left run comes out in visual order: kept logical.
        const unsigned i = rtl ? count - 1 - k : k;
        glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance * scale,
                          positions[i].x_offset * scale, positions[i].y_offset * scale, face, embolden, rtl});
    }
}

// The fast path's shaping: the paragraph at once with the font's face when
// it has every character and the paragraph holds one script (Latin text
// in the system font: one shaping, no lookups); otherwise each run of one
// face (and, with several scripts, of one script), one after the other.
void ShapeLatin(const char* text, size_t length, const KitFont& font, bool scripts, std::vector<ShapedGlyph>& glyphs)
{
    KitFontFace* primary = font.GetFace();
    Shared& shared = SharedObjects();
    hb_buffer_t* buffer = shared.buffer;
    if (!scripts)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text, (int)length, 0, (int)length);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_shape(primary->GetShapingFont(), buffer, nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        bool missing = false;
        for (unsigned i = 0; i < count && !missing; i++)
        {
            missing = 0 == infos[i].codepoint;
        }
        if (!missing)
        {
            AppendShaped(buffer, primary, false, false, font.PointSize(), glyphs);
            return;
        }
    }
    std::vector<Run>& runs = shared.runs;
    runs.clear();
    Itemize(text, length, *primary, scripts, runs, shared.cluster, shared.sequence);
    if (!scripts && 1 == runs.size() && runs[0].face == primary)
    {
        // Missing glyphs that no other font has: as shaped at once.
        AppendShaped(buffer, primary, false, false, font.PointSize(), glyphs);
        return;
    }
    for (const Run& run : runs)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text, (int)length, (unsigned)run.start, (int)(run.end - run.start));
        if (IsRealScript(run.script))
        {
            hb_buffer_set_script(buffer, run.script);
        }
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_shape(run.face->GetShapingFont(), buffer, nullptr, 0);
        AppendShaped(buffer, run.face, run.embolden, false, font.PointSize(), glyphs);
    }
}

// Whether a character asks for the Unicode layout: it reads from right to
// left (or is one of the controls that embed or isolate a direction), or its
// lines break by the Unicode rules rather than at spaces: ideographs, kana,
// Hangul, the wide and fullwidth marks that go with them, and the scripts
// broken by dictionary (Thai and its neighbours). Typographic quotes, dashes,
// currency signs and the like leave Latin text on its fast path.
bool AsksForUnicodeLayout(UChar32 c)
{
    switch (u_charDirection(c))
    {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
        return true;
    default:
        break;
    }
    switch (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH))
    {
    case U_EA_WIDE:
    case U_EA_FULLWIDTH:
        return true;
    default:
        break;
    }
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK))
    {
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
    case U_LB_COMPLEX_CONTEXT:
        return true;
    default:
        return false;
    }
}

// Whether the paragraph lays out on the fast path: no character asks for
// the Unicode layout (text below U+0590, Latin, Greek, Cyrillic..., never
// does); and whether it holds letters of more than one script, which are
// shaped apart. ASCII is passed over by its bytes.
bool IsLatinOnly(const char* text, size_t length, bool& scripts)
{
    bool ascii = false; // an ASCII letter, Latin
    hb_script_t other = HB_SCRIPT_INVALID; // the first script beyond ASCII
    scripts = false;
    for (size_t i = 0; i < length;)
    {
        const unsigned char b = (unsigned char)text[i];
        if (b < 0x80)
        {
            ascii = ascii || (unsigned)((b | 0x20) - 'a') < 26u;
            i++;
            continue;
        }
        // Decoded from where it starts, within the paragraph's bytes.
        const int32_t rest = (int32_t)std::min<size_t>(length - i, 4);
        int32_t k = 0;
        UChar32 c;
        U8_NEXT((const uint8_t*)text + i, k, rest, c);
        i += (size_t)k;
        if (c < 0)
        {
            continue;
        }
        if (c >= 0x590 && AsksForUnicodeLayout(c))
        {
            return false;
        }
        const hb_script_t script = scripts ? HB_SCRIPT_COMMON : ScriptOf((uint32_t)c);
        if (IsRealScript(script))
        {
            scripts = HB_SCRIPT_INVALID != other && other != script;
            other = HB_SCRIPT_INVALID == other ? script : other;
        }
    }
    scripts = scripts || (ascii && HB_SCRIPT_INVALID != other && HB_SCRIPT_LATIN != other);
    return true;
}

bool IsHangul(uint32_t c)
{
    switch (u_getIntPropertyValue((UChar32)c, UCHAR_LINE_BREAK))
    {
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
        return true;
    default:
        return false;
    }
}

} // anonymous namespace

// Where the caret stands at each character boundary of a line, and the
// line's clusters (what shaping drew as one) in visual order. A character
// is what a reader takes for one (an extended grapheme cluster): a caret
// never stands inside one, though shaping may draw several as one cluster
// (a ligature) or one in clusters of its own (a flag whose halves two faces
// draw).
struct KitTextLayout::Carets
{
    struct Cluster
    {
        size_t start, end; // bytes
        unsigned characters;
        float left, right;
        bool rtl;
    };
    struct Stop
    {
        size_t byte;
        float x;
    };
    std::vector<Cluster> clusters; // left to right
    std::vector<Stop> stops; // by byte, the line's end included
    std::vector<size_t> characters; // the bytes where the line's characters start
};

struct KitTextLayout::Line
{
    std::vector<PlacedGlyph> glyphs; // in visual order
    float width = 0.f; // without trailing spaces
    float advance = 0.f; // with them
    size_t start = 0; // bytes of the text, the line break left out
    size_t end = 0;
    size_t shapedEnd = 0; // where its characters end
    bool rtl = false; // its paragraph's direction
    bool wraps = false; // the next line goes on with the paragraph at end
    mutable std::unique_ptr<Carets> carets; // made when first asked
};

namespace {

typedef std::vector<KitTextLayout::Line> Lines;

// Places the glyphs of a line in the order given, the ink starting at 0:
// trailing spaces hang off its end, which is the left for a right-to-left
// paragraph.
void Place(const std::vector<ShapedGlyph>& glyphs, const std::vector<unsigned>& order, size_t offset,
           size_t inkEnd, KitTextLayout::Line& line)
{
    line.glyphs.reserve(order.size());
    float pen = 0.f;
    float hanging = 0.f;
    for (unsigned i : order)
    {
        const ShapedGlyph& g = glyphs[i];
        line.glyphs.push_back({g.glyph, pen + g.xOffset, g.yOffset, pen, g.advance, offset + g.cluster, g.face,
                               g.embolden, g.rtl});
        pen += g.advance;
        if (g.cluster >= inkEnd)
        {
            hanging += g.advance;
        }
    }
    line.advance = pen;
    line.width = pen - hanging;
    if (line.rtl && hanging != 0.f)
    {
        for (PlacedGlyph& g : line.glyphs)
        {
            g.x -= hanging;
            g.pen -= hanging;
        }
    }
}

// The end of a line's ink: its end less the spaces before it.
size_t InkEnd(const char* text, size_t start, size_t end)
{
    while (end > start && IsSpace(text[end - 1]))
    {
        end--;
    }
    return end;
}

// A control character's glyph: drawn as nothing, with no room (a tab's is
// given line by line, SetTabAdvances). Controls are shaped apart from the
// text around them, which they separate: no kerning reaches across one.
ShapedGlyph ControlGlyph(size_t byte, KitFontFace* face, bool rtl)
{
    return {kNoGlyph, (uint32_t)byte, 0.f, 0.f, 0.f, face, false, rtl};
}

// The fast path's shaping of a paragraph that holds control characters:
// the text between them shaped on its own.
void ShapeLatinAroundControls(const char* text, size_t length, const KitFont& font, bool scripts,
                              std::vector<ShapedGlyph>& glyphs)
{
    size_t start = 0;
    for (size_t i = 0; i <= length; i++)
    {
        const bool control = i < length && IsControlAt(text, length, i);
        if (i < length && !control)
        {
            continue;
        }
        if (i > start)
        {
            const size_t first = glyphs.size();
            ShapeLatin(text + start, i - start, font, scripts, glyphs);
            for (size_t g = first; g < glyphs.size(); g++)
            {
                glyphs[g].cluster += (uint32_t)start;
            }
        }
        if (control)
        {
            glyphs.push_back(ControlGlyph(i, font.GetFace(), false));
            i += (unsigned char)text[i] >= 0x80 ? 1 : 0; // a C1 control's second byte
        }
        start = i + 1;
    }
}

// Gives each tab from glyph from on the room to its next stop, with the
// line starting at from and going on to the paragraph's end. Tabs take the
// paragraph's direction, so whatever stands before one logically stands
// between it and the line's start.
void SetTabAdvances(const char* text, std::vector<ShapedGlyph>& glyphs, size_t from, float interval)
{
    float pen = 0.f;
    for (size_t i = from; i < glyphs.size(); i++)
    {
        ShapedGlyph& g = glyphs[i];
        if ('\t' == text[g.cluster] && (i == from || glyphs[i - 1].cluster != g.cluster))
        {
            g.advance = TabAdvance(pen, interval);
        }
        pen += g.advance;
    }
}

void PushEmptyLine(Lines& lines, size_t offset, size_t fullLength, bool rtl)
{
    KitTextLayout::Line line;
    line.start = offset;
    line.end = offset + fullLength;
    line.shapedEnd = offset;
    line.rtl = rtl;
    lines.push_back(std::move(line));
}

// The fast path: a paragraph of Latin text (or of other scripts read left
// to right and broken at spaces), shaped as left-to-right runs, broken
// after its last space that fits, else between characters.
void LayoutLatinParagraph(const char* text, size_t length, bool scripts, const KitFont& font, float wrapWidth,
                          float tabInterval, Lines& lines, size_t offset, size_t fullLength)
{
    Shared& shared = SharedObjects();
    std::vector<ShapedGlyph>& glyphs = shared.glyphs;
    glyphs.clear();
    const bool controls = HasControls(text, length);
    if (controls)
    {
        ShapeLatinAroundControls(text, length, font, scripts, glyphs);
    }
    else
    {
        ShapeLatin(text, length, font, scripts, glyphs);
    }
    const bool tabs = controls && memchr(text, '\t', length);
    const unsigned count = (unsigned)glyphs.size();
    auto isSpace = [&](unsigned i) { return glyphs[i].cluster < length && IsSpace(text[glyphs[i].cluster]); };
    auto startsCluster = [&](unsigned i) { return 0 == i || glyphs[i].cluster != glyphs[i - 1].cluster; };

    std::vector<unsigned>& order = shared.order;
    unsigned start = 0;
    while (start < count)
    {
        unsigned end = count;
        if (wrapWidth > 0.f)
        {
            float width = 0.f;
            int lastSpace = -1;
            unsigned i = start;
            for (; i < count; i++)
            {
                if (tabs && '\t' == text[glyphs[i].cluster] && startsCluster(i))
                {
                    glyphs[i].advance = TabAdvance(width, tabInterval);
                }
                const bool space = isSpace(i);
                bool overflows = width + glyphs[i].advance > wrapWidth + kWidthTolerance;
                if (!space && i > start && startsCluster(i) && overflows)
                {
                    break;
                }
                width += glyphs[i].advance;
                if (space)
                {
                    lastSpace = (int)i;
                }
            }
            if (i < count)
            {
                end = lastSpace >= (int)start ? (unsigned)lastSpace + 1 : i;
            }
        }
        else if (tabs)
        {
            SetTabAdvances(text, glyphs, start, tabInterval);
        }

        KitTextLayout::Line line;
        line.start = offset + (0 == start ? 0 : glyphs[start].cluster);
        line.shapedEnd = offset + (end < count ? glyphs[end].cluster : length);
        line.end = end < count ? line.shapedEnd : offset + fullLength;
        line.wraps = end < count;
        order.clear();
        for (unsigned i = start; i < end; i++)
        {
            order.push_back(i);
        }
        Place(glyphs, order, offset, InkEnd(text, line.start - offset, line.shapedEnd - offset), line);
        lines.push_back(std::move(line));
        start = end;
    }
}

// Any other paragraph: directional runs (ICU's bidirectional algorithm),
// each split by script and face and shaped in its own direction; lines
// broken on the logical text where ICU's line break iterator allows; each
// line's runs put in visual order.
void LayoutParagraph(const char* text, size_t length, const KitFont& font, float wrapWidth, float tabInterval,
                     Lines& lines, size_t offset, size_t fullLength)
{
    Shared& shared = SharedObjects();
    KitFontFace& primary = *font.GetFace();

    // The characters, and the text in UTF-16 for ICU.
    std::vector<Character>& characters = shared.characters;
    std::vector<UChar>& units = shared.units;
    characters.clear();
    units.clear();
    characters.reserve(length);
    units.reserve(length + 1);
    for (size_t i = 0; i < length;)
    {
        const size_t byte = i;
        const uint32_t c = NextCodePoint(text, length, i);
        characters.push_back({(uint32_t)byte, c, (uint32_t)units.size(), HB_SCRIPT_COMMON, nullptr, false, 0});
        // The information separators, paragraph separators to the
        // bidirectional algorithm but no line breaks, stay within the
        // paragraph: spaces to it.
        const UChar32 forBidi = U_BLOCK_SEPARATOR == u_charDirection((UChar32)c) ? 0x20 : (UChar32)c;
        if (forBidi > 0xFFFF)
        {
            units.push_back(U16_LEAD(forBidi));
            units.push_back(U16_TRAIL(forBidi));
        }
        else
        {
            units.push_back((UChar)forBidi);
        }
    }
    const size_t count = characters.size();
    const int32_t unitCount = (int32_t)units.size();
    // The character that holds the byte (the end for the paragraph's end).
    auto characterAt = [&](size_t byte) {
        return (size_t)(std::lower_bound(characters.begin(), characters.end(), byte,
                                         [](const Character& ch, size_t b) { return ch.byte < b; }) -
                        characters.begin());
    };
    auto unitOfByte = [&](size_t byte) {
        const size_t k = characterAt(byte);
        return k < count ? (int32_t)characters[k].unit : unitCount;
    };
    auto byteOfUnit = [&](int32_t unit) {
        const size_t k = (size_t)(std::lower_bound(characters.begin(), characters.end(), (uint32_t)unit,
                                                   [](const Character& ch, uint32_t u) { return ch.unit < u; }) -
                                  characters.begin());
        return k < count ? (size_t)characters[k].byte : length;
    };

    // Embedding levels; the paragraph's direction from its first strong
    // character.
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(shared.paragraph, units.data(), unitCount, UBIDI_DEFAULT_LTR, nullptr, &status);
    const bool bidi = U_SUCCESS(status);
    const UBiDiLevel* levels = bidi ? ubidi_getLevels(shared.paragraph, &status) : nullptr;
    if (U_FAILURE(status))
    {
        levels = nullptr;
    }
    const bool rtl = bidi && 0 != (ubidi_getParaLevel(shared.paragraph) & 1);
    bool mixed = false;
    for (Character& ch : characters)
    {
        ch.level = levels ? levels[ch.unit] : 0;
        mixed = mixed || 0 != (ch.level & 1);
    }

    // Scripts: a common or inherited character takes the script before it
    // (at the start, the first one after it).
    hb_script_t last = HB_SCRIPT_COMMON;
    for (Character& ch : characters)
    {
        ch.script = ScriptOf(ch.c);
        if (IsRealScript(ch.script))
        {
            last = ch.script;
        }
        else
        {
            ch.script = last;
        }
    }
    for (size_t k = count; k-- > 0;)
    {
        if (IsRealScript(characters[k].script))
        {
            last = characters[k].script;
        }
        else
        {
            characters[k].script = last;
        }
    }
    // Faces: a cluster, a character with the marks and joiners after it
    // (a whole emoji sequence), in one face that has all of it.
    for (size_t k = 0; k < count;)
    {
        size_t e = k + 1;
        Cluster cluster(shared.cluster, shared.sequence, characters[k].c);
        while (e < count && cluster.Takes(characters[e].c))
        {
            e++;
        }
        KitFontFace* face = &primary;
        bool embolden = false;
        FaceForCluster(primary, cluster, face, embolden);
        for (; k < e; k++)
        {
            characters[k].face = face;
            characters[k].embolden = embolden;
        }
    }

    // Shaping, run by run of one level, script and face, in logical order.
    std::vector<ShapedGlyph>& glyphs = shared.glyphs;
    glyphs.clear();
    glyphs.reserve(count);
    for (size_t k = 0; k < count;)
    {
        const Character& first = characters[k];
        const bool runRtl = 0 != (first.level & 1);
        if (IsControl(first.c))
        {
            glyphs.push_back(ControlGlyph(first.byte, first.face, runRtl));
            k++;
            continue;
        }
        size_t e = k + 1;
        while (e < count && characters[e].level == first.level && characters[e].script == first.script &&
               characters[e].face == first.face && characters[e].embolden == first.embolden &&
               !IsControl(characters[e].c))
        {
            e++;
        }
        const size_t runStart = first.byte;
        const size_t runEnd = e < count ? characters[e].byte : length;
        // Digits and signs resolved into a run of the other direction
        // than their neighbours' script are shaped as common text.
        hb_script_t script = first.script;
        const hb_direction_t direction = runRtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
        if (HB_DIRECTION_INVALID != hb_script_get_horizontal_direction(script) &&
            hb_script_get_horizontal_direction(script) != direction)
        {
            script = HB_SCRIPT_COMMON;
        }
        hb_buffer_t* buffer = shared.buffer;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text, (int)length, (unsigned)runStart, (int)(runEnd - runStart));
        hb_buffer_set_direction(buffer, direction);
        hb_buffer_set_script(buffer, script);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(first.face->GetShapingFont(), buffer, nullptr, 0);
        AppendShaped(buffer, first.face, first.embolden, runRtl, font.PointSize(), glyphs);
        k = e;
    }
    // The pen before each glyph, and the first glyph of each byte on.
    std::vector<float>& pens = shared.pens;
    pens.assign(glyphs.size() + 1, 0.f);
    for (size_t i = 0; i < glyphs.size(); i++)
    {
        pens[i + 1] = pens[i] + glyphs[i].advance;
    }
    auto glyphAt = [&](size_t byte) {
        return (size_t)(std::lower_bound(glyphs.begin(), glyphs.end(), byte,
                                         [](const ShapedGlyph& g, size_t b) { return g.cluster < b; }) -
                        glyphs.begin());
    };
    // A tab reaches to a stop measured from its line's start: with tabs,
    // each line's pens (and its tabs' advances) are worked out from its
    // first glyph on, as far as they are asked for.
    const bool tabs = nullptr != memchr(text, '\t', length);
    size_t lineFirst = 0;
    size_t known = glyphs.size(); // the pens are right up to this glyph
    auto penAt = [&](size_t g) {
        for (; known < g; known++)
        {
            ShapedGlyph& glyph = glyphs[known];
            if ('\t' == text[glyph.cluster] && (known == lineFirst || glyphs[known - 1].cluster != glyph.cluster))
            {
                glyph.advance = TabAdvance(pens[known] - pens[lineFirst], tabInterval);
            }
            pens[known + 1] = pens[known] + glyph.advance;
        }
        return pens[g];
    };
    auto widthOf = [&](size_t from, size_t to) { return penAt(glyphAt(InkEnd(text, from, to))) - penAt(glyphAt(from)); };

    // Where lines may break: the Unicode rules, with Korean kept in words.
    std::vector<size_t>& breaks = shared.lineBreaks;
    breaks.clear();
    if (wrapWidth > 0.f)
    {
        UBreakIterator* iterator = shared.LineBreaks();
        status = U_ZERO_ERROR;
        if (iterator)
        {
            ubrk_setText(iterator, units.data(), unitCount, &status);
        }
        if (iterator && U_SUCCESS(status))
        {
            ubrk_first(iterator);
            for (int32_t unit = ubrk_next(iterator); UBRK_DONE != unit; unit = ubrk_next(iterator))
            {
                const size_t k = characterAt(byteOfUnit(unit));
                if (k > 0 && k < count && IsHangul(characters[k - 1].c) && IsHangul(characters[k].c))
                {
                    continue;
                }
                breaks.push_back(byteOfUnit(unit));
            }
            static const UChar kNothing[1] = {0};
            ubrk_setText(iterator, kNothing, 0, &status); // the text is about to go
        }
        else
        {
            for (size_t i = 1; i < length; i++)
            {
                if (IsSpace(text[i - 1]) && !IsSpace(text[i]))
                {
                    breaks.push_back(i);
                }
            }
        }
        if (breaks.empty() || breaks.back() != length)
        {
            breaks.push_back(length);
        }
    }

    std::vector<unsigned>& order = shared.order;
    size_t lineStart = 0;
    size_t next = 0; // the first break after the line's start
    while (lineStart < length)
    {
        if (tabs)
        {
            lineFirst = known = glyphAt(lineStart);
        }
        size_t lineEnd = length;
        if (wrapWidth > 0.f)
        {
            while (next < breaks.size() && breaks[next] <= lineStart)
            {
                next++;
            }
            size_t fits = 0;
            for (size_t j = next; j < breaks.size() && widthOf(lineStart, breaks[j]) <= wrapWidth + kWidthTolerance;
                 j++)
            {
                fits = breaks[j];
            }
            if (fits > lineStart)
            {
                lineEnd = fits;
            }
            else
            {
                // Its first word alone is too wide: broken between
                // clusters, at least one on the line.
                const size_t wordEnd = next < breaks.size() ? breaks[next] : length;
                lineEnd = wordEnd;
                float width = 0.f;
                for (size_t i = glyphAt(lineStart); i < glyphs.size() && glyphs[i].cluster < wordEnd;)
                {
                    size_t j = i + 1;
                    while (j < glyphs.size() && glyphs[j].cluster == glyphs[i].cluster)
                    {
                        j++;
                    }
                    penAt(j);
                    float cluster = 0.f;
                    for (size_t k = i; k < j; k++)
                    {
                        cluster += glyphs[k].advance;
                    }
                    if (glyphs[i].cluster > lineStart && width + cluster > wrapWidth + kWidthTolerance)
                    {
                        lineEnd = glyphs[i].cluster;
                        break;
                    }
                    width += cluster;
                    i = j;
                }
            }
        }

        KitTextLayout::Line line;
        line.start = offset + lineStart;
        line.shapedEnd = offset + lineEnd;
        line.end = lineEnd < length ? line.shapedEnd : offset + fullLength;
        line.rtl = rtl;
        line.wraps = lineEnd < length;
        order.clear();
        const size_t from = glyphAt(lineStart), to = glyphAt(lineEnd);
        penAt(to);
        bool ordered = false;
        if (mixed)
        {
            status = U_ZERO_ERROR;
            ubidi_setLine(shared.paragraph, unitOfByte(lineStart), unitOfByte(lineEnd), shared.line, &status);
            const int32_t runs = U_SUCCESS(status) ? ubidi_countRuns(shared.line, &status) : 0;
            if (U_SUCCESS(status) && runs > 0)
            {
                const int32_t base = unitOfByte(lineStart);
                for (int32_t r = 0; r < runs; r++)
                {
                    int32_t start = 0, runLength = 0;
                    const UBiDiDirection direction = ubidi_getVisualRun(shared.line, r, &start, &runLength);
                    const size_t a = glyphAt(byteOfUnit(base + start));
                    const size_t b = glyphAt(byteOfUnit(base + start + runLength));
                    for (size_t i = a; i < b; i++)
                    {
                        order.push_back((unsigned)(UBIDI_RTL == direction ? b - 1 - (i - a) : i));
                    }
                }
                ordered = order.size() == to - from;
            }
        }
        if (!ordered)
        {
            order.clear();
            for (size_t i = from; i < to; i++)
            {
                order.push_back((unsigned)i);
            }
        }
        Place(glyphs, order, offset, InkEnd(text, lineStart, lineEnd), line);
        lines.push_back(std::move(line));
        lineStart = lineEnd;
    }
}

// The bytes of the paragraph that starts at text, up to the line break
// that ends it (or the text's end), and that break's length (0 at the end).
size_t ParagraphLength(const char* text, size_t& breakLength)
{
    for (size_t i = 0;; i++)
    {
        const unsigned char b = (unsigned char)text[i];
        if (b > '\r' && 0xC2 != b && 0xE2 != b)
        {
            continue;
        }
        breakLength = KitTextLayout::LineBreakLength(text + i);
        if (breakLength > 0 || 0 == b)
        {
            return i;
        }
    }
}

Lines Layout(const char* text, const KitFont& font, float wrapWidth, float tabInterval)
{
    Lines lines;
    if (!text)
    {
        text = "";
    }
    const char* paragraph = text;
    bool scripts = false;
    for (;;)
    {
        size_t breakLength = 0;
        const size_t length = ParagraphLength(paragraph, breakLength);
        const size_t offset = (size_t)(paragraph - text);
        if (0 == length || !font.GetFace())
        {
            // An empty line reads in the direction of the one before it.
            PushEmptyLine(lines, offset, length, !lines.empty() && lines.back().rtl);
        }
        else if (IsLatinOnly(paragraph, length, scripts))
        {
            LayoutLatinParagraph(paragraph, length, scripts, font, wrapWidth, tabInterval, lines, offset, length);
        }
        else
        {
            LayoutParagraph(paragraph, length, font, wrapWidth, tabInterval, lines, offset, length);
        }
        if (0 == breakLength)
        {
            break;
        }
        paragraph += length + breakLength;
    }
    SharedObjects().Trim();
    return lines;
}

KitTextLayout::Size Measure(const Lines& lines, const KitFont& font, size_t lineCount)
{
    float width = 0.f;
    for (size_t i = 0; i < lineCount; i++)
    {
        width = std::max(width, lines[i].width);
    }
    return {width, lineCount * font.LineHeight()};
}

size_t FittingLines(const Lines& lines, const KitFont& font, float height)
{
    size_t count = lines.size();
    const float lineHeight = font.LineHeight();
    if (lineHeight > 0.f)
    {
        const size_t fitting = (size_t)std::max(1.f, std::floor(height / lineHeight + kWidthTolerance));
        count = std::min(count, fitting);
    }
    return count;
}

void Blend(const FT_Bitmap& bitmap, int left, int top, const KitTextLayout::Canvas& canvas)
{
    if (FT_PIXEL_MODE_GRAY != bitmap.pixel_mode || !bitmap.buffer)
    {
        return;
    }
    const int pitch = bitmap.pitch;
    for (unsigned row = 0; row < bitmap.rows; row++)
    {
        int y = top + (int)row;
        if (y < 0 || y >= (int)canvas.height)
        {
            continue;
        }
        const uint8_t* source = pitch >= 0 ? bitmap.buffer + (size_t)row * pitch
                                           : bitmap.buffer + (size_t)(bitmap.rows - 1 - row) * -pitch;
        uint8_t* target = canvas.pixels + (size_t)y * canvas.rowBytes;
        for (unsigned column = 0; column < bitmap.width; column++)
        {
            int x = left + (int)column;
            if (x < 0 || x >= (int)canvas.width)
            {
                continue;
            }
            unsigned coverage = source[column];
            unsigned old = target[x];
            // White painted with this coverage over what is there.
            target[x] = (uint8_t)(old + (coverage * (255 - old) + 127) / 255);
        }
    }
}

// The coverage of the glyphs drawn, kept for the next time: text is drawn
// again whenever it changes, mostly with the glyphs it had, and making a
// glyph from its outline costs many times more than blending it (most for
// the compact outlines of CFF fonts, the URW stand-ins'). A glyph is kept
// for its face, size, emboldening and the fraction of a pixel its pen
// stood at, so that a kept glyph is the very one drawing it again would
// make. Per thread, as the layout's other state; forgotten all at once
// when it outgrows its budget.
class GlyphCache
{
public:
    struct Key
    {
        const KitFontFace* face;
        uint32_t glyph;
        FT_F26Dot6 size;
        int fraction; // of the pen position, in 64ths of a pixel
        bool embolden;

        bool operator==(const Key& other) const
        {
            return face == other.face && glyph == other.glyph && size == other.size && fraction == other.fraction &&
                   embolden == other.embolden;
        }
    };

    struct Glyph
    {
        int left = 0; // of the coverage, from the pen's whole pixel
        int top = 0; // above the baseline
        FT_Bitmap bitmap = {}; // grey coverage over the bytes below; no rows when it draws nothing
        std::vector<uint8_t> coverage;
    };

    static GlyphCache& ForThisThread()
    {
        thread_local GlyphCache cache;
        return cache;
    }

    const Glyph* Find(const Key& key) const
    {
        auto found = fGlyphs.find(key);
        return found == fGlyphs.end() ? nullptr : &found->second;
    }

    // Keeps the glyph in the face's slot, as rendered.
    const Glyph& Keep(const Key& key, const FT_GlyphSlot slot)
    {
        const size_t kBudget = 8u << 20; // bytes of coverage and entries
        Glyph glyph;
        const FT_Bitmap& from = slot ? slot->bitmap : glyph.bitmap;
        if (slot && FT_PIXEL_MODE_GRAY == from.pixel_mode && from.buffer && from.rows > 0 && from.width > 0)
        {
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.coverage.resize((size_t)from.rows * from.width);
            for (unsigned row = 0; row < from.rows; row++)
            {
                const uint8_t* source = from.pitch >= 0 ? from.buffer + (size_t)row * from.pitch
                                                        : from.buffer + (size_t)(from.rows - 1 - row) * -from.pitch;
                memcpy(glyph.coverage.data() + (size_t)row * from.width, source, from.width);
            }
        }
        // A glyph that draws nothing (a space) costs its entry: text of
        // spaces alone at ever new sizes must not grow the cache either.
        const size_t cost = glyph.coverage.size() + sizeof(Key) + sizeof(Glyph);
        if (fBytes + cost > kBudget)
        {
            fGlyphs.clear();
            fBytes = 0;
        }
        fBytes += cost;
        Glyph& kept = fGlyphs.emplace(key, std::move(glyph)).first->second;
        if (!kept.coverage.empty())
        {
            kept.bitmap.rows = from.rows;
            kept.bitmap.width = from.width;
            kept.bitmap.pitch = (int)from.width;
            kept.bitmap.buffer = kept.coverage.data();
            kept.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            kept.bitmap.num_grays = 256;
        }
        return kept;
    }

private:
    struct Hash
    {
        size_t operator()(const Key& key) const
        {
            size_t h = std::hash<const void*>()(key.face);
            h = h * 31 + key.glyph;
            h = h * 31 + (size_t)key.size;
            h = h * 31 + (size_t)key.fraction;
            return h * 2 + (key.embolden ? 1 : 0);
        }
    };

    std::unordered_map<Key, Glyph, Hash> fGlyphs;
    size_t fBytes = 0;
};

// Draws lines with their ink starting at the lefts given, the first one's
// top at y.
class LinePainter
{
public:
    explicit LinePainter(const KitFont& font)
        : fFont(font), fCharSize((FT_F26Dot6)std::lround(font.PointSize() * 64.f))
    {
    }

    void Paint(const KitTextLayout::Line& line, float left, float baseline, const KitTextLayout::Canvas& canvas)
    {
        if (!fFont.GetFace() || !canvas.pixels || fFont.PointSize() <= 0.f)
        {
            return;
        }
        GlyphCache& cache = GlyphCache::ForThisThread();
        for (const PlacedGlyph& glyph : line.glyphs)
        {
            if (kNoGlyph == glyph.glyph)
            {
                continue;
            }
            float glyphX = left + glyph.x;
            float whole = std::floor(glyphX);
            long row = std::lround(baseline - glyph.y);
            FT_Face ftFace = glyph.face->GetFreeTypeFace();
            if (glyph.face->IsColorBitmap())
            {
                const Size* size = Sized(glyph.face);
                if (size)
                {
                    PaintPicture(ftFace, glyph.glyph, glyphX, (float)row, size->pictureScale, canvas);
                }
                continue;
            }
            // Keep the fraction of the pen position: glyphs sit where the
            // layout put them, not on whole pixels.
            const GlyphCache::Key key{glyph.face, glyph.glyph, fCharSize, (int)std::lround((glyphX - whole) * 64.f),
                                      glyph.embolden};
            const GlyphCache::Glyph* drawn = cache.Find(key);
            if (!drawn)
            {
                drawn = &cache.Keep(key, Render(glyph.face, key));
            }
            if (drawn->bitmap.rows > 0)
            {
                Blend(drawn->bitmap, (int)whole + drawn->left, (int)row - drawn->top, canvas);
            }
        }
    }

private:
    // The glyph rendered in its face's slot; null when it draws nothing.
    FT_GlyphSlot Render(KitFontFace* face, const GlyphCache::Key& key)
    {
        FT_Face ftFace = face->GetFreeTypeFace();
        if (!Sized(face) || FT_Load_Glyph(ftFace, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        {
            return nullptr;
        }
        FT_GlyphSlot slot = ftFace->glyph;
        if (key.embolden)
        {
            FT_GlyphSlot_Embolden(slot);
        }
        if (FT_GLYPH_FORMAT_OUTLINE == slot->format)
        {
            FT_Outline_Translate(&slot->outline, (FT_Pos)key.fraction, 0);
        }
        return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) ? nullptr : slot;
    }

    struct Size
    {
        KitFontFace* face;
        float pictureScale; // a bitmap face's: its strike's pixels to the size drawn; 0 for outlines
    };

    // Faces are shared by every size: each one drawn from is set to this
    // size once, before its first glyph. A face of bitmaps is set to the
    // strike that is the smallest at least as large (else the largest),
    // scaled from there.
    const Size* Sized(KitFontFace* face)
    {
        for (const Size& size : fSized)
        {
            if (size.face == face)
            {
                return &size;
            }
        }
        FT_Face ftFace = face->GetFreeTypeFace();
        float pictureScale = 0.f;
        if (face->IsColorBitmap())
        {
            const float wanted = fFont.PointSize();
            int strike = -1;
            for (int i = 0; i < ftFace->num_fixed_sizes; i++)
            {
                const float ppem = ftFace->available_sizes[i].y_ppem / 64.f;
                const float chosen = strike < 0 ? 0.f : ftFace->available_sizes[strike].y_ppem / 64.f;
                if (ppem > 0.f && (strike < 0 || (chosen < wanted ? ppem > chosen : ppem >= wanted && ppem < chosen)))
                {
                    strike = i;
                }
            }
            if (strike < 0 || FT_Select_Size(ftFace, strike))
            {
                return nullptr;
            }
            pictureScale = wanted / (ftFace->available_sizes[strike].y_ppem / 64.f);
        }
        else if (FT_Set_Char_Size(ftFace, 0, fCharSize, 72, 72))
        {
            return nullptr;
        }
        fSized.push_back({face, pictureScale});
        return &fSized.back();
    }

    // A colour picture of a bitmap face, its left at x on the baseline: its
    // colours over black turned to the grey of their luminance, as a grey
    // bitmap context takes them, and scaled from its strike, each pixel
    // drawn the mean of the picture it covers.
    void PaintPicture(FT_Face face, uint32_t glyph, float x, float baseline, float scale,
                      const KitTextLayout::Canvas& canvas)
    {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR))
        {
            return;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& picture = slot->bitmap;
        if (FT_PIXEL_MODE_BGRA != picture.pixel_mode || !picture.buffer || 0 == picture.width || 0 == picture.rows)
        {
            return;
        }
        const float x0 = x + slot->bitmap_left * scale;
        const float y0 = baseline - slot->bitmap_top * scale;
        const int left = (int)std::floor(x0), top = (int)std::floor(y0);
        const int width = (int)std::ceil(x0 + picture.width * scale) - left;
        const int rows = (int)std::ceil(y0 + picture.rows * scale) - top;
        if (width <= 0 || rows <= 0)
        {
            return;
        }
        // Each row of the picture across the columns drawn, then each
        // column down the rows drawn: every picture pixel adds its grey by
        // the part of a drawn pixel it covers.
        fAcross.assign((size_t)picture.rows * width, 0.f);
        for (unsigned py = 0; py < picture.rows; py++)
        {
            const uint8_t* source = picture.buffer + (ptrdiff_t)py * picture.pitch;
            float* target = fAcross.data() + (size_t)py * width;
            for (unsigned px = 0; px < picture.width; px++)
            {
                const uint8_t* bgra = source + 4 * px; // premultiplied: over black as it stands
                const float grey = 0.114f * bgra[0] + 0.587f * bgra[1] + 0.299f * bgra[2];
                if (grey > 0.f)
                {
                    Spread(grey, x0 - left + px * scale, scale, target, width);
                }
            }
        }
        fCoverage.assign((size_t)rows * width, 0.f);
        for (unsigned py = 0; py < picture.rows; py++)
        {
            const float a = y0 - top + py * scale;
            for (int r = std::max(0, (int)std::floor(a)); r < rows && r < a + scale; r++)
            {
                const float part = std::min(a + scale, r + 1.f) - std::max(a, (float)r);
                if (part <= 0.f)
                {
                    continue;
                }
                const float* from = fAcross.data() + (size_t)py * width;
                float* to = fCoverage.data() + (size_t)r * width;
                for (int column = 0; column < width; column++)
                {
                    to[column] += from[column] * part;
                }
            }
        }
        fGrey.resize(fCoverage.size());
        for (size_t i = 0; i < fCoverage.size(); i++)
        {
            fGrey[i] = (uint8_t)std::min(255.f, fCoverage[i] + 0.5f);
        }
        FT_Bitmap grey = FT_Bitmap();
        grey.rows = (unsigned)rows;
        grey.width = (unsigned)width;
        grey.pitch = width;
        grey.buffer = fGrey.data();
        grey.num_grays = 256;
        grey.pixel_mode = FT_PIXEL_MODE_GRAY;
        Blend(grey, left, top, canvas);
    }

    // Adds value to the columns that the stretch [a, a + length) covers,
    // each by the part of it covered.
    static void Spread(float value, float a, float length, float* columns, int width)
    {
        for (int column = std::max(0, (int)std::floor(a)); column < width && column < a + length; column++)
        {
            const float part = std::min(a + length, column + 1.f) - std::max(a, (float)column);
            if (part > 0.f)
            {
                columns[column] += value * part;
            }
        }
    }

    const KitFont& fFont;
    FT_F26Dot6 fCharSize;
    std::vector<Size> fSized;
    std::vector<float> fAcross;
    std::vector<float> fCoverage;
    std::vector<uint8_t> fGrey;
};

float AlignedLeft(float x, float width, float lineWidth, KitTextLayout::Alignment alignment)
{
    if (KitTextLayout::kCenter == alignment)
    {
        return x + (width - lineWidth) * 0.5f;
    }
    if (KitTextLayout::kRight == alignment)
    {
        return x + width - lineWidth;
    }
    return x;
}

void DrawLines(const Lines& lines, size_t lineCount, const KitFont& font, float x, float y, float width,
               KitTextLayout::Alignment alignment, const KitTextLayout::Canvas& canvas)
{
    LinePainter painter(font);
    const float ascender = font.Ascender();
    const float lineHeight = font.LineHeight();
    for (size_t l = 0; l < lineCount && l < lines.size(); l++)
    {
        painter.Paint(lines[l], AlignedLeft(x, width, lines[l].width, alignment), y + l * lineHeight + ascender,
                      canvas);
    }
}

// Where the characters (extended grapheme clusters) of the bytes from..to
// start.
void CharacterStarts(const std::string& text, size_t from, size_t to, std::vector<size_t>& starts)
{
    // The code points, with the byte each starts at.
    std::u32string points;
    std::vector<size_t> bytes;
    for (size_t i = from; i < to;)
    {
        bytes.push_back(i);
        points.push_back(NextCodePoint(text.data(), to, i));
    }
    KitTextBreaks::CharacterStarts(points.data(), points.size(), starts);
    for (size_t& start : starts)
    {
        start = bytes[start];
    }
}

// Where the bytes from..to (a shaping cluster) are cut into slices that a
// caret may stand between: the first byte, and each character that starts
// after it.
void Slices(const std::vector<size_t>& characters, size_t from, size_t to, std::vector<size_t>& slices)
{
    slices.clear();
    if (from < to)
    {
        slices.push_back(from);
    }
    for (auto at = std::upper_bound(characters.begin(), characters.end(), from);
         at != characters.end() && *at < to; ++at)
    {
        slices.push_back(*at);
    }
}

} // anonymous namespace

KitTextLayout::Size KitTextLayout::SizeWithFont(const char* text, const KitFont& font)
{
    Lines lines = Layout(text, font, 0.f, kTabInterval);
    return Measure(lines, font, lines.size());
}

KitTextLayout::Size KitTextLayout::SizeWithFont(const char* text, const KitFont& font, Size constraint)
{
    Lines lines = Layout(text, font, constraint.width, kTabInterval);
    return Measure(lines, font, FittingLines(lines, font, constraint.height));
}

void KitTextLayout::DrawInRect(const char* text, const KitFont& font, float x, float y, float width,
                               float height, Alignment alignment, const Canvas& canvas)
{
    Lines lines = Layout(text, font, width, kTabInterval);
    DrawLines(lines, FittingLines(lines, font, height), font, x, y, width, alignment, canvas);
}

void KitTextLayout::DrawAtPoint(const char* text, const KitFont& font, float x, float y,
                                const Canvas& canvas)
{
    Lines lines = Layout(text, font, 0.f, kTabInterval);
    DrawLines(lines, lines.size(), font, x, y, 0.f, kLeft, canvas);
}

KitTextLayout::KitTextLayout(const char* text, const KitFont& font, float width, float tabInterval)
    : fText(text ? text : ""), fFont(font), fLines(Layout(fText.c_str(), font, width, tabInterval))
{
}

size_t KitTextLayout::LineBreakLength(const char* text)
{
    const unsigned char* b = (const unsigned char*)text;
    switch (b[0])
    {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return '\n' == b[1] ? 2 : 1;
    case 0xC2: // NEL
        return 0x85 == b[1] ? 2 : 0;
    case 0xE2: // LS, PS
        return 0x80 == b[1] && (0xA8 == b[2] || 0xA9 == b[2]) ? 3 : 0;
    default:
        return 0;
    }
}

bool KitTextLayout::HasLineBreak(const char* text)
{
    size_t breakLength = 0;
    return text && '\0' != text[ParagraphLength(text, breakLength)];
}

bool KitTextLayout::IsLineBreak(uint32_t c)
{
    return '\n' == c || '\v' == c || '\f' == c || '\r' == c || 0x85 == c || 0x2028 == c || 0x2029 == c;
}

KitTextLayout::~KitTextLayout() = default;

size_t KitTextLayout::LineCount() const
{
    return fLines.size();
}

KitTextLayout::LineRange KitTextLayout::Range(size_t line) const
{
    return line < fLines.size() ? LineRange{fLines[line].start, fLines[line].end} : LineRange{0, 0};
}

float KitTextLayout::LineWidth(size_t line) const
{
    return line < fLines.size() ? fLines[line].width : 0.f;
}

float KitTextLayout::LineAdvance(size_t line) const
{
    return line < fLines.size() ? fLines[line].advance : 0.f;
}

bool KitTextLayout::IsRightToLeft(size_t line) const
{
    return line < fLines.size() && fLines[line].rtl;
}

size_t KitTextLayout::FittingLineCount(float height) const
{
    return FittingLines(fLines, fFont, height);
}

KitTextLayout::Size KitTextLayout::SizeOfLines(size_t count) const
{
    return Measure(fLines, fFont, std::min(count, fLines.size()));
}

const KitTextLayout::Carets& KitTextLayout::CaretsOf(size_t index) const
{
    static const Carets kNone;
    if (index >= fLines.size())
    {
        return kNone;
    }
    const Line& line = fLines[index];
    if (line.carets)
    {
        return *line.carets;
    }
    std::unique_ptr<Carets> carets(new Carets);
    // The clusters, left to right.
    for (const PlacedGlyph& g : line.glyphs)
    {
        if (!carets->clusters.empty() && carets->clusters.back().start == g.cluster)
        {
            Carets::Cluster& c = carets->clusters.back();
            c.left = std::min(c.left, g.pen);
            c.right = std::max(c.right, g.pen + g.advance);
            continue;
        }
        carets->clusters.push_back({g.cluster, g.cluster, 0, g.pen, g.pen + g.advance, g.rtl});
    }
    // Each cluster's bytes: up to the next cluster in logical order.
    std::vector<size_t> logical(carets->clusters.size());
    for (size_t i = 0; i < logical.size(); i++)
    {
        logical[i] = i;
    }
    std::sort(logical.begin(), logical.end(),
              [&](size_t a, size_t b) { return carets->clusters[a].start < carets->clusters[b].start; });
    CharacterStarts(fText, line.start, line.shapedEnd, carets->characters);
    const std::vector<size_t>& characters = carets->characters;
    std::vector<size_t> starts;
    for (size_t k = 0; k < logical.size(); k++)
    {
        Carets::Cluster& c = carets->clusters[logical[k]];
        c.end = k + 1 < logical.size() ? carets->clusters[logical[k + 1]].start : line.shapedEnd;
        Slices(characters, c.start, c.end, starts);
        c.characters = (unsigned)std::max<size_t>(1, starts.size());
        const float width = c.right - c.left;
        for (size_t i = 0; i < starts.size(); i++)
        {
            // No caret within a character that began in a cluster before.
            if (0 == i && !std::binary_search(characters.begin(), characters.end(), starts[0]))
            {
                continue;
            }
            const float part = width * (float)i / (float)c.characters;
            carets->stops.push_back({starts[i], c.rtl ? c.right - part : c.left + part});
        }
    }
    // The line's end, after its logically last character.
    float endX = 0.f;
    if (!logical.empty())
    {
        const Carets::Cluster& c = carets->clusters[logical.back()];
        endX = c.rtl ? c.left : c.right;
    }
    else if (line.rtl)
    {
        endX = line.width;
    }
    carets->stops.push_back({line.shapedEnd, endX});
    if (line.end != line.shapedEnd)
    {
        carets->stops.push_back({line.end, endX});
    }
    line.carets = std::move(carets);
    return *line.carets;
}

float KitTextLayout::CaretX(size_t index, size_t byte) const
{
    const Carets& carets = CaretsOf(index);
    if (carets.stops.empty())
    {
        return 0.f;
    }
    const auto at = std::lower_bound(carets.stops.begin(), carets.stops.end(), byte,
                                     [](const Carets::Stop& s, size_t b) { return s.byte < b; });
    return at == carets.stops.end() ? carets.stops.back().x : at->x;
}

size_t KitTextLayout::CharacterAtX(size_t index, float x) const
{
    const Carets& carets = CaretsOf(index);
    if (carets.clusters.empty())
    {
        return index < fLines.size() ? fLines[index].start : 0;
    }
    // The cluster under x, else the nearest one.
    const Carets::Cluster* under = &carets.clusters.front();
    float distance = INFINITY;
    for (const Carets::Cluster& c : carets.clusters)
    {
        const float d = x < c.left ? c.left - x : x >= c.right ? x - c.right : -1.f;
        if (d < distance)
        {
            distance = d;
            under = &c;
        }
    }
    std::vector<size_t> starts;
    Slices(carets.characters, under->start, under->end, starts);
    size_t byte = under->start;
    if (!starts.empty())
    {
        const float width = under->right - under->left;
        const float along = width > 0.f ? (under->rtl ? under->right - x : x - under->left) / width : 0.f;
        const long k = std::lround(std::floor(along * (float)starts.size()));
        byte = starts[(size_t)std::min<long>(std::max<long>(0, k), (long)starts.size() - 1)];
    }
    // The character that the slice belongs to.
    const auto after = std::upper_bound(carets.characters.begin(), carets.characters.end(), byte);
    return after == carets.characters.begin() ? byte : *(after - 1);
}

size_t KitTextLayout::NextCaret(size_t index, size_t byte, bool rightward) const
{
    const Carets& carets = CaretsOf(index);
    if (carets.stops.empty())
    {
        return SIZE_MAX;
    }
    const Line& line = fLines[index];
    const float from = CaretX(index, byte);
    size_t best = SIZE_MAX;
    float bestX = 0.f;
    for (const Carets::Stop& stop : carets.stops)
    {
        if ((line.wraps && stop.byte >= line.shapedEnd) || stop.byte == byte)
        {
            continue;
        }
        const bool beyond = rightward ? stop.x > from + kWidthTolerance : stop.x < from - kWidthTolerance;
        if (beyond && (SIZE_MAX == best || (rightward ? stop.x < bestX : stop.x > bestX)))
        {
            best = stop.byte;
            bestX = stop.x;
        }
    }
    return best;
}

void KitTextLayout::Spans(size_t index, size_t from, size_t to, std::vector<Span>& spans) const
{
    spans.clear();
    const Carets& carets = CaretsOf(index);
    std::vector<size_t> starts;
    for (const Carets::Cluster& c : carets.clusters)
    {
        if (c.end <= from || c.start >= to)
        {
            continue;
        }
        Slices(carets.characters, c.start, c.end, starts);
        size_t first = starts.size(), last = 0;
        for (size_t i = 0; i < starts.size(); i++)
        {
            if (starts[i] >= from && starts[i] < to)
            {
                first = std::min(first, i);
                last = i + 1;
            }
        }
        if (first >= last)
        {
            continue;
        }
        const float width = c.right - c.left;
        const float n = (float)std::max<size_t>(1, starts.size());
        Span span = c.rtl ? Span{c.right - width * last / n, c.right - width * first / n}
                          : Span{c.left + width * first / n, c.left + width * last / n};
        if (!spans.empty() && std::fabs(spans.back().right - span.left) <= kWidthTolerance)
        {
            spans.back().right = span.right;
        }
        else
        {
            spans.push_back(span);
        }
    }
}

void KitTextLayout::DrawLine(size_t line, float x, float y, const Canvas& canvas) const
{
    if (line < fLines.size())
    {
        LinePainter(fFont).Paint(fLines[line], x, y + fFont.Ascender(), canvas);
    }
}

void KitTextLayout::Draw(float x, float y, float width, size_t count, Alignment alignment,
                         const Canvas& canvas) const
{
    DrawLines(fLines, count, fFont, x, y, width, alignment, canvas);
}

} // namespace Kel
