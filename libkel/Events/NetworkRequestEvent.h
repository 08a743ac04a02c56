// Progress or completion of a network request. A status of 0 or less is an
// error; the status field is present only above 0.
#ifndef KEL_NETWORK_REQUEST_EVENT_H
#define KEL_NETWORK_REQUEST_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class NetworkRequestEvent : public EventBase
{
public:
    NetworkRequestEvent(const char* url, const char* response, int status, const char* header);
    NetworkRequestEvent(const char* url, const char* errorText);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    const char* fUrl;
    const char* fResponse;
    const char* fHeader;
    int fStatus;
    bool fIsError;
};

} // namespace Kel

#endif
