// particleCollision events from the particle solver: "began" when a
// listening particle comes within a diameter of a fixture, one "ended" for
// each, whether the particle leaves, is destroyed or the fixture goes, and
// nothing from particles without the flag.
#include "tests/Physics/ParticleGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::ParticleGame;

namespace {

const char kScene[] =
    "ground = display.newRect(160, 300, 300, 20) physics.addBody(ground, 'static')\n"
    "began, ended, bad, seen = 0, 0, {}, {}\n"
    "Runtime:addEventListener('particleCollision', function(e)\n"
    "  if e.phase == 'began' then began = began + 1 else ended = ended + 1 end\n"
    "  if e.particleSystem ~= ps then bad[#bad + 1] = 'system' end\n"
    "  if e.object ~= ground or e.element ~= 1 then bad[#bad + 1] = 'object' end\n"
    "  if e.phase == 'began' and math.abs(e.y - 290) > 7 then bad[#bad + 1] = 'y ' .. e.y end\n"
    "  if e.r ~= 1 or e.g ~= 0 or e.b ~= 0 or e.a ~= 1 then bad[#bad + 1] = 'colour' end\n"
    "  if e.phase == 'began' and not (e.normalY > 0.9) then bad[#bad + 1] = 'normal ' .. tostring(e.normalY) end\n"
    "  seen[#seen + 1] = e.phase\n"
    "  if e.phase == 'ended' then lastEndedY = e.y end\n"
    "end)\n"
    "quiet = physics.newParticleSystem{ filename = 'drop.png', radius = 3 }\n"
    "quiet:createGroup{ x = 200, y = 260, halfWidth = 10, halfHeight = 10 }\n"
    "ps:createGroup{ x = 100, y = 260, halfWidth = 10, halfHeight = 10, color = { 1, 0, 0 },"
    " flags = 'fixtureContactListener' }\n";

TEST(ParticleEvents, EveryBeganEndsOnceByLeavingDestructionOrTheFixtureGoing)
{
    ParticleGame g("radius = 3", kScene);
    g.RunFrames(60);
    const int firstBegan = int(g.Number("began"));
    EXPECT_GT(firstBegan, 3);
    EXPECT_EQ("", g.Eval("table.concat(bad, ',')"));
    const int n = int(g.Number("ps.particleCount"));
    const int touching = firstBegan - int(g.Number("ended"));
    ASSERT_GT(touching, 3);

    // Lifted away: ended at the next step.
    g.Run("ps:queryRegion(0, 0, 100, 480, { deltaY = -150, velocityY = 0 })");
    g.RunFrames(1);
    const int afterLift = int(g.Number("ended"));
    EXPECT_GT(afterLift, firstBegan - touching);
    // Destroyed: ended at the next step, where it last was.
    const int beforeDestroy = int(g.Number("ended"));
    ASSERT_NE("0", g.Eval("ps:destroyParticles{ x = 110, y = 290, halfWidth = 8, halfHeight = 30 }"));
    g.RunFrames(1);
    EXPECT_GT(int(g.Number("ended")), beforeDestroy);
    EXPECT_NEAR(290, g.Number("lastEndedY"), 8);
    EXPECT_EQ("", g.Eval("table.concat(bad, ',')"));
    // The fixture goes: ended at once, for the rest.
    g.Run("ground:removeSelf() ground = nil");
    g.RunFrames(2);
    EXPECT_EQ(g.Eval("began"), g.Eval("ended")) << "one ended for each began";
    EXPECT_LE(int(g.Number("ps.particleCount")), n);
    g.RunFrames(30);
    EXPECT_EQ(g.Eval("began"), g.Eval("ended"));
}

TEST(ParticleEvents, NoEventsWithoutTheFlagOrAfterTheSystemWent)
{
    ParticleGame g("radius = 3", kScene);
    g.Run("ps:destroyParticles{ x = 0, y = 0, halfWidth = 1e4, halfHeight = 1e4 }");
    g.RunFrames(60);
    EXPECT_EQ("0 0", g.Results("return began, ended"));

    // The system goes while its particles touch: nothing more, not even ended.
    g.Run("ps:createGroup{ x = 100, y = 280, halfWidth = 10, halfHeight = 5, color = { 1, 0, 0 },"
          " flags = 'fixtureContactListener' }");
    g.RunFrames(10);
    ASSERT_NE("0", g.Eval("began"));
    g.Run("ps:removeSelf() ps = nil collectgarbage() began, ended = 0, 0");
    g.RunFrames(10);
    EXPECT_EQ("0 0", g.Results("return began, ended"));
}

} // namespace
