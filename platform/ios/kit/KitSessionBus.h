// Kel::KitSessionBus: the process's own connection to the desktop session's
// D-Bus, through which the kit reaches the desktop's services (its screen
// saver, its settings portal).
//
// The connection is private rather than GLib's shared one: the shared one
// ends the process when the bus goes away, and the kit's services are
// optional. It is made on first use, and made again after the bus closed
// it; a session without a bus (no DBUS_SESSION_BUS_ADDRESS and no bus
// socket in XDG_RUNTIME_DIR) gets none, and nothing is started to make one.
//
// Calls wait for their answer, never longer than the timeout given: the
// desktop's services answer in a fraction of that, and a game asks rarely.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITSESSIONBUS_H
#define KEL_PLATFORM_IOS_KIT_KITSESSIONBUS_H

#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace Kel {

class KitSessionBus
{
public:
    static KitSessionBus& Shared();

    // The connection; null when the session has no bus or it cannot be
    // reached.
    GDBusConnection* GetConnection();

    // Calls a method and answers its reply (owned by the caller, to be
    // released with g_variant_unref), null when there is no bus, no such
    // service or method, or no answer within timeoutMs; error then receives
    // the D-Bus error's name when the service answered with one (such as
    // "org.freedesktop.DBus.Error.UnknownMethod"), else the reason.
    // parameters is consumed when floating, as GLib's calls do.
    GVariant* Call(const char* service, const char* path, const char* interface, const char* method,
                   GVariant* parameters, const char* replyType, int timeoutMs, std::string* error = nullptr);

    // Closes the connection (between tests; the services' clients let go
    // of what they hold first).
    void Reset();

private:
    KitSessionBus();
    ~KitSessionBus() = delete;

    GDBusConnection* fConnection;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSESSIONBUS_H
