// Kel::IPhoneNativeTextObject: what the text field and the text box share:
// a kit view whose picture is a KitTextEditor's (text, caret, selection,
// placeholder, pre-edit text), the Lua keys both answer (text, size, font,
// isFontSizeScaled, align, placeholder and the methods setTextColor,
// setReturnKey, setSelection, getSelection), and what the host view asks
// while the text is edited. A touch that begins on the view gives it the
// keyboard with the caret at the character boundary nearest to it, and
// dragging selects from there (with Shift held, the selection reaches
// from its fixed end to that boundary, and on with the drag); a double
// tap selects the word there and a triple tap the line (a field's whole
// text), dragging on from them selects more; a field's clear button is
// tapped instead when the touch begins and ends on it. The mouse wheel
// scrolls a text box. The text scrolls to keep the caret in sight as it
// changes (see KitTextEditor).
//
// Font sizes that Lua reads and writes are in content units when the
// font-size-scaled flag is set (content size = point size x the view's
// pixels per point x the display's content scale), in points otherwise.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVETEXTOBJECT_H
#define KEL_PLATFORM_IOS_IPHONENATIVETEXTOBJECT_H

#include "platform/ios/IPhoneNativeDisplayObject.h"
#include "platform/ios/kit/KitTextEditor.h"

namespace Kel {

class LuaProxyVTable;

class IPhoneNativeTextObject : public IPhoneNativeDisplayObject
{
public:
    typedef IPhoneNativeDisplayObject Super;

    IPhoneNativeTextObject(const Rect& bounds, bool multiline, bool fontSizeScaled);
    ~IPhoneNativeTextObject() override = 0;

    bool Initialize() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

    KitTextEditor& Editor() { return fEditor; }
    const KitTextEditor& Editor() const { return fEditor; }
    // Whether typing may change the text, and a tap begin editing.
    virtual bool IsEditable() const { return true; }
    // Whether the host refuses a change that would insert the text.
    virtual bool ShouldRejectChange(const std::string& replacement) const
    {
        (void)replacement;
        return false;
    }
    // The picture is drawn again before it next shows, the caret brought
    // into sight when the change may have moved it away.
    void ContentChanged();
    // The caret, or with extend the selection's active end, moves as the
    // key does (lines as the picture lays them out).
    void MoveSelection(KitTextEditor::Movement movement, bool extend);
    // The property table of the object's kind, which its methods check.
    virtual const LuaProxyVTable& KindTable() const = 0;

    // The return key's name set by setReturnKey ("default" at first).
    const char* GetReturnKey() const { return fReturnKey; }
    void SetReturnKey(const char* name) { fReturnKey = name; }

protected:
    void TouchOnView(int phase, float x, float y) override;
    void WheelOnView(float x, float y, float notches) override;

    float PointsToContent(float points) const;
    float ContentToPoints(float content) const;

private:
    float StandardPointSize() const;
    void SetPointSize(float points);
    float PixelsPerPoint() const;
    // A point of the host view (points) in pixels of the view's picture, as
    // the editor last drew it (width x height); false off the view's plane.
    bool PicturePoint(float x, float y, float& px, float& py, int& width, int& height) const;
    // The size in pixels the picture is drawn at next; false without a
    // view.
    bool PictureSize(int& width, int& height) const;

    KitTextEditor fEditor;
    bool fFontSizeScaled;
    const char* fReturnKey;
    // The size the picture was last drawn at (0 before it was).
    int fDrawnWidth;
    int fDrawnHeight;
    // The touch on the view under way: selecting from what it landed on (a
    // caret, a word or a line: the offsets it covers), or pressing the
    // clear button.
    bool fSelecting;
    bool fClearPressed;
    size_t fLandedStart;
    size_t fLandedEnd;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVETEXTOBJECT_H
