// Shapes batched into one draw on a headless GL context: the joined strips
// of a batch reach GL as their triangles with area only, 2 a square, and
// every shape still covers exactly its pixels in the order drawn.
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/Renderer.h"

#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);
const Color kWhite(255, 255, 255, 255);

// Statistics of the frame just drawn, as "draws triangles".
const char kStatistics[] = R"(
local s = {}
display.getStatistics(s)
return s.drawCallCount .. " " .. s.triangleCount
)";

TEST(BatchedShapes, SquaresCostTwoTrianglesEachAndKeepTheirPixelsAndOrder)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    ASSERT_TRUE(g.Run(R"(
display.enableStatistics(true)
local function square(x, y, size, r, gg, b, rotation)
	local s = display.newRect(x, y, size, size)
	s:setFillColor(r, gg, b)
	s.rotation = rotation or 0
	return s
end
square(8, 8, 12, 1, 0, 0)
square(16, 16, 12, 0, 1, 0)     -- over the red one's corner
square(48, 12, 12, 0, 0, 1, 45)  -- turned
square(12, 48, 8, 1, 1, 1)
)"));

    const Pixels px = g.Redraw();
    EXPECT_EQ(kRed, px.At(4, 4));
    EXPECT_EQ(kGreen, px.At(12, 12)) << "the later square is drawn over the earlier one";
    EXPECT_EQ(kGreen, px.At(20, 20));
    EXPECT_EQ(kBlue, px.At(48, 12));
    EXPECT_EQ(kBlue, px.At(48, 5)) << "a turned square's corner";
    EXPECT_EQ(kBlack, px.At(42, 6)) << "beside a turned square's edge";
    EXPECT_EQ(kWhite, px.At(12, 48));
    EXPECT_EQ(kBlack, px.At(30, 40));
    EXPECT_EQ(12 * 12 - 4 * 4, px.Count(0, 0, 64, 64, kRed)) << "less the corner under the green one";
    EXPECT_EQ(12 * 12, px.Count(0, 0, 64, 64, kGreen));
    EXPECT_EQ(8 * 8, px.Count(0, 0, 64, 64, kWhite));
    const int blue = px.Count(0, 0, 64, 64, kBlue);
    EXPECT_GE(blue, 12 * 12 - 12);
    EXPECT_LE(blue, 12 * 12 + 12);

    // The statistics count the recorded strip: 4 strips of 4 vertices with
    // their first and last doubled, less the last duplicate, 23 vertices
    // and 21 triangles, the joins included; GL drew 2 for each square.
    EXPECT_EQ("1 21", g.Results(kStatistics)) << "one draw of the 4 squares' joined strip";
    const auto* replayed = static_cast<const Kel::GLCommandBuffer*>(g.Renderer()->GetFrontCommandBuffer());
    EXPECT_EQ(1u, replayed->GetLastDrawCallCount());
    EXPECT_EQ(21u - 8u, replayed->GetLastSkippedTriangleCount()) << "2 triangles for each of 4 squares reach GL";
}

TEST(BatchedShapes, RoundShapesJoinedInTheBatchAreDrawnWhole)
{
    // Circles and rounded rectangles are strips with joins of their own;
    // batched with squares, every one still fills its shape.
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    ASSERT_TRUE(g.Run(R"(
display.newRect(8, 8, 8, 8):setFillColor(1, 1, 1)
display.newCircle(24, 24, 10):setFillColor(1, 0, 0)
display.newRect(56, 8, 8, 8):setFillColor(1, 1, 1)
display.newRoundedRect(40, 48, 24, 16, 5):setFillColor(0, 1, 0)
display.newRect(8, 56, 8, 8):setFillColor(1, 1, 1)
)"));

    const Pixels px = g.Redraw();
    EXPECT_EQ(3 * 8 * 8, px.Count(0, 0, 64, 64, kWhite));
    const int red = px.Count(0, 0, 64, 64, kRed); // about pi x 10 x 10
    EXPECT_GE(red, 300);
    EXPECT_LE(red, 330);
    for (int d = -8; d <= 8; d += 2)
    {
        EXPECT_EQ(kRed, px.At(24 + d, 24)) << d;
        EXPECT_EQ(kRed, px.At(24, 24 + d)) << d;
    }
    const int green = px.Count(0, 0, 64, 64, kGreen); // 24 x 16 less the corners' 4 x (1 - pi / 4) x 25
    EXPECT_GE(green, 24 * 16 - 30);
    EXPECT_LE(green, 24 * 16 - 12);
    for (int x = 30; x < 50; x += 3)
    {
        for (int y = 42; y < 54; y += 3)
        {
            EXPECT_EQ(kGreen, px.At(x, y)) << x << ", " << y;
        }
    }
}

} // namespace
