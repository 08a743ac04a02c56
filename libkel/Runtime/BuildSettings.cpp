/*
 * Turns a game's build.settings file into the text of an iOS Info.plist. InfoPlist runs the file
 * in a fresh Lua state with only the base library and an instruction limit, then hands its global
 * table settings to Entries. Entries writes the iphone.plist entries first, each converted by
 * AppendValue, then adds the orientation keys and the display name for any key the plist did not
 * set. A failure to read the settings is logged and leaves a dictionary holding only the display
 * name, when one is given.
 */
#include "Runtime/BuildSettings.h"

#include "Core/Log.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace Kel {

const char BuildSettings::kFileName[] = "build.settings";

namespace {

// Nested tables of a plist entry deeper than this are left out: a table
// that holds itself would never end.
const int kMaxDepth = 32;

// A settings file is a few tables: one that runs this long never ends.
const int kMaxInstructions = 10000000;

// Installed as a count hook, it runs after kMaxInstructions instructions; its error ends the pcall
// that runs the settings file.
void StopLongRun(lua_State* L, lua_Debug*)
{
    luaL_error(L, "runs too long");
}

struct Orientation
{
    const char* setting;
    const char* plistName;
};

// "landscape" maps to the same plist name as landscapeRight, so the supported list keeps only one
// of the two.
const Orientation kOrientations[] = {
    { "portrait", "UIInterfaceOrientationPortrait" },
    { "portraitUpsideDown", "UIInterfaceOrientationPortraitUpsideDown" },
    { "landscapeLeft", "UIInterfaceOrientationLandscapeLeft" },
    { "landscapeRight", "UIInterfaceOrientationLandscapeRight" },
    { "landscape", "UIInterfaceOrientationLandscapeRight" },
};

// The Info.plist name of the orientation at the stack index; null for a
// value that names none.
const char* PlistOrientation(lua_State* L, int index)
{
    // Only actual strings match; a number is never converted.
    if (LUA_TSTRING != lua_type(L, index))
    {
        return nullptr;
    }
    const char* name = lua_tostring(L, index);
    for (const Orientation& o : kOrientations)
    {
        if (0 == strcmp(o.setting, name))
        {
            return o.plistName;
        }
    }
    return nullptr;
}

// Escaping &, < and > is enough for element text; the length lets a Lua string with embedded zero
// bytes be written whole.
void AppendEscaped(std::string& out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        switch (text[i])
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += text[i]; break;
        }
    }
}

void AppendKey(std::string& out, const std::string& indent, const char* key)
{
    out += indent + "<key>";
    AppendEscaped(out, key, strlen(key));
    out += "</key>\n";
}

void AppendString(std::string& out, const std::string& indent, const char* text, size_t length)
{
    out += indent + "<string>";
    AppendEscaped(out, text, length);
    out += "</string>\n";
}

// A table is an array when its key count equals its length: {1, 2, 3} has 3 keys and length 3,
// while {1, 2, x = 1} has 3 keys and length 2 and so is a dictionary. An empty table counts as an
// array. Each value is popped, leaving the key for the next lua_next.
bool IsSequence(lua_State* L, int table)
{
    const size_t n = lua_objlen(L, table);
    size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        lua_pop(L, 1);
        ++count;
    }
    return count == n;
}

