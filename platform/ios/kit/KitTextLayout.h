// Kel::KitTextLayout: the host's one text layout, over HarfBuzz shaping,
// ICU's bidirectional algorithm and line breaking, and FreeType
// rasterising; every text the host measures or draws goes through it (text
// bitmaps, text fields and boxes, alerts, dialogs). Text is UTF-8.
//
// Lines break at the characters that end a line: line feed, carriage return
// (with a line feed after it, one break), vertical tab, form feed, next line
// (U+0085) and the line and paragraph separators. A tab reaches to the next
// tab stop, every kTabInterval points from the line's start (its right end
// in a right-to-left paragraph); other control characters draw nothing and
// take no room. A paragraph takes its direction from its first
// strong character (left to right when it has none) and is split into
// runs of one embedding level, one script and one face; each run is shaped
// in its own direction and script (a right-to-left run mirrors its
// brackets). Wrapped layout breaks the logical text where the Unicode line
// breaking rules allow (ideographs fill their lines, closing marks never
// start one), with Korean kept in words broken at spaces; spaces hang at
// the line's end and do not count towards its width; a word wider than the
// line breaks between characters. Each line's runs are then put in visual
// order. Alignment keeps its meaning: a left-aligned line's ink starts at
// the left whatever its direction. Each line is one line height below the
// last, with its first baseline one ascender below the top.
//
// A paragraph with nothing that reads from right to left and nothing of
// the scripts whose lines break between characters (ideographs, kana,
// Hangul, their wide marks, Thai and its neighbours) lays out as it always
// has, on a fast path: left to right, broken after its spaces (not after
// hyphens and dashes, as the Unicode rules would also allow), whatever
// typographic quotes or dashes it holds; shaped at once when it holds one
// script, else run by run of one script (Latin and Devanagari on one line
// are each shaped by their own rules).
//
// A character the font lacks is drawn with the installed font it falls back
// to (KitFontFallback); a character with marks on it is drawn whole by one
// face that has them all. Line height, ascender and baseline stay the
// font's own.
//
// Drawing paints white coverage onto a one-byte grey buffer, top row first,
// as a flipped grey bitmap context does; the pictures of a colour emoji
// font are painted as the grey of their luminance.
//
// The static functions lay a text out for one answer; an object keeps its
// layout to draw what it measured (a text bitmap) and for the questions an
// editor asks of it: each line's bytes, widths, where each byte's caret
// stands and which character is drawn at a point, visual caret movement
// and the spans of a selection.
#ifndef KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H
#define KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H

#include "platform/ios/kit/KitFont.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kel {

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

    // The bytes of a laid-out line, its line break left out.
    struct LineRange
    {
        size_t start;
        size_t end;
    };

    // A stretch of a line, in points from where its ink starts.
    struct Span
    {
        float left;
        float right;
    };

    // Points between tab stops, as the phone's text has them.
    static constexpr float kTabInterval = 28.f;

public:
    // The length in bytes of the line break that starts at text (2 for a
    // carriage return and line feed), 0 when none does.
    static size_t LineBreakLength(const char* text);
    static bool HasLineBreak(const char* text);
    static bool IsLineBreak(uint32_t c);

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

public:
    // The text laid out in lines wrapped to width (0: broken at line breaks
    // only), with tab stops tabInterval apart in the font's units (the
    // font's points scaled as the font is).
    KitTextLayout(const char* text, const KitFont& font, float width, float tabInterval = kTabInterval);
    ~KitTextLayout();

    KitTextLayout(const KitTextLayout&) = delete;
    KitTextLayout& operator=(const KitTextLayout&) = delete;

    const std::string& Text() const { return fText; }
    size_t LineCount() const;
    LineRange Range(size_t line) const;
    // The ink width, trailing spaces left out, and the pen's advance over
    // the whole line, with them.
    float LineWidth(size_t line) const;
    float LineAdvance(size_t line) const;
    // Whether the line's paragraph reads from right to left.
    bool IsRightToLeft(size_t line) const;
    // How many of the lines fit in height (at least one), and the widest of
    // the first count lines with their height: what SizeWithFont and
    // DrawInRect answer for the text and the height.
    size_t FittingLineCount(float height) const;
    Size SizeOfLines(size_t count) const;

    // Characters here are what a reader takes for one (extended grapheme
    // clusters): an accent, a flag's second half or a skin tone has no
    // caret before it.
    //
    // Where the caret before the byte (a character boundary of the line, or
    // its end) stands, from where the line's ink starts: at the leading
    // edge of the character there (its left in a left-to-right run, its
    // right in a right-to-left one), at the line's end after its logically
    // last character. A byte off the line is taken to the nearer end.
    float CaretX(size_t line, size_t byte) const;
    // The first byte of the character drawn at x (the nearest one when x
    // is beside them all); the line's start when it holds none.
    size_t CharacterAtX(size_t line, float x) const;
    // The boundary the caret at byte goes to with one step to the right or
    // the left on the screen; SIZE_MAX when it stands at that side's end of
    // the line.
    size_t NextCaret(size_t line, size_t byte, bool rightward) const;
    // The stretches of the line that show the bytes from..to (in logical
    // order they may lie apart), left to right.
    void Spans(size_t line, size_t from, size_t to, std::vector<Span>& spans) const;

    // The line with its ink starting at x and its top at y.
    void DrawLine(size_t line, float x, float y, const Canvas& canvas) const;
    // The first count lines, each aligned within width from x, the first
    // one's top at y.
    void Draw(float x, float y, float width, size_t count, Alignment alignment, const Canvas& canvas) const;

    struct Line;

private:
    struct Carets;
    const Carets& CaretsOf(size_t line) const;

    std::string fText;
    KitFont fFont;
    std::vector<Line> fLines;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTLAYOUT_H
