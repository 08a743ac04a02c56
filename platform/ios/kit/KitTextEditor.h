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
// The text scrolls, a field sideways and a box up and down (its margins
// scroll with it), so that the selection's moving end (the caret) shows
// while it is edited: every change of the text or of the selection asks
// for that, and the owner answers with RevealSelection at the picture's
// size. A field shows its start whenever it is not edited (a field that
// reads from right to left its right end).
//
// The selection has an anchor, the end that stays, and an active end, the
// one that Shift with a movement key or a drag moves. Edits are kept for
// undo and redo: typing that goes on where the last typing stopped, and
// deleting on with the same key, join the last step; moving the caret
// ends a step, and setting the whole text forgets them all.
//
// Offsets are in UTF-16 units, as a text view counts them. The text is kept
// as code points, so that invalid UTF-8 given to it becomes U+FFFD once and
// every offset that would split a surrogate pair moves to the pair's start:
// no edit can write invalid UTF-8.
//
// A character is what a reader takes for one: an extended grapheme cluster
// of the Unicode rules (a letter with its accents, a flag's two regional
// indicators, an emoji with its skin tone or its joined emoji, an Indic
// consonant with its virama or vowel signs), found by ICU's character break
// iterator. The selection's ends stand between characters, never inside
// one: the caret keys, Backspace and Delete, clicks and drags go from one
// character to the next, and a selection the game sets inside a character
// moves to its start. Words are those of the Unicode word rules (ICU's word
// break iterator): "don't" and "3.14" are one word each.
#ifndef KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H
#define KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H

#include "platform/ios/kit/KitTextBreaks.h"
#include "platform/ios/kit/KitTextLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitFont;

class KitTextEditor
{
public:
    explicit KitTextEditor(bool multiline);

    bool IsMultiline() const { return fMultiline; }

    // UTF-8 of the text.
    std::string Text() const;
    // Replaces the text; the caret goes to its end. The text is kept up to
    // its first NUL, as a C string (what is drawn, and what a text object
    // keeps); a field keeps each line break as a space.
    void SetText(const std::string& utf8);
    // Length in UTF-16 units.
    size_t Length() const;

    void GetSelection(size_t& start, size_t& end) const;
    // Clamped to the text; an offset inside a character (a surrogate pair,
    // a cluster) moves to its start; start is lowered to end when larger.
    // The anchor is at start.
    void SetSelection(size_t start, size_t end);
    // The selection from the anchor to the active end, in either order
    // (clamped as above).
    void Select(size_t anchor, size_t active);
    void GetSelectionEnds(size_t& anchor, size_t& active) const;
    // UTF-8 of the selected text.
    std::string SelectedText() const;
    // The range clamped as an edit of it is made.
    void ClampRange(size_t& start, size_t& end) const;

    // What an edit is, for undo: typing and deleting on join the last step.
    enum EditKind
    {
        kEditOther = 0,
        kEditTyping,
        kEditDeleteBackward,
        kEditDeleteForward,
        kEditUndo, // the change UndoChange gave: the last step is undone
        kEditRedo, // the change RedoChange gave
    };
    // Replaces the UTF-16 range (clamped as above, though it may split a
    // cluster: an input method's or an undo's change is taken as it comes)
    // by the text (kept as SetText keeps it) and puts the caret after it, or
    // after the character that the text ends inside (a letter typed before
    // an accent takes the accent); an undo or redo puts back the selection
    // of before or after its step.
    void Replace(size_t start, size_t end, const std::string& utf8, EditKind kind = kEditOther);
    // The range that deleting backward from the caret removes: the
    // selection, or the character before the caret (all of its code
    // units), or by word back to the previous word's start.
    void RangeBeforeCaret(size_t& start, size_t& end, bool byWord = false) const;
    // The same forward: the selection, or the character after the caret,
    // or by word on to the next word's end.
    void RangeAfterCaret(size_t& start, size_t& end, bool byWord = false) const;
    // The change that undoes the last step (or redoes the last undone
    // one): replace start..end by the text. False when there is none.
    bool UndoChange(size_t& start, size_t& end, std::string& utf8) const;
    bool RedoChange(size_t& start, size_t& end, std::string& utf8) const;
    void ForgetUndo();

