#include "platform/notifications/KitDesktopNotifications.h"

#include "RunLoop/KitRunLoop.h"

#include <libnotify/notify.h>

namespace Kel {

// What a shown notification keeps: its handler, and its owner while the
// owner lives (null once it has gone).
struct KitDesktopNotifications::Shown
{
    KitDesktopNotifications* owner;
    std::function<void()> onClick;
};

KitDesktopNotifications::KitDesktopNotifications(const std::string& applicationName)
:   fApplicationName(applicationName),
    fInitialized(false),
    fOpen(0),
    fPumpSource(0)
{
}

KitDesktopNotifications::~KitDesktopNotifications()
{
    if (fPumpSource)
    {
        KitRunLoop::Main().RemoveSource(fPumpSource);
    }
    if (fInitialized)
    {
        notify_uninit();
    }
}

void KitDesktopNotifications::Pump()
{
    // A bounded number of dispatches, as the web views pump the same
    // context, so that a busy bus cannot hold the game's frame.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i)
    {
    }
}

void KitDesktopNotifications::Clicked(void* notification, char* action, void* data)
{
    Shown* shown = static_cast<Shown*>(data);
    if (shown && shown->owner && shown->onClick)
    {
        // A copy: the handler may close the notification, which frees shown.
        std::function<void()> onClick = shown->onClick;
        onClick();
    }
}

void KitDesktopNotifications::Closed(void* notification, void* data)
{
    KitDesktopNotifications* self = static_cast<KitDesktopNotifications*>(data);
    if (self && self->fOpen > 0)
    {
        --self->fOpen;
    }
    g_object_unref(notification);
}

bool KitDesktopNotifications::Show(const std::string& summary, const std::string& body,
                                   const std::string& actionLabel, const std::string& soundFile,
                                   std::function<void()> onClick, std::string& error)
{
    if (!fInitialized && !notify_init(fApplicationName.c_str()))
    {
        error = "the notification library cannot start";
        return false;
    }
    fInitialized = true;
    NotifyNotification* n = notify_notification_new(summary.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
    if (!soundFile.empty())
    {
        notify_notification_set_hint_string(n, "sound-file", soundFile.c_str());
    }
    Shown* shown = new Shown{ this, std::move(onClick) };
    notify_notification_add_action(n, "default", actionLabel.c_str(), NOTIFY_ACTION_CALLBACK(Clicked), shown,
                                   [](gpointer data) { delete static_cast<Shown*>(data); });
    GError* failure = nullptr;
    if (!notify_notification_show(n, &failure))
    {
        error = failure ? failure->message : "no notification server answered";
        g_clear_error(&failure);
        g_object_unref(n);
        return false;
    }
    // The notification lives until the server closes it.
    g_signal_connect(n, "closed", G_CALLBACK(Closed), this);
    ++fOpen;
    if (!fPumpSource)
    {
        fPumpSource = KitRunLoop::Main().AddSource([this]() { Pump(); });
    }
    return true;
}

} // namespace Kel
