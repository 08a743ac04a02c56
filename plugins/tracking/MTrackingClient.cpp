#include "MTrackingClient.h"

namespace Zolvin {

const char MTrackingClient::kZeroIdentifier[] = "00000000-0000-0000-0000-000000000000";

namespace {

// Without a system service: nothing is tracked and nothing can be asked.
// With no queue to answer later on, a request is answered at once.
class NoTrackingClient : public MTrackingClient
{
public:
    std::string AdvertisingIdentifier() override { return kZeroIdentifier; }
    bool IsAdvertisingTrackingEnabled() override { return false; }
    int TrackingAuthorizationStatus() override { return kUnavailable; }
    void RequestTrackingAuthorization(std::function<void(int)> answer) override { answer(kUnavailable); }
};

MTrackingClient* sInstalled = nullptr;

} // anonymous namespace

const char* MTrackingClient::StatusName(int status)
{
    switch (status)
    {
        case kNotDetermined: return "notDetermined";
        case kRestricted: return "restricted";
        case kDenied: return "denied";
        case kAuthorized: return "authorized";
        default: return "unavailable";
    }
}

void MTrackingClient::Install(MTrackingClient* client)
{
    sInstalled = client;
}

MTrackingClient& MTrackingClient::Installed()
{
    static NoTrackingClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
