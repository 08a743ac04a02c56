/*
 * Runs archive resources through a real Lua state. It covers loading and running chunks, the
 * require loader the archive installs, the message each failure leaves on the stack, and games
 * packed by the archive tool's bundle command. LuaState gives a state with the standard libraries
 * open. ArchiveFile writes the bytes into a temporary folder and opens them by path, as the engine
 * does. A module name maps to a resource by appending .lu, with dots kept.
 */
#include "Runtime/Archive.h"
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

using namespace KelTest;

namespace {

struct LuaState
{
    // Created in the initializer, so the constructor body can open the libraries into it.
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }

    // Runs a script; "" on success, else its error.
    std::string Do(const char* script)
    {
        if (0 == luaL_dostring(L, script))
        {
            return "";
        }
        std::string error = lua_tostring(L, -1);
        // The message is popped, so the stack is as it was before the call.
        lua_pop(L, 1);
        return error;
    }
};

// An archive file in its own folder, opened as the engine opens it.
struct ArchiveFile
{
    TempDir dir;
    // Held by pointer because the archive can only be constructed once the file is written in the
    // constructor body.
    std::unique_ptr<Kel::Archive> archive;

    explicit ArchiveFile(const std::string& bytes)
    {
        WriteBytes(dir / "resource.zolvin-archive", bytes);
        archive.reset(new Kel::Archive(nullptr, (dir / "resource.zolvin-archive").c_str()));
    }
};

TEST(ArchiveLua, RequireFindsModulesInTheArchive)
{
    ArchiveFile file(Layout({
        { "util.lu", "return { answer = 42 }" },
        { "a.b.lu", "return 'dotted ' .. ..." },
        { "main.lu", "local u = require 'util'; result = u.answer + #(...)" } }));
    LuaState s;
    // Scripts beside the test must not be what require finds.
    ASSERT_EQ("", s.Do("package.path = '/nonexistent/?.lua'; package.cpath = ''"));
    ASSERT_TRUE(file.archive->InstallPackageLoader(s.L));
    // Installing must leave the stack as it found it.
    ASSERT_EQ(0, lua_gettop(s.L));

    EXPECT_EQ("", s.Do("assert(require('util').answer == 42)"));
    // Dots stay as they are: the module a.b is the resource a.b.lu.
    EXPECT_EQ("", s.Do("assert(require('a.b') == 'dotted a.b')"));

    // A module the archive lacks: this loader says so and the search goes on
    // through the other loaders.
    std::string error = s.Do("require 'nope'");
    // The archive's message comes right after "not found:", ahead of preload, path and cpath, so
    // its searcher runs first.
    EXPECT_NE(std::string::npos, error.find("module 'nope' not found:resource (nope.lu) does not exist in archive")) << error;
    EXPECT_NE(std::string::npos, error.find("no field package.preload['nope']")) << error;
    EXPECT_NE(std::string::npos, error.find("no file '/nonexistent/nope.lua'")) << error;
    // package.loaders[1] is the archive's searcher, and it rejects a module name that is not a
    // string.
    EXPECT_NE(std::string::npos, s.Do("package.loaders[1]({})").find("bad argument #1")) << "a table is no module name";

    // The main chunk, run with one argument, can require too.
    lua_newtable(s.L);
    lua_pushinteger(s.L, 1);
    lua_rawseti(s.L, -2, 1);
    ASSERT_EQ(0, file.archive->DoResource(s.L, "main.lu", 1));
    // The argument and any results are gone once the main chunk has run.
    EXPECT_EQ(0, lua_gettop(s.L));
    lua_getglobal(s.L, "result");
    EXPECT_EQ(43, lua_tointeger(s.L, -1));
}

