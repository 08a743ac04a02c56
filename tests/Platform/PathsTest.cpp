// Where the platform puts files: every base directory, the resource
// look-up's fallbacks, folders made on demand, and names joined decomposed.
// All on real folders: the game and the user's data folder live in a
// temporary tree.
#include "PlatformFixture.h"

#include "Core/String.h"
#include "PlatformInterface/PreferenceCollection.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitFileManager.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <string>

using KelTest::TempTree;
using Kel::MPlatform;

namespace {

// Members are built in declaration order: the tree first, then a platform whose game folder is in
// the tree, then the home the file manager derives from that platform's bundle.
struct Paths
{
    TempTree tree;
    // TempTree has already pointed XDG_DATA_HOME at its data folder, so the home lands inside the
    // tree.
    Kel::IPhoneAppPlatform platform{nullptr, tree.Game().c_str()};
    std::string home = Kel::KitFileManager::HomeDirectory(platform.GetBundle());

    std::string Path(const char* name, int directory, unsigned flags = 0)
    {
        Kel::String result(platform.GetAllocator());
        platform.PathForFile(name, directory, flags, result);
        // A null string, for a path refused or not found, becomes "" so the expectations can
        // compare against it.
        return result.GetString() ? result.GetString() : "";
    }
};

} // anonymous namespace

TEST(PlatformPaths, EveryBaseDirectoryAnswersItsFolder)
{
    Paths p;
    const std::string game = p.tree.Game();
    const std::string docs = p.home + "/Documents";
    const std::string caches = p.home + "/Library/Caches";
    // find answers 0 only when the home begins with that prefix.
    EXPECT_EQ(0u, p.home.find(p.tree.DataHome() + "/zolvin/game-")) << "a home of its own in the user's data";

    struct Case { int directory; const char* name; std::string expected; };
    // Every case runs without flags. Resource names must exist, while document, temporary and
    // cache names need not. The bare 6, 42 and -1 all fall back to Documents. kCachesDir nests a
    // second Caches folder under Library/Caches, and kSystemCachesDir uses a hidden .system folder
    // beside it.
    const Case cases[] = {
        { MPlatform::kResourceDir, nullptr, game },
        { MPlatform::kResourceDir, "absent.png", "" }, // resources must exist
        { MPlatform::kDocumentsDir, nullptr, docs },
        { MPlatform::kDocumentsDir, "save.json", docs + "/save.json" },
        { MPlatform::kTmpDir, "t.bin", p.home + "/tmp/t.bin" },
        { MPlatform::kSystemResourceDir, nullptr, game },
        { MPlatform::kSystemResourceDir, "main.lua", game + "/main.lua" },
        { MPlatform::kDirectoryA, nullptr, "" },       // unset
        { MPlatform::kDirectoryB, "x", "" },
        { 6, "x", docs + "/x" },
        { MPlatform::kCachesDir, "c", caches + "/Caches/c" },
        { MPlatform::kSystemCachesDir, nullptr, caches + "/.system" },
        { MPlatform::kPluginsDir, nullptr, game + "/zolvin-plugins" },
        { MPlatform::kVirtualTexturesDir, "tex", docs + "/tex" },
        { MPlatform::kApplicationSupportDir, "db", p.home + "/Library/Application Support/db" },
        { 42, nullptr, docs },
        { -1, "y", docs + "/y" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, p.Path(c.name, c.directory)) << "directory " << c.directory << " name "
                                                             << (c.name ? c.name : "(null)");
    }

    // The folders a game writes into without making them exist once asked.
    for (const std::string& folder : { docs, p.home + "/tmp", caches + "/Caches", caches + "/.system",
                                       p.home + "/Library/Application Support" })
    {
        // These folders exist only because the cases above asked for paths in them.
        EXPECT_TRUE(TempTree::IsDirectory(folder)) << folder;
    }
    // Nothing is created under the game folder, even though Documents is the fallback.
    EXPECT_FALSE(TempTree::Exists(game + "/Documents")) << "the game's folder is never written";
}

