// Kel::KitTextEditor: the editable text of a text field (one line) or a
// text box (many lines), the counterpart of a text input view's storage and
// drawing: the text, the selection (the caret when empty), the input
// method's pre-edit text, a placeholder, secure entry (bullets), alignment,
// font and colour, a field's clear button, and the picture of all of it
// with the caret; and where in the text a point of that picture falls.
//
// A text box wraps its lines to its width; the caret, the selection and the
// points it is clicked at follow the lines as they are drawn.
//
// Offsets are in UTF-16 units, as a text view counts them. The text is kept
// as code points, so that invalid UTF-8 given to it becomes U+FFFD once and
// every offset that would split a surrogate pair moves to the pair's start:
// no edit can write invalid UTF-8.
#ifndef KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H
#define KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H

#include "platform/ios/kit/KitTextLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kel {

class KitFont;

class KitTextEditor
{
public:
    explicit KitTextEditor(bool multiline);

    bool IsMultiline() const { return fMultiline; }

    // UTF-8 of the text.
    std::string Text() const;
    // Replaces the text; the caret goes to its end.
    void SetText(const std::string& utf8);
    // Length in UTF-16 units.
    size_t Length() const;

    void GetSelection(size_t& start, size_t& end) const;
    // Clamped to the text; an offset inside a surrogate pair moves to the
    // pair's start; start is lowered to end when larger.
    void SetSelection(size_t start, size_t end);
    // UTF-8 of the selected text.
    std::string SelectedText() const;

    // Replaces the UTF-16 range (clamped as above) by the text and puts the
    // caret after it.
    void Replace(size_t start, size_t end, const std::string& utf8);
    // The range that deleting backward from the caret removes: the
    // selection, or the character before the caret (two units for a pair).
    void RangeBeforeCaret(size_t& start, size_t& end) const;
    // The caret one character left or right (collapsing a selection).
    void MoveCaret(int direction);

    // The input method's text being composed, drawn underlined at the
    // caret; not part of the text.
    void SetMarkedText(const std::string& utf8) { fMarked = utf8; }
    const std::string& MarkedText() const { return fMarked; }

    void SetPlaceholder(const std::string& text, bool set);
    bool HasPlaceholder() const { return fHasPlaceholder; }
    const std::string& Placeholder() const { return fPlaceholder; }
    // Whether the placeholder shows: an empty text with a placeholder; a
    // text box hides it while it is edited.
    bool ShowsPlaceholder() const;

    void SetSecure(bool secure) { fSecure = secure; }
    bool IsSecure() const { return fSecure; }
    void SetAlignment(KitTextLayout::Alignment alignment) { fAlignment = alignment; }
    KitTextLayout::Alignment GetAlignment() const { return fAlignment; }
    void SetFont(std::shared_ptr<KitFont> font) { fFont = std::move(font); }
    const std::shared_ptr<KitFont>& GetFont() const { return fFont; }
    // 0..1 each.
    void SetTextColor(float r, float g, float b, float a);
    void SetBorder(bool border) { fBorder = border; }
    bool HasBorder() const { return fBorder; }
    void SetFocused(bool focused) { fFocused = focused; }
    bool IsFocused() const { return fFocused; }

    // When a field's clear button shows: never, while it is edited, unless
    // it is edited, or always; only ever while it holds text.
    enum ClearButtonMode
    {
        kClearNever = 0,
        kClearWhileEditing,
        kClearUnlessEditing,
        kClearAlways,
    };
    void SetClearButtonMode(int mode) { fClearButtonMode = mode; }
    bool ShowsClearButton() const { return ShowsClearButton(fFocused); }
    // Whether the point, in pixels of a picture drawn at that size (as
    // Draw), is on the clear button as it shows now.
    bool IsOnClearButton(float x, float y, int width, int height, float pixelsPerPoint) const;
    // The offset of the character boundary nearest to the point, in pixels
    // of a picture drawn at that size, as the text lies while it is edited
    // (a click gives it the keyboard): the nearest line, then the nearest
    // boundary on it.
    size_t OffsetAtPoint(float x, float y, int width, int height, float pixelsPerPoint) const;

    // Draws into width x height RGBA pixels (rows top down), pixelsPerPoint
    // pixels a point: border, selection, text (or bullets, or the
    // placeholder), the pre-edit text underlined and, when focused, the
    // caret. Answers true.
    bool Draw(uint8_t* rgba, int width, int height, int stride, float pixelsPerPoint) const;

    // Where the caret stands in points of the view's frame (for the input
    // method's candidates).
    void CaretRect(float viewWidth, float viewHeight, float& x, float& y, float& w, float& h) const;

    // Text helpers: code points of UTF-8 (invalid bytes give U+FFFD), UTF-8
    // of code points, UTF-16 length of UTF-8.
    static std::u32string Decode(const std::string& utf8);
    static std::string Encode(const std::u32string& text);
    static size_t Utf16Length(const std::string& utf8);

    static constexpr float kMargin = 4.f; // points between border and text
    static constexpr float kClearButtonSize = 19.f; // the clear button's circle, points across

private:
    // The code point index at a UTF-16 offset (clamped; inside a pair: the
    // pair's start) and back.
    size_t IndexOfOffset(size_t offset) const;
    size_t OffsetOfIndex(size_t index) const;
    float TextLeft(float lineWidth, float viewWidth) const;
    bool ShowsClearButton(bool focused) const;
    // The clear button's circle (centre and diameter, pixels) in a picture
    // of that size.
    void ClearButtonCircle(int width, int height, float px, float& cx, float& cy, float& diameter) const;
    // The width (pixels) the text may take: the picture's less the margins
    // and a clear button that shows.
    float TextAreaWidth(int width, int height, float px, bool focused) const;
    // The font at the picture's scale.
    std::shared_ptr<KitFont> ScaledFont(float px) const;
    // The text laid out in a picture of that size, as Draw lays it out, or
    // as it lies while it is edited.
    struct Shape;
    void MakeShape(int width, int height, float px, bool focused, Shape& shape) const;
    // The line that holds the byte of the shown string (the following line
    // where a line wraps at it).
    static size_t LineOfByte(const Shape& shape, size_t byte);
    static std::string LineText(const Shape& shape, size_t line);
    // Where the line starts (pixels), aligned in the text's area.
    float LineLeft(const Shape& shape, size_t line) const;
    // Where the byte of the shown string lies on the line (pixels), with
    // the line starting at left.
    static float XOfByte(const Shape& shape, size_t line, float left, size_t byte);

    bool fMultiline;
    std::u32string fText;
    size_t fSelStart; // code point indices
    size_t fSelEnd;
    std::string fMarked;
    std::string fPlaceholder;
    bool fHasPlaceholder;
    bool fSecure;
    KitTextLayout::Alignment fAlignment;
    std::shared_ptr<KitFont> fFont;
    float fColor[4];
    bool fBorder;
    bool fFocused;
    int fClearButtonMode;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H
