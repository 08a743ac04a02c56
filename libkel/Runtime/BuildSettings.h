// Kel::BuildSettings: a game's build.settings read as the phone's build step
// reads it into the application's Info.plist. The file is Lua that sets the
// global table `settings`; its `orientation` (`default` and `supported`,
// named "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"
// or "landscape") gives the orientation keys, and every entry of its
// `iphone.plist` table becomes a key of its own (an entry there wins over
// the orientation keys). The file runs in a Lua state of its own with the
// base library only: it describes the game, it does not run it.
//
// The host reads a game folder without an Info.plist through it, and the
// archive tool writes a bundle's Info.plist with it.
#ifndef KEL_BUILD_SETTINGS_H
#define KEL_BUILD_SETTINGS_H

#include <string>

namespace Kel {

class BuildSettings
{
public:
    static const char kFileName[]; // "build.settings"

    // An XML property list whose top dictionary holds the keys the folder's
    // build.settings gives, and CFBundleDisplayName = displayName when one
    // is given and the file sets none. Without the file, only that name; a
    // file that does not run or sets no table gives no keys, with a
    // warning in the log.
    static std::string InfoPlist(const std::string& folder, const char* displayName);

    // Whether the folder holds a build.settings file.
    static bool Exists(const std::string& folder);
};

} // namespace Kel

#endif // KEL_BUILD_SETTINGS_H
