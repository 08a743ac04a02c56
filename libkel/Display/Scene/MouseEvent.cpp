/*
 * Builds the mouse event and adds its fields to the Lua table that HitEvent::Push starts. Handlers
 * therefore get the point and time plus scroll amounts, click count, button and modifier states,
 * and the action type as a string.
 */
#include "Display/Scene/MouseEvent.h"

#include "Display/Objects/DisplayObject.h"

extern "C" {
#include "lua.h"
}

namespace Kel
{

const char MouseEvent::kName[] = "mouse";

MouseEvent::MouseEvent(int32_t type, int32_t clickCount, bool primary, bool secondary, bool middle,
                       Real x, Real y, Real scrollX, Real scrollY,
                       bool shift, bool alt, bool ctrl, bool command)
:   HitEvent(x, y),
    fType(type),
    fPrimary(primary),
    fSecondary(secondary),
    fMiddle(middle),
    fScrollX(scrollX),
    fScrollY(scrollY),
    fShift(shift),
    fAlt(alt),
    fCtrl(ctrl),
    fCommand(command),
    fClickCount(clickCount)
{
}

const char* MouseEvent::Name() const
{
    return kName;
}

uint8_t MouseEvent::GetListenerMask() const
{
    // Leaf objects of a hit walk and objects of the focus chain are offered this event only when
    // they carry this listener bit.
    return DisplayObject::kMouseListener;
}

int MouseEvent::Push(lua_State* L) const
{
    // Ordered as the Type enum, kGeneric at 0 through kScroll at 5, so fType indexes it; the count
    // passed is 6.
    static const char* const kTypes[] = { "generic", "up", "down", "drag", "move", "scroll" };
    HitEvent::Push(L);
    SetNumber(L, "scrollX", fScrollX);
    SetNumber(L, "scrollY", fScrollY);
    SetInteger(L, "clickCount", fClickCount);
    // The flags are stored as bytes, so each is turned back into a bool.
    SetBoolean(L, "isPrimaryButtonDown", 0 != fPrimary);
    SetBoolean(L, "isSecondaryButtonDown", 0 != fSecondary);
    SetBoolean(L, "isMiddleButtonDown", 0 != fMiddle);
    SetBoolean(L, "isShiftDown", 0 != fShift);
    SetBoolean(L, "isAltDown", 0 != fAlt);
    SetBoolean(L, "isCtrlDown", 0 != fCtrl);
    SetBoolean(L, "isCommandDown", 0 != fCommand);
    SetEnum(L, "type", fType, kTypes, int(sizeof kTypes / sizeof kTypes[0]));
    return 1;
}

} // namespace Kel
