/*
 * Copies a sampled RGBA colour and its point, and pushes them as the "colorSample" event table.
 */
#include "Events/ColorSampleEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char ColorSampleEvent::kName[] = "colorSample";

ColorSampleEvent::ColorSampleEvent(const uint8_t color[4], float x, float y)
:   fX(x),
    fY(y)
{
    // The four bytes are copied, so the event does not keep pointing into the caller's buffer.
    for (int i = 0; i < 4; ++i)
    {
        fColor[i] = color[i];
    }
}

const char* ColorSampleEvent::Name() const
{
    return kName;
}

int ColorSampleEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetNumber(L, "x", fX);
    SetNumber(L, "y", fY);
    // Each byte channel is scaled to 0..1; for example, 255 gives 1.0 and 51 gives 0.2.
    SetNumber(L, "r", fColor[0] / 255.0);
    SetNumber(L, "g", fColor[1] / 255.0);
    SetNumber(L, "b", fColor[2] / 255.0);
    SetNumber(L, "a", fColor[3] / 255.0);
    return 1;
}

} // namespace Kel
