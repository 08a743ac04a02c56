// Kel::NetworkStatusEvent: "networkStatus", a change of a watched host's
// reachability. It reads the reachability object's answers when pushed and
// goes to network._dispatchStatus(address, event) when the networking
// module defines it; otherwise nowhere.
#ifndef KEL_PLATFORM_NETWORKSTATUSEVENT_H
#define KEL_PLATFORM_NETWORKSTATUSEVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformReachability;

class NetworkStatusEvent : public EventBase
{
public:
    static const char kName[];

    NetworkStatusEvent(const PlatformReachability& reachability, const char* address);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

private:
    const PlatformReachability& fReachability;
    const char* fAddress;
};

} // namespace Kel

#endif // KEL_PLATFORM_NETWORKSTATUSEVENT_H
