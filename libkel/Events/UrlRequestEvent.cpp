/*
 * Reports a web view's URL request. The first constructor keeps a Type. The error constructor sets
 * type -1 and hands the message and code to ErrorEventBase.
 */
#include "Events/UrlRequestEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char UrlRequestEvent::kName[] = "urlRequest";

UrlRequestEvent::UrlRequestEvent(const char* url, int type)
:   fUrl(url),
    fType(type)
{
}

UrlRequestEvent::UrlRequestEvent(const char* url, const char* errorMessage, int errorCode)
:   fUrl(url),
    fType(-1)
{
    SetError(errorMessage, errorCode);
}

const char* UrlRequestEvent::Name() const
{
    return kName;
}

int UrlRequestEvent::Push(lua_State* L) const
{
    ErrorEventBase::Push(L);
    // The order matches the Type enumeration, from kLink 0 to kLoaded 6.
    static const char* const kTypes[] = { "link", "form", "history", "reload", "formResubmit", "other", "loaded" };
    SetString(L, "url", fUrl);
    SetEnum(L, "type", fType, kTypes, 7);
    return 1;
}

} // namespace Kel
