// Polygons whose contour cannot be filled (a bow tie, collinear points, a
// contour that touches itself), made by a game with a fill and a stroke:
// no fill is drawn, the stroke is drawn along the contour, and the stroke
// bounds the object for culling, its content bounds and touches.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/TouchEvent.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

const Color kBackground(0, 0, 0, 255);
const Color kStroke(0, 255, 0, 255);

struct Case
{
    const char* what;
    // The contour, as display.newPolygon takes it; centred on (50, 50).
    const char* vertices;
    // The contour's bounds on screen.
    double xMin, yMin, xMax, yMax;
    // A point on the contour, and one that a fill would cover (or near the
    // contour, off the stroke).
    int onX, onY, offX, offY;
};

const Case kCases[] = {
    // Screen corners (20, 20), (80, 80), (80, 20), (20, 80): the right
    // edge is x = 80, the right-hand lobe holds (70, 50).
    {"a bow tie", "{ 0, 0, 60, 60, 60, 0, 0, 60 }", 20, 20, 80, 80, 80, 35, 70, 50},
    // All on y = 50, from x = 20 to 80.
    {"collinear points", "{ 0, 0, 30, 0, 60, 0 }", 20, 50, 80, 50, 35, 50, 35, 42},
    // Two triangles meeting at (50, 20): (50, 20), (80, 20), (80, 80) and
    // (50, 20), (20, 80), (20, 20).
    {"a contour touching itself", "{ 0, 0, 30, 0, 60, 0, 60, 60, 30, 0, 0, 60 }", 20, 20, 80, 80, 80, 50, 75, 35},
};

class UntriangulatedPolygon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        ASSERT_TRUE(d.Run(R"(
            touched = 0
            function make(vertices)
                if shape then shape:removeSelf() end
                shape = display.newPolygon(50, 50, vertices)
                shape:setFillColor(1, 0, 0)
                shape:setStrokeColor(0, 1, 0)
                shape.strokeWidth = 4
                shape:addEventListener('touch', function() touched = touched + 1; return true end)
            end
        )"));
    }

    // Whether a touch beginning at (x, y) reached the shape.
    bool Touches(double x, double y)
    {
        EXPECT_TRUE(d.Run("touched = 0"));
        Kel::TouchEvent event(Kel::TouchEvent::kBegan, x, y, x, y, -1);
        d.Runtime().DispatchEvent(event);
        return 1 == d.Number("touched");
    }

    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

TEST_F(UntriangulatedPolygon, DrawsItsStrokeAndIsBoundedByIt)
{
    for (const Case& c : kCases)
    {
        ASSERT_TRUE(d.Run(std::string("make(") + c.vertices + ")")) << c.what;
        d.RunFrames();
        const Kel::Test::Pixels px = d.ReadPixels();
        EXPECT_EQ(kStroke, px.At(c.onX, c.onY)) << c.what << ": the stroke on the contour";
        EXPECT_EQ(kBackground, px.At(c.offX, c.offY)) << c.what << ": no fill";

        // The stroke's points: the contour, give or take the joins (which
        // may reach past the half width at sharp corners, or stop short at
        // a reversal).
        const double xMin = d.Number("shape.contentBounds.xMin"), xMax = d.Number("shape.contentBounds.xMax");
        const double yMin = d.Number("shape.contentBounds.yMin"), yMax = d.Number("shape.contentBounds.yMax");
        EXPECT_TRUE(xMin <= c.xMin && yMin <= c.yMin && xMax >= c.xMax && yMax >= c.yMax
                    && xMin > c.xMin - 10 && yMin > c.yMin - 10 && xMax < c.xMax + 10 && yMax < c.yMax + 10)
            << c.what << ": content bounds " << xMin << ", " << yMin << ", " << xMax << ", " << yMax;

        EXPECT_TRUE(Touches(c.onX, c.onY)) << c.what << ": a touch on the stroke";
        EXPECT_FALSE(Touches(c.offX, c.offY)) << c.what << ": a touch off the stroke";
    }
}

// Moved half off the screen, the shape is still drawn where its stroke
// shows; moved wholly off and back, it is drawn again.
TEST_F(UntriangulatedPolygon, IsCulledByItsStroke)
{
    ASSERT_TRUE(d.Run(std::string("make(") + kCases[0].vertices + ")"));
    const struct
    {
        const char* move;
        int x, y;
        Color want;
    } steps[] = {
        // The right edge at x = 10.
        {"shape.x = -20", 10, 35, kStroke},
        {"shape.x = -200", 10, 35, kBackground},
        {"shape.x = 50", 80, 35, kStroke},
    };
    for (const auto& s : steps)
    {
        ASSERT_TRUE(d.Run(s.move));
        d.RunFrames();
        EXPECT_EQ(s.want, d.ReadPixels().At(s.x, s.y)) << s.move;
    }
}

} // namespace
