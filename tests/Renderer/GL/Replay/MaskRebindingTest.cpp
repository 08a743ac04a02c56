// Masks bound again where a game's scene needs them, drawn through the real
// runtime: a draw skips binding a mask only when the same mask is already
// bound for the same number of masks, and a render target drawn under masks
// (a snapshot) gives the enclosing masks back whole when it ends, whatever
// masks its own content pushed.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;
using Kel::Test::kBlack;
using Kel::Test::kBlue;
using Kel::Test::kGreen;
using Kel::Test::kRed;
using Kel::Test::kWhite;

namespace
{

const int kSize = 64;

// A mask image of w x h pixels: white inside a black border of 4 pixels.
void WriteMask(HeadlessGame& g, const char* name, int w, int h)
{
    g.WritePNG(name, w, h, [w, h](int x, int y) {
        const bool inside = x >= 4 && x < w - 4 && y >= 4 && y < h - 4;
        return inside ? 0xffffffffu : 0x000000ffu;
    });
}

TEST(MaskRebinding, OneMaskImageOnAGroupAndOnItsChildrenCutsEachByItsOwnPlacement)
{
    // A 32 x 32 mask has a 24 x 24 white square. The group's mask is centred
    // on (32, 32): it passes [20, 44) in x and y. The child's own copy is
    // placed by the child's mask offsets; the child shows where both pass.
    struct Case
    {
        const char* what;
        const char* scene; // builds the group g and its first child c (red, 40 x 40 at 32, 32)
        int x0, y0, x1, y1; // where c shows
    } cases[] = {
        {"the same placement",
         "c:setMask(m)",
         20, 20, 44, 44},
        {"the child's mask moved right and down",
         "c:setMask(m) c.maskX, c.maskY = 6, 10",
         26, 30, 44, 44},
        {"a group inside the group with the mask too",
         "local h = display.newGroup() g:insert(h) h:insert(c) h:setMask(m) h.maskX, h.maskY = 32, 36 "
         "c:setMask(m) c.maskX = -8",
         20, 24, 36, 44},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadlessGame g(kSize, kSize, PixelContent(kSize, kSize));
        KEL_REQUIRE_HEADLESS_GAME(g);
        WriteMask(g, "mask.png", 32, 32);
        ASSERT_TRUE(g.Run(std::string(R"(
m = graphics.newMask("mask.png")
g = display.newGroup()
g:setMask(m)
g.maskX, g.maskY = 32, 32
c = display.newRect(g, 32, 32, 40, 40)
c:setFillColor(1, 0, 0)
)") + c.scene + R"(
-- a later sibling under the group's mask alone
local after = display.newRect(g, 32, 32, 4, 4)
after:setFillColor(0, 0, 1)
)"));
        const Pixels px = g.Redraw();
        const int shown = (c.x1 - c.x0) * (c.y1 - c.y0);
        const int blueInside = (c.x0 <= 30 && c.x1 >= 34 && c.y0 <= 30 && c.y1 >= 34) ? 16 : 0;
        EXPECT_EQ(shown - blueInside, px.Count(c.x0, c.y0, c.x1, c.y1, kRed)) << "the child inside both masks";
        EXPECT_EQ(shown - blueInside, px.Count(0, 0, kSize, kSize, kRed)) << "and nowhere else";
        EXPECT_EQ(16, px.Count(30, 30, 34, 34, kBlue)) << "the sibling after it";
    }
}

TEST(MaskRebinding, ASnapshotUnderMasksGivesTheEnclosingMasksBackWhole)
{
    // The outer masker, centred on (32, 32), passes [8, 56) x [12, 52). In
    // it: a red square, a snapshot whose content pushes masks of its own,
    // a blue square, and a green bar reaching past both sides, which the
    // outer mask must cut at 8 and 56. The snapshot shows a white 8 x 8
    // square cut out of its 12 x 12 content by its inner masker.
    const struct
    {
        const char* what;
        const char* open; // makes `outer` in the parent group `parent`
    } outers[] = {
        {"a container", "outer = display.newContainer(parent, 48, 40) outer.x, outer.y = 32, 32"},
        {"a masked group", "outer = display.newGroup() parent:insert(outer) outer.x, outer.y = 32, 32 "
                           "outer:setMask(graphics.newMask('outer.png'))"},
        {"a container in a masked group",
         "local m = display.newGroup() parent:insert(m) m:setMask(graphics.newMask('outer.png')) "
         "m.maskX, m.maskY = 32, 32 "
         "outer = display.newContainer(m, 48, 40) outer.x, outer.y = 32, 32"},
    };
    const struct
    {
        const char* what;
        const char* content; // draws in the snapshot's group `inside`
    } inners[] = {
        {"a container", "local k = display.newContainer(inside, 8, 8) display.newRect(k, 0, 0, 12, 12)"},
        {"a masked group", "local k = display.newGroup() inside:insert(k) k:setMask(graphics.newMask('inner.png')) "
                           "display.newRect(k, 0, 0, 12, 12)"},
        {"a rect with its own mask", "display.newRect(inside, 0, 0, 12, 12):setMask(graphics.newMask('inner.png'))"},
        {"a container in a container",
         "local k = display.newContainer(inside, 10, 10) local l = display.newContainer(k, 8, 8) "
         "display.newRect(l, 0, 0, 12, 12)"},
    };
    for (const auto& outer : outers)
    {
        for (const auto& inner : inners)
        {
            SCOPED_TRACE(std::string(inner.what) + " drawn in a snapshot in " + outer.what);
            HeadlessGame g(kSize, kSize, PixelContent(kSize, kSize));
            KEL_REQUIRE_HEADLESS_GAME(g);
            WriteMask(g, "outer.png", 56, 48);
            WriteMask(g, "inner.png", 16, 16);
            ASSERT_TRUE(g.Run(std::string("parent = display.newGroup()\n") + outer.open + R"(
display.newRect(outer, -18, 0, 8, 8):setFillColor(1, 0, 0)
snapshot = display.newSnapshot(outer, 16, 16)
inside = snapshot.group
)" + inner.content + R"(
display.newRect(outer, 18, 0, 8, 8):setFillColor(0, 0, 1)
display.newRect(outer, 0, -16, 64, 4):setFillColor(0, 1, 0)
)"));
            // Twice: the frame that draws the snapshot's content, and one
            // that only draws the snapshot's picture.
            for (int frame = 0; frame < 2; frame++)
            {
                SCOPED_TRACE(0 == frame ? "with the snapshot's content drawn" : "with its picture only");
                if (0 == frame)
                {
                    ASSERT_TRUE(g.Run("snapshot:invalidate()"));
                }
                const Pixels px = g.Redraw();
                EXPECT_EQ(64, px.Count(10, 28, 18, 36, kRed)) << "before the snapshot";
                EXPECT_EQ(64, px.Count(28, 28, 36, 36, kWhite)) << "the snapshot";
                EXPECT_EQ(64, px.Count(0, 0, kSize, kSize, kWhite)) << "the snapshot's content cut by its masker";
                EXPECT_EQ(64, px.Count(46, 28, 54, 36, kBlue)) << "after the snapshot";
                EXPECT_EQ(48 * 4, px.Count(8, 14, 56, 18, kGreen)) << "the bar inside the outer mask";
                EXPECT_EQ(48 * 4, px.Count(0, 0, kSize, kSize, kGreen)) << "and cut by it";
                EXPECT_EQ(kBlack, px.At(6, 16));
                EXPECT_EQ(kBlack, px.At(57, 16));
            }
        }
    }
}

} // namespace
