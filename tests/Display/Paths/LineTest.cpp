// Polyline strokes: joins, closing of loops, and what repeated points do.
#include "Display/Paths/TesselatorLine.h"
#include "TesselatorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace Kel;
using namespace KelTest;

namespace {

// Builds a TesselatorLine over the given points, with separate inner and outer widths, and returns
// the generated strip of vertex pairs as a vector. Each call uses fresh arrays, so no case can
// leave state for the next.
std::vector<Point> Stroke(const std::vector<Point>& points, TesselatorLine::Mode mode,
                          float inner, float outer)
{
    ArrayPoint in(nullptr);
    Fill(in, points);
    TesselatorLine line(in, mode);
    line.SetInnerWidth(inner);
    line.SetOuterWidth(outer);
    ArrayPoint out(nullptr);
    line.GenerateStroke(out);
    return ToVector(out);
}

} // namespace

TEST(TesselatorLine, JoinsAddPointsByHowSharplyTheLineTurns)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        size_t expected;
    };
    // The expected sizes count vertex pairs. A straight line gets just its two end pairs (4). A
    // right angle or a gentle turn adds one join pair (6). A turn of 160 degrees, a hairpin, or a
    // mitre that would overrun the 1-long next segment adds two pairs (8).
    const Case cases[] = {
        { "straight", { Point(0, 0), Point(50, 0), Point(100, 0) }, 4 },
        { "right angle", { Point(0, 0), Point(100, 0), Point(100, 100) }, 6 },
        { "gentle", { Point(0, 0), Point(100, 0), Point(200, 30) }, 6 },
        { "sharp (160 degrees)", { Point(0, 0), Point(100, 0), Point(6.03f, 34.2f) }, 8 },
        { "hairpin", { Point(0, 0), Point(100, 0), Point(0, 1) }, 8 },
        { "mitre longer than the next segment", { Point(0, 0), Point(100, 0), Point(99, 2) }, 8 },
    };
    for (const Case& c : cases)
    {
        const std::vector<Point> stroke = Stroke(c.points, TesselatorLine::kLineMode, 5, 5);
        EXPECT_EQ(c.expected, stroke.size()) << c.name;
        EXPECT_TRUE(AllFinite(stroke)) << c.name;

        ArrayPoint in(nullptr);
        Fill(in, c.points);
        TesselatorLine line(in, TesselatorLine::kLineMode);
        // A line built from these points without generating anything reports 8 for every case.
        // That equals the largest generated size in the table, while the generated sizes
        // themselves vary.
        EXPECT_EQ(8u, line.StrokeVertexCount()) << c.name; // the fixed 2n + 2
    }
}

TEST(TesselatorLine, RightAngleMitreMeetsBothOffsetEdges)
{
    // The inner side is where the normal (u.y, -u.x) points: up along the
    // first segment, right along the second. The mitre pair sits where the
    // offset edges of both segments meet.
    const std::vector<Point> s =
        Stroke({ Point(0, 0), Point(100, 0), Point(100, 100) }, TesselatorLine::kLineMode, 3, 7);
    // With inner 3 and outer 7, s[0] = (0,-3) and s[1] at y = 7 start the first segment. s[2] =
    // (103,-3) is where the inner edges y = -3 and x = 103 cross, and s[3] = (93,7) is where the
    // outer edges y = 7 and x = 93 cross. s[4] = (103,100) ends the second segment on its inner
    // side.
    ASSERT_EQ(6u, s.size());
    EXPECT_NEAR(0, s[0].x, 1e-4);
    EXPECT_NEAR(-3, s[0].y, 1e-4);
    EXPECT_NEAR(7, s[1].y, 1e-4);
    EXPECT_NEAR(103, s[2].x, 1e-3);
    EXPECT_NEAR(-3, s[2].y, 1e-3);
    EXPECT_NEAR(93, s[3].x, 1e-3);
    EXPECT_NEAR(7, s[3].y, 1e-3);
    EXPECT_NEAR(103, s[4].x, 1e-4);
    EXPECT_NEAR(100, s[4].y, 1e-4);
}

TEST(TesselatorLine, ClosedSquareStrokesAsAMitredFrame)
{
    const std::vector<Point> square = { Point(-50, -50), Point(-50, 50), Point(50, 50),
                                        Point(50, -50) };
    const std::vector<Point> s = Stroke(square, TesselatorLine::kLoopMode, 5, 5);
    // Four corners give four mitre pairs, and the first pair is repeated at s[8] and s[9] to close
    // the loop, 10 vertices in all. The frame lies between squares of side 110 and 90, so its area
    // is 12100 - 8100 = 4000.
    ASSERT_EQ(10u, s.size());
    EXPECT_NEAR(s[0].x, s[8].x, 1e-4);
    EXPECT_NEAR(s[0].y, s[8].y, 1e-4);
    EXPECT_NEAR(s[1].x, s[9].x, 1e-4);
    EXPECT_NEAR(s[1].y, s[9].y, 1e-4);
    EXPECT_NEAR(110.0 * 110 - 90.0 * 90, StripArea(s), 1e-2);

    // Closed with its first point repeated: the same frame.
    std::vector<Point> closed = square;
    // Repeating the first point at the end adds no corner, so the size and the area are unchanged.
    closed.push_back(square[0]);
    const std::vector<Point> t = Stroke(closed, TesselatorLine::kLoopMode, 5, 5);
    EXPECT_EQ(10u, t.size());
    EXPECT_NEAR(110.0 * 110 - 90.0 * 90, StripArea(t), 1e-2);

    // A straight corner at the loop's end: the strip closes with its first pair.
    std::vector<Point> withMidpoint = square;
    // (0,-50) lies on the edge from (50,-50) back to (-50,-50), so it is a straight corner. The
    // size stays 10, which shows that such a corner adds no pair.
    withMidpoint.push_back(Point(0, -50));
    const std::vector<Point> u = Stroke(withMidpoint, TesselatorLine::kLoopMode, 5, 5);
    EXPECT_EQ(10u, u.size());
    EXPECT_NEAR(110.0 * 110 - 90.0 * 90, StripArea(u), 1e-2);
}

