// A login, failed or cancelled login, or logout of the social service.
#ifndef KEL_FB_CONNECT_LOGIN_EVENT_H
#define KEL_FB_CONNECT_LOGIN_EVENT_H

#include "Events/FBConnectSessionEvent.h"

namespace Kel {

class FBConnectLoginEvent : public FBConnectSessionEvent
{
public:
    enum Phase
    {
        kLogin = 0,
        kLoginFailed = 1,
        kLoginCancelled = 2,
        kLogout = 3,
    };

    FBConnectLoginEvent(const char* token, double expiration);
    explicit FBConnectLoginEvent(int phase);
    FBConnectLoginEvent(int phase, const char* errorResponse);

    int Push(lua_State* L) const override;

private:
    int fPhase;
    const char* fToken;
    double fExpiration;
};

} // namespace Kel

#endif