TEST(PlatformPaths, TestFileExistsKeepsOnlyExistingFiles)
{
    Paths p;
    // With kTestFileExists a file that does not exist yet answers empty, where without the flag
    // the joined path would be given.
    EXPECT_EQ("", p.Path("later.txt", MPlatform::kDocumentsDir, MPlatform::kTestFileExists));
    p.tree.Write(p.home + "/Documents/later.txt", "x");
    EXPECT_EQ(p.home + "/Documents/later.txt", p.Path("later.txt", MPlatform::kDocumentsDir, MPlatform::kTestFileExists));
    // Without a name, the flag tests the folder itself, which exists.
    EXPECT_EQ(p.home + "/Documents", p.Path(nullptr, MPlatform::kDocumentsDir, MPlatform::kTestFileExists));
    EXPECT_FALSE(p.platform.FileExists(nullptr));
    EXPECT_TRUE(p.platform.FileExists((p.home + "/Documents/later.txt").c_str()));
}

TEST(PlatformPaths, ResourcesFallBackToTheEngineBundleThenThePluginsFolder)
{
    Paths p;
    const std::string game = p.tree.Game();
    p.tree.Write(game + "/both.png", "game");
    p.tree.Write(game + "/ZolvinResources.bundle/both.png", "engine");
    p.tree.Write(game + "/ZolvinResources.bundle/engine.png", "engine");
    p.tree.Write(game + "/zolvin-plugins/plugin.lua", "plugin");
    p.tree.Write(game + "/en.lproj/localized.txt", "localized");

    // The game folder comes first, so both.png is found there and not in the engine bundle.
    // engine.png comes from the bundle, plugin.lua from the plugins folder, and a name in en.lproj
    // is also found.
    EXPECT_EQ(game + "/both.png", p.Path("both.png", MPlatform::kResourceDir));
    EXPECT_EQ(game + "/ZolvinResources.bundle/engine.png", p.Path("engine.png", MPlatform::kResourceDir));
    EXPECT_EQ(game + "/zolvin-plugins/plugin.lua", p.Path("plugin.lua", MPlatform::kResourceDir));
    EXPECT_EQ(game + "/en.lproj/localized.txt", p.Path("localized.txt", MPlatform::kResourceDir));
    EXPECT_EQ("", p.Path("nowhere.png", MPlatform::kResourceDir));

    // The system resource folder has no fallbacks: the name is joined as is.
    EXPECT_EQ(game + "/engine.png", p.Path("engine.png", MPlatform::kSystemResourceDir));
    // Without the flag the system folder joins any name; with it, the missing file gives empty.
    EXPECT_EQ("", p.Path("engine.png", MPlatform::kSystemResourceDir, MPlatform::kTestFileExists));
}

TEST(PlatformPaths, DirectoriesAAndBAreEmptyUntilSet)
{
    Paths p;
    EXPECT_EQ("", p.Path("f", MPlatform::kDirectoryA));
    // An empty String leaves the resource directory as it was, and directory A stays unset either
    // way.
    p.platform.SetResourceDirectory(Kel::String(p.platform.GetAllocator())); // no text: no change
    EXPECT_EQ("", p.Path("f", MPlatform::kDirectoryA));

    p.platform.SetDirectoryAPath("/srv/a");
    // Here SetDocumentsDirectory sets what kDirectoryB answers, as the next expectation shows.
    p.platform.SetDocumentsDirectory(Kel::String(p.platform.GetAllocator(), "/srv/b"));
    EXPECT_EQ("/srv/a/f", p.Path("f", MPlatform::kDirectoryA));
    EXPECT_EQ("/srv/b", p.Path(nullptr, MPlatform::kDirectoryB));
}

TEST(PlatformPaths, SystemCachesFolderThatIsAFileGivesNoPath)
{
    Paths p;
    // A plain file sits where the hidden folder belongs: no path is given, with or without a name,
    // and the file is not replaced.
    p.tree.Write(p.home + "/Library/Caches/.system", "not a folder");
    EXPECT_EQ("", p.Path("x", MPlatform::kSystemCachesDir));
    EXPECT_EQ("", p.Path(nullptr, MPlatform::kSystemCachesDir));
    EXPECT_EQ("not a folder", TempTree::Read(p.home + "/Library/Caches/.system"));
}

