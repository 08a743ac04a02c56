// Masks nested deeper than a program has versions for, as a game builds
// them and the player draws them: three nested containers, and inside the
// third a fourth masker holding a snapshot that draws its content again in
// every frame, the content cut by masks of its own. Objects under the
// fourth mask are not drawn, and each is named once in the log, however
// many frames run; what comes after the fourth masker draws under the
// first three masks, whole.
#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::GameFolder;
using Kel::Test::PngPixels;
using Kel::Test::RunZolvin;

namespace {

const int kSize = 64;
const int kFrames = 6;
const char kWarning[] = "WARNING: More than 3 nested masks; objects under them are not drawn\n";

struct Case
{
    const char* what;
    const char* fourth;  // makes `fourth` in the third container c3
    const char* content; // draws in the snapshot's group `inside`
    const char* hidden;  // more objects under the fourth mask, in `fourth`
    int hiddenCount;     // the objects under the fourth mask, the snapshot among them
};

const Case kCases[] = {
    {"a container in a container",
     "fourth = display.newContainer(c3, 24, 24)",
     "local k = display.newContainer(inside, 8, 8) display.newRect(k, 0, 0, 12, 12)",
     "display.newRect(fourth, 0, -8, 20, 4):setFillColor(0, 1, 0)",
     2},
    {"a masked group in a masked group",
     "fourth = display.newGroup() c3:insert(fourth) fourth:setMask(graphics.newMask('mask.png'))",
     "local k = display.newGroup() inside:insert(k) k:setMask(graphics.newMask('mask.png')) "
     "display.newRect(k, 0, 0, 12, 12)",
     "display.newRect(fourth, 0, -8, 20, 4):setFillColor(0, 1, 0)",
     2},
    {"a rect with its own mask in a container, beside a group of two",
     "fourth = display.newContainer(c3, 24, 24)",
     "display.newRect(inside, 0, 0, 12, 12):setMask(graphics.newMask('mask.png'))",
     "local g = display.newGroup() fourth:insert(g) "
     "display.newRect(g, -6, -8, 6, 4):setFillColor(0, 1, 0) display.newRect(g, 6, -8, 6, 4):setFillColor(0, 1, 0)",
     3},
};

int CountColor(const PngPixels& px, uint32_t rgb, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            n += px.At(x, y) == rgb ? 1 : 0;
        }
    }
    return n;
}

TEST(DeepMasks, AfterAFourthMaskerHoldingASnapshotTheFirstThreeMasksCutWholeAndEachHiddenObjectIsNamedOnce)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.Write("config.lua", "application = { content = { width = 64, height = 64 } }\n");
        // White inside a black border of 4 pixels.
        game.WritePNG("mask.png", 32, 32, [](int x, int y) {
            return (x >= 4 && x < 28 && y >= 4 && y < 28) ? 0xffffffffu : 0x000000ffu;
        });
        game.Write("main.lua", std::string(R"(
display.setDefault("background", 0, 0, 0)
c1 = display.newContainer(56, 56)
c1.x, c1.y = 32, 32
c2 = display.newContainer(c1, 48, 48)
c3 = display.newContainer(c2, 40, 40)
)") + c.fourth + R"(
snapshot = display.newSnapshot(fourth, 16, 16)
inside = snapshot.group
)" + c.content + "\n" + c.hidden + R"(
-- After the fourth masker, in the third container.
display.newRect(c3, 0, 0, 8, 8):setFillColor(1, 0, 0)
display.newRect(c3, 0, 12, 64, 4):setFillColor(0, 0, 1)
Runtime:addEventListener("enterFrame", function() snapshot:invalidate() end)
)");
        const std::string shot = game.Path() + "/shot.png";
        const Kel::Test::RunResult run = RunZolvin("--headless --frames " + std::to_string(kFrames) +
                                                   " --size 64x64 --screenshot '" + shot + "' '" + game.Path() + "'");
        ASSERT_EQ(0, run.status) << run.output;
        PngPixels px;
        ASSERT_TRUE(px.Read(shot)) << run.output;

        EXPECT_EQ(64, CountColor(px, 0xff0000, 28, 28, 36, 36)) << "the red square after the fourth masker";
        EXPECT_EQ(64, CountColor(px, 0xff0000, 0, 0, kSize, kSize)) << "and nothing else red";
        EXPECT_EQ(40 * 4, CountColor(px, 0x0000ff, 12, 42, 52, 46)) << "the bar inside the third container";
        EXPECT_EQ(40 * 4, CountColor(px, 0x0000ff, 0, 0, kSize, kSize)) << "and cut by it";
        EXPECT_EQ(0, CountColor(px, 0x00ff00, 0, 0, kSize, kSize)) << "objects under the fourth mask";
        EXPECT_EQ(0, CountColor(px, 0xffffff, 0, 0, kSize, kSize)) << "the snapshot under the fourth mask";
        EXPECT_EQ((size_t)c.hiddenCount, Kel::Test::Count(run.output, kWarning))
            << "once for each hidden object in " << kFrames << " frames\n"
            << run.output;
    }
}

} // namespace
