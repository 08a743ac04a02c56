// Kel::KitTextEditor: the editable text of a text field (one line) or a
// text box (many lines), the counterpart of a text input view's storage and
// drawing: the text, the selection (the caret when empty), the input
// method's pre-edit text, a placeholder, secure entry (bullets), alignment,
// font and colour, and the picture of all of it with the caret.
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

private:
    // The code point index at a UTF-16 offset (clamped; inside a pair: the
    // pair's start) and back.
    size_t IndexOfOffset(size_t offset) const;
    size_t OffsetOfIndex(size_t index) const;
    // What is drawn before the caret and all of it: the text or bullets,
    // with the pre-edit text at the caret.
    std::string Shown(size_t fromIndex, size_t toIndex) const;
    float TextLeft(float lineWidth, float viewWidth) const;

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
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H
