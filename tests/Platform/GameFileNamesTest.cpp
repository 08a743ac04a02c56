// A game's file names stay inside their base folder on every road that
// takes one (system.pathForFile and io, display.save, display.newImage,
// media.save, native.setSync, network downloads and uploads), however they
// are spelled: names are joined decomposed, and the compatibility
// decomposition makes dots and solidi of other characters (a two dot
// leader, a fullwidth full stop or solidus). The game runs in the player
// with its data folder in a temporary tree, and the tree is scanned
// afterwards. A leading separator joins the name inside its folder.
#include "PlatformFixture.h"

#include "tests/Plugins/Network/NetworkTestSupport.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/xattr.h>

using KelTest::TempTree;
using Kel::Test::RunResult;
using Kel::Test::RunZolvin;

namespace {

std::string Utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80)
    {
        s += char(cp);
    }
    else if (cp < 0x800)
    {
        s += char(0xc0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        s += char(0xe0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
    else
    {
        s += char(0xf0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3f));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
    return s;
}

// The text as a Lua string literal, every byte escaped.
std::string LuaLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        out += "\\" + std::to_string(c);
    }
    return out + "\"";
}

// The spellings of ".", ".." and "/" that the join's decomposition makes of
// single characters, found by asking it about every code point.
struct Spellings
{
    std::vector<std::string> dot, dotDot, slash;
};

Spellings DecomposedSpellings()
{
    Spellings s;
    for (uint32_t cp = 0x80; cp < 0x110000; ++cp)
    {
        if (cp >= 0xd800 && cp < 0xe000)
        {
            continue;
        }
        const std::string c = Utf8(cp);
        const std::string d = Kel::KitFileManager::DecomposedString(c.c_str());
        if ("." == d)
        {
            s.dot.push_back(c);
        }
        else if (".." == d)
        {
            s.dotDot.push_back(c);
        }
        else if ("/" == d)
        {
            s.slash.push_back(c);
        }
    }
    return s;
}

// Name prefixes that climb one or two folders once decomposed: every
// spelling of "..", each followed by each spelling of "/", once, twice, and
// once after a leading separator.
std::vector<std::string> ClimbingPrefixes(const Spellings& s)
{
    std::vector<std::string> parents = s.dotDot;
    std::vector<std::string> dots = s.dot;
    dots.push_back(".");
    for (const std::string& a : dots)
    {
        for (const std::string& b : dots)
        {
            if ("." != a || "." != b)
            {
                parents.push_back(a + b);
            }
        }
    }
    std::vector<std::string> separators = s.slash;
    separators.push_back("/");
    std::vector<std::string> prefixes;
    for (const std::string& parent : parents)
    {
        for (const std::string& separator : separators)
        {
            const std::string up = parent + separator;
            prefixes.push_back(up);
            prefixes.push_back(up + up);
            prefixes.push_back(separator + up);
        }
    }
    return prefixes;
}

// Every regular file under the folder whose name holds the text.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file(error) && std::string::npos != it->path().filename().string().find(text))
        {
            found.push_back(it->path().string());
        }
    }
    return found;
}

// The base folders the game writes into, by the tag the game names them.
const char kDirectories[] = R"lua(
DIRECTORIES = {
    { "docs", system.DocumentsDirectory }, { "tmp", system.TemporaryDirectory },
    { "caches", system.CachesDirectory }, { "syscaches", system.SystemCachesDirectory },
    { "support", system.ApplicationSupportDirectory }, { "virtual", system.VirtualTexturesDirectory },
    { "resource", system.ResourceDirectory }, { "plugins", system.PluginsDirectory },
}
)lua";

const char kEveryRoad[] = R"lua(
local NETWORK = { docs = true, caches = true, support = true }
local rect = display.newRect( 10, 10, 8, 8 )
local pending = 1
local function finish()
    pending = pending - 1
    if pending == 0 then
        print( "ALL DONE" )
        native.requestExit()
    end
end
timer.performWithDelay( 120000, function() print( "DEADLINE" ) native.requestExit() end )
local function downloaded( e )
    if e.phase == "ended" then finish() end
