#include "platform/ios/kit/KitTextLayout.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitFontFallback.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kel {

namespace {

// Wrapping ignores overshoots below this, so float sums that equal the
// width do not wrap.
const float kWidthTolerance = 1e-3f;

struct PlacedGlyph
{
    uint32_t glyph;
    float x; // from the line's start, points
    float y; // above the baseline, points
    KitFontFace* face; // the font's own, or the one standing in for a character it lacks
    bool embolden;
};

// A glyph as shaped, before the paragraph is broken into lines.
struct ShapedGlyph
{
    uint32_t glyph;
    uint32_t cluster; // the paragraph's byte it comes from
    float advance; // points
    float xOffset;
    float yOffset;
    KitFontFace* face;
    bool embolden;
};

// Bytes of a paragraph drawn with one face.
struct Run
{
    size_t start;
    size_t end;
    KitFontFace* face;
    bool embolden;
};

struct Line
{
    std::vector<PlacedGlyph> glyphs;
    float width; // without trailing spaces
    float advance = 0.f; // with them
    size_t start = 0; // bytes of the text, the line feed left out
    size_t end = 0;
};

bool IsSpace(char c)
{
    return ' ' == c || '\t' == c;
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

// Splits a paragraph into runs by the face that draws each character: the
// font's own where it has the character, else the first fallback that has
// it (the font's own again when none has).
void Itemize(const char* text, size_t length, KitFontFace& primary, std::vector<Run>& runs)
{
    hb_font_t* shapingFont = primary.GetShapingFont();
    size_t i = 0;
    while (i < length)
    {
        const size_t start = i;
        const uint32_t c = NextCodePoint(text, length, i);
        KitFontFace* face = &primary;
        bool embolden = false;
        hb_codepoint_t glyph = 0;
        if (!runs.empty() && FollowsItsBase(c))
        {
            face = runs.back().face;
            embolden = runs.back().embolden;
        }
        else if (!hb_font_get_nominal_glyph(shapingFont, c, &glyph))
        {
            KitFontFallback::Choice choice = KitFontFallback::ForCharacter(primary, c);
            if (choice.face)
            {
                face = choice.face;
                embolden = choice.embolden;
            }
        }
        if (!runs.empty() && runs.back().face == face && runs.back().embolden == embolden)
        {
            runs.back().end = i;
        }
        else
        {
            runs.push_back({start, i, face, embolden});
        }
    }
}

void AppendShaped(hb_buffer_t* buffer, KitFontFace* face, bool embolden, float size, std::vector<ShapedGlyph>& glyphs)
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const float scale = face->GetUnitsPerEm() > 0.f ? size / face->GetUnitsPerEm() : 0.f;
    for (unsigned i = 0; i < count; i++)
    {
        glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance * scale,
                          positions[i].x_offset * scale, positions[i].y_offset * scale, face, embolden});
    }
}

// Shapes a paragraph with the font's face when it has every character
// (Latin text in the system font: one shaping, no lookups); otherwise each
// run with its own face, one after the other on the same line, clusters
// counted in bytes of the whole paragraph.
void Shape(const char* text, size_t length, const KitFont& font, std::vector<ShapedGlyph>& glyphs)
{
    KitFontFace* primary = font.GetFace();
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, (int)length, 0, (int)length);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(primary->GetShapingFont(), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    bool missing = false;
    for (unsigned i = 0; i < count && !missing; i++)
    {
        missing = 0 == infos[i].codepoint;
    }
    if (missing)
    {
        std::vector<Run> runs;
        Itemize(text, length, *primary, runs);
        if (runs.size() > 1 || (1 == runs.size() && runs[0].face != primary))
        {
            for (const Run& run : runs)
            {
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf8(buffer, text, (int)length, (unsigned)run.start, (int)(run.end - run.start));
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(run.face->GetShapingFont(), buffer, nullptr, 0);
                AppendShaped(buffer, run.face, run.embolden, font.PointSize(), glyphs);
            }
            hb_buffer_destroy(buffer);
            return;
        }
    }
    AppendShaped(buffer, primary, false, font.PointSize(), glyphs);
    hb_buffer_destroy(buffer);
}