TEST(TesselatorLine, WideStrokesKeepTheirWholeWidth)
{
    const std::vector<Point> s =
        Stroke({ Point(0, 0), Point(1000, 0) }, TesselatorLine::kLineMode, 128, 128);
    ASSERT_EQ(4u, s.size());
    // Inner 128 plus outer 128 puts each end pair 256 apart, and the 1000-long strip covers 256 *
    // 1000.
    EXPECT_FLOAT_EQ(256, Distance(s[0], s[1]));
    EXPECT_FLOAT_EQ(256 * 1000, StripArea(s));
}

TEST(TesselatorLine, RepeatedPointsAreSkipped)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        std::vector<Point> distinct;
        TesselatorLine::Mode mode;
    };
    const Point a(0, 0), b(100, 0), c(100, 80), d(-20, 60);
    // Each case is compared vertex for vertex with the stroke of its distinct points. Skipping
    // repeats must therefore change nothing, not even which pair the strip starts with.
    const Case cases[] = {
        { "first repeated", { a, a, b, c }, { a, b, c }, TesselatorLine::kLineMode },
        { "middle repeated", { a, b, b, b, c }, { a, b, c }, TesselatorLine::kLineMode },
        { "last repeated", { a, b, c, c }, { a, b, c }, TesselatorLine::kLineMode },
        { "loop, repeats everywhere", { a, a, b, c, c, d, d }, { a, b, c, d },
          TesselatorLine::kLoopMode },
        // The strip then starts at the first point's corner.
        { "loop closed by its first point", { a, b, c, d, a, a }, { b, c, d, a },
          TesselatorLine::kLoopMode },
    };
    for (const Case& k : cases)
    {
        const std::vector<Point> with = Stroke(k.points, k.mode, 4, 6);
        const std::vector<Point> without = Stroke(k.distinct, k.mode, 4, 6);
        EXPECT_TRUE(AllFinite(with)) << k.name;
        EXPECT_EQ(without, with) << k.name;
    }

    // Nothing to stroke when every point coincides.
    EXPECT_TRUE(Stroke({ a, a, a }, TesselatorLine::kLineMode, 4, 6).empty());
    EXPECT_TRUE(Stroke({ b, b, b, b }, TesselatorLine::kLoopMode, 4, 6).empty());
    // A single point gives no vertices, and neither does a loop with only two distinct points.
    EXPECT_TRUE(Stroke({ a }, TesselatorLine::kLineMode, 4, 6).empty());
    EXPECT_TRUE(Stroke({ a, b }, TesselatorLine::kLoopMode, 4, 6).empty());
}

TEST(TesselatorLine, RandomPolylinesWithRepeatsNeverMakeNaN)
{
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<float> coord(-200, 200);
    std::uniform_int_distribution<int> repeat(0, 3);
    // Trials cycle n from 2 to 13 drawn points. The inner loop runs r from the drawn value down to
    // 0, so each point is pushed 1 to 4 times.
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<Point> points;
        const int n = 2 + trial % 12;
        for (int i = 0; i < n; ++i)
        {
            const Point p(coord(rng), coord(rng));
            for (int r = repeat(rng); r >= 0; --r)
            {
                points.push_back(p);
            }
            // With one chance in four the point before last is pushed again. When p was pushed
            // more than once that point is p itself, a plain repeat. Otherwise the line turns
            // straight back on itself.
            if (0 == repeat(rng) && points.size() > 2)
            {
                points.push_back(points[points.size() - 2]); // straight back: a reversal
            }
        }
        for (TesselatorLine::Mode mode : { TesselatorLine::kLineMode, TesselatorLine::kLoopMode })
        {
            const std::vector<Point> s = Stroke(points, mode, 3, 9);
            ASSERT_TRUE(AllFinite(s)) << "trial " << trial << " mode " << int(mode);
            // Whatever the input, the strip is made of whole pairs, so its size is even.
            EXPECT_EQ(0u, s.size() % 2);
        }
    }
}

TEST(TesselatorLine, StrokeTextureHasAPairPerTwoVertices)
{
    ArrayPoint none(nullptr);
    TesselatorLine line(none, TesselatorLine::kLineMode);
    ArrayPoint uv(nullptr);
    // With no input points, a request for 9 coordinates yields 8 and a request for 1 yields none.
    // Each kept pair is (0.5,1) followed by (0.5,0).
    line.GenerateStrokeTexture(uv, 9);
    ASSERT_EQ(8, uv.Length());
    for (int i = 0; i < 8; i += 2)
    {
        EXPECT_EQ(Point(0.5f, 1), uv[i]);
        EXPECT_EQ(Point(0.5f, 0), uv[i + 1]);
    }
    uv.Empty();
    line.GenerateStrokeTexture(uv, 1);
    EXPECT_EQ(0, uv.Length());
    EXPECT_EQ(Tesselator::kType_Line, line.GetType());
    // With no input points, 2n + 2 gives 2.
    EXPECT_EQ(2u, line.StrokeVertexCount());
}
