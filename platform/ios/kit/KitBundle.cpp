/*
 * Reads a game folder's identity and settings. The constructor parses Info.plist with libplist, or
 * else the Info.plist text that BuildSettings builds from build.settings. It copies every
 * top-level string value into fInfo for InfoString and keeps the whole parsed tree in fInfoPlist,
 * which the typed getters read in place until the destructor frees it. One process-wide main
 * bundle sits in a slot made on first use: MainBundle fills it lazily with the working folder, and
 * SetMainBundlePath replaces it.
 */
#include "platform/ios/kit/KitBundle.h"

#include "platform/ios/kit/KitFileManager.h"

#include "Runtime/BuildSettings.h"
#include "Core/Log.h"

#include <plist/plist.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace Kel {

namespace {

std::unique_ptr<KitBundle>& MainBundleSlot()
{
    // The slot is allocated once and never destroyed, so it stays usable while other statics are
    // torn down at exit.
    static std::unique_ptr<KitBundle>* slot = new std::unique_ptr<KitBundle>();
    return *slot;
}

// The property list of the bytes read from path; null (with a warning) when
// they hold no dictionary at the top.
plist_t ParseInfo(const std::string& bytes, const std::string& path, std::map<std::string, std::string>& info)
{
    plist_t root = nullptr;
    if (!bytes.empty())
    {
        // plist_from_memory takes binary and XML property lists alike; empty bytes skip parsing
        // and lead to the warning below.
        plist_from_memory(bytes.data(), (uint32_t)bytes.size(), &root);
    }
    if (!root || PLIST_DICT != plist_get_node_type(root))
    {
        if (root)
        {
            plist_free(root);
        }
        Kel_Log("WARNING: %s is not a property list with a dictionary at the top; its keys are ignored\n",
                path.c_str());
        return nullptr;
    }
    // Only string values are copied into the map; numbers, booleans and containers stay reachable
    // only through the returned tree.
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;)
    {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, it, &key, &value);
        if (!key)
        {
            break;
        }
        if (value && PLIST_STRING == plist_get_node_type(value))
        {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            if (text)
            {
                info[key] = text;
                free(text);
            }
        }
        // libplist hands out the key and the text as copies that the caller must free.
        free(key);
    }
    free(it);
    // The caller owns the returned root and must release it with plist_free.
    return root;
}

// Info.plist, or for a folder without one the keys its build.settings gives,
// as the phone's build step writes them.
plist_t ReadInfo(const std::string& folder, std::map<std::string, std::string>& info)
{
    const std::string path = folder + "/Info.plist";
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        // With neither file present the result is a null tree and an empty map, so every key reads
        // as absent.
        if (!BuildSettings::Exists(folder))
        {
            return nullptr;
        }
        return ParseInfo(BuildSettings::InfoPlist(folder, nullptr), folder + "/" + BuildSettings::kFileName, info);
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseInfo(bytes, path, info);
}

} // anonymous namespace

const KitBundle& KitBundle::MainBundle()
{
    std::unique_ptr<KitBundle>& slot = MainBundleSlot();
    if (!slot)
    {
        slot.reset(new KitBundle("."));
    }
    return *slot;
}

void KitBundle::SetMainBundlePath(const char* path)
{
    // The previous bundle is destroyed here, so a reference returned by an earlier MainBundle call
    // must not be held across this call.
    MainBundleSlot().reset(new KitBundle(path && *path ? path : "."));
}

KitBundle::KitBundle(const char* path)
:   fPath(KitFileManager::AbsolutePath(path && *path ? path : ".")),
    fInfo(),
    fInfoPlist(nullptr)
{
    fInfoPlist = ReadInfo(fPath, fInfo);
}

KitBundle::~KitBundle()
{
    if (fInfoPlist)
    {
        plist_free(fInfoPlist);
    }
}

std::string KitBundle::PathForResource(const char* name, const char* type) const
{
    if (!name || !*name)
    {
        return std::string();
    }
    std::string file(name);
    if (type && *type)
    {
        file += ".";
        file += type;
    }
    // The first hit wins: for name "icon" and type "png", the top-level icon.png is taken over
    // Base.lproj/icon.png, which is taken over en.lproj/icon.png.
    static const char* const kFolders[] = { "", "Base.lproj/", "en.lproj/" };
    for (const char* folder : kFolders)
    {
        const std::string path = fPath + "/" + folder + file;
        if (KitFileManager::FileExistsAtPath(path.c_str()))
        {
            return path;
        }
    }
    return std::string();
}

