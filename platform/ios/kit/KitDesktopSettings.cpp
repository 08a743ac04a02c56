/*
 * Asks the desktop settings portal on the session bus for one setting at a time and turns the
 * answer into a yes or no. Read calls ReadOne with a one-second timeout and falls back to Read
 * only when the bus reports ReadOne as an unknown method. It then strips every variant layer from
 * the reply. PrefersDarkStyle and ReducesMotion test the unwrapped value's type and content and
 * release it; any failure along the way answers false.
 */
#include "platform/ios/kit/KitDesktopSettings.h"

#include "platform/ios/kit/KitSessionBus.h"

#include <gio/gio.h>

#include <string>

namespace Kel {

namespace {

const char kService[] = "org.freedesktop.portal.Desktop";
const char kPath[] = "/org/freedesktop/portal/desktop";
const char kInterface[] = "org.freedesktop.portal.Settings";
const int kTimeoutMs = 1000;

// The value inside any number of variant wrappings.
GVariant* Unwrap(GVariant* value)
{
    // This takes over the reference it is given. Each wrapper is released once its content is
    // taken, so the caller ends up owning only the innermost value. Null passes straight through.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT))
    {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    return value;
}

// A number setting of any of the integer or floating types a desktop may
// store it as; false when it is none of them.
bool AsNumber(GVariant* value, double& number)
{
    // Every integer width and double is widened to double, so callers can compare one type
    // whatever the desktop stores. Strings, booleans and other kinds give false.
    const GVariantClass kind = g_variant_classify(value);
    switch (kind)
    {
        case G_VARIANT_CLASS_BYTE: number = g_variant_get_byte(value); return true;
        case G_VARIANT_CLASS_INT16: number = g_variant_get_int16(value); return true;
        case G_VARIANT_CLASS_UINT16: number = g_variant_get_uint16(value); return true;
        case G_VARIANT_CLASS_INT32: number = g_variant_get_int32(value); return true;
        case G_VARIANT_CLASS_UINT32: number = g_variant_get_uint32(value); return true;
        case G_VARIANT_CLASS_INT64: number = (double)g_variant_get_int64(value); return true;
        case G_VARIANT_CLASS_UINT64: number = (double)g_variant_get_uint64(value); return true;
        case G_VARIANT_CLASS_DOUBLE: number = g_variant_get_double(value); return true;
        default: return false;
    }
}

} // anonymous namespace

GVariant* KitDesktopSettings::Read(const char* nameSpace, const char* key)
{
    KitSessionBus& bus = KitSessionBus::Shared();
    std::string error;
    // The error text is asked for only here. It tells an older portal, which lacks ReadOne, apart
    // from other failures, which are not retried.
    GVariant* reply = bus.Call(kService, kPath, kInterface, "ReadOne", g_variant_new("(ss)", nameSpace, key),
                               "(v)", kTimeoutMs, &error);
    if (!reply && "org.freedesktop.DBus.Error.UnknownMethod" == error)
    {
        reply = bus.Call(kService, kPath, kInterface, "Read", g_variant_new("(ss)", nameSpace, key), "(v)",
                         kTimeoutMs);
    }
    if (!reply)
    {
        return nullptr;
    }
    // The reply is a tuple holding one variant. Its child is taken as a new reference before the
    // reply itself is released.
    GVariant* value = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    return Unwrap(value);
}

bool KitDesktopSettings::PrefersDarkStyle()
{
    GVariant* value = Read("org.freedesktop.appearance", "color-scheme");
    if (!value)
    {
        return false;
    }
    double scheme = 0.0;
    // Only a numeric 1 counts as dark; 0, 2 or a value that is not a number answer false.
    const bool dark = AsNumber(value, scheme) && 1.0 == scheme;
    g_variant_unref(value);
    return dark;
}

bool KitDesktopSettings::ReducesMotion()
{
    // When the GNOME key can be read at all, its answer is final and the KDE key is never asked.
    if (GVariant* value = Read("org.gnome.desktop.interface", "enable-animations"))
    {
        // A value that is not a boolean counts as motion not reduced.
        const bool off = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value);
        g_variant_unref(value);
        return off;
    }
    if (GVariant* value = Read("org.kde.kdeglobals.KDE", "AnimationDurationFactor"))
    {
        // KDE stores its settings as text.
        double factor = 1.0;
        bool known = AsNumber(value, factor);
        // g_ascii_strtod parses the same way in every locale. A text with no leading number leaves
        // end at text, so it stays unknown. For example, "0" answers true, while "0.5" and "abc"
        // answer false.
        if (!known && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        {
            const char* text = g_variant_get_string(value, nullptr);
            char* end = nullptr;
            factor = g_ascii_strtod(text, &end);
            known = end != text;
        }
        g_variant_unref(value);
        return known && 0.0 == factor;
    }
    return false;
}

} // namespace Kel
