// A mesh's update and display.newMesh read their tables through Lua, whose
// metamethods may remove the mesh or the group it goes into and collect
// garbage before the reading is done. Each case once crashed the player:
// the update wrote into the freed mesh, newMesh inserted into the freed
// group. Now a removed mesh or group stays whole until the call is done
// (and goes with the next collection, taking a new mesh along). One game in
// the player runs every case, then runs on.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::CaseAnswer;
using Kel::Test::GameFolder;
using Kel::Test::RunZolvin;

namespace {

struct Case
{
    const char* chunk;  // run with pcall; it prints what it returns
    const char* answer; // "ok" and the results
};

// removing(o): a metatable whose reads of absent keys remove o and collect.
const Case kCases[] = {
    // mesh.path:update: the options table, then a buffer table inside it.
    {"local m = newMesh() m.path:update(setmetatable({ vertices = square }, removing(m))) return m.parent == nil",
     "ok true"},
    {"local m = newMesh() m.path:update({ vertices = setmetatable({ 1, 1, 9, 1, 1, 9 }, removing(m)) })", "ok"},
    {"local m = newMesh() m.path:update({ vertices = square, uvs = setmetatable({ 0, 0, 1, 0, 0, 1 }, removing(m)) })",
     "ok"},
    {"local m = display.newMesh({ mode = 'indexed', vertices = square, indices = { 1, 2, 3 } }) "
     "m.path:update({ indices = setmetatable({ 3, 2, 1 }, removing(m)) })",
     "ok"},
    {"local g = display.newGroup() local m = newMesh(g) m.path:update(setmetatable({ vertices = square }, removing(g)))",
     "ok"},
    // display.newMesh: the group given first, then the options read.
    {"local g = display.newGroup() local m = display.newMesh(g, setmetatable({ vertices = square }, removing(g))) "
     "return m ~= nil",
     "ok true"},
    {"local g = display.newGroup() "
     "local m = display.newMesh(g, { vertices = setmetatable({ 0, 0, 8, 0, 0, 8 }, removing(g)) }) return m ~= nil",
     "ok true"},
    {"local g = display.newGroup() "
     "local m = display.newMesh(g, { vertices = square, uvs = setmetatable({ 0, 0, 1, 0, 0, 1 }, removing(g)) }) "
     "return m ~= nil",
     "ok true"},
    {"local g = display.newGroup() "
     "local m = display.newMesh(setmetatable({ parent = g, vertices = square }, removing(g))) return m ~= nil",
     "ok true"},
    // What was removed goes with the next collection, the new mesh with it.
    {"local g = display.newGroup() local m = display.newMesh(g, setmetatable({ vertices = square }, removing(g))) "
     "collectgarbage('collect') return m.parent, g.numChildren",
     "ok nil nil"},
};

std::string MainLua()
{
    std::ostringstream main;
    main << R"(
square = { 0, 0, 8, 0, 0, 8 }
function newMesh(parent)
    if parent then
        return display.newMesh(parent, { vertices = { 0, 0, 8, 0, 0, 8 } })
    end
    return display.newMesh({ vertices = { 0, 0, 8, 0, 0, 8 } })
end
function removing(object)
    return { __index = function()
        if object.removeSelf then
            object:removeSelf()
        end
        collectgarbage('collect')
        collectgarbage('collect')
        return nil
    end }
end
)" << Kel::Test::kCaseRunnerLua;
    main << Kel::Test::RunEachCase(kCases);
    // The game runs on through a collection of what was removed.
    main << R"(
local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 40 then
        print("RAN ON", display.getCurrentStage().numChildren)
    end
end)
)";
    return main.str();
}


TEST(MeshRemovedWhileRead, UpdatesAndNewMeshesOfRemovedObjectsEndWithTheCallAndTheGameRunsOn)
{
    GameFolder game;
    game.Write("config.lua", "application = { content = { width = 32, height = 32 } }\n");
    game.Write("main.lua", MainLua());
    const Kel::Test::RunResult run = RunZolvin("--headless --frames 45 '" + game.Path() + "'");
    EXPECT_EQ(0, run.status) << run.output;
    int i = 0;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.answer, CaseAnswer(run.output, ++i)) << run.output;
    }
    // Every case removed its mesh or its group: nothing is left.
    EXPECT_NE(std::string::npos, run.output.find("RAN ON\t0")) << run.output;
}

} // namespace
