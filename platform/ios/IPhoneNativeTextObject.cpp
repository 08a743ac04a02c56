/*
 * Implements what text fields and text boxes share. A KitTextEditor holds text, font, selection
 * and scroll state, and a kit view shows what the editor draws through a content drawer that
 * Initialize installs. Lua property reads and writes arrive through ValueForKey and
 * SetValueForKey. Methods are handed out as closures carrying the kind's property table, so they
 * can find their object again. Touch and wheel input is turned into editor offsets by mapping host
 * points to picture pixels. After an editor change the code calls ContentChanged, which brings the
 * caret into sight and asks the view to redraw.
 */
#include "platform/ios/IPhoneNativeTextObject.h"

#include "platform/ios/AppleUIFont.h"
#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhonePlatformBase.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPress.h"
#include "platform/ios/kit/KitTouch.h"

#include "Display/Library/LuaLibDisplay.h"
#include "Display/Scene/Display.h"
#include "Display/Text/LuaNativeFont.h"
#include "Lua/LuaArgs.h"
#include "Renderer/RGBA.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// The object of argument 1 when its table is the kind of upvalue 1.
IPhoneNativeTextObject* MethodObject(lua_State* L)
{
    // ToNativeObject is asked for argument 1 against the table in upvalue 1. A null or non-text
    // result makes every method return with no values.
    const LuaProxyVTable* kind = static_cast<const LuaProxyVTable*>(lua_touserdata(L, lua_upvalueindex(1)));
    PlatformDisplayObject* object = kind ? PlatformDisplayObject::ToNativeObject(L, 1, kind) : nullptr;
    return dynamic_cast<IPhoneNativeTextObject*>(object);
}

int setTextColor(lua_State* L)
{
    IPhoneNativeTextObject* text = MethodObject(L);
    if (!text)
    {
        return 0;
    }
    // The compatibility property is passed to ToColor as its byte flag. The unpacked 0-to-255
    // components are then scaled to 0..1, so 255 becomes 1.0.
    const bool isBytes = text->IsProperty(DisplayObject::kIsV1Compatibility);
    const RGBA c = RGBA::Unpack(LuaLibDisplay::ToColor(L, 2, isBytes));
    text->Editor().SetTextColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
    text->ContentChanged();
    return 0;
}

const char* const kReturnKeys[] = { "go", "join", "next", "route", "search", "send", "done", "emergencycall" };

int setReturnKey(lua_State* L)
{
    IPhoneNativeTextObject* text = MethodObject(L);
    if (!text)
    {
        return 0;
    }
    // The last argument names it; no on-screen keyboard shows it here.
    const char* name = LUA_TSTRING == lua_type(L, -1) ? lua_tostring(L, -1) : "";
    const char* chosen = "default";
    // The stored pointer is always one of the static table's entries or the literal, so fReturnKey
    // never points into Lua memory.
    for (const char* known : kReturnKeys)
    {
        if (0 == std::strcmp(known, name))
        {
            chosen = known;
        }
    }
    text->SetReturnKey(chosen);
    return 0;
}

// An offset argument: a number, non-finite or missing counting as 0, beyond
// any text as the largest offset.
size_t Offset(lua_State* L, int index)
{
    // Examples: -3, NaN or a missing argument give 0, 2.9 truncates to 2, and 1e12 clamps to
    // 4294967295.
    const lua_Number n = LUA_TNUMBER == lua_type(L, index) ? lua_tonumber(L, index) : 0;
    if (!std::isfinite(n) || n <= 0)
    {
        return 0;
    }
    return n >= 4294967295.0 ? (size_t)4294967295u : (size_t)n;
}

int setSelection(lua_State* L)
{
    IPhoneNativeTextObject* text = MethodObject(L);
    if (!text)
    {
        return 0;
    }
    KitTextEditor& editor = text->Editor();
    const size_t n = editor.Length();
    size_t start = Offset(L, 2), stop = Offset(L, 3);
    // A start past the end collapses both ends to the end. Then stop is clamped, and a start after
    // it moves back to it. With length 5, (7, 2) gives 5..5 and (3, 1) gives 1..1.
    if (start > n)
    {
        start = stop = n;
    }
    stop = std::min(stop, n);
    if (start > stop)
    {
        start = stop;
    }
    editor.SetSelection(start, stop);
    text->ContentChanged();
    return 0;
}

