/*
 * Owns one private connection to the session bus, made on the first GetConnection and replaced
 * once it is found closed. Call sends every method call through GetConnection and waits
 * synchronously up to the given timeout. It turns a GLib failure into a string. Reset closes and
 * drops the connection; the next GetConnection then makes a new one.
 */
#include "platform/ios/kit/KitSessionBus.h"

#include <gio/gio.h>

#include <cstdlib>

#include <unistd.h>

namespace Kel {

namespace {

// Whether the session names a bus. Without one GLib would try to start a
// bus of its own (dbus-launch on an X display), which is not the desktop's.
bool SessionHasBus()
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty variable counts as unset.
    if (address && *address)
    {
        return true;
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // Otherwise the bus socket must exist in the runtime directory: with XDG_RUNTIME_DIR set to D,
    // the file D/bus.
    return runtime && *runtime && 0 == access((std::string(runtime) + "/bus").c_str(), F_OK);
}

} // anonymous namespace

KitSessionBus& KitSessionBus::Shared()
{
    // Allocated once and never destroyed, since the destructor is deleted, so it stays usable for
    // the whole process.
    static KitSessionBus* sShared = new KitSessionBus();
    return *sShared;
}

KitSessionBus::KitSessionBus()
:   fConnection(nullptr)
{
}

GDBusConnection* KitSessionBus::GetConnection()
{
    // A connection the other side closed is dropped here, so the bus is reached anew instead of
    // failing every call.
    if (fConnection && g_dbus_connection_is_closed(fConnection))
    {
        Reset();
    }
    // With no bus named by the session, null comes back and nothing is started.
    if (fConnection || !SessionHasBus())
    {
        return fConnection;
    }
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address)
    {
        // The flags make GLib authenticate as a client and register with the bus, which a
        // connection made from a bare address would otherwise skip.
        fConnection = g_dbus_connection_new_for_address_sync(
            address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                          | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    // The error is dropped; fConnection stays null and the next call tries again.
    if (error)
    {
        g_error_free(error);
    }
    return fConnection;
}

GVariant* KitSessionBus::Call(const char* service, const char* path, const char* interface, const char* method,
                              GVariant* parameters, const char* replyType, int timeoutMs, std::string* error)
{
    GDBusConnection* connection = GetConnection();
    if (!connection)
    {
        // ref_sink then unref frees a floating parameters value as the call would have consumed
        // it, while one the caller owns keeps its reference.
        if (parameters)
        {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        if (error)
        {
            *error = "no session bus";
        }
        return nullptr;
    }
    GError* failure = nullptr;
    // A null replyType accepts a reply of any type.
    GVariant* reply = g_dbus_connection_call_sync(connection, service, path, interface, method, parameters,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &failure);
    if (failure)
    {
        if (error)
        {
            // Prefers the remote D-Bus error name; a local failure such as a timeout has none and
            // gives its message instead.
            gchar* name = g_dbus_error_get_remote_error(failure);
            *error = name ? name : failure->message;
            g_free(name);
        }
        g_error_free(failure);
    }
    // Null whenever failure was set.
    return reply;
}

void KitSessionBus::Reset()
{
    if (fConnection)
    {
        // Closed at once, so that the bus forgets what it held for us
        // before the next connection asks again.
        g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
        g_object_unref(fConnection);
        fConnection = nullptr;
    }
}

} // namespace Kel
