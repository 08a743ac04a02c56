#include "platform/ios/kit/KitBundle.h"

#include "platform/ios/kit/KitFileManager.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace Kel {

namespace {

std::unique_ptr<KitBundle>& MainBundleSlot()
{
    static std::unique_ptr<KitBundle>* slot = new std::unique_ptr<KitBundle>();
    return *slot;
}

void ReadInfo(const std::string& path, std::map<std::string, std::string>& info)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), (uint32_t)bytes.size(), &root);
    if (!root)
    {
        return;
    }
    if (PLIST_DICT == plist_get_node_type(root))
    {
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
            free(key);
        }
        free(it);
    }
    plist_free(root);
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
    MainBundleSlot().reset(new KitBundle(path && *path ? path : "."));
}

KitBundle::KitBundle(const char* path)
:   fPath(KitFileManager::AbsolutePath(path && *path ? path : ".")),
    fInfo()
{
    ReadInfo(fPath + "/Info.plist", fInfo);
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
    std::string identifier = InfoString("CFBundleIdentifier");
    if (!identifier.empty())
    {
        return identifier;
    }
    // FNV-1a of the absolute path.
    uint32_t hash = 2166136261u;
    for (unsigned char c : fPath)
    {
        hash = (hash ^ c) * 16777619u;
    }
    std::string name = fPath.substr(fPath.find_last_of('/') + 1);
    for (char& c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain)
        {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..")
    {
        name = "game";
    }
    char suffix[16];
    snprintf(suffix, sizeof(suffix), "-%08x", hash);
    return name + suffix;
}

} // namespace Kel