    // The caret moves, or with extend the selection's active end, as the
    // keys move it: a caret step left or right on the screen, in
    // mixed-direction text too (from a line's end on to the next line in
    // reading order; without extend a selection collapses to its end on
    // that side), a line up or down (the first line's up goes
    // to the text's start, the last line's down to its end; a run of them
    // keeps the column it started at), to the start or the end of the line
    // (of the text in a field) and of the text, to the previous word's
    // start or the next word's end (without extend from the selection's
    // side the key goes to; a secure field's ends, as it shows no words),
    // and a page up or down: the picture's height, the text scrolling as
    // far with it (as Up and Down past the first and last lines, and in a
    // field to its ends). Lines lie as in a picture of that size.
    enum Movement
    {
        kMoveLeft = 0,
        kMoveRight,
        kMoveUp,
        kMoveDown,
        kMoveLineStart,
        kMoveLineEnd,
        kMoveTextStart,
        kMoveTextEnd,
        kMoveWordLeft,
        kMoveWordRight,
        kMovePageUp,
        kMovePageDown,
    };
    void Move(Movement movement, bool extend, int width, int height, float pixelsPerPoint);

    // What a double click (a word of the Unicode word rules, a run of
    // spaces, or one other character) or a triple click (a box's line up
    // to its line break, a field's whole text) at the point selects, as
    // offsets.
    // A secure field's word is its whole text: no word shows through.
    enum Unit
    {
        kUnitWord = 0,
        kUnitLine,
    };
    void UnitAtPoint(float x, float y, int width, int height, float pixelsPerPoint, Unit unit, size_t& start,
                     size_t& end) const;

    // The input method's text being composed, drawn underlined at the
    // caret; not part of the text.
    void SetMarkedText(const std::string& utf8);
    const std::string& MarkedText() const { return fMarked; }

    // Whether a change since the last RevealSelection may have taken the
    // caret out of sight.
    bool NeedsReveal() const { return fRevealPending; }
    // Scrolls as little as shows the selection's active end (the caret
    // after any pre-edit text) in a picture of that size; a field that is
    // not edited goes back to its start.
    void RevealSelection(int width, int height, float pixelsPerPoint);
    // A box scrolls by that many points (positive: towards the text's
    // end), within its text; answers whether it moved.
    bool ScrollBy(float points, int width, int height, float pixelsPerPoint);
    // How far the text is scrolled, in points.
    float ScrollOffset() const { return fScroll; }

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
    // Editing starts with the caret in sight; a field that stops being
    // edited shows its start.
    void SetFocused(bool focused);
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
    // (a click gives it the keyboard) and scrolled: the nearest line, then
    // the nearest boundary on it.
    size_t OffsetAtPoint(float x, float y, int width, int height, float pixelsPerPoint) const;