int getSelection(lua_State* L)
{
    IPhoneNativeTextObject* text = MethodObject(L);
    if (!text)
    {
        return 0;
    }
    size_t start, end;
    text->Editor().GetSelection(start, end);
    lua_pushnumber(L, (lua_Number)start);
    lua_pushnumber(L, (lua_Number)end);
    return 2;
}

} // namespace

IPhoneNativeTextObject::IPhoneNativeTextObject(const Rect& bounds, bool multiline, bool fontSizeScaled)
:   Super(bounds),
    fEditor(multiline),
    fFontSizeScaled(fontSizeScaled),
    fReturnKey("default"),
    fDrawnWidth(0),
    fDrawnHeight(0),
    fSelecting(false),
    fClearPressed(false),
    fLandedStart(0),
    fLandedEnd(0)
{
    // A 17-point system font serves until Initialize replaces it with the platform's standard
    // size.
    fEditor.SetFont(KitFont::SystemFontOfSize(17.f));
}

IPhoneNativeTextObject::~IPhoneNativeTextObject()
{
}

bool IPhoneNativeTextObject::Initialize()
{
    KitOverlay* view = MakeView();
    if (!view)
    {
        return false;
    }
    fEditor.SetFont(KitFont::SystemFontOfSize(StandardPointSize()));
    // Text views start on white, as the system's do.
    view->SetBackgroundColor(1.f, 1.f, 1.f, 1.f);
    // Pixels per point is captured by value here, so the drawer keeps using this scale even if the
    // host's scale changes later.
    const float scale = PixelsPerPoint();
    // The view goes with this object, so the drawer never outlives it.
    view->SetContentDrawer([this, scale](uint8_t* rgba, int width, int height, int stride) {
        // The drawn size is kept so touches map onto the same pixels the editor just drew.
        // Revealing the caret here uses the real picture size.
        fDrawnWidth = width;
        fDrawnHeight = height;
        if (fEditor.NeedsReveal())
        {
            fEditor.RevealSelection(width, height, scale);
        }
        return fEditor.Draw(rgba, width, height, stride, scale);
    });
    return true;
}

float IPhoneNativeTextObject::PixelsPerPoint() const
{
    return GetHostView() ? GetHostView()->GetContentScaleFactor() : 1.f;
}

bool IPhoneNativeTextObject::PicturePoint(float x, float y, float& px, float& py, int& width, int& height) const
{
    const KitOverlay* view = GetView();
    float lx, ly;
    // A zero or NaN view size is refused before it could be divided by below.
    if (!view || !(view->Width() > 0.f) || !(view->Height() > 0.f) || !view->LocalPoint(x, y, lx, ly))
    {
        return false;
    }
    // Before the first draw, the picture size is estimated from the view. A 100 x 50 point view at
    // 2 pixels per point gives 200 x 100, and local point (25, 10) maps to (50, 20).
    width = fDrawnWidth > 0 ? fDrawnWidth : (int)std::lround(view->Width() * PixelsPerPoint());
    height = fDrawnHeight > 0 ? fDrawnHeight : (int)std::lround(view->Height() * PixelsPerPoint());
    px = lx * width / view->Width();
    py = ly * height / view->Height();
    return std::isfinite(px) && std::isfinite(py);
}

bool IPhoneNativeTextObject::PictureSize(int& width, int& height) const
{
    const KitOverlay* view = GetView();
    if (!view)
    {
        return false;
    }
    // Unlike PicturePoint, this ignores the last drawn size and derives the size from the view,
    // for the picture drawn next.
    width = (int)std::lround(view->Width() * PixelsPerPoint());
    height = (int)std::lround(view->Height() * PixelsPerPoint());
    return width > 0 && height > 0;
}

void IPhoneNativeTextObject::ContentChanged()
{
    if (!GetView())
    {
        return;
    }
    int width, height;
    // Revealing needs the picture size. Without one it is left to the drawer, which checks
    // NeedsReveal again before drawing.
    if (fEditor.NeedsReveal() && PictureSize(width, height))
    {
        fEditor.RevealSelection(width, height, PixelsPerPoint());
    }
    GetView()->SetNeedsDisplay();
}

