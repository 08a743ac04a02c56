/*
 * Names the event "memoryWarning"; it has no Push of its own, so EventBase's Push builds its
 * table.
 */
#include "Events/MemoryWarningEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char MemoryWarningEvent::kName[] = "memoryWarning";

const char* MemoryWarningEvent::Name() const
{
    return kName;
}

} // namespace Kel
