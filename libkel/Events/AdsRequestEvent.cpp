/*
 * Builds the "adsRequest" event table: the base `name` field, then `provider` and `isError`.
 */
#include "Events/AdsRequestEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char AdsRequestEvent::kName[] = "adsRequest";

AdsRequestEvent::AdsRequestEvent(const char* provider, bool isError)
:   fProvider(provider),
    fIsError(isError)
{
}

const char* AdsRequestEvent::Name() const
{
    return kName;
}

int AdsRequestEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // A null provider leaves `provider` out of the table, because SetString skips null values.
    SetString(L, "provider", fProvider);
    SetBoolean(L, "isError", fIsError);
    return 1;
}

} // namespace Kel
