// Zolvin::ZolvinNotificationsPluginDelegate: the notification center's
// delegate that the library installs when it registers. It answers none of
// the center's optional messages, so the system's defaults apply; what
// arrives reaches the game through the application's delegate messages.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSPLUGINDELEGATE_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSPLUGINDELEGATE_H

namespace Zolvin {

class ZolvinNotificationsPluginDelegate
{
public:
    // The host context (not owned; nothing reads it).
    void* zolvinRuntime = nullptr;
    // Whether the center has it as its delegate.
    bool isCenterDelegate = false;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSPLUGINDELEGATE_H