    // Draws into width x height RGBA pixels (rows top down), pixelsPerPoint
    // pixels a point: border, selection, text (or bullets, or the
    // placeholder), the pre-edit text underlined and, when focused, the
    // caret, all scrolled; a field's text is cut at its margins. Answers
    // true.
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
    static constexpr float kScrollPerNotch = 40.f; // points a notch of the mouse wheel scrolls a box, as the game's

private:
    // What the editor keeps of a text given to it (see SetText).
    std::u32string Held(const std::string& utf8) const;
    // The code point index at a UTF-16 offset (clamped; inside a pair: the
    // pair's start) and back.
    size_t IndexOfOffset(size_t offset) const;
    size_t OffsetOfIndex(size_t index) const;
    // Characters (extended grapheme clusters), by code point indices: where
    // they start, the text's end included, found once per text.
    const std::vector<size_t>& Clusters() const;
    bool IsClusterBoundary(size_t index) const;
    // The boundary at or before the index, and at or after it.
    size_t ClusterStart(size_t index) const;
    size_t ClusterEnd(size_t index) const;
    // The boundary before the index and the one after it (the text's ends
    // at its ends).
    size_t PreviousCluster(size_t index) const;
    size_t NextCluster(size_t index) const;
    // The text's words and what lies between them, by the Unicode word
    // rules (KitTextBreaks).
    using Segment = KitTextBreaks::Segment;
    void Segments(std::vector<Segment>& segments) const;
    // The text changed: its characters are found again when next asked.
    void TextChanged() { fClustersFound = false; }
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
    // The last layout made (see Layout in the source): a key, a click and
    // the redraw after them each lay the text out, and mostly the same.
    struct Layout;
    // The ink width of the line (pixels), measured once per layout.
    static float LineWidth(const Shape& shape, size_t line);
    // The line that holds the byte of the shown string (the following line
    // where a line wraps at it).
    static size_t LineOfByte(const Shape& shape, size_t byte);
    // The code point index whose character starts at the byte of the shown
    // string (one in the pre-edit text: the index before it).
    static size_t IndexOfByte(const Shape& shape, size_t byte);
    // Where the line's ink starts in the text's area (pixels), aligned,
    // before scrolling.
    float LineInset(const Shape& shape, size_t line) const;
    // Where the line starts (pixels), aligned in the text's area and
    // scrolled.
    float LineLeft(const Shape& shape, size_t line) const;
    // Where the line's top is (pixels), scrolled.
    static float LineTop(const Shape& shape, size_t line);
    // Where the byte of the shown string lies on the line (pixels), with
    // the line starting at left.
    static float XOfByte(const Shape& shape, size_t line, float left, size_t byte);
    // The character boundaries (code point indices) on the line: those of
    // the characters that start on it and its end, unless the line wraps
    // there (that boundary starts the next line).
    void LineBoundaries(const Shape& shape, size_t line, size_t& first, size_t& last) const;
    // The line at the height y (pixels of the picture), within the text.
    static size_t LineAtY(const Shape& shape, float y);
    // The boundary on the line nearest to x (pixels of the picture).
    size_t NearestOnLine(const Shape& shape, size_t line, float x) const;
    // The boundary one caret step to the right or left of the index on
    // the screen; from a line's end on to the next line in reading order,
    // or back to the one before.
    size_t VisualNeighbour(const Shape& shape, size_t from, bool rightward) const;
    // The caret's width in pixels.
    static float CaretWidth(float px);
    // The code point index a word movement from the index goes to: back
    // to the start of the word before it, or on to the end of the word
    // after it (the text's ends when there is none, and always in a
    // secure field).
    size_t WordBoundary(size_t from, bool forward) const;
    // The selection changed other than by an edit: the caret comes into
    // sight, the next edit starts a step of its own.
    void SelectionMoved();

    // One step of the undo history: at the index, removed was replaced by
    // inserted; the selection before and after it.
    struct UndoStep
    {
        size_t at;
        std::u32string removed;
        std::u32string inserted;
        size_t anchorBefore, activeBefore, anchorAfter, activeAfter;
        EditKind kind;
    };
    static constexpr size_t kUndoLimit = 500;

    size_t SelStart() const { return std::min(fAnchor, fActive); }
    size_t SelEnd() const { return std::max(fAnchor, fActive); }
    void Record(size_t at, const std::u32string& removed, const std::u32string& inserted, size_t anchorBefore,
                size_t activeBefore, EditKind kind);

    bool fMultiline;
    std::u32string fText;
    size_t fAnchor; // code point indices
    size_t fActive;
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
    float fScroll; // points: a field's to the right, a box's down
    bool fShowsStart; // a field scrolled to show its start (its right end when it reads from right to left)
    bool fRevealPending;
    float fGoalX; // points: the column a run of Up and Down keeps (< 0: none)
    std::vector<UndoStep> fUndo;
    std::vector<UndoStep> fRedo;
    bool fJoinsLastStep; // the next edit may join the last step
    mutable std::shared_ptr<Layout> fLayout; // main thread only, as the editor
    mutable std::vector<size_t> fClusters; // see Clusters
    mutable bool fClustersFound;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTEDITOR_H
