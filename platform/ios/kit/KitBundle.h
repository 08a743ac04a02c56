// Kel::KitBundle: the application bundle, the counterpart of the main
// bundle: its folder, its resources and the keys of its Info.plist (read
// with libplist, XML or binary). A game folder without an Info.plist is a
// bundle with an empty dictionary.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
#define KEL_PLATFORM_IOS_KIT_KITBUNDLE_H

#include <plist/plist.h>

#include <string>
#include <vector>

namespace Kel {

class KitBundle
{
public:
    static KitBundle& Main();

    KitBundle();
    ~KitBundle();
    KitBundle(const KitBundle&) = delete;
    KitBundle& operator=(const KitBundle&) = delete;

    // Points the bundle at a folder and reads its Info.plist. False (with a
    // log line) when the file exists but cannot be read; the dictionary is
    // then empty.
    bool Load(const char* folder);

    const std::string& GetPath() const { return fPath; }
    // Full path of a file of the bundle, empty when there is none.
    std::string PathForResource(const char* name) const;

    // The value of the key of the top dictionary, null when missing. Owned
    // by the bundle.
    plist_t ObjectForInfoDictionaryKey(const char* key) const;

    // The key's value read as a flag the way a property list's boolValue
    // reads it: true for a true boolean, a nonzero number, or a string that
    // begins with Y, y, T, t or a nonzero digit.
    bool GetBool(const char* key) const;
    // True and the text when the key holds a string.
    bool GetString(const char* key, std::string& out) const;
    // CFBundleIdentifier, else one made from the folder's name.
    std::string GetBundleIdentifier() const;

    // Strings of an array value (other elements are skipped).
    static std::vector<std::string> StringsOfArray(plist_t array);
    static bool IsString(plist_t node, std::string* out = nullptr);

private:
    std::string fPath;
    plist_t fInfo;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITBUNDLE_H
