// Kel::KitBundle: an application bundle on disk: a folder whose resources
// sit at its top level, with an optional Info.plist (binary or XML) for the
// application's identity and the host's settings. A game folder without an
// Info.plist takes the keys its build.settings gives (BuildSettings), as
// the phone's build step writes them into the bundle. The main bundle is the
// game the process runs; the host sets its folder at launch, and until then
// it is the working folder.
#ifndef KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
#define KEL_PLATFORM_IOS_KIT_KITBUNDLE_H

#include <plist/plist.h>

#include <map>
#include <string>
#include <vector>

namespace Kel {

class KitBundle
{
public:
    static const KitBundle& MainBundle();
    static void SetMainBundlePath(const char* path);

    // A bundle over the folder (made absolute when it exists). An Info.plist
    // that is not a property list with a dictionary at the top is reported
    // in the log and read as empty.
    explicit KitBundle(const char* path);
    ~KitBundle();
    KitBundle(const KitBundle&) = delete;
    KitBundle& operator=(const KitBundle&) = delete;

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
    // The identifier made from the folder, whatever Info.plist says.
    std::string FolderIdentifier() const;

    // The value of the key of the top dictionary, null when missing. Owned
    // by the bundle.
    plist_t ObjectForInfoDictionaryKey(const char* key) const;
    // The key's value read as a flag the way a property list's boolValue
    // reads it: true for a true boolean, a nonzero number, or a string that
    // begins with Y, y, T, t or a nonzero digit.
    bool GetBool(const char* key) const;
    // True and the text when the key holds a string.
    bool GetString(const char* key, std::string& out) const;

    // Strings of an array value (other elements are skipped).
    static std::vector<std::string> StringsOfArray(plist_t array);
    static bool IsString(plist_t node, std::string* out = nullptr);

private:
    std::string fPath;
    std::map<std::string, std::string> fInfo;
    plist_t fInfoPlist;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
