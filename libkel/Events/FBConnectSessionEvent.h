// Base of the social-service events ("fbconnect"): a session change, a
// request's reply or a dialog's result.
#ifndef KEL_FB_CONNECT_SESSION_EVENT_H
#define KEL_FB_CONNECT_SESSION_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class FBConnectSessionEvent : public EventBase
{
public:
    enum Type
    {
        kSession = 0,
        kRequest = 1,
        kDialog = 2,
    };

    explicit FBConnectSessionEvent(int type);
    FBConnectSessionEvent(int type, const char* response, bool isError);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    int fType;
    const char* fResponse;
    bool fIsError;
};

} // namespace Kel

#endif
