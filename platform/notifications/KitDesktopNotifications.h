// Kel::KitDesktopNotifications: notifications on the desktop, sent to the
// session's notification server (org.freedesktop.Notifications on the
// session D-Bus) through libnotify. A click on one (its default action)
// runs its handler on the main thread: the default GLib context, where the
// server's signals arrive, is pumped from the main run loop while any
// shown notification can still be clicked.
//
// Main thread only.
#ifndef KEL_PLATFORM_NOTIFICATIONS_KITDESKTOPNOTIFICATIONS_H
#define KEL_PLATFORM_NOTIFICATIONS_KITDESKTOPNOTIFICATIONS_H

#include <cstdint>
#include <functional>
#include <string>

namespace Kel {

class KitDesktopNotifications
{
public:
    explicit KitDesktopNotifications(const std::string& applicationName);
    ~KitDesktopNotifications();
    KitDesktopNotifications(const KitDesktopNotifications&) = delete;
    KitDesktopNotifications& operator=(const KitDesktopNotifications&) = delete;

    // Shows a notification: summary and body, the label of its default
    // action, a sound file to play (empty: none). False, with the reason,
    // when no server took it.
    bool Show(const std::string& summary, const std::string& body, const std::string& actionLabel,
              const std::string& soundFile, std::function<void()> onClick, std::string& error);

    // Notifications shown and not yet closed.
    int OpenCount() const { return fOpen; }

private:
    struct Shown;
    static void Clicked(void* notification, char* action, void* data);
    static void Closed(void* notification, void* data);
    void Pump();

    std::string fApplicationName;
    bool fInitialized;
    int fOpen;
    uint64_t fPumpSource;
};

} // namespace Kel

#endif // KEL_PLATFORM_NOTIFICATIONS_KITDESKTOPNOTIFICATIONS_H