TEST(PlatformPaths, NamesAreJoinedDecomposed)
{
    Paths p;
    // "café" with a precomposed e-acute, and the ligature "ﬁ".
    EXPECT_EQ(p.home + "/Documents/cafe\xcc\x81.txt", p.Path("caf\xc3\xa9.txt", MPlatform::kDocumentsDir));
    EXPECT_EQ(p.home + "/Documents/fi", p.Path("\xef\xac\x81", MPlatform::kDocumentsDir));
    // Bytes that are not UTF-8 are kept as they are.
    EXPECT_EQ(p.home + "/Documents/\xff", p.Path("\xff", MPlatform::kDocumentsDir));
}

TEST(PlatformPaths, ApplicationSupportThatCannotBeMadeIsLoggedAndStillNamed)
{
    Paths p;
    // A file in the folder's place makes creation fail. The joined path is still answered and the
    // failure is only logged, with its reason in parentheses after the folder.
    p.tree.Write(p.home + "/Library/Application Support", "a file in the way");
    testing::internal::CaptureStdout();
    const std::string path = p.Path("db", MPlatform::kApplicationSupportDir);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.home + "/Library/Application Support/db", path);
    EXPECT_NE(std::string::npos, log.find("ERROR: failed to create application support directory: " + p.home
                                          + "/Library/Application Support (")) << log;
}

TEST(PlatformPaths, ValidateResourceFileThroughRequestSystem)
{
    Paths p;
    p.tree.Write(p.tree.Game() + "/data.bin", "12345");
    lua_State* L = luaL_newstate();

    struct Case { const char* options; bool expected; };
    // The size is truncated to a whole number, so 5.9 counts as 5. A missing file counts as size
    // 0. Negative, not-a-number or too-large sizes, a non-string filename, a missing size and a
    // non-table all fail.
    const Case cases[] = {
        { "{ filename = 'data.bin', size = 5 }", true },
        { "{ filename = 'data.bin', size = 5.9 }", true },   // truncated
        { "{ filename = 'data.bin', size = 4 }", false },
        { "{ filename = 'data.bin', size = -1 }", false },
        { "{ filename = 'missing.bin', size = 0 }", true },  // no file: size 0
        { "{ filename = 'missing.bin', size = 1 }", false },
        { "{ filename = 'data.bin', size = 1e300 }", false },
        { "{ filename = 'data.bin', size = 0/0 }", false },
        { "{ filename = 5, size = 5 }", false },
        { "{ filename = 'data.bin' }", false },
        { "nil", false },
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, luaL_dostring(L, (std::string("return ") + c.options).c_str()));
        // A non-table, as in the nil case, is passed as index 0.
        const int index = lua_istable(L, -1) ? lua_gettop(L) : 0;
        EXPECT_EQ(c.expected, p.platform.RequestSystem(L, "validateResourceFile", index)) << c.options;
        lua_settop(L, 0);
    }
    ASSERT_EQ(0, luaL_dostring(L, "return { filename = 'data.bin', size = 5 }"));
    // Any other request name, or a null one, answers false.
    EXPECT_FALSE(p.platform.RequestSystem(L, "exitApplication", 1));
    EXPECT_FALSE(p.platform.RequestSystem(L, nullptr, 1));
    // The calls above left the pushed table, and nothing else, on the stack.
    EXPECT_EQ(1, lua_gettop(L)) << "the stack is left as it was";
    EXPECT_FALSE(p.platform.ValidateResourceFile(nullptr, 0));
    lua_close(L);
}