end
for i, prefix in ipairs( PREFIXES ) do
    for _, d in ipairs( DIRECTORIES ) do
        local tag, dir = d[1], d[2]
        local name = prefix .. "escape-" .. tag .. "-" .. i
        -- A road may refuse a name with an error: the sweep goes on.
        local function try( road, f, ... )
            local ok, err = pcall( f, ... )
            if not ok then print( "RAISED", road, tag, i, err ) end
        end
        try( "io", function()
            local path = system.pathForFile( name .. "-io.out", dir )
            local f = path and io.open( path, "wb" )
            if f then
                f:write( "x" )
                f:close()
                print( "WROTE", path )
            end
        end )
        try( "save", display.save, rect, { filename = name .. "-save.png", baseDir = dir } )
        try( "media", media.save, prefix .. "victim.png", dir )
        try( "image", function()
            if display.newImage( prefix .. "victim.png", dir ) then print( "READ", tag, i ) end
        end )
        try( "sync", native.setSync, prefix .. "victim.png", dir, { iCloudBackup = false } )
        if NETWORK[tag] then
            pending = pending + 1
            try( "network", network.download, BASE .. "/bytes?n=10", "GET", downloaded, name .. "-net.out", dir )
            pending = pending + 1
            try( "upload", network.upload, BASE .. "/echo?upload", "PUT", downloaded, prefix .. "victim.png", dir,
                 "image/png" )
        end
    end
end
finish()
)lua";

} // namespace

TEST(GameFileNames, DecomposedSpellingsOfParentsAndSeparatorsNeverLeaveTheBaseFolder)
{
    TempTree tree;
    const Spellings spellings = DecomposedSpellings();
    // What the join's decomposition is known to make of these.
    const std::set<std::string> dotDot(spellings.dotDot.begin(), spellings.dotDot.end());
    const std::set<std::string> dot(spellings.dot.begin(), spellings.dot.end());
    const std::set<std::string> slash(spellings.slash.begin(), spellings.slash.end());
    EXPECT_EQ(1u, dotDot.count(Utf8(0x2025))) << "two dot leader";
    EXPECT_EQ(1u, dot.count(Utf8(0x2024))) << "one dot leader";
    EXPECT_EQ(1u, dot.count(Utf8(0xff0e))) << "fullwidth full stop";
    EXPECT_EQ(1u, slash.count(Utf8(0xff0f))) << "fullwidth solidus";
    const std::vector<std::string> prefixes = ClimbingPrefixes(spellings);

    // A picture the climbing names would find in every folder above the
    // base folders, for media.save to copy and native.setSync to mark.
    tree.Write("game/main.lua", "");
    Kel::IPhoneAppPlatform platform(nullptr, tree.Game().c_str());
    const std::string home = Kel::KitFileManager::HomeDirectory(platform.GetBundle());
    const std::vector<std::string> above = { tree.Root(), tree.DataHome(), tree.DataHome() + "/zolvin", home,
                                             home + "/Library", home + "/Library/Caches" };
    for (const std::string& folder : above)
    {
        std::filesystem::create_directories(folder);
        Kel::Test::GameFolder(folder).WritePNG("victim.png", 2, 2, 0xff0000ffu);
    }

    KelTest::TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    std::string main = "BASE = 'http://127.0.0.1:" + server.port + "'\nPREFIXES = {\n";
    for (const std::string& prefix : prefixes)
    {
        main += "    " + LuaLiteral(prefix) + ",\n";
    }
    main += "}\n";
    tree.Write("game/main.lua", main + kDirectories + kEveryRoad);
    // In real time (downloads take it); a run that hangs is ended.
    const RunResult run = Kel::Test::RunCommand("timeout 300 " KEL_ZOLVIN " --headless '" + tree.Game() + "'");
    const std::string tail = run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 4000));
    EXPECT_EQ(0, run.status) << tail;
    EXPECT_NE(std::string::npos, run.output.find("ALL DONE")) << tail;
    EXPECT_EQ(std::string::npos, run.output.find("Runtime error")) << tail;

    // Nothing was written by any road, inside or outside.
    const std::vector<std::string> escaped = FilesNamed(tree.Root(), "escape-");
    EXPECT_TRUE(escaped.empty()) << escaped.size() << " files, the first " << escaped.front();
    EXPECT_EQ(std::string::npos, run.output.find("WROTE")) << tail;
    // No picture above was read, sent, copied into the photo library or
    // marked.
    EXPECT_EQ(std::string::npos, run.output.find("READ\t")) << tail;
    EXPECT_EQ(std::string::npos, server.Requests().find("upload")) << server.Requests();
    EXPECT_TRUE(FilesNamed(home + "/Media", "").empty());
    for (const std::string& folder : above)
    {
        char value = 0;
        const std::string victim = folder + "/victim.png";
        EXPECT_GT(0, getxattr(victim.c_str(), "user.com.apple.MobileBackup", &value, 1)) << victim;
    }
    EXPECT_NE(std::string::npos, run.output.find("WARNING: refusing file name")) << tail;
}