void IPhoneNativeTextObject::MoveSelection(KitTextEditor::Movement movement, bool extend)
{
    int width = 0, height = 0;
    PictureSize(width, height);
    fEditor.Move(movement, extend, width, height, PixelsPerPoint());
    ContentChanged();
}

void IPhoneNativeTextObject::WheelOnView(float x, float y, float notches)
{
    (void)x;
    (void)y;
    int width, height;
    // Notches away from the user scroll towards the text's start.
    const float points = -notches * KitTextEditor::kScrollPerNotch;
    // The view is redrawn only when ScrollBy reports that the scroll changed.
    if (PictureSize(width, height) && fEditor.ScrollBy(points, width, height, PixelsPerPoint()))
    {
        GetView()->SetNeedsDisplay();
    }
}

void IPhoneNativeTextObject::TouchOnView(int phase, float x, float y)
{
    IPhoneHostView* host = GetHostView();
    if (!host)
    {
        return;
    }
    float px = 0.f, py = 0.f;
    int width = 0, height = 0;
    // Point mapping runs once per event. When it fails, the begin phase keeps the current
    // selection, and moves and lifts are ignored.
    const bool located = PicturePoint(x, y, px, py, width, height);
    const float scale = PixelsPerPoint();
    switch (phase)
    {
        case KitTouch::kBegan:
            // A press on the clear button blocks selecting for this touch. The button acts only if
            // the lift also lands on it.
            fClearPressed = located && fEditor.IsOnClearButton(px, py, width, height, scale);
            // A read-only box begins no editing: a tap on it tells the game
            // nothing and shows no caret. Once the game has given it the
            // keyboard itself, a tap moves its selection as in any other.
            fSelecting = !fClearPressed && (IsEditable() || fEditor.IsFocused());
            if (fSelecting)
            {
                const int taps = GetView() ? GetView()->TouchTapCount() : 1;
                const bool shift = GetView() && 0 != (GetView()->TouchModifierFlags() & KitPress::kShift);
                if (located && taps >= 2)
                {
                    // Two taps select a word and three or more a line. The unit's ends are stored
                    // so a drag can grow from either side.
                    fEditor.UnitAtPoint(px, py, width, height, scale,
                                        taps >= 3 ? KitTextEditor::kUnitLine : KitTextEditor::kUnitWord, fLandedStart,
                                        fLandedEnd);
                    fEditor.Select(fLandedStart, fLandedEnd);
                    ContentChanged();
                }
                else if (located && shift)
                {
                    // The selection reaches from its fixed end to the
                    // point, and a drag on moves its far end.
                    size_t anchor, active;
                    fEditor.GetSelectionEnds(anchor, active);
                    fLandedStart = fLandedEnd = anchor;
                    fEditor.Select(anchor, fEditor.OffsetAtPoint(px, py, width, height, scale));
                    ContentChanged();
                }
                else if (located)
                {
                    fLandedStart = fLandedEnd = fEditor.OffsetAtPoint(px, py, width, height, scale);
                    fEditor.SetSelection(fLandedStart, fLandedStart);
                    ContentChanged();
                }
                else
                {
                    fEditor.GetSelection(fLandedStart, fLandedEnd);
                }
                // Last: the game hears "began" and may do anything.
                host->FocusNativeView(static_cast<IPhoneNativeDisplayObject*>(this));
            }
            break;
        case KitTouch::kMoved:
            if (fSelecting && located && fEditor.IsFocused())
            {
                // From what the touch landed on to the point, the far side
                // of it staying.
                const size_t at = fEditor.OffsetAtPoint(px, py, width, height, scale);
                // For a double-tapped word at 10..15: dragging to 4 selects 15..4, dragging to 20
                // selects 10..20, and anywhere inside keeps 10..15. The landed unit is never cut
                // in half.
                if (at < fLandedStart)
                {
                    fEditor.Select(fLandedEnd, at);
                }
                else if (at > fLandedEnd)
                {
                    fEditor.Select(fLandedStart, at);
                }
                else
                {
                    fEditor.Select(fLandedStart, fLandedEnd);
                }
                ContentChanged();
            }
            break;
        case KitTouch::kEnded:
            fSelecting = false;
            if (fClearPressed)
            {
                // Lifted on the button, as a button is pressed.
                fClearPressed = false;
                if (located && fEditor.IsOnClearButton(px, py, width, height, scale))
                {
                    host->ClearNativeText(static_cast<IPhoneNativeDisplayObject*>(this));
                }
            }
            break;
        default:
            // Any other phase drops both the drag and the pending clear press without acting on
            // either.
            fSelecting = false;
            fClearPressed = false;
            break;
    }
}

