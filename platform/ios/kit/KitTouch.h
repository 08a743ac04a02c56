// Kel::KitTouch: one finger (or the mouse) on the view from its landing
// until it lifts, the counterpart of a touch object. Its address is its
// identity for the whole gesture.
#ifndef KEL_PLATFORM_IOS_KIT_KITTOUCH_H
#define KEL_PLATFORM_IOS_KIT_KITTOUCH_H

#include <cstdint>

namespace Kel {

struct KitTouch
{
    enum Phase
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCancelled = 4,
    };
    enum Type
    {
        kDirect = 0,  // a finger
        kIndirect = 1,
        kStylus = 2,
    };

    int64_t source = 0; // the device's own finger id (mouse: -1)
    Phase phase = kBegan;
    Type type = kDirect;
    float x = 0.f;      // in points of the view
    float y = 0.f;
    float force = 0.f;  // 0 when the device reports none
    int tapCount = 1;   // 0 once the touch moved too far to be a tap
    uint32_t modifierFlags = 0; // the keys held as it landed (KitPress's bits; the mouse's press)
    double timestamp = 0.0;
    float xBegan = 0.f;
    float yBegan = 0.f;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTOUCH_H
