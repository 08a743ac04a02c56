// Kel::KitTrackingManager: the tracking client of this system: one
// advertising identifier per user (a random UUID kept in the user's
// zolvin/ data folder, advertising.sqlite3), and the tracking permission
// per game (kept in its home, Library/Application Support/tracking.sqlite3).
// The identifier is all zeros until the user allows tracking, as the
// phone gives it.
//
// The permission is asked with an alert over the game's view (the kit's
// KitAlertView): NSUserTrackingUsageDescription of Info.plist, and the
// buttons "Ask App Not to Track" (1) and "Allow" (2). Requests made while
// it shows get the one answer; one made before the game's view shows (or
// while another alert shows) waits for it.
//
// Main thread only.
#ifndef KEL_PLATFORM_TRACKING_KITTRACKINGMANAGER_H
#define KEL_PLATFORM_TRACKING_KITTRACKINGMANAGER_H

#include "plugins/tracking/MTrackingClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitBundle;
class KitModalLayer;
class KitUserDefaults;

class KitTrackingManager : public Zolvin::MTrackingClient
{
public:
    static const char kDeclineButton[]; // "Ask App Not to Track"
    static const char kAllowButton[];   // "Allow"
    // How often a waiting prompt looks for the view again, in seconds.
    static constexpr double kRetryInterval = 0.1;

    // Makes the process's client for the main bundle and installs it. Once.
    static void InstallShared();

    // identifierStore: the user's store of the identifier; statusStore: the
    // game's store of its permission; usage: the prompt's message; name:
    // the application's name in the prompt's title.
    KitTrackingManager(const std::string& identifierStore, const std::string& statusStore, const std::string& usage,
                       const std::string& name);
    ~KitTrackingManager() override;
    KitTrackingManager(const KitTrackingManager&) = delete;
    KitTrackingManager& operator=(const KitTrackingManager&) = delete;

    // MTrackingClient
    std::string AdvertisingIdentifier() override;
    bool IsAdvertisingTrackingEnabled() override;
    int TrackingAuthorizationStatus() override;
    void RequestTrackingAuthorization(std::function<void(int status)> answer) override;

private:
    void Prompt();
    void Answered(int status);

    std::unique_ptr<KitUserDefaults> fIdentifiers;
    std::unique_ptr<KitUserDefaults> fStatus;
    std::string fUsage;
    std::string fName;
    std::string fIdentifier;
    KitModalLayer* fPrompt;
    std::vector<std::function<void(int)>> fWaiting;
};

} // namespace Kel

#endif // KEL_PLATFORM_TRACKING_KITTRACKINGMANAGER_H
