/*
 * Turns SDL events, and the pointer, key and button calls they map to, into touches, mouse events
 * and presses for a single responder. Live touches are owned in fTouches under their source id.
 * The left mouse button also drives a touch under kMouseSource, so left clicks arrive as touches
 * too. Tap counts chain across touches through the fLastTap fields, and click counts chain across
 * presses of one button through the fLastClick fields. Each chain needs the next press within
 * kMultiTapInterval and kTapSlop of the last. Ending or cancelling a touch removes it from the map
 * first but keeps it alive until the responder has been told.
 */
#include "platform/ios/kit/KitInput.h"

#include "platform/ios/kit/KitResponder.h"
#include "RunLoop/KitClock.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kel {

namespace {

float Distance(float x0, float y0, float x1, float y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// Maps a button to its slot in fClickCount, fPressX and fPressY. Any button other than left or
// right takes slot 2.
int ButtonIndex(KitMouse::Button button)
{
    return KitMouse::kLeft == button ? 0 : KitMouse::kRight == button ? 1 : 2;
}

} // anonymous namespace

KitInput::KitInput(KitResponder* responder)
:   fResponder(responder),
    fLastTapTime(-1.0),
    fLastTapX(0.f),
    fLastTapY(0.f),
    fLastTapCount(0),
    fMouseButtons(0),
    fMouseX(0.f),
    fMouseY(0.f),
    fClickCount{ 0, 0, 0 },
    fPressX{ 0.f, 0.f, 0.f },
    fPressY{ 0.f, 0.f, 0.f },
    fLastClickButton(0),
    fLastClickTime(-1.0),
    fLastClickX(0.f),
    fLastClickY(0.f),
    fLastClickCount(0)
{
}

KitInput::~KitInput() = default;

// Returns null when source has no live touch.
KitTouch* KitInput::Find(int64_t source)
{
    auto it = fTouches.find(source);
    return it == fTouches.end() ? nullptr : it->second.get();
}

const KitTouch* KitInput::FindTouch(int64_t source) const
{
    auto it = fTouches.find(source);
    return it == fTouches.end() ? nullptr : it->second.get();
}

void KitInput::PointerDown(int64_t source, float x, float y, float force, KitTouch::Type type, uint32_t modifiers)
{
    // A second down for a live source is dropped, as is any down when there is no responder to
    // tell.
    if (Find(source) || !fResponder)
    {
        return;
    }
    // With touches already down, the responder decides from the point and the live touches whether
    // to take one more. A refused finger gets no touch, so its later moves and ups are ignored.
    if (!fTouches.empty())
    {
        KitResponder::TouchSet down;
        for (auto& entry : fTouches)
        {
            down.push_back(entry.second.get());
        }
        if (!fResponder->TakesAnotherTouchAt(x, y, down))
        {
            return;
        }
    }
    const double now = KitClock::Now();
    std::unique_ptr<KitTouch> touch(new KitTouch());
    touch->source = source;
    touch->phase = KitTouch::kBegan;
    touch->type = type;
    touch->x = touch->xBegan = x;
    touch->y = touch->yBegan = y;
    touch->force = force;
    touch->modifierFlags = modifiers;
    touch->timestamp = now;
    // Continues a tap chain when the last touch ended as a tap within kMultiTapInterval seconds
    // and kTapSlop points of this one. Example: a tap followed by another close by in time gives
    // tapCount 2, and a third gives 3.
    const bool follows = fLastTapCount > 0 && fLastTapTime >= 0.0 && now - fLastTapTime <= kMultiTapInterval &&
                         Distance(fLastTapX, fLastTapY, x, y) <= kTapSlop;
    touch->tapCount = follows ? fLastTapCount + 1 : 1;
    KitTouch* t = touch.get();
    // The map owns the touch. t stays valid until PointerUp, PointerCancel or CancelAll removes
    // it.
    fTouches[source] = std::move(touch);
    fResponder->TouchesBegan(KitResponder::TouchSet{ t });
}

void KitInput::PointerMove(int64_t source, float x, float y, float force)
{
    KitTouch* t = Find(source);
    // A move to the same position sends nothing.
    if (!t || !fResponder || (t->x == x && t->y == y))
    {
        return;
    }
    t->phase = KitTouch::kMoved;
    t->x = x;
    t->y = y;
    t->force = force;
    t->timestamp = KitClock::Now();
    // Once a finger strays more than kTapSlop from where it began, it stops being a tap for good,
    // even if it comes back.
    if (Distance(t->xBegan, t->yBegan, x, y) > kTapSlop)
    {
        t->tapCount = 0;
    }
    fResponder->TouchesMoved(KitResponder::TouchSet{ t });
}

void KitInput::PointerUp(int64_t source, float x, float y)
{
    KitTouch* t = Find(source);
    if (!t)
    {
        return;
    }
    // Ownership leaves the map before the erase, so t stays valid through TouchesEnded; owned
    // frees it on return.
    std::unique_ptr<KitTouch> owned = std::move(fTouches[source]);
    fTouches.erase(source);
    t->phase = KitTouch::kEnded;
    t->x = x;
    t->y = y;
    t->timestamp = KitClock::Now();
    if (Distance(t->xBegan, t->yBegan, x, y) > kTapSlop)
    {
        t->tapCount = 0;
    }
    // Tap bookkeeping is kept even with no responder. An ending that is not a tap breaks the
    // chain, so the next touch starts at 1.
    if (t->tapCount > 0)
    {
        fLastTapTime = t->timestamp;
        fLastTapX = x;
        fLastTapY = y;
        fLastTapCount = t->tapCount;
    }
    else
    {
        fLastTapCount = 0;
    }
    if (fResponder)
    {
        fResponder->TouchesEnded(KitResponder::TouchSet{ t });
    }
}

void KitInput::SendMouse(KitMouse& mouse)
{
    // Every mouse event carries the buttons held after the change it reports.
    mouse.buttons = fMouseButtons;
    if (fResponder)
    {
        fResponder->MouseChanged(mouse);
    }
}

void KitInput::MouseMove(float x, float y, uint32_t modifiers)
{
    fMouseX = x;
    fMouseY = y;
    for (int i = 0; i < 3; ++i)
    {
        // A press dragged away is no longer a click.
        if ((fMouseButtons & (1u << i)) && Distance(fPressX[i], fPressY[i], x, y) > kTapSlop)
        {
            fClickCount[i] = 0;
        }
    }
    KitMouse mouse;
    mouse.kind = KitMouse::kMove;
    mouse.x = x;
    mouse.y = y;
    mouse.modifierFlags = modifiers;
    SendMouse(mouse);
    // A held left button also moves the mouse's touch, after the mouse event has been sent.
    if (fMouseButtons & KitMouse::kLeft)
    {
        PointerMove(kMouseSource, x, y);
    }
}

void KitInput::MouseButton(KitMouse::Button button, bool down, float x, float y, uint32_t modifiers)
{
    // A down for a button already held, or an up for one already released, changes nothing and is
    // dropped. This is why ups after PointerCancel or CancelAll go unreported.
    if (down == (0 != (fMouseButtons & button)))
    {
        return;
    }
    const int i = ButtonIndex(button);
    const double now = KitClock::Now();
    fMouseX = x;
    fMouseY = y;
    KitMouse mouse;
    mouse.kind = down ? KitMouse::kDown : KitMouse::kUp;
    mouse.x = x;
    mouse.y = y;
    mouse.button = button;
    mouse.modifierFlags = modifiers;
    if (down)
    {
        // Continues a click chain only for the same button, last released within kMultiTapInterval
        // and kTapSlop of this press. When fLastClickCount is 0 (at the start, or after a cancel),
        // the count begins at 1.
        const bool follows = fLastClickCount > 0 && fLastClickButton == button &&
                             now - fLastClickTime <= kMultiTapInterval &&
                             Distance(fLastClickX, fLastClickY, x, y) <= kTapSlop;
        fClickCount[i] = follows ? fLastClickCount + 1 : 1;
        fPressX[i] = x;
        fPressY[i] = y;
        fMouseButtons |= button;
    }
    else
    {
        // An up more than kTapSlop from the press point ends the chain, and fLastClickCount
        // becomes 0.
        if (Distance(fPressX[i], fPressY[i], x, y) > kTapSlop)
        {
            fClickCount[i] = 0;
        }
        fMouseButtons &= ~(uint32_t)button;
        fLastClickButton = button;
        fLastClickTime = now;
        fLastClickX = x;
        fLastClickY = y;
        fLastClickCount = fClickCount[i];
    }
    // The down and its matching up both report the press's count, and the slot is cleared after an
    // up for the next press. Example: a double click sends clickCount 1, 1, 2, 2.
    mouse.clickCount = fClickCount[i];
    if (!down)
    {
        fClickCount[i] = 0;
    }
    SendMouse(mouse);
    // The mouse event goes out before the touch. Only the left button makes a touch, with zero
    // force and the kDirect type.
    if (KitMouse::kLeft == button)
    {
        if (down)
        {
            PointerDown(kMouseSource, x, y, 0.f, KitTouch::kDirect, modifiers);
        }
        else
        {
            PointerUp(kMouseSource, x, y);
        }
    }
}

void KitInput::Wheel(float x, float y, float notches, float notchesX, uint32_t modifiers)
{
    // Non-finite deltas, or a wheel that moved on neither axis, send nothing.
    if (!std::isfinite(notches) || !std::isfinite(notchesX) || (0.f == notches && 0.f == notchesX))
    {
        return;
    }
    fMouseX = x;
    fMouseY = y;
    KitMouse mouse;
    mouse.kind = KitMouse::kWheel;
    mouse.x = x;
    mouse.y = y;
    mouse.notchesX = notchesX;
    mouse.notchesY = notches;
    mouse.modifierFlags = modifiers;
    SendMouse(mouse);
}

void KitInput::PointerCancel(int64_t source)
{
    KitTouch* t = Find(source);
    if (!t)
    {
        return;
    }
    std::unique_ptr<KitTouch> owned = std::move(fTouches[source]);
    fTouches.erase(source);
    t->phase = KitTouch::kCancelled;
    t->timestamp = KitClock::Now();
    // A cancel breaks the tap chain.
    fLastTapCount = 0;
    if (kMouseSource == source)
    {
        // The system took the press away: the button is up, and no click.
        fMouseButtons &= ~(uint32_t)KitMouse::kLeft;
        fClickCount[0] = 0;
        fLastClickCount = 0;
    }
    if (fResponder)
    {
        fResponder->TouchesCancelled(KitResponder::TouchSet{ t });
    }
}

void KitInput::CancelAll()
{
    // Button and click state are cleared even when no touches are live, so every later button up
    // is dropped.
    fMouseButtons = 0;
    fLastClickCount = 0;
    if (fTouches.empty())
    {
        return;
    }
    // Touches move into owned so the set's pointers stay valid through TouchesCancelled. All of
    // them are reported in one set.
    std::vector<std::unique_ptr<KitTouch>> owned;
    KitResponder::TouchSet set;
    for (auto& entry : fTouches)
    {
        entry.second->phase = KitTouch::kCancelled;
        set.push_back(entry.second.get());
        owned.push_back(std::move(entry.second));
    }
    fTouches.clear();
    fLastTapCount = 0;
    if (fResponder)
    {
        fResponder->TouchesCancelled(set);
    }
}

void KitInput::KeyDown(uint32_t usage, uint32_t modifiers, const std::string& characters)
{
    if (!fResponder)
    {
        return;
    }
    // The press lives on the stack, so the responder must not keep its pointer past the call.
    KitPress press;
    press.keyCode = usage;
    press.modifierFlags = modifiers;
    press.characters = characters;
    fResponder->PressesBegan(KitResponder::PressSet{ &press });
}

void KitInput::KeyUp(uint32_t usage, uint32_t modifiers)
{
    if (!fResponder)
    {
        return;
    }
    KitPress press;
    press.keyCode = usage;
    press.modifierFlags = modifiers;
    fResponder->PressesEnded(KitResponder::PressSet{ &press });
}

void KitInput::Button(int type, bool down)
{
    if (!fResponder)
    {
        return;
    }
    KitPress press;
    // A press with no key, carrying only type.
    press.hasKey = false;
    press.type = type;
    if (down)
    {
        fResponder->PressesBegan(KitResponder::PressSet{ &press });
    }
    else
    {
        fResponder->PressesEnded(KitResponder::PressSet{ &press });
    }
}

uint32_t KitInput::ModifiersFromSDL(unsigned m)
{
    uint32_t flags = 0;
    // SDL's combined masks match the key on either side, so left and right modifiers give the same
    // flag.
    if (m & KMOD_CAPS)
    {
        flags |= KitPress::kAlphaShift;
    }
    if (m & KMOD_SHIFT)
    {
        flags |= KitPress::kShift;
    }
    if (m & KMOD_CTRL)
    {
        flags |= KitPress::kControl;
    }
    if (m & KMOD_ALT)
    {
        flags |= KitPress::kAlternate;
    }
    if (m & KMOD_GUI)
    {
        flags |= KitPress::kCommand;
    }
    return flags;
}

void KitInput::StartTextInput(float x, float y, float width, float height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        return;
    }
    // SDL takes a whole-pixel rectangle of at least 1 by 1; the position is truncated.
    SDL_Rect rect = { (int)x, (int)y, std::max(1, (int)width), std::max(1, (int)height) };
    SDL_SetTextInputRect(&rect);
    // When text input is already on, only the rectangle moves.
    if (!SDL_IsTextInputActive())
    {
        SDL_StartTextInput();
    }
}

