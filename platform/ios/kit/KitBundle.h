// Kel::KitBundle: an application bundle on disk: a folder whose resources
// sit at its top level, with an optional Info.plist (binary or XML) for the
// application's identity. The main bundle is the game the process runs; the
// host sets its folder at launch, and until then it is the working folder.
#ifndef KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
#define KEL_PLATFORM_IOS_KIT_KITBUNDLE_H

#include <map>
#include <string>

namespace Kel {

class KitBundle
{
public:
    static const KitBundle& MainBundle();
    static void SetMainBundlePath(const char* path);

    // A bundle over the folder (made absolute when it exists).
    explicit KitBundle(const char* path);

    const std::string& BundlePath() const { return fPath; }
    // Where the resources are: the bundle folder itself.
    const std::string& ResourcePath() const { return fPath; }

    // The resource's path when the file exists (the name with ".type"
    // appended for a non-empty type), looked for at the top level and then
    // in the "Base.lproj" and "en.lproj" folders; empty when not found.
    std::string PathForResource(const char* name, const char* type) const;

    // A string value of Info.plist; empty when absent.
    std::string InfoString(const char* key) const;
    // CFBundleIdentifier, or an identifier made from the folder when the
    // bundle has none: the folder's name and a hash of its path, so that two
    // games in folders of the same name keep their data apart.
    std::string BundleIdentifier() const;

private:
    std::string fPath;
    std::map<std::string, std::string> fInfo;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
