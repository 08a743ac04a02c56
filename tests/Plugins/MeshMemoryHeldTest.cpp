// A mesh reads its values from a plugin's memory object given as a buffer
// table ({ buffer = memory, count = ..., stride = ..., offset = ... }). The
// table's fields, and those of the options around it, may be metamethods
// that drop the memory object from the table and collect garbage before
// its bytes are read. The memory object of the sample plugin
// (sample/edges_plugin.c) overwrites its bytes with -100s when collected:
// a mesh that read it after it went shows those. Each case once did; now
// the object is held until the mesh has its values. One game in the player
// runs every case.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::CaseAnswer;
using namespace KelTest;

namespace {

struct Case
{
    const char* chunk;  // run with pcall; it prints what it returns
    const char* answer; // "ok" and the results
};

// dropping(key): a metatable whose read of key drops the table's buffer
// and collects. vertices(m): the mesh's three vertices.
const Case kCases[] = {
    // display.newMesh: the buffer table's own fields.
    {"return vertices(display.newMesh{ vertices = setmetatable({ buffer = floats(square) }, dropping('count')) })",
     "ok 0 0 8 0 0 8"},
    {"return vertices(display.newMesh{ vertices = setmetatable({ buffer = floats(square) }, dropping('stride')) })",
     "ok 0 0 8 0 0 8"},
    {"return vertices(display.newMesh{ vertices = setmetatable({ buffer = floats(square) }, dropping('offset')) })",
     "ok 0 0 8 0 0 8"},
    // A buffer made afresh by the table's metamethod, held by nothing else.
    {"return vertices(display.newMesh{ vertices = setmetatable({}, { __index = function(t, k) "
     "if k == 'buffer' then return floats(square) end if k == 'count' then collectgarbage() end end }) })",
     "ok 0 0 8 0 0 8"},
    // mesh.path:update: the buffer table's fields, then the options' fields
    // read after the vertices, before they are written.
    {"local m = newMesh() m.path:update{ vertices = setmetatable({ buffer = floats(moved) }, dropping('count')) } "
     "return vertices(m)",
     "ok 1 1 9 1 1 9"},
    {"local m = newMesh() local v = { buffer = floats(moved) } "
     "m.path:update(setmetatable({ vertices = v }, { __index = function(t, k) "
     "if k == 'fillVertexColors' then v.buffer = nil collectgarbage() end end })) return vertices(m)",
     "ok 1 1 9 1 1 9"},
};

std::string MainLua()
{
    std::ostringstream main;
    main << R"(
local edges = require "plugin.edges"
square = { 0, 0, 8, 0, 0, 8 }
moved = { 1, 1, 9, 1, 1, 9 }
function floats(values)
    return edges.memory("float", values)
end
function newMesh()
    return display.newMesh({ vertices = { 0, 0, 8, 0, 0, 8 } })
end
function dropping(key)
    return { __index = function(t, k)
        if k == key then
            rawset(t, "buffer", nil)
            collectgarbage()
        end
        return nil
    end }
end
function vertices(m)
    local x1, y1 = m.path:getVertex(1)
    local x2, y2 = m.path:getVertex(2)
    local x3, y3 = m.path:getVertex(3)
    return x1, y1, x2, y2, x3, y3
end
)" << Kel::Test::kCaseRunnerLua;
    main << Kel::Test::RunEachCase(kCases);
    // Every memory object goes once the meshes have their values.
    main << R"(
collectgarbage()
collectgarbage()
print("COLLECTED " .. edges.collected())
)";
    return main.str();
}

TEST(MeshMemoryHeld, AMemoryObjectDroppedByTheTablesMetamethodsIsHeldUntilTheMeshHasItsValues)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(MainLua());
    const Kel::Test::RunResult run = RunPlayer(game.Path(), 2);
    EXPECT_EQ(0, run.status) << run.output;
    int i = 0;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.answer, CaseAnswer(run.output, ++i)) << run.output;
    }
    const int count = sizeof(kCases) / sizeof(kCases[0]);
    EXPECT_TRUE(Has(run.output, "COLLECTED " + std::to_string(count) + "\n")) << run.output;
}

} // namespace
