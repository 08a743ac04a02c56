/*
 * Provides the file-system and Lua scaffolding the platform tests share. TempTree makes a unique
 * folder under the build folder with game and data-home subfolders, points XDG_DATA_HOME at that
 * data home while it lives, and deletes the whole tree afterward. Write takes absolute or
 * tree-relative paths, while Read, Exists and IsDirectory take paths as given. InstallPlatformTest
 * registers a platformTest Lua table that forwards to the platform held by the Lua context, and
 * Reports reduces a captured log to its error and warning lines.
 */
#include "PlatformFixture.h"

#include "Lua/LuaConstant.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/LuaContext.h"
#include "Platform/LuaLibSystem.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KelTest {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // nftw calls this children first (FTW_DEPTH), so each folder is already empty when it is
    // removed.
    return remove(path);
}

void MakeFolders(const std::string& path)
{
    // The search starts at index 1 so a leading '/' never yields an empty prefix. "/a/b/c" makes
    // /a and /a/b, then /a/b/c, and an mkdir on a folder that exists simply fails.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

} // anonymous namespace

TempTree::TempTree()
{
    // Inside the build folder: its file system keeps extended attributes.
    std::string pattern = std::string(KEL_BINARY_DIR) + "/kel-platform-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // If mkdtemp fails, fRoot stays empty and the destructor skips removal.
    if (mkdtemp(buffer.data()))
    {
        fRoot = buffer.data();
    }
    MakeFolders(Game());
    MakeFolders(DataHome());

    // The previous value is kept so the destructor can restore it, or unset the variable if there
    // was none.
    const char* saved = getenv("XDG_DATA_HOME");
    fHadDataHome = saved != nullptr;
    fSavedDataHome = saved ? saved : "";
    setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
}

TempTree::~TempTree()
{
    if (fHadDataHome)
    {
        setenv("XDG_DATA_HOME", fSavedDataHome.c_str(), 1);
    }
    else
    {
        unsetenv("XDG_DATA_HOME");
    }
    if (!fRoot.empty())
    {
        // FTW_PHYS does not follow symbolic links, so only the tree's own entries are removed. 16
        // caps the descriptors nftw keeps open.
        nftw(fRoot.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void TempTree::Write(const std::string& path, const std::string& contents) const
{
    // A path starting with '/' is used as given; any other path is relative to the root.
    const std::string full = '/' == path[0] ? path : fRoot + "/" + path;
    // The parent folders are created before the file is opened.
    MakeFolders(full.substr(0, full.find_last_of('/')));
    std::ofstream out(full, std::ios::binary);
    out << contents;
}

bool TempTree::Exists(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info);
}

bool TempTree::IsDirectory(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info) && S_ISDIR(info.st_mode);
}

std::string TempTree::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

const Kel::MPlatform& PlatformOf(lua_State* L)
{
    return *Kel::LuaContext::GetPlatform(L);
}

int PathForFile(lua_State* L)
{
    const char* name = lua_tostring(L, 1);
    const int directory = Kel::LuaConstant::ToIndex(L, 2, Kel::LuaLibSystem::GetDirectoryTokenBase(),
                                                    Kel::MPlatform::kNumDirs, Kel::MPlatform::kDocumentsDir);
    Kel::String path(PlatformOf(L).GetAllocator());
    // Flags come from optional argument 3, and are 0 when it is absent.
    PlatformOf(L).PathForFile(name, directory, (unsigned)luaL_optinteger(L, 3, 0), path);
    // A null result reaches Lua as nil.
    if (path.GetString())
    {
        lua_pushstring(L, path.GetString());
    }
    else
    {
        lua_pushnil(L);
    }
    return 1;
}

int SetSync(lua_State* L)
{
    return PlatformOf(L).SetSync(L);
}

int GetSync(lua_State* L)
{
    return PlatformOf(L).GetSync(L);
}

int GetNativeProperty(lua_State* L)
{
    return PlatformOf(L).GetNativeProperty(L, luaL_checkstring(L, 1));
}

int SetNativeProperty(lua_State* L)
{
    PlatformOf(L).SetNativeProperty(L, luaL_checkstring(L, 1), 2);
    return 0;
}

int GetInfo(lua_State* L)
{
    return PlatformOf(L).PushSystemInfo(L, luaL_checkstring(L, 1));
}

} // anonymous namespace

std::string Reports(const std::string& log)
{
    // Matches a leading "file:number: " position so reports compare without source locations.
    static const std::regex kPosition("^[^: ]+:[0-9]+: ");
    std::istringstream lines(log);
    std::string line;
    std::string out;
    while (std::getline(lines, line))
    {
        // Only the first prefix found on a line counts, and everything before it is dropped: "[t]
        // WARNING: a.cpp:3: bad" becomes "WARNING: bad".
        for (const char* prefix : { "ERROR: ", "WARNING: " })
        {
            const size_t at = line.find(prefix);
            if (at != std::string::npos)
            {
                const std::string rest = line.substr(at + strlen(prefix));
                out += prefix + std::regex_replace(rest, kPosition, "", std::regex_constants::format_first_only) + "\n";
                break;
            }
        }
    }
    return out;
}

void InstallPlatformTest(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "pathForFile", PathForFile },
        { "setSync", SetSync },
        { "getSync", GetSync },
        { "getNativeProperty", GetNativeProperty },
        { "setNativeProperty", SetNativeProperty },
        { "getInfo", GetInfo },
        { nullptr, nullptr },
    };
    // luaL_register leaves the platformTest table on top, so the constants are set on it at -2 and
    // then it is popped.
    luaL_register(L, "platformTest", kFunctions);
    const struct { const char* name; int index; } kDirectories[] = {
        { "ResourceDirectory", Kel::MPlatform::kResourceDir },
        { "DocumentsDirectory", Kel::MPlatform::kDocumentsDir },
        { "TemporaryDirectory", Kel::MPlatform::kTmpDir },
        { "CachesDirectory", Kel::MPlatform::kCachesDir },
    };
    for (const auto& d : kDirectories)
    {
        // Each constant is a light userdata made from the directory token base and the index, the
        // same base PathForFile hands to ToIndex.
        lua_pushlightuserdata(L, Kel::LuaConstant::Make(Kel::LuaLibSystem::GetDirectoryTokenBase(), d.index));
        lua_setfield(L, -2, d.name);
    }
    lua_pop(L, 1);
}

} // namespace KelTest
