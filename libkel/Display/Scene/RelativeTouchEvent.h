// A touch on a surface that reports movement rather than a screen point
// (a remote's touch pad): x and y are the movement itself. It goes to
// `Runtime` only; there is no point on the screen to hit-test.
#ifndef KEL_DISPLAY_RELATIVE_TOUCH_EVENT_H
#define KEL_DISPLAY_RELATIVE_TOUCH_EVENT_H

#include "Display/Scene/TouchEvent.h"

namespace Kel
{

class RelativeTouchEvent : public TouchEvent
{
public:
    RelativeTouchEvent(uint16_t phase, int64_t tapCount, Real x, Real y);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    static const char kName[];

private:
    int64_t fTapCount;
};

} // namespace Kel

#endif
