// An ad request of a provider finished.
#ifndef KEL_ADS_REQUEST_EVENT_H
#define KEL_ADS_REQUEST_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class AdsRequestEvent : public EventBase
{
public:
    AdsRequestEvent(const char* provider, bool isError);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    const char* fProvider;
    bool fIsError;
};

} // namespace Kel

#endif
