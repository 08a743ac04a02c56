/*
 * Names the event "resize"; EventBase's Push builds its table unchanged.
 */
#include "Events/ResizeEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char ResizeEvent::kName[] = "resize";

const char* ResizeEvent::Name() const
{
    return kName;
}

} // namespace Kel
