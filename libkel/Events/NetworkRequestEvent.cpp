/*
 * Reports a network request's outcome to Lua. The first constructor sets the error flag from the
 * status, so 0 or less is an error. The second stores the error text as the response with status
 * -1, so Push leaves out the status field.
 */
#include "Events/NetworkRequestEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char NetworkRequestEvent::kName[] = "networkRequest";

NetworkRequestEvent::NetworkRequestEvent(const char* url, const char* response, int status, const char* header)
:   fUrl(url),
    fResponse(response),
    fHeader(header),
    fStatus(status),
    fIsError(status <= 0)
{
}

NetworkRequestEvent::NetworkRequestEvent(const char* url, const char* errorText)
:   fUrl(url),
    fResponse(errorText),
    fHeader(nullptr),
    fStatus(-1),
    fIsError(true)
{
}

const char* NetworkRequestEvent::Name() const
{
    return kName;
}

int NetworkRequestEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "url", fUrl);
    // A null response becomes an empty string, so the field holds a string even with no body.
    SetString(L, "response", fResponse ? fResponse : "");
    if (fStatus > 0)
    {
        SetInteger(L, "status", fStatus);
    }
    SetString(L, "header", fHeader);
    SetBoolean(L, "isError", fIsError);
    return 1;
}

} // namespace Kel
