// The reply of a social-service request ("request") or the result of a
// dialog ("dialog", with whether it completed).
#ifndef KEL_FB_CONNECT_DIALOG_EVENT_H
#define KEL_FB_CONNECT_DIALOG_EVENT_H

#include "Events/FBConnectSessionEvent.h"

namespace Kel {

class FBConnectDialogEvent : public FBConnectSessionEvent
{
public:
    FBConnectDialogEvent(const char* response, bool isError);
    FBConnectDialogEvent(const char* response, bool isError, bool didComplete);

    int Push(lua_State* L) const override;

private:
    bool fDidComplete;
};

} // namespace Kel

#endif