bool KitInput::SetClipboardText(const std::string& text)
{
    // Fails when SDL's video subsystem is not initialised.
    return SDL_WasInit(SDL_INIT_VIDEO) && 0 == SDL_SetClipboardText(text.c_str());
}

bool KitInput::GetClipboardText(std::string& text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
    {
        return false;
    }
    char* clip = SDL_GetClipboardText();
    if (!clip)
    {
        return false;
    }
    // SDL hands over an allocated copy, which is freed with SDL_free once copied.
    text = clip;
    SDL_free(clip);
    return true;
}

bool KitInput::HandleSDLEvent(const SDL_Event& e, float viewWidth, float viewHeight, float pointsPerWindowUnit)
{
    // Returns true for every event type handled here, even when the event is then ignored, and
    // false for all others.
    switch (e.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            if (SDL_TOUCH_MOUSEID == e.button.which)
            {
                return true; // a finger's copy: the finger speaks for itself
            }
            KitMouse::Button button;
            switch (e.button.button)
            {
                case SDL_BUTTON_LEFT: button = KitMouse::kLeft; break;
                case SDL_BUTTON_RIGHT: button = KitMouse::kRight; break;
                case SDL_BUTTON_MIDDLE: button = KitMouse::kMiddle; break;
                // Buttons other than left, right and middle are consumed with nothing sent.
                default: return true;
            }
            // Window coordinates are scaled into points.
            MouseButton(button, SDL_MOUSEBUTTONDOWN == e.type, e.button.x * pointsPerWindowUnit,
                        e.button.y * pointsPerWindowUnit, ModifiersFromSDL(SDL_GetModState()));
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (SDL_TOUCH_MOUSEID != e.wheel.which)
            {
                // The wheel event's position is not used; the mouse's current position is taken
                // instead. A flipped direction negates both axes.
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                const float sign = SDL_MOUSEWHEEL_FLIPPED == e.wheel.direction ? -1.f : 1.f;
                Wheel(mx * pointsPerWindowUnit, my * pointsPerWindowUnit, e.wheel.preciseY * sign,
                      e.wheel.preciseX * sign, ModifiersFromSDL(SDL_GetModState()));
            }
            return true;
        case SDL_MOUSEMOTION:
        {
            // A mouse reports its motion many times a frame; each report is a
            // hit test of the whole scene. Where a later position of the same
            // mouse is already queued, with nothing between, this one is
            // passed over: the game sees where the mouse went, not every step.
            SDL_Event next;
            if (1 == SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) &&
                SDL_MOUSEMOTION == next.type && next.motion.which == e.motion.which)
            {
                return true;
            }
            // Motion that SDL synthesises from touch is dropped, because the finger events report
            // it.
            if (SDL_TOUCH_MOUSEID != e.motion.which)
            {
                MouseMove(e.motion.x * pointsPerWindowUnit, e.motion.y * pointsPerWindowUnit,
                          ModifiersFromSDL(SDL_GetModState()));
            }
            return true;
        }
        case SDL_FINGERDOWN:
            // Finger positions are scaled from SDL's 0..1 window fractions by the view's size, and
            // pressure becomes force.
            PointerDown((int64_t)e.tfinger.fingerId, e.tfinger.x * viewWidth, e.tfinger.y * viewHeight,
                        e.tfinger.pressure);
            return true;
        case SDL_FINGERMOTION:
            PointerMove((int64_t)e.tfinger.fingerId, e.tfinger.x * viewWidth, e.tfinger.y * viewHeight,
                        e.tfinger.pressure);
            return true;
        case SDL_FINGERUP:
            PointerUp((int64_t)e.tfinger.fingerId, e.tfinger.x * viewWidth, e.tfinger.y * viewHeight);
            return true;
        case SDL_KEYDOWN:
        {
            // Key repeats send nothing; only the first down begins a press.
            if (e.key.repeat)
            {
                return true;
            }
            // The text this key typed arrives as the next text event.
            std::string text;
            // Pumping first lets the text event that follows this key down be seen. The peek takes
            // the first event of any type from SDL_KEYDOWN to SDL_TEXTINPUT. If a key up or
            // editing event is queued ahead of the text, the text is left for its own case below.
            SDL_PumpEvents();
            SDL_Event t;
            if (1 == SDL_PeepEvents(&t, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) &&
                SDL_TEXTINPUT == t.type)
            {
                // The text event is taken off the queue, so the SDL_TEXTINPUT case below never
                // sees it a second time.
                SDL_PeepEvents(&t, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                text = t.text.text;
            }
            KeyDown((uint32_t)e.key.keysym.scancode, ModifiersFromSDL(e.key.keysym.mod), text);
            return true;
        }
        case SDL_KEYUP:
            KeyUp((uint32_t)e.key.keysym.scancode, ModifiersFromSDL(e.key.keysym.mod));
            return true;
        case SDL_TEXTINPUT:
            // Text that no key down took (an input method's) goes to the
            // text being edited; there is no key to report it with.
            if (fResponder)
            {
                fResponder->InsertText(e.text.text);
            }
            return true;
        case SDL_TEXTEDITING:
            // Marked text is the input method's composition that has not yet been committed.
            if (fResponder)
            {
                fResponder->SetMarkedText(e.edit.text);
            }
            return true;
        default:
            return false;
    }
}

} // namespace Kel
