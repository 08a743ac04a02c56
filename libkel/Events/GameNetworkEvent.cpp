/*
 * Names the "gameNetwork" event; its fields come from ErrorEventBase: `name` and an optional
 * error.
 */
#include "Events/GameNetworkEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char GameNetworkEvent::kName[] = "gameNetwork";

const char* GameNetworkEvent::Name() const
{
    return kName;
}

} // namespace Kel