TEST(PlatformPaths, NamesThatLeaveTheirFolderAreRefusedEverywhere)
{
    Paths p;
    // Directory A points into the tree so it can be checked along with the others.
    p.platform.SetDirectoryAPath((p.tree.Root() + "/a").c_str());
    p.tree.Write(p.tree.Game() + "/fine.txt", "inside");
    p.tree.Write(p.tree.Root() + "/x", "outside");

    const int directories[] = {
        MPlatform::kResourceDir, MPlatform::kDocumentsDir, MPlatform::kTmpDir, MPlatform::kSystemResourceDir,
        MPlatform::kDirectoryA, MPlatform::kCachesDir, MPlatform::kSystemCachesDir, MPlatform::kApplicationSupportDir,
    };
    struct Case { const char* name; bool allowed; };
    // A name is refused once any prefix of it climbs above its folder, even if it later comes
    // back. In "..fine.txt" the dots are part of the name, not a parent.
    const Case cases[] = {
        { "../x", false },
        { "a/../../x", false },
        { "/../x", false },
        { "/fine.txt", true },               // a leading separator joins inside
        { "..", false },
        { "./../x", false },
        { "ok/../../game/fine.txt", false }, // climbs out before coming back
        { "ok/../fine.txt", true },          // stays inside, resolved
        { "./fine.txt", true },
        { "..fine.txt", true },              // a name, not a parent
    };
    const std::string docs = p.home + "/Documents/";
    for (int directory : directories)
    {
        for (const Case& c : cases)
        {
            testing::internal::CaptureStdout();
            const std::string path = p.Path(c.name, directory);
            const std::string log = testing::internal::GetCapturedStdout();
            if (c.allowed)
            {
                EXPECT_EQ(std::string::npos, log.find("WARNING: ")) << c.name << " in " << directory << ": " << log;
                // Only "..fine.txt" has '.' as its second character; every other allowed name
                // resolves to fine.txt.
                const std::string expected = '.' == c.name[1] ? "..fine.txt" : "fine.txt";
                // Exact paths are checked only for resources and documents. For resources only
                // fine.txt exists, so "..fine.txt" is not compared there.
                if (MPlatform::kResourceDir == directory && "fine.txt" == expected)
                {
                    EXPECT_EQ(p.tree.Game() + "/fine.txt", path) << c.name;
                }
                if (MPlatform::kDocumentsDir == directory)
                {
                    EXPECT_EQ(docs + expected, path) << c.name;
                }
            }
            else
            {
                EXPECT_EQ("", path) << c.name << " in " << directory;
                EXPECT_NE(std::string::npos, log.find("WARNING: refusing file name")) << c.name << " in " << directory;
            }
        }
    }
    // The file above the folders is untouched by every refused name.
    EXPECT_EQ("outside", TempTree::Read(p.tree.Root() + "/x"));
}

TEST(PlatformPaths, ABundleIdentifierThatNamesAnotherFolderDoesNotMoveTheHome)
{
    struct Case { const char* identifier; bool used; };
    // An identifier names the home only when it is a single component, other than "." or "..",
    // with no "..". Otherwise the bundle's FolderIdentifier is used.
    const Case cases[] = {
        { "com.example.game", true },
        { "../../escaped", false },
        { "a/b", false },
        { "..", false },
        { ".", false },
        { "com..example", false },
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh tree, and so a new data home and Info.plist.
        TempTree tree;
        tree.Write("game/Info.plist", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                  "<key>CFBundleIdentifier</key><string>") + c.identifier
                                          + "</string></dict></plist>\n");
        Kel::IPhoneAppPlatform platform(nullptr, tree.Game().c_str());
        const std::string zolvin = tree.DataHome() + "/zolvin/";
        const std::string home = Kel::KitFileManager::HomeDirectory(platform.GetBundle());
        if (c.used)
        {
            EXPECT_EQ(zolvin + c.identifier, home);
        }
        else
        {
            EXPECT_EQ(zolvin + platform.GetBundle().FolderIdentifier(), home) << c.identifier;
        }
        // The preferences follow the home.
        Kel::PreferenceCollection values;
        values.Add("k", Kel::PreferenceValue(true));
        ASSERT_TRUE(platform.SetPreferences("app", values).HasSucceeded()) << c.identifier;
        // The preferences database lands under the chosen home, so a refused identifier writes
        // nothing outside either.
        EXPECT_TRUE(TempTree::Exists(home + "/Library/Preferences/preferences.sqlite3")) << c.identifier;
    }
}
