// A web view or web popup is about to load a URL, finished loading it, or
// failed.
#ifndef KEL_URL_REQUEST_EVENT_H
#define KEL_URL_REQUEST_EVENT_H

#include "Events/ErrorEventBase.h"

namespace Kel {

class UrlRequestEvent : public ErrorEventBase
{
public:
    enum Type
    {
        kLink = 0,
        kForm = 1,
        kHistory = 2,
        kReload = 3,
        kFormResubmit = 4,
        kOther = 5,
        kLoaded = 6,
    };

    UrlRequestEvent(const char* url, int type);
    UrlRequestEvent(const char* url, const char* errorMessage, int errorCode);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    const char* fUrl;
    int fType;
};

} // namespace Kel

#endif
