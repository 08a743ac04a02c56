// One touch of the screen: a hit event with its phase and start point.
#ifndef KEL_DISPLAY_TOUCH_EVENT_H
#define KEL_DISPLAY_TOUCH_EVENT_H

#include "Display/Scene/HitEvent.h"

namespace Kel
{

class StageObject;

class TouchEvent : public HitEvent
{
public:
    // These are indices into the phase names Push writes, so the order must match that table.
    enum Phase : uint16_t
    {
        kBegan = 0,
        kMoved,
        kStationary,
        kEnded,
        kCancelled,
    };

    // xStart and yStart are screen positions; content units replace them only when a dispatch
    // converts them.
    TouchEvent(uint16_t phase, Real x, Real y, Real xStart, Real yStart, Real pressure);

    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;
    uint8_t GetListenerMask() const override;

    bool DispatchToFocus(lua_State* L, Runtime& runtime, StageObject* stage, DisplayObject* focus) const;

    uint16_t GetPhase() const { return fPhase; }

private:
    void ConvertStart(Runtime& runtime) const;

    uint16_t fPhase;
    Real fXStartScreen;
    Real fYStartScreen;
    // These are mutable because the const dispatch methods overwrite them with the content-unit
    // start point; until then they hold the screen start.
    mutable Real fXStart;
    mutable Real fYStart;
    Real fPressure;
    Real fXDelta;
    Real fYDelta;
};

} // namespace Kel

#endif