// Appends the lines of one paragraph (text without line feeds), which
// starts offset bytes into the whole text and takes fullLength bytes of it
// (a carriage return before its line feed included).
void LayoutParagraph(const char* text, size_t length, const KitFont& font, float wrapWidth,
                     std::vector<Line>& lines, size_t offset = 0, size_t fullLength = 0)
{
    fullLength = std::max(fullLength, length);
    KitFontFace* face = font.GetFace();
    if (0 == length || !face)
    {
        Line line{{}, 0.f};
        line.start = offset;
        line.end = offset + fullLength;
        lines.push_back(std::move(line));
        return;
    }

    std::vector<ShapedGlyph> glyphs;
    Shape(text, length, font, glyphs);
    const unsigned count = (unsigned)glyphs.size();
    auto isSpace = [&](unsigned i) { return glyphs[i].cluster < length && IsSpace(text[glyphs[i].cluster]); };
    auto startsCluster = [&](unsigned i) { return 0 == i || glyphs[i].cluster != glyphs[i - 1].cluster; };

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

        Line line{{}, 0.f};
        line.glyphs.reserve(end - start);
        float pen = 0.f;
        float inkEnd = 0.f;
        for (unsigned i = start; i < end; i++)
        {
            const ShapedGlyph& g = glyphs[i];
            line.glyphs.push_back({g.glyph, pen + g.xOffset, g.yOffset, g.face, g.embolden});
            pen += g.advance;
            if (!isSpace(i))
            {
                inkEnd = pen;
            }
        }
        line.width = inkEnd;
        line.advance = pen;
        line.start = offset + (0 == start ? 0 : glyphs[start].cluster);
        line.end = offset + (end < count ? glyphs[end].cluster : fullLength);
        lines.push_back(std::move(line));
        start = end;
    }
}

std::vector<Line> Layout(const char* text, const KitFont& font, float wrapWidth)
{
    std::vector<Line> lines;
    if (!text)
    {
        text = "";
    }
    const char* paragraph = text;
    for (;;)
    {
        const char* feed = strchr(paragraph, '\n');
        size_t length = feed ? (size_t)(feed - paragraph) : strlen(paragraph);
        size_t shaped = length;
        if (shaped > 0 && '\r' == paragraph[shaped - 1])
        {
            shaped--;
        }
        LayoutParagraph(paragraph, shaped, font, wrapWidth, lines, (size_t)(paragraph - text), length);
        if (!feed)
        {
            break;
        }
        paragraph = feed + 1;
    }
    return lines;
}

