// Kel::KitNotificationCenter: the notifications client of this system.
// Local notifications are scheduled by the engine itself: kept in the
// game's store (KitNotificationStore) so that they survive the process,
// reloaded at launch, and each waited for on the main run loop. When one
// is due:
//   - the application is active: the application's delegate gets the
//     local-notification message (state "active" for the game);
//   - otherwise (the window lost the focus or is minimised), and for ones
//     that fell due while the game was not running: it shows on the
//     desktop (KitDesktopNotifications), with its title, body and action
//     label and its sound file (inside the bundle only); a click brings the
//     message with the application inactive.
// Nothing is shown while the game does not run, and nothing launches it.
// There is no push service: remote registration always fails. The
// authorization is granted whenever it is asked, and kept; the badge is
// kept but shown nowhere.
//
// Main thread only.
#ifndef KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONCENTER_H
#define KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONCENTER_H

#include "plugins/notifications/MNotificationsClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Kel {

class KitDesktopNotifications;
class KitNotificationStore;

class KitNotificationCenter : public Zolvin::MNotificationsClient
{
public:
    // Makes the process's client for the main bundle, installs it, reloads
    // its notifications and registers the application delegate class
    // "ZolvinNotificationsDelegate". Once.
    static void InstallShared();

    // storePath: the game's store; resourceFolder: where sound files are
    // looked for; name: the application's name on the desktop.
    KitNotificationCenter(const std::string& storePath, const std::string& resourceFolder, const std::string& name);
    ~KitNotificationCenter() override;
    KitNotificationCenter(const KitNotificationCenter&) = delete;
    KitNotificationCenter& operator=(const KitNotificationCenter&) = delete;

    // Reloads the kept notifications and waits for each; those due already
    // fell due while the game was not running.
    void Start();

    // The bundle's file for a sound name; empty when the name would leave
    // the bundle (an absolute path, a ".." component) or names no file.
    std::string SoundFile(const std::string& name) const;

    // MNotificationsClient
    void RequestAuthorization(int options, std::function<void(bool granted)> answer) override;
    void RegisterUserNotificationSettings(int types) override;
    bool AreNotificationsEnabled() override;
    void RegisterForRemoteNotifications() override;
    bool ScheduleLocalNotification(ZolvinValue notification) override;
    void CancelLocalNotification(ZolvinValue notification) override;
    void CancelAllLocalNotifications() override;
    void SetApplicationIconBadgeNumber(long number) override;

private:
    struct Waiting
    {
        ZolvinValue notification; // the center's own reference
        uint64_t timer;
    };

    void Wait(long long id, ZolvinValue notification);
    void Fire(long long id);
    void ShowOnDesktop(ZolvinValue notification);

    std::unique_ptr<KitNotificationStore> fStore;
    std::unique_ptr<KitDesktopNotifications> fDesktop;
    std::string fResourceFolder;
    std::string fName;
    double fStartTime; // wall clock: what was due before fell due while closed
    std::map<long long, Waiting> fWaiting;
};

} // namespace Kel

#endif // KEL_PLATFORM_NOTIFICATIONS_KITNOTIFICATIONCENTER_H
