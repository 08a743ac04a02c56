// A mouse action at a point: buttons, scroll amounts, modifier keys and
// the click count. Reaches objects with "mouse" listeners under the point
// (or the focus chain), then `Runtime`.
#ifndef KEL_DISPLAY_MOUSE_EVENT_H
#define KEL_DISPLAY_MOUSE_EVENT_H

#include "Display/Scene/HitEvent.h"

namespace Kel
{

class MouseEvent : public HitEvent
{
public:
    enum Type : int32_t
    {
        kGeneric = 0,
        kUp,
        kDown,
        kDrag,
        kMove,
        kScroll,
    };

    MouseEvent(int32_t type, int32_t clickCount, bool primary, bool secondary, bool middle,
               Real x, Real y, Real scrollX, Real scrollY,
               bool shift, bool alt, bool ctrl, bool command);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    uint8_t GetListenerMask() const override;

    static const char kName[];

private:
    int32_t fType;
    uint8_t fPrimary;
    uint8_t fSecondary;
    uint8_t fMiddle;
    Real fScrollX;
    Real fScrollY;
    uint8_t fShift;
    uint8_t fAlt;
    uint8_t fCtrl;
    uint8_t fCommand;
    int32_t fClickCount;
};

} // namespace Kel

#endif
