/*
 * Maps a game's bundle to per-user folders under the XDG data home, as zolvin/<name>, and wraps
 * POSIX file calls. These cover existence, recursive folder making, size, extended attributes in
 * the "user." namespace, absolute paths, Unicode decomposition and path joining.
 * CreateDirectoryAtPath reports failure through a message string. The attribute calls return
 * errno, or 0 on success.
 */
#include "platform/ios/kit/KitFileManager.h"

#include "platform/ios/kit/KitBundle.h"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Kel {

namespace {

std::string UserDataFolder()
{
    // XDG_DATA_HOME counts only when absolute; then HOME/.local/share is tried, and /tmp is the
    // last resort. For example, HOME=/home/u with no XDG_DATA_HOME gives /home/u/.local/share.
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && '/' == xdg[0])
    {
        return xdg;
    }
    const char* home = getenv("HOME");
    if (home && '/' == home[0])
    {
        return std::string(home) + "/.local/share";
    }
    return "/tmp";
}

// The folder, made when missing; empty when it cannot be made.
std::string Made(const std::string& path)
{
    std::string error;
    // The error text is dropped; callers only see the empty result.
    return KitFileManager::CreateDirectoryAtPath(path.c_str(), true, error) ? path : std::string();
}

std::string AttributeName(const char* name)
{
    // The name is placed in the Linux "user." namespace; a null name gives just "user.".
    return std::string("user.") + (name ? name : "");
}

} // anonymous namespace

std::string KitFileManager::HomeName(const KitBundle& bundle)
{
    // The identifier names one folder inside zolvin/: one that would name
    // another place ("a/b", "..", "../x") or none at all gives way to the
    // name made from the game's folder.
    const std::string identifier = bundle.BundleIdentifier();
    // "com.x.game" is kept. "../x", "a/b" and even "a..b" are rejected because they contain ".."
    // or '/', and the folder identifier is used instead.
    const bool safe = !identifier.empty() && identifier.size() <= 200 && identifier != "."
                      && std::string::npos == identifier.find('/') && std::string::npos == identifier.find("..")
                      && std::string::npos == identifier.find('\0');
    return safe ? identifier : bundle.FolderIdentifier();
}

std::string KitFileManager::DisplayName(const KitBundle& bundle)
{
    std::string name;
    if (!bundle.GetString("CFBundleDisplayName", name))
    {
        name = HomeName(bundle);
    }
    return name;
}

std::string KitFileManager::HomeDirectory(const KitBundle& bundle)
{
    return UserDataFolder() + "/zolvin/" + HomeName(bundle);
}

std::string KitFileManager::SearchPathForDirectory(SearchPathDirectory directory, const KitBundle& bundle)
{
    const std::string home = HomeDirectory(bundle);
    switch (directory)
    {
        case kDocumentDirectory:
            return Made(home + "/Documents");
        case kCachesDirectory:
            return Made(home + "/Library/Caches");
        case kApplicationSupportDirectory:
            // Unlike Documents and Caches, this folder is not made here.
            return home + "/Library/Application Support";
    }
    // Reached only for a value outside the listed enumerators.
    return std::string();
}

std::string KitFileManager::TemporaryDirectory(const KitBundle& bundle)
{
    return Made(HomeDirectory(bundle) + "/tmp");
}

bool KitFileManager::FileExistsAtPath(const char* path, bool* isDirectory)
{
    struct stat info;
    // A null path counts as missing, and then *isDirectory is set to false.
    const bool exists = path && 0 == stat(path, &info);
    if (isDirectory)
    {
        *isDirectory = exists && S_ISDIR(info.st_mode);
    }
    return exists;
}

bool KitFileManager::CreateDirectoryAtPath(const char* path, bool intermediate, std::string& error)
{
    if (!path || !*path)
    {
        error = "no path";
        return false;
    }
    bool isDirectory = false;
    // An existing folder is success; an existing file fails with EEXIST's message.
    if (FileExistsAtPath(path, &isDirectory))
    {
        if (isDirectory)
        {
            return true;
        }
        error = strerror(EEXIST);
        return false;
    }
    if (intermediate)
    {
        std::string parent(path);
        // Parents are made first, recursing upward until one exists. slash > 0 stops at the root,
        // so "/a" makes no parent.
        const size_t slash = parent.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
        {
            parent.resize(slash);
            if (!CreateDirectoryAtPath(parent.c_str(), true, error))
            {
                return false;
            }
        }
    }
    // A folder appearing between the check and mkdir is accepted, then verified below to be a
    // directory.
    if (0 != mkdir(path, 0755) && EEXIST != errno)
    {
        error = strerror(errno);
        return false;
    }
    if (!FileExistsAtPath(path, &isDirectory) || !isDirectory)
    {
        error = strerror(EEXIST);
        return false;
    }
    return true;
}

uint64_t KitFileManager::FileSizeAtPath(const char* path, bool& found)
{
    struct stat info;
    found = path && 0 == stat(path, &info);
    // A missing file gives size 0 with found false.
    return found ? (uint64_t)info.st_size : 0;
}

int KitFileManager::SetExtendedAttribute(const char* path, const char* name, const void* value, size_t size)
{
    return 0 == setxattr(path, AttributeName(name).c_str(), value, size, 0) ? 0 : errno;
}

int KitFileManager::GetExtendedAttribute(const char* path, const char* name, void* value, size_t capacity,
                                         size_t& length)
{
    // Calling getxattr with capacity 0 gives the value's size without copying it.
    const ssize_t n = getxattr(path, AttributeName(name).c_str(), value, capacity);
    if (n < 0)
    {
        length = 0;
        return errno;
    }
    length = (size_t)n;
    return 0;
}

std::string KitFileManager::AbsolutePath(const char* path)
{
    if (!path || !*path)
    {
        return std::string();
    }
    char resolved[PATH_MAX];
    // realpath needs the path to exist. Failing that, an absolute path comes back as given, and a
    // relative one is joined to the working folder without resolving.
    if (realpath(path, resolved))
    {
        return resolved;
    }
    if ('/' == path[0])
    {
        return path;
    }
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) ? AppendPathComponent(cwd, path) : std::string(path);
}

std::string KitFileManager::DecomposedString(const char* text)
{
    if (!text)
    {
        return std::string();
    }
    // G_NORMALIZE_ALL is NFKD. Invalid UTF-8 yields null, and the text then comes back unchanged.
    gchar* decomposed = g_utf8_normalize(text, -1, G_NORMALIZE_ALL);
    if (!decomposed)
    {
        return text;
    }
    std::string result(decomposed);
    g_free(decomposed);
    return result;
}

std::string KitFileManager::AppendPathComponent(const std::string& directory, const std::string& component)
{
    if (directory.empty())
    {
        return component;
    }
    std::string result(directory);
    size_t start = 0;
    // Leading slashes of the component are skipped, so "/a/" with "//b" gives "/a/b".
    while (start < component.size() && '/' == component[start])
    {
        ++start;
    }
    if ('/' != result.back())
    {
        result += '/';
    }
    result.append(component, start, std::string::npos);
    // A trailing separator of the directory alone (an empty component) goes.
    while (result.size() > 1 && '/' == result.back() && start >= component.size())
    {
        result.pop_back();
    }
    return result;
}

} // namespace Kel