// The value at the stack index as a plist value; false (nothing written)
// for a value a property list cannot hold.
bool AppendValue(lua_State* L, int index, std::string& out, const std::string& indent, int depth)
{
    switch (lua_type(L, index))
    {
        case LUA_TBOOLEAN:
            out += indent + (lua_toboolean(L, index) ? "<true/>\n" : "<false/>\n");
            return true;
        case LUA_TNUMBER:
        {
            const lua_Number v = lua_tonumber(L, index);
            if (!std::isfinite(v))
            {
                return false;
            }
            char text[64];
            // Whole numbers below 9e15 in magnitude, where a double still holds every integer
            // exactly, become integers: 3.0 gives <integer>3</integer>. 2.5 and 1e16 are reals,
            // written with 17 significant digits so they read back the same.
            if (v == std::floor(v) && std::fabs(v) < 9.0e15)
            {
                snprintf(text, sizeof text, "<integer>%.0f</integer>\n", v);
            }
            else
            {
                snprintf(text, sizeof text, "<real>%.17g</real>\n", v);
            }
            out += indent + text;
            return true;
        }
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            AppendString(out, indent, text, length);
            return true;
        }
        case LUA_TTABLE:
        {
            // Entries starts at depth 1, so a table at depth 32 or below it is left out.
            if (depth >= kMaxDepth)
            {
                return false;
            }
            // The pushes below would shift a negative index, so it is made absolute: -1 with 5
            // values on the stack becomes 5.
            const int table = index < 0 ? lua_gettop(L) + index + 1 : index;
            const std::string inner = indent + "\t";
            if (IsSequence(L, table))
            {
                out += indent + "<array>\n";
                const int n = int(lua_objlen(L, table));
                for (int i = 1; i <= n; ++i)
                {
                    lua_rawgeti(L, table, i);
                    // An element that cannot be written is left out silently, and the later ones
                    // move up one place.
                    AppendValue(L, -1, out, inner, depth + 1);
                    lua_pop(L, 1);
                }
                out += indent + "</array>\n";
                return true;
            }
            // String keys in their order, so that the file is the same each
            // time; keys of other types have no place in a dictionary.
            std::vector<std::string> keys;
            lua_pushnil(L);
            while (lua_next(L, table))
            {
                lua_pop(L, 1);
                // Only string keys are read with lua_tostring: converting a number key in place
                // would confuse lua_next.
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    keys.push_back(lua_tostring(L, -1));
                }
            }
            std::sort(keys.begin(), keys.end());
            out += indent + "<dict>\n";
            for (const std::string& key : keys)
            {
                lua_getfield(L, table, key.c_str());
                std::string value;
                // The value goes into its own string first, so its key is written only when the
                // value is accepted.
                if (AppendValue(L, -1, value, inner, depth + 1))
                {
                    AppendKey(out, inner, key.c_str());
                    out += value;
                }
                lua_pop(L, 1);
            }
            out += indent + "</dict>\n";
            return true;
        }
        default:
            return false;
    }
}