KitTextLayout::Size Measure(const std::vector<Line>& lines, const KitFont& font, size_t lineCount)
{
    float width = 0.f;
    for (size_t i = 0; i < lineCount; i++)
    {
        width = std::max(width, lines[i].width);
    }
    return {width, lineCount * font.LineHeight()};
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

void DrawLines(const std::vector<Line>& lines, size_t lineCount, const KitFont& font, float x, float y,
               float width, KitTextLayout::Alignment alignment, const KitTextLayout::Canvas& canvas)
{
    KitFontFace* face = font.GetFace();
    if (!face || !canvas.pixels || font.PointSize() <= 0.f)
    {
        return;
    }
    // Faces are shared by every size: each one drawn from is set to this
    // size once, before its first glyph.
    const FT_F26Dot6 charSize = (FT_F26Dot6)std::lround(font.PointSize() * 64.f);
    std::vector<KitFontFace*> sizedFaces;
    auto sized = [&](KitFontFace* glyphFace) {
        if (std::find(sizedFaces.begin(), sizedFaces.end(), glyphFace) != sizedFaces.end())
        {
            return true;
        }
        if (FT_Set_Char_Size(glyphFace->GetFreeTypeFace(), 0, charSize, 72, 72))
        {
            return false;
        }
        sizedFaces.push_back(glyphFace);
        return true;
    };

    const float ascender = font.Ascender();
    const float lineHeight = font.LineHeight();
    for (size_t l = 0; l < lineCount; l++)
    {
        const Line& line = lines[l];
        float lineX = x;
        if (KitTextLayout::kCenter == alignment)
        {
            lineX += (width - line.width) * 0.5f;
        }
        else if (KitTextLayout::kRight == alignment)
        {
            lineX += width - line.width;
        }
        const float baseline = y + l * lineHeight + ascender;
        for (const PlacedGlyph& glyph : line.glyphs)
        {
            float glyphX = lineX + glyph.x;
            float whole = std::floor(glyphX);
            long row = std::lround(baseline - glyph.y);
            if (!sized(glyph.face))
            {
                continue;
            }
            FT_Face ftFace = glyph.face->GetFreeTypeFace();
            if (FT_Load_Glyph(ftFace, glyph.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            {
                continue;
            }
            FT_GlyphSlot slot = ftFace->glyph;
            if (glyph.embolden)
            {
                FT_GlyphSlot_Embolden(slot);
            }
            if (FT_GLYPH_FORMAT_OUTLINE == slot->format)
            {
                // Keep the fraction of the pen position: glyphs sit where
                // the layout put them, not on whole pixels.
                FT_Outline_Translate(&slot->outline, (FT_Pos)std::lround((glyphX - whole) * 64.f), 0);
            }
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
            {
                continue;
            }
            Blend(slot->bitmap, (int)whole + slot->bitmap_left, (int)row - slot->bitmap_top, canvas);
        }
    }
}

} // anonymous namespace

KitTextLayout::Size KitTextLayout::SizeWithFont(const char* text, const KitFont& font)
{
    std::vector<Line> lines = Layout(text, font, 0.f);
    return Measure(lines, font, lines.size());
}

void KitTextLayout::LineRanges(const char* text, const KitFont& font, float width, std::vector<LineRange>& ranges)
{
    const std::vector<Line> lines = Layout(text, font, width);
    ranges.clear();
    for (const Line& line : lines)
    {
        ranges.push_back({ line.start, line.end });
    }
}

float KitTextLayout::Advance(const char* text, const KitFont& font)
{
    float advance = 0.f;
    for (const Line& line : Layout(text, font, 0.f))
    {
        advance = std::max(advance, line.advance);
    }
    return advance;
}

KitTextLayout::Size KitTextLayout::SizeWithFont(const char* text, const KitFont& font, Size constraint)
{
    std::vector<Line> lines = Layout(text, font, constraint.width);
    size_t count = lines.size();
    float lineHeight = font.LineHeight();
    if (lineHeight > 0.f)
    {
        size_t fitting = (size_t)std::max(1.f, std::floor(constraint.height / lineHeight + kWidthTolerance));
        count = std::min(count, fitting);
    }
    return Measure(lines, font, count);
}

void KitTextLayout::DrawInRect(const char* text, const KitFont& font, float x, float y, float width,
                               float height, Alignment alignment, const Canvas& canvas)
{
    std::vector<Line> lines = Layout(text, font, width);
    size_t count = lines.size();
    float lineHeight = font.LineHeight();
    if (lineHeight > 0.f)
    {
        size_t fitting = (size_t)std::max(1.f, std::floor(height / lineHeight + kWidthTolerance));
        count = std::min(count, fitting);
    }
    DrawLines(lines, count, font, x, y, width, alignment, canvas);
}

void KitTextLayout::DrawAtPoint(const char* text, const KitFont& font, float x, float y,
                                const Canvas& canvas)
{
    std::vector<Line> lines = Layout(text, font, 0.f);
    DrawLines(lines, lines.size(), font, x, y, 0.f, kLeft, canvas);
}

} // namespace Kel
