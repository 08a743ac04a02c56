// Zolvin::MTrackingClient: the advertising identifier and the user's
// tracking permission, as plugin.advertisingId and plugin.att ask them of
// the system. The host installs its client at start-up (tests install a
// scripted one). Other services that need the permission (ads, social
// login, attribution) ask the installed client too.
//
// Main thread only.
#ifndef ZOLVIN_PLUGINS_TRACKING_MTRACKINGCLIENT_H
#define ZOLVIN_PLUGINS_TRACKING_MTRACKINGCLIENT_H

#include <functional>
#include <string>

namespace Zolvin {

class MTrackingClient
{
public:
    // The system's status values; any other value reads "unavailable".
    enum Status
    {
        kNotDetermined = 0,
        kRestricted = 1,
        kDenied = 2,
        kAuthorized = 3,
        kUnavailable = -1,
    };

    // The identifier's text while tracking is not authorized.
    static const char kZeroIdentifier[]; // "00000000-0000-0000-0000-000000000000"

    virtual ~MTrackingClient() = default;

    // The advertising identifier as UUID text: kZeroIdentifier unless the
    // status is kAuthorized.
    virtual std::string AdvertisingIdentifier() = 0;
    // True only while the status is kAuthorized.
    virtual bool IsAdvertisingTrackingEnabled() = 0;
    virtual int TrackingAuthorizationStatus() = 0;
    // Asks the user when the status is not determined, else answers with the
    // status as it is. answer runs on the main thread, always after this
    // call has returned.
    virtual void RequestTrackingAuthorization(std::function<void(int status)> answer) = 0;

    // The status's name: "notDetermined", "restricted", "denied",
    // "authorized" or "unavailable".
    static const char* StatusName(int status);

    // The client (not owned; null: none, every status "unavailable").
    static void Install(MTrackingClient* client);
    static MTrackingClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_TRACKING_MTRACKINGCLIENT_H