// The dictionary entries of the settings table at the top of the stack.
std::string Entries(lua_State* L, const char* displayName)
{
    // An absolute index, so it stays valid while fields are pushed below.
    const int settings = lua_gettop(L);
    const std::string indent = "\t";
    std::string out;
    std::set<std::string> given; // keys of iphone.plist

    lua_getfield(L, settings, "iphone");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "plist");
        if (lua_istable(L, -1))
        {
            const int plist = lua_gettop(L);
            std::vector<std::string> keys;
            lua_pushnil(L);
            while (lua_next(L, plist))
            {
                lua_pop(L, 1);
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    keys.push_back(lua_tostring(L, -1));
                }
            }
            // Sorted so the same settings always give the same file.
            std::sort(keys.begin(), keys.end());
            for (const std::string& key : keys)
            {
                lua_getfield(L, plist, key.c_str());
                std::string value;
                if (AppendValue(L, -1, value, indent, 1))
                {
                    AppendKey(out, indent, key.c_str());
                    out += value;
                    // A key given here wins: add below skips every key in given.
                    given.insert(key);
                }
                else
                {
                    // Only a top-level value is reported; elements and fields dropped inside a
                    // table are left out without a warning.
                    Kel_Log("WARNING: %s: iphone.plist.%s is a %s, which an Info.plist cannot hold; left out\n",
                            BuildSettings::kFileName, key.c_str(), luaL_typename(L, -1));
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // The launch orientation and the others the game turns to, the default
    // first (the launch takes the first supported one when the device's is
    // not among them). Without a supported list the default is the only one.
    const char* launch = nullptr;
    std::vector<const char*> supported;
    lua_getfield(L, settings, "orientation");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "default");
        // A missing default is silent; any other value that names no orientation is warned about.
        launch = PlistOrientation(L, -1);
        if (!launch && !lua_isnil(L, -1))
        {
            Kel_Log("WARNING: %s: orientation.default names no orientation; left out\n", BuildSettings::kFileName);
        }
        lua_pop(L, 1);
        if (launch)
        {
            supported.push_back(launch);
        }
        // default has been popped, so -1 is the orientation table again.
        lua_getfield(L, -1, "supported");
        if (lua_istable(L, -1))
        {
            const int n = int(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i)
            {
                lua_rawgeti(L, -1, i);
                const char* name = PlistOrientation(L, -1);
                lua_pop(L, 1);
                // Entries are compared by plist name: default "landscape" with supported
                // {"landscapeRight", "portrait"} gives LandscapeRight then Portrait. Entries
                // naming no orientation are skipped silently.
                if (name && std::find_if(supported.begin(), supported.end(), [name](const char* s) {
                                return 0 == strcmp(s, name);
                            }) == supported.end())
                {
                    supported.push_back(name);
                }
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // With no usable default, the first supported orientation is the launch one.
    if (!launch && !supported.empty())
    {
        launch = supported.front();
    }

    auto add = [&](const char* key, auto&& write) {
        if (!given.count(key))
        {
            AppendKey(out, indent, key);
            write();
        }
    };
    if (launch)
    {
        add("ContentOrientation", [&] { AppendString(out, indent, launch, strlen(launch)); });
        add("UIInterfaceOrientation", [&] { AppendString(out, indent, launch, strlen(launch)); });
    }
    if (!supported.empty())
    {
        // Both keys get the same list, with the launch orientation first.
        for (const char* key : { "UISupportedInterfaceOrientations", "ZolvinViewSupportedInterfaceOrientations" })
        {
            add(key, [&] {
                out += indent + "<array>\n";
                for (const char* name : supported)
                {
                    AppendString(out, indent + "\t", name, strlen(name));
                }
                out += indent + "</array>\n";
            });
        }
    }
    if (displayName)
    {
        add("CFBundleDisplayName", [&] { AppendString(out, indent, displayName, strlen(displayName)); });
    }
    return out;
}

} // anonymous namespace

// stat follows symbolic links, so a link to a regular file also counts.
bool BuildSettings::Exists(const std::string& folder)
{
    struct stat info;
    const std::string path = folder + "/" + kFileName;
    return 0 == stat(path.c_str(), &info) && S_ISREG(info.st_mode);
}

std::string BuildSettings::InfoPlist(const std::string& folder, const char* displayName)
{
    std::string entries;
    bool read = false;
    if (Exists(folder))
    {
        const std::string path = folder + "/" + kFileName;
        if (lua_State* L = luaL_newstate())
        {
            // Only the base library is opened, by calling its open function; the io, os, string
            // and other standard libraries are not.
            lua_pushcfunction(L, luaopen_base);
            lua_call(L, 0, 0);
            // The hook is set before loading, so the limit counts the file's own instructions.
            lua_sethook(L, StopLongRun, LUA_MASKCOUNT, kMaxInstructions);
            if (0 != luaL_loadfile(L, path.c_str()) || 0 != lua_pcall(L, 0, 0, 0))
            {
                // An error value that is not a string is logged as "error".
                const char* error = lua_tostring(L, -1);
                Kel_Log("WARNING: %s: %s; its settings are ignored\n", kFileName, error ? error : "error");
                lua_pop(L, 1);
            }
            else
            {
                // Removed once the file has run, so reading the table afterward cannot hit the
                // limit.
                lua_sethook(L, nullptr, 0, 0);
                lua_getglobal(L, "settings");
                if (lua_istable(L, -1))
                {
                    entries = Entries(L, displayName);
                    read = true;
                }
                else
                {
                    Kel_Log("WARNING: %s sets no table 'settings'; its settings are ignored\n", kFileName);
                }
                lua_pop(L, 1);
            }
            lua_close(L);
        }
    }
    // Without readable settings, the plist holds only the display name, or is empty when none is
    // given.
    if (!read && displayName)
    {
        std::string name;
        AppendKey(name, "\t", "CFBundleDisplayName");
        AppendString(name, "\t", displayName, strlen(displayName));
        entries = name;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n" + entries + "</dict>\n"
           "</plist>\n";
}

} // namespace Kel
