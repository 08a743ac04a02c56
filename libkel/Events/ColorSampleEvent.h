// The colour of the screen at a point, for display.colorSample().
#ifndef KEL_COLOR_SAMPLE_EVENT_H
#define KEL_COLOR_SAMPLE_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class ColorSampleEvent : public EventBase
{
public:
    ColorSampleEvent(const uint8_t color[4], float x, float y);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    uint8_t fColor[4];
    float fX;
    float fY;
};

} // namespace Kel

#endif