TEST(GameFileNames, ALeadingSeparatorJoinsTheNameInsideItsFolder)
{
    TempTree tree;
    const std::string solidus = LuaLiteral(Utf8(0xff0f));
    const std::string leader = LuaLiteral(Utf8(0x2025));
    tree.Write("game/main.lua", std::string(kDirectories) + R"lua(
local rect = display.newRect( 10, 10, 8, 8 )
for _, d in ipairs( DIRECTORIES ) do
    local tag, dir = d[1], d[2]
    print( "BASE", tag, system.pathForFile( nil, dir ) )
    for _, name in ipairs{ "/lead-" .. tag .. ".out", )lua" + solidus + R"lua( .. "wide-" .. tag .. ".out",
                           "sub" .. )lua" + solidus + " .. " + leader + " .. " + solidus + R"lua( .. "back-" .. tag .. ".out" } do
        local path = system.pathForFile( name, dir )
        print( "PATH", tag, name:match( "%a+%-%a+%.out" ), path )
        local f = path and io.open( path, "wb" )
        if f then f:write( tag ) f:close() end
    end
    -- (display.save refuses a name that begins with "/" itself.)
    display.save( rect, { filename = )lua" + solidus + R"lua( .. "saved-" .. tag .. ".png", baseDir = dir } )
end
)lua");
    const RunResult run = RunZolvin("--headless --frames 2 '" + tree.Game() + "'");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("WARNING")) << run.output;

    Kel::IPhoneAppPlatform platform(nullptr, tree.Game().c_str());
    const std::string home = Kel::KitFileManager::HomeDirectory(platform.GetBundle());
    const struct { const char* tag; std::string base; } folders[] = {
        { "docs", home + "/Documents" },
        { "tmp", home + "/tmp" },
        { "caches", home + "/Library/Caches/Caches" },
        { "syscaches", home + "/Library/Caches/.system" },
        { "support", home + "/Library/Application Support" },
        { "virtual", home + "/Documents" },
    };
    for (const auto& f : folders)
    {
        const std::string tag = f.tag;
        EXPECT_NE(std::string::npos, run.output.find("BASE\t" + tag + "\t" + f.base + "\n")) << run.output;
        for (const char* kind : { "lead", "wide", "back" })
        {
            const std::string name = std::string(kind) + "-" + tag + ".out";
            EXPECT_NE(std::string::npos, run.output.find("PATH\t" + tag + "\t" + name + "\t" + f.base + "/" + name + "\n"))
                << run.output;
            EXPECT_EQ(tag, TempTree::Read(f.base + "/" + name)) << name;
        }
        // display.save writes into the documents in place of the system's
        // caches.
        const std::string saved = "syscaches" == tag ? folders[0].base : f.base;
        EXPECT_TRUE(TempTree::Exists(saved + "/saved-" + tag + ".png")) << tag;
    }
    // The resources are looked up inside the game's folder, and exist only
    // there: none of these names does.
    EXPECT_NE(std::string::npos, run.output.find("PATH\tresource\tlead-resource.out\tnil\n")) << run.output;
}
