/*
 * Gives the default reachability: it keeps only the Lua state handle and answers false to every
 * query, IsValid included, so a network status built from it reports nothing reachable.
 */
#include "Platform/PlatformReachability.h"

namespace Kel {

PlatformReachability::PlatformReachability(const LuaStateHandle& handle)
:   fHandle(handle)
{
}

PlatformReachability::~PlatformReachability() = default;

bool PlatformReachability::IsValid() const
{
    return false;
}

bool PlatformReachability::IsReachable() const
{
    return false;
}

bool PlatformReachability::IsConnectionRequired() const
{
    return false;
}

bool PlatformReachability::IsConnectionOnDemand() const
{
    return false;
}

bool PlatformReachability::IsInteractionRequired() const
{
    return false;
}

bool PlatformReachability::IsReachableViaCellular() const
{
    return false;
}

bool PlatformReachability::IsReachableViaWiFi() const
{
    return false;
}

} // namespace Kel