TEST(ArchiveLua, LoadResourceReportsEveryFailureAsAMessage)
{
    std::string damaged = Layout({
        { "broken.lu", "return 'never'" },
        { "twice.lu", "return 'first copy is broken'" },
        { "twice.lu", "return 'second copy'" },
        { "same.lu", "return 'first'" },
        { "same.lu", "return 'second'" },
        { "syntax.lu", "local x = 1\nlocal = 2" },
        { "fails.lu", "error('boom')" } });
    // Index entries: 16 (header) + entries of 12 + name area (12 for names of 8 or 9 bytes).
    const size_t firstEntry = 16;
    // Entry 0 is broken.lu: a 9-byte name pads to 12, so the entry takes 24 bytes. Entry 1, the
    // first twice.lu, starts at 40 with its offset word at 44.
    SetWord(damaged, firstEntry + 4, uint32_t(damaged.size()));            // past the end
    SetWord(damaged, firstEntry + 24 + 4, 0x80000000u);                     // 2^31: never written

    struct Case
    {
        const char* name;
        int status;
        const char* message; // or the value the chunk returns
    };
    // Duplicates resolve by readability. The broken first twice.lu yields to the second copy,
    // while with both same.lu intact the first wins. Names match case-sensitively, so Same.lu is
    // missing.
    const Case cases[] = {
        { "nope.lu", LUA_ERRFILE, "resource (nope.lu) does not exist in archive" },
        { "broken.lu", LUA_ERRFILE, "archive is corrupted. could not resolve resource (broken.lu)" },
        { "twice.lu", 0, "second copy" },
        { "same.lu", 0, "first" },
        { "Same.lu", LUA_ERRFILE, "resource (Same.lu) does not exist in archive" },
        { "syntax.lu", LUA_ERRSYNTAX, "syntax.lu:2: '<name>' expected near '='" },
    };
    ArchiveFile file(damaged);
    ASSERT_EQ(Kel::Archive::kOk, file.archive->GetStatus()) << file.archive->GetError();
    LuaState s;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int status = file.archive->LoadResource(s.L, c.name);
        EXPECT_EQ(c.status, status);
        // Each load, success or failure, leaves exactly one value: the chunk or its message.
        ASSERT_EQ(1, lua_gettop(s.L));
        if (0 == status)
        {
            ASSERT_EQ(0, lua_pcall(s.L, 0, 1, 0));
        }
        EXPECT_STREQ(c.message, lua_tostring(s.L, -1));
        // Clears the stack so each case starts empty.
        lua_settop(s.L, 0);
    }

    // Errors raised by a chunk name the resource and line; the engine's error
    // handler adds the traceback.
    EXPECT_EQ(LUA_ERRRUN, file.archive->DoResource(s.L, "fails.lu", 0));
    // find returning 0 means the message starts with the resource, line and error, followed by the
    // traceback.
    EXPECT_EQ(0u, std::string(lua_tostring(s.L, -1)).find("fails.lu:1: boom\nstack traceback:"));
    lua_settop(s.L, 0);
    // A load failure leaves its message on the stack, above the arguments.
    lua_pushinteger(s.L, 7);
    EXPECT_EQ(LUA_ERRFILE, file.archive->DoResource(s.L, "nope.lu", 1));
    EXPECT_EQ(2, lua_gettop(s.L));
    EXPECT_STREQ("resource (nope.lu) does not exist in archive", lua_tostring(s.L, -1));
}

// Files that cannot be opened, or that fail the checks, still give a Lua-style message instead of
// crashing the load.
TEST(ArchiveLua, ArchivesThatCannotBeReadStillAnswerWithAMessage)
{
    TempDir dir;
    WriteBytes(dir / "empty", "");
    WriteBytes(dir / "text", "not an archive at all");
    std::string damaged = Layout({ { "main.lu", "x = 1" } });
    SetWord(damaged, 24, 0x7fffffff); // a name longer than the file
    WriteBytes(dir / "damaged", damaged);

    struct Case
    {
        const char* file;
        Kel::Archive::Status status;
        const char* message;
    };
    // A missing file or a wrong magic reads as an empty archive, so main.lu is missing. Only the
    // damaged index makes the load report corruption.
    const Case cases[] = {
        { "missing", Kel::Archive::kCannotOpen, "resource (main.lu) does not exist in archive" },
        { "empty", Kel::Archive::kNotArchive, "resource (main.lu) does not exist in archive" },
        { "text", Kel::Archive::kNotArchive, "resource (main.lu) does not exist in archive" },
        { "damaged", Kel::Archive::kCorrupted, "archive is corrupted. could not resolve resource (main.lu)" },
    };
    LuaState s;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Kel::Archive archive(nullptr, (dir / c.file).c_str());
        EXPECT_EQ(c.status, archive.GetStatus());
        // A refused archive exposes no entries at all.
        EXPECT_EQ(0, archive.GetCount());
        EXPECT_EQ(LUA_ERRFILE, archive.LoadResource(s.L, "main.lu"));
        ASSERT_EQ(1, lua_gettop(s.L));
        EXPECT_STREQ(c.message, lua_tostring(s.L, -1));
        lua_settop(s.L, 0);
    }
}

// The searcher stays in the state after the Archive that installed it is destroyed, and must still
// answer.
TEST(ArchiveLua, TheLoaderOutlivesItsArchiveSafely)
{
    LuaState s;
    ASSERT_EQ("", s.Do("package.path = ''; package.cpath = ''"));
    {
        ArchiveFile file(Layout({ { "m.lu", "return 1" } }));
        ASSERT_TRUE(file.archive->InstallPackageLoader(s.L));
        EXPECT_EQ("", s.Do("assert(require 'm' == 1)"));
    }
    // The archive is gone, yet the search still ends in the missing-resource message.
    std::string error = s.Do("require 'other'");
    EXPECT_NE(std::string::npos, error.find("resource (other.lu) does not exist in archive")) << error;

    // Without the package library there is nothing to install into.
    lua_State* bare = luaL_newstate();
    Kel::Archive archive(nullptr, "/nonexistent");
    // False, and nothing is left on the stack.
    EXPECT_FALSE(archive.InstallPackageLoader(bare));
    EXPECT_EQ(0, lua_gettop(bare));
    lua_close(bare);
}

