// Kel::KitFileManager: files and the application's user folders.
//
// Every game has a home of its own under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) at zolvin/<bundle identifier>/, laid
// out as an application's sandbox: Documents/, Library/Application Support/,
// Library/Caches/ and tmp/. Documents, Library/Caches and tmp exist whenever
// they are asked for (they are made on first request, as an installed
// application finds them made); Application Support is made by whoever
// needs it. The game's own folder is never written.
#ifndef KEL_PLATFORM_IOS_KIT_KITFILEMANAGER_H
#define KEL_PLATFORM_IOS_KIT_KITFILEMANAGER_H

#include <cstdint>
#include <string>

namespace Kel {

class KitBundle;

class KitFileManager
{
public:
    enum SearchPathDirectory
    {
        kDocumentDirectory = 9,
        kCachesDirectory = 13,
        kApplicationSupportDirectory = 14,
    };

    // The first user-domain folder of the kind for the bundle's home; empty
    // for an unknown kind or when the folder cannot be made (documents and
    // caches only; application support is only named, not made).
    static std::string SearchPathForDirectory(SearchPathDirectory directory, const KitBundle& bundle);
    static std::string TemporaryDirectory(const KitBundle& bundle);
    // The bundle's home (not made), and its folder's name: the bundle
    // identifier when it names one folder, else the identifier made from
    // the game's folder.
    static std::string HomeDirectory(const KitBundle& bundle);
    static std::string HomeName(const KitBundle& bundle);
    // The name the game shows its user: its CFBundleDisplayName, else its
    // home's name.
    static std::string DisplayName(const KitBundle& bundle);

    static bool FileExistsAtPath(const char* path, bool* isDirectory = nullptr);
    // mkdir, with intermediate folders when asked; an existing folder is
    // success. error receives the system's text on failure.
    static bool CreateDirectoryAtPath(const char* path, bool intermediate, std::string& error);
    // The size of a file; 0 (and found false) when it has no attributes.
    static uint64_t FileSizeAtPath(const char* path, bool& found);

    // Extended attributes. Linux keeps attributes of programs in the "user."
    // namespace; the name is given without it. Answer 0 or an errno value.
    static int SetExtendedAttribute(const char* path, const char* name, const void* value, size_t size);
    // length receives the attribute's size; ENODATA when it is missing.
    static int GetExtendedAttribute(const char* path, const char* name, void* value, size_t capacity,
                                    size_t& length);

    // The path made absolute against the working folder, "." and ".."
    // resolved when it exists.
    static std::string AbsolutePath(const char* path);

    // Unicode compatibility decomposition (NFKD) of UTF-8 text; text that is
    // not UTF-8 comes back unchanged.
    static std::string DecomposedString(const char* text);

    // directory + "/" + component, without doubling the separator.
    static std::string AppendPathComponent(const std::string& directory, const std::string& component);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFILEMANAGER_H
