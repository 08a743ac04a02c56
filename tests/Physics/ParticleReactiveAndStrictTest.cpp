// What the "reactive" flag and the strict contact check do, seen as a game
// sees them: a reactive particle bonds with what it touches in its first
// step (and with nothing later), so it hangs from a wall particle and joins
// two groups; with the strict contact check a particle near the seam of two
// tiles touches only the tile it lies on, and slides across a tiled floor
// as across one, while a real corner keeps both its contacts.
#include "tests/Physics/ParticleGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::ParticleGame;

namespace {

const char kHelpers[] =
    "function extent(p)\n"
    "  local hits = p:queryRegion(-1e6, -1e6, 1e6, 1e6) or {}\n"
    "  local x0, x1 = 1e9, -1e9\n"
    "  for _, h in ipairs(hits) do x0 = math.min(x0, h.x) x1 = math.max(x1, h.x) end\n"
    "  return x1 - x0\n"
    "end\n"
    "function at(p, i) local h = (p:queryRegion(-1e6, -1e6, 1e6, 1e6) or {})[i] return h and h.x, h and h.y end\n";

TEST(ParticleReactive, AReactiveParticleBondsWithWhatItTouchesInItsFirstStep)
{
    // A wall particle at (100, 100) and a second particle under gravity;
    // after two seconds the second is still beside the wall particle only
    // when it was bonded to it.
    const struct
    {
        const char* second;
        bool hangs;
    } cases[] = {
        { "{ x = 104, y = 100, flags = { 'spring', 'reactive' } }", true },
        { "{ x = 104, y = 100, flags = { 'elastic', 'reactive' } }", true },
        { "{ x = 104, y = 100, flags = 'spring' }", false },              // not reactive
        { "{ x = 104, y = 100, flags = { 'water', 'reactive' } }", false }, // water holds no bond
        // Made apart: its first step touches nothing, and the flag is spent.
        { "{ x = 100, y = 60, flags = { 'spring', 'reactive' } }", false },
    };
    for (const auto& c : cases)
    {
        ParticleGame g("radius = 3", std::string(kHelpers) + "ps:createParticle{ x = 100, y = 100, flags = 'wall' }\n"
                                                             "ps:createParticle" + c.second + "\n");
        g.RunFrames(120);
        ASSERT_EQ("2", g.Eval("ps.particleCount")) << c.second;
        EXPECT_EQ("100.0 100.0", g.Results("return string.format('%.1f %.1f', at(ps, 1))"))
            << c.second << ": the wall particle stays";
        const double y = g.Number("select(2, at(ps, 2))");
        if (c.hangs)
        {
            EXPECT_NEAR(100.0, y, 8.0) << c.second;
            EXPECT_NEAR(100.0, g.Number("at(ps, 2)"), 8.0) << c.second;
        }
        else
        {
            EXPECT_GT(y, 300.0) << c.second;
        }
    }
}

TEST(ParticleReactive, AReactiveGroupJoinsTheGroupItTouches)
{
    // Two touching groups without gravity; the left one is then sent left.
    // Joined, the pair leaves together; apart, the gap opens.
    double width[2];
    int k = 0;
    for (const char* flags : { "{ 'spring', 'reactive' }", "'spring'" })
    {
        ParticleGame g("radius = 3",
                       std::string(kHelpers) + "physics.setGravity(0, 0)\n"
                                               "ps:createGroup{ x = 100, y = 100, halfWidth = 10, halfHeight = 10, flags = " +
                           flags + " }\n"
                                   "ps:createGroup{ x = 121, y = 100, halfWidth = 10, halfHeight = 10, flags = 'spring' }\n"
                                   "w0 = extent(ps)\n");
        g.RunFrames(2);
        g.Run("ps:queryRegion(0, 0, 110.5, 300, { velocityX = -30 })");
        g.RunFrames(120);
        width[k++] = g.Number("extent(ps)");
    }
    EXPECT_LT(width[0], 50.0) << "joined";
    EXPECT_GT(width[1], 80.0) << "apart";
}

// Two static tiles meeting at x = 160 with their tops at y = 300, and a
// particle (diameter 6) 4 above the left tile, 2 left of the seam: within
// reach of the right tile's corner too. Without gravity it stays there.
const char kSeam[] =
    "physics.setGravity(0, 0)\n"
    "left = display.newRect(130, 320, 60, 40) physics.addBody(left, 'static')\n"
    "right = display.newRect(190, 320, 60, 40) physics.addBody(right, 'static')\n"
    "began = { [left] = 0, [right] = 0 }\n"
    "local function count(e) if e.phase == 'began' then began[e.object] = began[e.object] + 1 end end\n"
    "left:addEventListener('particleCollision', count) right:addEventListener('particleCollision', count)\n";

TEST(ParticleStrictContactCheck, AParticleByASeamTouchesOnlyTheTileItLiesOnWithTheCheck)
{
    const struct
    {
        const char* options;
        const char* after; // run once the system is made
        const char* began; // on the left and the right tile
    } cases[] = {
        { "radius = 3", "", "1 1" },
        { "radius = 3, strictContactCheck = true", "", "1 0" },
        { "radius = 3", "ps.particleStrictContactCheck = true", "1 0" },
        { "radius = 3, strictContactCheck = true", "ps.particleStrictContactCheck = false", "1 1" },
    };
    for (const auto& c : cases)
    {
        ParticleGame g(c.options, std::string(kSeam) + c.after +
                                      "\nps:createParticle{ x = 158, y = 296, flags = 'fixtureContactListener' }\n");
        g.RunFrames(10);
        EXPECT_EQ(c.began, g.Results("return began[left], began[right]")) << c.options << " " << c.after;
    }

    // A real corner (a wall standing on the floor) keeps both contacts.
    ParticleGame g("radius = 3, strictContactCheck = true",
                   "physics.setGravity(0, 0)\n"
                   "floor = display.newRect(160, 320, 200, 40) physics.addBody(floor, 'static')\n"
                   "wall = display.newRect(170, 260, 20, 80) physics.addBody(wall, 'static')\n"
                   "began = { [floor] = 0, [wall] = 0 }\n"
                   "local function count(e) if e.phase == 'began' then began[e.object] = began[e.object] + 1 end end\n"
                   "floor:addEventListener('particleCollision', count) wall:addEventListener('particleCollision', count)\n"
                   "ps:createParticle{ x = 156, y = 296, flags = 'fixtureContactListener' }\n");
    g.RunFrames(10);
    EXPECT_EQ("1 1", g.Results("return began[floor], began[wall]"));
}

TEST(ParticleStrictContactCheck, AParticleSlidesAcrossATiledFloorAsAcrossOneFloor)
{
    // A particle sent right at 100 units a second along a floor of ten
    // tiles 30 wide, or along one floor 300 wide, for two seconds (to
    // x = 220 without loss).
    const char* const kTiles =
        "for i = 0, 9 do local t = display.newRect(20 + 30 * i, 320, 30, 40) physics.addBody(t, 'static') end\n";
    const char* const kOneFloor = "local f = display.newRect(155, 320, 300, 40) physics.addBody(f, 'static')\n";
    const char* const kParticle = "ps:createParticle{ x = 20, y = 297, velocityX = 100 }\n";
    std::string end[3];
    double x[3];
    const struct
    {
        const char* options;
        const char* floor;
    } runs[] = {
        { "radius = 3", kOneFloor },
        { "radius = 3, strictContactCheck = true", kTiles },
        { "radius = 3", kTiles },
    };
    for (int i = 0; i < 3; ++i)
    {
        ParticleGame g(runs[i].options, std::string(kHelpers) + runs[i].floor + kParticle);
        g.RunFrames(120);
        end[i] = g.Results("return string.format('%.1f %.1f', at(ps, 1))");
        x[i] = g.Number("at(ps, 1)");
    }
    EXPECT_EQ(end[0], end[1]) << "with the check, the tiles are one floor";
    EXPECT_NEAR(220.0, x[0], 5.0) << "on one floor it slides without loss";
    EXPECT_LT(x[2], 150.0) << "without the check, the seams hold the particle back: " << end[2];
}

} // namespace
