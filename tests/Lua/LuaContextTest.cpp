// What a game finds in its Lua state after the context's initialisation: the
// built-in modules behind require, the engine's print, Runtime with its
// stage, and the file-type check of the context.
#include "tests/Support/HeadlessGame.h"

#include "Runtime/LuaContext.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Kel::Test;

namespace {

// Collects each recorded entry that starts with prefix, minus the prefix; for example, "R:json
// [1,2]" with prefix "R:" gives "json [1,2]".
std::vector<std::string> Matching(const Record& record, const std::string& prefix)
{
    std::vector<std::string> result;
    for (const std::string& s : record)
    {
        // compare clamps its length to the entry's size, so an entry shorter than the prefix
        // compares unequal and is skipped.
        if (s.compare(0, prefix.size(), prefix) == 0)
        {
            result.push_back(s.substr(prefix.size()));
        }
    }
    return result;
}

TEST(LuaContext, BuiltInModulesAreReachedThroughRequire)
{
    HeadlessGame h;
    // Each line records one finding. try turns a failed require into "missing", so the
    // transition-v1 line shows that the hyphenated name loads and the underscored one does not.
    h.Write("main.lua", R"(
        local function try(name)
            local ok, m = pcall(require, name)
            return ok and type(m) or "missing"
        end
        record("R:json " .. require("json").encode({ 1, 2 }))
        record("R:lpeg " .. tostring(require("lpeg").match(require("lpeg").P("a"), "abc")))
        record("R:timer " .. type(timer) .. " " .. type(require("timer").performWithDelay) .. " " .. type(easing))
        record("R:transition-v1 " .. try("transition-v1") .. " transition_v1 " .. try("transition_v1"))
        record("R:physics " .. try("physics") .. " " .. tostring(require("physics") == physics) .. " " .. physics.engineVersion)
        record("R:print " .. tostring(print == zolvinbaselib.print))
        record("R:stage " .. type(Runtime._stage) .. " " .. tostring(Runtime._G == _G))
        record("R:launch " .. tostring(sendLaunchAnalytics()))
    )");
    // Starting the game runs main.lua. The expected text shows the findings in script order,
    // separated by ", ".
    h.Start();
    EXPECT_EQ("json [1,2], lpeg 2, timer table function table, transition-v1 table transition_v1 missing, "
              "physics table true Box2D 2.4.1 with Zolvin Particles 1.0.0, print true, stage table true, launch none",
              Join(Matching(h.Recorded(), "R:")));
}

// The files differ only in their first bytes. A file that starts with the "\033Lua" signature
// counts as binary, even after a shebang line; a missing file or a null path answers false.
TEST(LuaContext, BinaryChunkFilesAreToldFromSource)
{
    GameFolder game;
    game.Write("source.lua", "return 1\n");
    game.Write("script.lua", "#!/usr/bin/env lua\nreturn 1\n");
    game.Write("chunk.lu", "\033Lua\x51");
    game.Write("shebang.lu", "#!/usr/bin/env lua\n\033Lua\x51");
    EXPECT_FALSE(Kel::LuaContext::IsBinaryChunkFile((game.Path() + "/source.lua").c_str()));
    EXPECT_FALSE(Kel::LuaContext::IsBinaryChunkFile((game.Path() + "/script.lua").c_str()));
    EXPECT_TRUE(Kel::LuaContext::IsBinaryChunkFile((game.Path() + "/chunk.lu").c_str()));
    EXPECT_TRUE(Kel::LuaContext::IsBinaryChunkFile((game.Path() + "/shebang.lu").c_str()));
    EXPECT_FALSE(Kel::LuaContext::IsBinaryChunkFile((game.Path() + "/missing.lu").c_str()));
    EXPECT_FALSE(Kel::LuaContext::IsBinaryChunkFile(nullptr));
}

} // namespace
