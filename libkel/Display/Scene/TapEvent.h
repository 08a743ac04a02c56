// A lifted touch that counted as a tap: the number of taps in the series
// (2 for a double tap). Reaches objects with "tap" listeners under the
// point (or the focus chain), then `Runtime`.
#ifndef KEL_DISPLAY_TAP_EVENT_H
#define KEL_DISPLAY_TAP_EVENT_H

#include "Display/Scene/HitEvent.h"

namespace Kel
{

class TapEvent : public HitEvent
{
public:
    TapEvent(int32_t numTaps, Real x, Real y);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    uint8_t GetListenerMask() const override;

    int32_t GetNumTaps() const { return fNumTaps; }

    static const char kName[];

private:
    int32_t fNumTaps;
};

} // namespace Kel

#endif
