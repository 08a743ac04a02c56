// Kel::KitMouse: one change of the mouse over the view: the pointer moved,
// a button went down or up, or the wheel turned. The left button is also a
// finger (KitInput makes its touches); this is what the mouse itself did.
//
// buttons holds the buttons down after the change; button is the one that
// went down or up (0 for moves and the wheel). clickCount counts the
// clicks of a multi-click on a button's down and up, as taps are counted
// (KitInput), and is 0 otherwise. Wheel notches: away from the user and to
// the right are positive. modifierFlags uses KitPress's bits.
#ifndef KEL_PLATFORM_IOS_KIT_KITMOUSE_H
#define KEL_PLATFORM_IOS_KIT_KITMOUSE_H

#include <cstdint>

namespace Kel {

struct KitMouse
{
    enum Kind
    {
        kMove = 0,
        kDown,
        kUp,
        kWheel,
    };
    enum Button : uint32_t
    {
        kLeft = 1,
        kRight = 2,
        kMiddle = 4,
    };

    Kind kind = kMove;
    float x = 0.f; // in points of the view
    float y = 0.f;
    uint32_t buttons = 0;
    uint32_t button = 0;
    int clickCount = 0;
    float notchesX = 0.f;
    float notchesY = 0.f;
    uint32_t modifierFlags = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMOUSE_H
