// Kel::KitDesktopSettings: the desktop's appearance and accessibility
// settings that a game may follow, read from the settings portal
// (org.freedesktop.portal.Settings on the session's D-Bus), which every
// desktop environment serves from its own configuration:
//   - dark style: org.freedesktop.appearance color-scheme is 1 (prefer
//     dark); 0 (no preference) and 2 (prefer light) are not dark;
//   - reduced motion: org.gnome.desktop.interface enable-animations is
//     false, or (on KDE) org.kde.kdeglobals.KDE AnimationDurationFactor
//     is 0.
// Each question asks the portal at that moment, so a game sees a change of
// the setting the next time it asks. Without a session bus, a portal or
// the setting, the answer is false.
//
// The portal's ReadOne is asked first; a portal older than it answers Read,
// whose value comes wrapped in one more variant.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITDESKTOPSETTINGS_H
#define KEL_PLATFORM_IOS_KIT_KITDESKTOPSETTINGS_H

typedef struct _GVariant GVariant;

namespace Kel {

class KitDesktopSettings
{
public:
    static bool PrefersDarkStyle();
    static bool ReducesMotion();

private:
    // The setting's value (to be released with g_variant_unref), null when
    // it cannot be read.
    static GVariant* Read(const char* nameSpace, const char* key);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITDESKTOPSETTINGS_H
