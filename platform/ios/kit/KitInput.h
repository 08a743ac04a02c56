// Kel::KitInput: turns pointer, finger and key input into touches and
// presses for the responder (the host view), the counterpart of the
// system's event delivery to a view.
//
// Window input (SDL events) and replayed input take the same road: the
// mouse's moves, buttons and wheel are mouse changes (KitMouse) and its
// left button is also one finger (source -1), SDL's fingers are fingers,
// keys are presses with their USB usage codes (SDL's scan codes are those
// codes) and the text they typed.
//
// Tap counting: a touch that lifts within kTapSlop points of where it began
// is a tap; a tap that begins within kMultiTapInterval seconds and kTapSlop
// points of the previous tap's end counts one more (double tap: 2). A touch
// that moves further than kTapSlop from its start has tap count 0. Clicks
// of each mouse button are counted by the same rule, so a left click's
// count is its tap's.
//
// Without multitouch on the responder, only the first finger down reaches
// it until that finger lifts; the others are ignored, as the system ignores
// extra touches of a single-touch view, unless they land on a part of it
// with touches of its own (KitResponder::TakesAnotherTouchAt).
#ifndef KEL_PLATFORM_IOS_KIT_KITINPUT_H
#define KEL_PLATFORM_IOS_KIT_KITINPUT_H

#include "platform/ios/kit/KitMouse.h"
#include "platform/ios/kit/KitPress.h"
#include "platform/ios/kit/KitTouch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

union SDL_Event;

namespace Kel {

class KitResponder;

class KitInput
{
public:
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr float kTapSlop = 10.f;
    static const int64_t kMouseSource = -1;

    explicit KitInput(KitResponder* responder = nullptr);
    ~KitInput();
    KitInput(const KitInput&) = delete;
    KitInput& operator=(const KitInput&) = delete;

    void SetResponder(KitResponder* responder) { fResponder = responder; }

    // Positions in points of the view; modifiers as KitPress's bits, the
    // keys held as it lands.
    void PointerDown(int64_t source, float x, float y, float force = 0.f, KitTouch::Type type = KitTouch::kDirect,
                     uint32_t modifiers = 0);
    void PointerMove(int64_t source, float x, float y, float force = 0.f);
    void PointerUp(int64_t source, float x, float y);
    void PointerCancel(int64_t source);
    // The mouse (points of the view; modifiers as KitPress's bits). A move
    // with the left button down also moves its finger; the left button's
    // down and up also land (with its modifiers) and lift it. A button
    // already in the state asked changes nothing.
    void MouseMove(float x, float y, uint32_t modifiers = 0);
    void MouseButton(KitMouse::Button button, bool down, float x, float y, uint32_t modifiers = 0);
    // The mouse wheel with the pointer at (x, y): notches away from the user
    // and to the right are positive.
    void Wheel(float x, float y, float notches, float notchesX = 0.f, uint32_t modifiers = 0);
    uint32_t MouseButtons() const { return fMouseButtons; }
    // Lifts every finger still down as cancelled (the window lost them).
    void CancelAll();

    void KeyDown(uint32_t usage, uint32_t modifiers, const std::string& characters);
    void KeyUp(uint32_t usage, uint32_t modifiers);
    // A keyless press (a remote's button) by its press type.
    void Button(int type, bool down);

    // Window input. pointsPerWindowUnit converts mouse coordinates to view
    // points; the view's size converts SDL's normalised finger positions.
    // True when the event was input.
    // Text input of the window on, the input method's candidates placed
    // near the rectangle (points) of the text being edited; nothing without
    // a window. Text input stays on afterwards: the characters of the
    // game's own key events come from it too.
    static void StartTextInput(float x, float y, float width, float height);
    // The system clipboard through the window system; false (and nothing
    // read or written) without a window.
    static bool SetClipboardText(const std::string& text);
    static bool GetClipboardText(std::string& text);

    bool HandleSDLEvent(const SDL_Event& event, float viewWidth, float viewHeight, float pointsPerWindowUnit);

    // The modifier bits for SDL's modifier state.
    static uint32_t ModifiersFromSDL(unsigned sdlModifiers);

    size_t ActiveTouchCount() const { return fTouches.size(); }
    // The touch of a finger that is down (its identity), null otherwise.
    const KitTouch* FindTouch(int64_t source) const;

private:
    KitTouch* Find(int64_t source);
    void SendMouse(KitMouse& mouse);

    KitResponder* fResponder;
    std::map<int64_t, std::unique_ptr<KitTouch>> fTouches;
    // The last tap, for counting the next one.
    double fLastTapTime;
    float fLastTapX;
    float fLastTapY;
    int fLastTapCount;
    // The mouse: buttons down, where the pointer is, the click under way of
    // each button (bit index) and the last click, for counting the next.
    uint32_t fMouseButtons;
    float fMouseX;
    float fMouseY;
    int fClickCount[3];
    float fPressX[3];
    float fPressY[3];
    uint32_t fLastClickButton;
    double fLastClickTime;
    float fLastClickX;
    float fLastClickY;
    int fLastClickCount;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITINPUT_H
