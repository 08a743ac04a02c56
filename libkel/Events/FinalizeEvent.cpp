/*
 * Names the "finalize" event, whose table carries only the base `name` field.
 */
#include "Events/FinalizeEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char FinalizeEvent::kName[] = "finalize";

const char* FinalizeEvent::Name() const
{
    return kName;
}

} // namespace Kel
