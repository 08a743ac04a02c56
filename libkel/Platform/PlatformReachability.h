// Kel::PlatformReachability: whether one host is reachable and by which
// route, as the platform answers it (Kel::MPlatform::CreateReachability).
// The base answers false to everything; a platform without a reachability
// service keeps it.
#ifndef KEL_PLATFORM_PLATFORMREACHABILITY_H
#define KEL_PLATFORM_PLATFORMREACHABILITY_H

#include "Lua/LuaStateHandle.h"

namespace Kel {

class PlatformReachability
{
public:
    explicit PlatformReachability(const LuaStateHandle& handle);
    virtual ~PlatformReachability();
    PlatformReachability(const PlatformReachability&) = delete;
    PlatformReachability& operator=(const PlatformReachability&) = delete;

    virtual bool IsValid() const;
    virtual bool IsReachable() const;
    virtual bool IsConnectionRequired() const;
    virtual bool IsConnectionOnDemand() const;
    virtual bool IsInteractionRequired() const;
    virtual bool IsReachableViaCellular() const;
    virtual bool IsReachableViaWiFi() const;

    const LuaStateHandle& GetHandle() const { return fHandle; }

private:
    LuaStateHandle fHandle;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMREACHABILITY_H