std::string KitBundle::InfoString(const char* key) const
{
    auto it = key ? fInfo.find(key) : fInfo.end();
    return it == fInfo.end() ? std::string() : it->second;
}

std::string KitBundle::BundleIdentifier() const
{
    const std::string identifier = InfoString("CFBundleIdentifier");
    // An empty CFBundleIdentifier counts as none.
    return identifier.empty() ? FolderIdentifier() : identifier;
}

std::string KitBundle::FolderIdentifier() const
{
    // FNV-1a of the absolute path.
    uint32_t hash = 2166136261u;
    for (unsigned char c : fPath)
    {
        hash = (hash ^ c) * 16777619u;
    }
    // This is the last path component; when the path has no slash, npos + 1 wraps to 0 and the
    // whole path is taken.
    std::string name = fPath.substr(fPath.find_last_of('/') + 1);
    for (char& c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain)
        {
            c = '_';
        }
    }
    // A path that ends in a slash leaves an empty name; that name and the dot names all become
    // "game".
    if (name.empty() || name == "." || name == "..")
    {
        name = "game";
    }
    char suffix[16];
    // For the folder /games/My Game the result is My_Game, a dash, then the hash as eight
    // lowercase hex digits; the 16-byte buffer holds the 10 bytes the suffix needs.
    snprintf(suffix, sizeof(suffix), "-%08x", hash);
    return name + suffix;
}

plist_t KitBundle::ObjectForInfoDictionaryKey(const char* key) const
{
    // The node belongs to fInfoPlist and is valid only while this bundle lives.
    return fInfoPlist && key ? plist_dict_get_item(fInfoPlist, key) : nullptr;
}

bool KitBundle::IsString(plist_t node, std::string* out)
{
    if (!node || PLIST_STRING != plist_get_node_type(node))
    {
        return false;
    }
    if (out)
    {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        *out = text ? text : "";
        free(text);
    }
    return true;
}

bool KitBundle::GetBool(const char* key) const
{
    plist_t node = ObjectForInfoDictionaryKey(key);
    if (!node)
    {
        return false;
    }
    switch (plist_get_node_type(node))
    {
        case PLIST_BOOLEAN:
        {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return 0 != value;
        }
        case PLIST_UINT:
        {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return 0 != value;
        }
        case PLIST_REAL:
        {
            double value = 0.0;
            plist_get_real_val(node, &value);
            return 0.0 != value;
        }
        case PLIST_STRING:
        {
            std::string text;
            IsString(node, &text);
            // The string is skipped past leading blanks, one sign and leading zeros, and the next
            // character decides. "  -007" reaches '7' and gives true; "0" reaches the end and
            // "0.5" reaches '.', so both give false; "yes" gives true.
            size_t i = 0;
            while (i < text.size() && isspace((unsigned char)text[i]))
            {
                ++i;
            }
            if (i < text.size() && ('+' == text[i] || '-' == text[i]))
            {
                ++i;
            }
            while (i < text.size() && '0' == text[i])
            {
                ++i;
            }
            const char c = i < text.size() ? text[i] : '\0';
            return 'Y' == c || 'y' == c || 'T' == c || 't' == c || (c >= '1' && c <= '9');
        }
        default:
            return false;
    }
}

bool KitBundle::GetString(const char* key, std::string& out) const
{
    return IsString(ObjectForInfoDictionaryKey(key), &out);
}

std::vector<std::string> KitBundle::StringsOfArray(plist_t array)
{
    std::vector<std::string> strings;
    if (!array || PLIST_ARRAY != plist_get_node_type(array))
    {
        return strings;
    }
    // Items that are not strings are skipped, and the rest keep their order.
    const uint32_t n = plist_array_get_size(array);
    for (uint32_t i = 0; i < n; ++i)
    {
        std::string text;
        if (IsString(plist_array_get_item(array, i), &text))
        {
            strings.push_back(text);
        }
    }
    return strings;
}

} // namespace Kel