float IPhoneNativeTextObject::StandardPointSize() const
{
    const IPhoneHostView* host = GetHostView();
    const float factor = host ? host->GetContentScaleFactor() : 1.f;
    const Display* display = GetDisplay();
    // The platform's standard size is divided by pixels per point, so 34 at a factor of 2 gives 17
    // points. Without a display the base is 17, and a non-positive factor counts as 1.
    const float standard = display ? display->GetRuntime().GetPlatform().GetStandardFontSize() : 17.f;
    return standard / (factor > 0.f ? factor : 1.f);
}

float IPhoneNativeTextObject::PointsToContent(float points) const
{
    const IPhoneHostView* host = GetHostView();
    const float factor = host ? host->GetContentScaleFactor() : 1.f;
    const float scaleX = GetDisplay() ? GetDisplay()->GetContentScaleX() : 1.f;
    // For example, 17 points at 2 pixels per point and a content X scale of 0.5 give 17 content
    // units. Only the X scale is used.
    return points * factor * scaleX;
}

float IPhoneNativeTextObject::ContentToPoints(float content) const
{
    const IPhoneHostView* host = GetHostView();
    const float factor = host ? host->GetContentScaleFactor() : 1.f;
    const float scaleX = GetDisplay() ? GetDisplay()->GetContentScaleX() : 1.f;
    // This inverts PointsToContent, with non-positive scales counted as 1 so no division by zero
    // happens. 40 content units at scale 0.5 and factor 2 give 40 points.
    return content / (scaleX > 0.f ? scaleX : 1.f) / (factor > 0.f ? factor : 1.f);
}

void IPhoneNativeTextObject::SetPointSize(float points)
{
    const std::shared_ptr<KitFont>& font = fEditor.GetFont();
    // Zero or negative sizes, a missing font and an unchanged size do nothing, which also saves a
    // redraw.
    if (points > 0.f && font && points != font->PointSize())
    {
        fEditor.SetFont(font->FontWithSize(points));
        ContentChanged();
    }
}

