#include "platform/ios/kit/KitTextLayout.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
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

    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, (int)length, 0, (int)length);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->GetShapingFont(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

    const float scale = font.Scale();
    std::vector<float> advances(count);
    std::vector<char> spaces(count);
    std::vector<char> clusterStarts(count);
    for (unsigned i = 0; i < count; i++)
    {
        advances[i] = positions[i].x_advance * scale;
        spaces[i] = infos[i].cluster < length && IsSpace(text[infos[i].cluster]);
        clusterStarts[i] = 0 == i || infos[i].cluster != infos[i - 1].cluster;
    }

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
                bool overflows = width + advances[i] > wrapWidth + kWidthTolerance;
                if (!spaces[i] && i > start && clusterStarts[i] && overflows)
                {
                    break;
                }
                width += advances[i];
                if (spaces[i])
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
        float pen = 0.f;
        float inkEnd = 0.f;
        for (unsigned i = start; i < end; i++)
        {
            line.glyphs.push_back(
                {infos[i].codepoint, pen + positions[i].x_offset * scale, positions[i].y_offset * scale});
            pen += advances[i];
            if (!spaces[i])
            {
                inkEnd = pen;
            }
        }
        line.width = inkEnd;
        line.advance = pen;
        line.start = offset + (0 == start ? 0 : infos[start].cluster);
        line.end = offset + (end < count ? infos[end].cluster : fullLength);
        lines.push_back(std::move(line));
        start = end;
    }
    hb_buffer_destroy(buffer);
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
    FT_Face ftFace = face->GetFreeTypeFace();
    if (FT_Set_Char_Size(ftFace, 0, (FT_F26Dot6)std::lround(font.PointSize() * 64.f), 72, 72))
    {
        return;
    }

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
            if (FT_Load_Glyph(ftFace, glyph.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            {
                continue;
            }
            FT_GlyphSlot slot = ftFace->glyph;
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
