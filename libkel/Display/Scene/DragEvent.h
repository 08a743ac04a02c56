// A moved touch seen as a drag from where it started. No display object
// listens for drags as such (its listener mask is empty): without a focus
// it reaches the groups that contain hit objects and the stage, then
// `Runtime`.
#ifndef KEL_DISPLAY_DRAG_EVENT_H
#define KEL_DISPLAY_DRAG_EVENT_H

#include "Display/Scene/HitEvent.h"

namespace Kel
{

class DragEvent : public HitEvent
{
public:
    DragEvent(Real xStart, Real yStart, Real x, Real y);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    Real fXDelta; // screen points
    Real fYDelta;
};

} // namespace Kel

#endif
