// The game's end finalizes every object still on the stages. Finalize
// listeners run Lua there too, and a listener that removes its own object,
// its group or a snapshot holding it and then collects garbage once deleted
// objects under the walk, and the player died as the game ended.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

using Kel::Test::Count;
using Kel::Test::GameFolder;
using Kel::Test::RunZolvin;

TEST(FinalizeAtExit, ListenersThatRemoveAndCollectEndTheGameCleanly)
{
    GameFolder game;
    game.Write("main.lua", R"(
local function remover(group, others)
    return function(e)
        print("FINALIZED")
        if e.target.removeSelf then e.target:removeSelf() end
        for _, o in ipairs(others) do
            if o.removeSelf then o:removeSelf() end
        end
        collectgarbage("collect")
    end
end
local g = display.newGroup()
local inner = display.newGroup()
g:insert(inner)
local s = display.newSnapshot(64, 64)
for i = 1, 8 do
    display.newRect(g, 10 * i, 10, 8, 8):addEventListener("finalize", remover(g, { g }))
    display.newRect(inner, 10 * i, 30, 8, 8):addEventListener("finalize", remover(inner, { inner, g }))
    display.newRect(s.group, 0, 0, 8, 8):addEventListener("finalize", remover(s.group, { s }))
end
print("READY")
)");
    const Kel::Test::RunResult run = RunZolvin("--headless --frames 3 '" + game.Path() + "'");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, Count(run.output, "READY")) << run.output;
    // Every object's listener runs once, whoever removed it first.
    EXPECT_EQ(24u, Count(run.output, "FINALIZED")) << run.output;
}
