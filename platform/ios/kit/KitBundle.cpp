#include "platform/ios/kit/KitBundle.h"

#include "Log.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace Kel {

KitBundle& KitBundle::Main()
{
    static KitBundle* sMain = new KitBundle();
    return *sMain;
}

KitBundle::KitBundle()
:   fPath("."),
    fInfo(nullptr)
{
}

KitBundle::~KitBundle()
{
    if (fInfo)
    {
        plist_free(fInfo);
    }
}

bool KitBundle::Load(const char* folder)
{
    if (fInfo)
    {
        plist_free(fInfo);
        fInfo = nullptr;
    }
    fPath = folder && *folder ? folder : ".";
    const std::string file = fPath + "/Info.plist";
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        return true; // no Info.plist: every key is missing
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    if (!bytes.empty())
    {
        plist_from_memory(bytes.data(), (uint32_t)bytes.size(), &root);
    }
    if (!root || PLIST_DICT != plist_get_node_type(root))
    {
        if (root)
        {
            plist_free(root);
        }
        Kel_Log("WARNING: %s is not a property list with a dictionary at the top; its keys are ignored\n",
                file.c_str());
        return false;
    }
    fInfo = root;
    return true;
}

std::string KitBundle::PathForResource(const char* name) const
{
    if (!name || !*name)
    {
        return std::string();
    }
    const std::string path = fPath + "/" + name;
    struct stat info;
    return 0 == stat(path.c_str(), &info) ? path : std::string();
}

plist_t KitBundle::ObjectForInfoDictionaryKey(const char* key) const
{
    return fInfo && key ? plist_dict_get_item(fInfo, key) : nullptr;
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

std::string KitBundle::GetBundleIdentifier() const
{
    std::string identifier;
    if (GetString("CFBundleIdentifier", identifier) && !identifier.empty())
    {
        return identifier;
    }
    std::string name = fPath;
    while (name.size() > 1 && '/' == name.back())
    {
        name.pop_back();
    }
    const size_t slash = name.rfind('/');
    if (std::string::npos != slash)
    {
        name = name.substr(slash + 1);
    }
    std::string clean;
    for (char c : name)
    {
        clean += (isalnum((unsigned char)c) || '-' == c || '.' == c) ? c : '-';
    }
    return "com.zolvin.game." + (clean.empty() || "." == clean ? std::string("app") : clean);
}

std::vector<std::string> KitBundle::StringsOfArray(plist_t array)
{
    std::vector<std::string> strings;
    if (!array || PLIST_ARRAY != plist_get_node_type(array))
    {
        return strings;
    }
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