int IPhoneNativeTextObject::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    const std::shared_ptr<KitFont>& font = fEditor.GetFont();
    const float points = font ? font->PointSize() : 0.f;
    if (0 == std::strcmp(key, "text"))
    {
        const std::string text = fEditor.Text();
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
    if (0 == std::strcmp(key, "size"))
    {
        lua_pushnumber(L, fFontSizeScaled ? PointsToContent(points) : points);
        return 1;
    }
    if (0 == std::strcmp(key, "font"))
    {
        // Each read makes a fresh font object, using a 17-point system font when the editor has
        // none. Its size is reported in the same units as "size".
        AppleUIFont* copy = new AppleUIFont(font ? font : KitFont::SystemFontOfSize(17.f));
        copy->SetSize(fFontSizeScaled ? PointsToContent(points) : points);
        return LuaNativeFont::PushFont(L, copy);
    }
    if (0 == std::strcmp(key, "isFontSizeScaled"))
    {
        lua_pushboolean(L, fFontSizeScaled);
        return 1;
    }
    if (0 == std::strcmp(key, "align"))
    {
        static const char* const kNames[] = { "left", "center", "right" };
        lua_pushstring(L, kNames[fEditor.GetAlignment()]);
        return 1;
    }
    if (0 == std::strcmp(key, "placeholder"))
    {
        if (!fEditor.HasPlaceholder())
        {
            lua_pushnil(L);
        }
        else
        {
            lua_pushstring(L, fEditor.Placeholder().c_str());
        }
        return 1;
    }
    // Each read of a method name builds a new closure with the kind table as its upvalue, which
    // MethodObject later checks against.
    const struct
    {
        const char* name;
        lua_CFunction f;
    } kMethods[] = {
        { "setTextColor", KEL_LUA_CHECKED(setTextColor) },
        { "setReturnKey", KEL_LUA_CHECKED(setReturnKey) },
        { "setSelection", KEL_LUA_CHECKED(setSelection) },
        { "getSelection", KEL_LUA_CHECKED(getSelection) },
    };
    for (const auto& method : kMethods)
    {
        if (0 == std::strcmp(key, method.name))
        {
            lua_pushlightuserdata(L, const_cast<LuaProxyVTable*>(&KindTable()));
            lua_pushcclosure(L, method.f, 1);
            return 1;
        }
    }
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeTextObject::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    const int type = lua_type(L, valueIndex);
    if (0 == std::strcmp(key, "text"))
    {
        // Other value types are ignored, yet the key still counts as handled, so it never reaches
        // the base class.
        if (LUA_TSTRING == type || LUA_TNUMBER == type)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, valueIndex, &length);
            fEditor.SetText(std::string(text, length));
            ContentChanged();
        }
        return true;
    }
    if (0 == std::strcmp(key, "size"))
    {
        float points = 0.f;
        if (LUA_TNUMBER == type)
        {
            const lua_Number n = lua_tonumber(L, valueIndex);
            // A scaled size is converted from content units to points first. A non-finite number
            // becomes 0 and so falls back to the standard size.
            points = std::isfinite(n) ? (float)(fFontSizeScaled ? ContentToPoints((float)n) : n) : 0.f;
        }
        // Not a number, below one point, or beyond any sensible size: the
        // standard size.
        if (!(points >= 1.f) || points > 4096.f)
        {
            // For example, 0.5 and 5000 both fall back. The check runs after the unit conversion,
            // so the limits are in points.
            points = StandardPointSize();
        }
        SetPointSize(points);
        return true;
    }
    if (0 == std::strcmp(key, "font"))
    {
        PlatformFont* font = LuaNativeFont::CheckFont(L, valueIndex);
        float size = font->Size();
        // Order matters here. An unusable size falls back unconverted, a usable one is converted,
        // and only then is the 4096-point limit checked.
        if (!(size >= 1.f) || !std::isfinite(size))
        {
            size = StandardPointSize();
        }
        else if (fFontSizeScaled)
        {
            size = ContentToPoints(size);
        }
        if (size > 4096.f)
        {
            size = StandardPointSize();
        }
        KitFont* kit = static_cast<KitFont*>(font->NativeObject());
        if (kit)
        {
            fEditor.SetFont(kit->FontWithSize(size));
            ContentChanged();
        }
        return true;
    }
    if (0 == std::strcmp(key, "isFontSizeScaled"))
    {
        if (LUA_TBOOLEAN == type)
        {
            // Only the flag changes. The font keeps its point size, so "size" then reads back in
            // the new units.
            fFontSizeScaled = lua_toboolean(L, valueIndex);
        }
        return true;
    }
    if (0 == std::strcmp(key, "align"))
    {
        const char* name = LUA_TSTRING == type ? lua_tostring(L, valueIndex) : "";
        // Any name but center or right, including a non-string, aligns left.
        fEditor.SetAlignment(0 == std::strcmp(name, "center")  ? KitTextLayout::kCenter
                             : 0 == std::strcmp(name, "right") ? KitTextLayout::kRight
                                                               : KitTextLayout::kLeft);
        ContentChanged();
        return true;
    }
    if (0 == std::strcmp(key, "placeholder"))
    {
        if (LUA_TSTRING == type || LUA_TNUMBER == type)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, valueIndex, &length);
            // Numbers become their string form. Any other value, nil included, removes the
            // placeholder, which then reads back as nil.
            fEditor.SetPlaceholder(std::string(text, length), true);
        }
        else
        {
            fEditor.SetPlaceholder("", false);
        }
        ContentChanged();
        return true;
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

} // namespace Kel
