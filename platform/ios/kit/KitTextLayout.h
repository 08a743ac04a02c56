// Kel::KitTextLayout: the host's string measuring and drawing, over
// HarfBuzz shaping and FreeType rasterising. Text is UTF-8. Lines break at
// "\n"; wrapped layout breaks after spaces (the spaces hang at the line's
// end and do not count towards its width) and, for a word wider than the
// line, between characters. Each line is one line height below the last,
// with its first baseline one ascender below the top.
//
// A character the font lacks is drawn with the installed font it falls back
// to (KitFontFallback): the paragraph is shaped in runs, one per face, and
// the runs are measured, wrapped and aligned as one line. Line height,
// ascender and baseline stay the font's own.
//
// Drawing paints white coverage onto a one-byte grey buffer, top row first,
// as a flipped grey bitmap context does.
#ifndef KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H
#define KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kel {

class KitFont;

class KitTextLayout
{
public:
    typedef enum _Alignment
    {
        kLeft = 0,
        kCenter,
        kRight,
    } Alignment;

    struct Size
    {
        float width;
        float height;
    };

    // A grey canvas the caller owns.
    struct Canvas
    {
        uint8_t* pixels;
        uint32_t width;
        uint32_t height;
        uint32_t rowBytes;
    };

public:
    // Unwrapped: the widest line and the height of all lines.
    static Size SizeWithFont(const char* text, const KitFont& font);

    // Wrapped to constraint.width; at most the lines that fit in
    // constraint.height are counted.
    static Size SizeWithFont(const char* text, const KitFont& font, Size constraint);

    // Wraps to the rectangle's width and aligns each line in it; draws the
    // lines that fit in its height (always the first).
    static void DrawInRect(const char* text, const KitFont& font, float x, float y, float width,
                           float height, Alignment alignment, const Canvas& canvas);

    // Unwrapped, left-aligned, first line's top at (x, y).
    static void DrawAtPoint(const char* text, const KitFont& font, float x, float y,
                            const Canvas& canvas);

    // The bytes of a laid-out line, its line feed left out.
    struct LineRange
    {
        size_t start;
        size_t end;
    };
    // The lines of the text wrapped to width (0: broken at line feeds
    // only), as DrawInRect lays them out.
    static void LineRanges(const char* text, const KitFont& font, float width, std::vector<LineRange>& lines);
    // The pen's advance over the text laid out on one line: its width with
    // trailing spaces counted.
    static float Advance(const char* text, const KitFont& font);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H