TEST(ArchiveLua, ABundleMadeByTheToolRunsItsGame)
{
    TempDir dir;
    // A space in the game's folder name; the shell command quotes the paths.
    const std::string game = dir / "My Game";
    ASSERT_TRUE(Kel_MakeDirectoryPath((game + "/lib").c_str()));
    ASSERT_TRUE(Kel_MakeDirectoryPath((game + "/images/ui").c_str()));
    WriteBytes(game + "/config.lua", "application = { content = { width = 320 } }\n");
    WriteBytes(game + "/main.lua", "local util = require 'lib.util'\nresult = util.twice(...)\n");
    WriteBytes(game + "/lib/util.lua", "return { twice = function(x) return 2 * x end }\n");
    // The explicit length 10 keeps the embedded NUL and 0x01, which a C string would cut at the
    // NUL.
    WriteBytes(game + "/images/ui/button.png", std::string("\x89PNG\r\n\x1a\n\0\1", 10));
    WriteBytes(game + "/.DS_Store", "junk");

    const std::string bundle = dir / "My Game.app";
    // Lua sources go into the archive; other files are copied by their relative path, and dot
    // files are left out.
    ASSERT_EQ(0, RunCommand(Tool() + " bundle '" + game + "' '" + bundle + "'"));
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n\0\1", 10), ReadBytes(bundle + "/images/ui/button.png"));
    EXPECT_FALSE(Kel_FileExists((bundle + "/main.lua").c_str()));
    EXPECT_FALSE(Kel_FileExists((bundle + "/lib").c_str()));
    EXPECT_FALSE(Kel_FileExists((bundle + "/.DS_Store").c_str()));
    EXPECT_NE(std::string::npos,
        ReadBytes(bundle + "/Info.plist").find("<key>CFBundleDisplayName</key>\n\t<string>My Game</string>"));

    Kel::Archive archive(nullptr, (bundle + "/resource.zolvin-archive").c_str());
    ASSERT_EQ(Kel::Archive::kOk, archive.GetStatus());
    // Names are sorted. A subfolder's path becomes a dotted module name, and .lua becomes .lu.
    ASSERT_EQ(3, archive.GetCount());
    EXPECT_STREQ("config.lu", archive.GetName(0));
    EXPECT_STREQ("lib.util.lu", archive.GetName(1));
    EXPECT_STREQ("main.lu", archive.GetName(2));
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(archive.GetResource(0, &data, &size));
    // \033Lua followed by 0x51 is the Lua 5.1 bytecode header.
    EXPECT_EQ(0, memcmp(data, "\033Lua\x51", 5)) << "stored compiled, not as source";

    LuaState s;
    ASSERT_EQ("", s.Do("package.path = ''; package.cpath = ''"));
    ASSERT_TRUE(archive.InstallPackageLoader(s.L));
    ASSERT_EQ(0, archive.DoResource(s.L, "config.lu", 0)) << lua_tostring(s.L, -1);
    lua_pushinteger(s.L, 21);
    // 21 is the argument; util.twice makes it 42.
    ASSERT_EQ(0, archive.DoResource(s.L, "main.lu", 1)) << lua_tostring(s.L, -1);
    EXPECT_EQ("", s.Do("assert(application.content.width == 320 and result == 42)"));
}

TEST(ArchiveLua, BundleRefusesGamesItCannotPackWhole)
{
    TempDir dir;
    // Both would be the module "a.b".
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "clash/a").c_str()));
    WriteBytes(dir / "clash/a.b.lua", "x = 1");
    WriteBytes(dir / "clash/a/b.lua", "x = 2");
    ASSERT_TRUE(Kel_MakeDirectoryPath((dir / "broken").c_str()));
    WriteBytes(dir / "broken/main.lua", "x = = 1");

    // A name clash, a syntax error and a folder that does not exist must each exit with 1 and
    // leave no archive.
    for (const char* game : { "clash", "broken", "none" })
    {
        std::string bundle = dir / (std::string(game) + ".app");
        EXPECT_EQ(1, RunCommand(Tool() + " bundle " + (dir / game) + " " + bundle + " 2>/dev/null")) << game;
        EXPECT_FALSE(Kel_FileExists((bundle + "/resource.zolvin-archive").c_str())) << game;
    }
    // A bundle inside its own game folder would pack itself.
    EXPECT_EQ(1, RunCommand(Tool() + " bundle " + (dir / "clash") + " " + (dir / "clash/out") + " 2>/dev/null"));
    // Not even the destination folder is created.
    EXPECT_FALSE(Kel_FileExists((dir / "clash/out").c_str()));
}

} // namespace
