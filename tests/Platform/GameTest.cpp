// A real Lua game run headless by the runtime on the real platform: it
// writes its save file into the documents folder of its own home, marks it
// out of backups, reads the mark back, and keeps writing its caches while
// frames run. What the game saw, and what is on disk afterwards, must agree.
#include "PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Runtime/Runtime.h"
#include "platform/ios/AppleCommonPlatform.h"
#include "platform/ios/kit/KitFileManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/xattr.h>

using Kel::Test::HeadlessGame;
using KelTest::InstallPlatformTest;
using KelTest::TempTree;

namespace {

// The backup mark as the file system holds it: -1 when missing.
int BackupByte(const std::string& path)
{
    unsigned char value = 0;
    const ssize_t n = getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1);
    return 1 == n ? value : -1;
}

const char kMain[] = R"(
local t = platformTest
report = {}
local function keep(name, ...)
    local values = {}
    for i = 1, select('#', ...) do values[#values + 1] = tostring((select(i, ...))) end
    report[#report + 1] = name .. '=' .. table.concat(values, ',')
end

local save = t.pathForFile('save.txt', t.DocumentsDirectory)
local f = assert(io.open(save, 'w')) f:write('level 3') f:close()
savePath = save

keep('mark', t.setSync('save.txt', { iCloudBackup = false }))
keep('marked', t.getSync('save.txt', { key = 'iCloudBackup' }))
keep('unmark', t.setSync('save.txt', t.DocumentsDirectory, { iCloudBackup = true }))
keep('unmarked', t.getSync('save.txt', t.DocumentsDirectory, { key = 'iCloudBackup' }))

local fresh = assert(io.open(t.pathForFile('fresh.txt'), 'w')) fresh:close()
keep('fresh', t.getSync('fresh.txt', { key = 'iCloudBackup' }))
keep('missing', t.setSync('missing.txt', { iCloudBackup = false }))
keep('missingGet', t.getSync('missing.txt', { key = 'iCloudBackup' }))
keep('noOptions', t.setSync('save.txt'))
keep('otherKey', t.getSync('save.txt', { key = 'colour' }))
keep('notBoolean', t.setSync('save.txt', { iCloudBackup = 'no' }))
keep('badName', pcall(t.setSync))

local config = assert(io.open(t.pathForFile('config.lua', t.ResourceDirectory))):read('*a')
keep('resource', #config > 0)
keep('nothingThere', t.pathForFile('nothing.png', t.ResourceDirectory))

frames = 0
Runtime:addEventListener('enterFrame', function()
    frames = frames + 1
    local c = assert(io.open(t.pathForFile('frames.txt', t.CachesDirectory), 'w'))
    c:write(frames) c:close()
end)
)";

} // anonymous namespace

TEST(PlatformGame, GameSavesAndMarksItsFilesInItsOwnHome)
{
    TempTree tree;
    tree.Write("game/config.lua", "application = { content = { fps = 30 } }\n");
    tree.Write("game/main.lua", kMain);
    HeadlessGame game(tree.Game());
    game.OnLuaLibrariesOpen(InstallPlatformTest);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(4, game.RunFrames(4));

    const std::string home = Kel::KitFileManager::HomeDirectory(game.Platform().GetBundle());
    const std::string save = home + "/Documents/save.txt";
    EXPECT_EQ(save, game.Eval("savePath"));
    EXPECT_EQ("level 3", TempTree::Read(save));
    EXPECT_FALSE(TempTree::Exists(tree.Game() + "/save.txt"));

    const std::string missing = home + "/Documents/missing.txt";
    const std::string expected =
        "mark=true,nil\n"
        "marked=false,nil\n"
        "unmark=true,nil\n"
        "unmarked=true,nil\n"
        "fresh=true,nil\n"
        "missing=false,errno " + std::to_string(ENOENT) + ": " + strerror(ENOENT) + "\n"
        "missingGet=true,errno " + std::to_string(ENOENT) + ": " + strerror(ENOENT) + "\n"
        "noOptions=\n"
        "otherKey=\n"
        "notBoolean=\n"
        "badName=false,bad argument #1 to '?' (string expected, got no value)\n"
        "resource=true\n"
        "nothingThere=nil";
    EXPECT_EQ(expected, game.Eval("table.concat(report, '\\n')"));

    // The last mark the game set is the file system's: backed up (0).
    EXPECT_EQ(0, BackupByte(save));
    EXPECT_EQ(-1, BackupByte(home + "/Documents/fresh.txt"));

    // Every frame wrote the caches folder; the game time advanced a frame
    // period per frame on the stepped clock.
    EXPECT_EQ("5", game.Eval("frames"));
    EXPECT_EQ("5", TempTree::Read(home + "/Library/Caches/Caches/frames.txt"));
}

TEST(PlatformGame, ExclusionFromBackupIsOneByteOfOne)
{
    TempTree tree;
    tree.Write("game/main.lua",
               "local t = platformTest\n"
               "local f = assert(io.open(t.pathForFile('big.dat', t.TemporaryDirectory), 'w')) f:close()\n"
               "ok, err = t.setSync('big.dat', t.TemporaryDirectory, { iCloudBackup = false })\n");
    HeadlessGame game(tree.Game());
    game.OnLuaLibrariesOpen(InstallPlatformTest);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ("true", game.Eval("ok"));
    const std::string path = Kel::KitFileManager::HomeDirectory(game.Platform().GetBundle()) + "/tmp/big.dat";
    unsigned char bytes[4] = {};
    EXPECT_EQ(1, getxattr(path.c_str(), "user.com.apple.MobileBackup", bytes, sizeof(bytes)));
    EXPECT_EQ(1, bytes[0]);
}
