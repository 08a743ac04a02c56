// Circles, rectangles and rounded rectangles: vertex counts, where the
// points lie, and the area the strips cover compared with the shape's.
#include "Display/Objects/Transform.h"
#include "Display/Paths/TesselatorCircle.h"
#include "Display/Paths/TesselatorRect.h"
#include "Display/Paths/TesselatorRoundedRect.h"
#include "TesselatorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Kel;
using namespace KelTest;

namespace {

const double kPi = 3.14159265358979323846;

// Area of a circle approximated by n equal chords.
double ChordPolygonArea(double r, int n)
{
    return 0.5 * n * r * r * std::sin(2 * kPi / n);
}

// Area of a rounded rectangle whose corners are m chords per quarter.
double RoundedRectArea(double hw, double hh, double r, int m)
{
    return 4 * hw * hh - 4 * r * r + 2 * m * r * r * std::sin(kPi / (2 * m));
}

// Signed distance to a rounded rectangle with true circular corners.
double RoundedRectDistance(const Point& p, double hw, double hh, double r)
{
    const double qx = std::fabs(p.x) - (hw - r);
    const double qy = std::fabs(p.y) - (hh - r);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

std::vector<Point> Generate(TesselatorShape& t, bool stroke)
{
    ArrayPoint out(nullptr);
    if (stroke)
    {
        t.GenerateStroke(out);
    }
    else
    {
        t.GenerateFill(out);
    }
    return ToVector(out);
}

} // namespace

TEST(Tesselator, SubdivisionDepthFollowsTheRadiusBands)
{
    const struct { float r; int depth; } cases[] = {
        { 0, 1 }, { 3.9f, 1 }, { 4, 2 }, { 7, 2 }, { 7.5f, 1 }, { 8, 2 }, { 15.9f, 2 },
        { 16, 3 }, { 31, 3 }, { 32, 4 }, { 50, 4 }, { 64, 5 }, { 128, 6 }, { 256, 7 },
        { 511, 7 }, { 512, 8 }, { 1e6f, 8 }, { 1e12f, 8 }, { -5, 8 }, { NAN, 8 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.depth, Tesselator::SubdivisionDepth(c.r)) << c.r;
    }
}

TEST(Tesselator, StrokeWidthsRefuseNegativesAndKeepWideStrokes)
{
    TesselatorCircle c(10);
    c.SetWidth(6);
    EXPECT_EQ(3, c.GetInnerWidth());
    EXPECT_EQ(3, c.GetOuterWidth());
    c.SetInnerWidth(-1);
    c.SetOuterWidth(NAN);
    c.SetWidth(-4);
    EXPECT_EQ(3, c.GetInnerWidth());
    EXPECT_EQ(3, c.GetOuterWidth());
    // No 8-bit limit: 256 and beyond stay whole.
    c.SetInnerWidth(200);
    c.SetOuterWidth(56);
    EXPECT_EQ(256, c.GetStrokeWidth());
    c.SetWidth(1000);
    EXPECT_EQ(1000, c.GetStrokeWidth());
}

TEST(TesselatorCircle, RadiusFiftyFillsAndStrokesWithTheExpectedPoints)
{
    TesselatorCircle circle(50);
    EXPECT_EQ(Tesselator::kType_Circle, circle.GetType());
    EXPECT_EQ(Geometry::kTriangleStrip, circle.GetFillPrimitive());
    EXPECT_EQ(242u, circle.FillVertexCount());
    EXPECT_EQ(130u, circle.StrokeVertexCount());

    const std::vector<Point> fill = Generate(circle, false);
    ASSERT_EQ(242u, fill.size());
    // Rim and centre alternate: even points on the rim, odd at the centre.
    for (size_t i = 0; i < fill.size(); ++i)
    {
        if (i & 1)
        {
            EXPECT_EQ(Point(0, 0), fill[i]) << i;
        }
        else
        {
            EXPECT_NEAR(50, Length(fill[i]), 1e-4) << i;
        }
    }
    EXPECT_EQ(Point(50, 0), fill.front());
    EXPECT_NEAR(ChordPolygonArea(50, 64), StripArea(fill), 1e-2);

    Rect bounds;
    circle.GetSelfBounds(bounds);
    EXPECT_EQ(Rect(-50, -50, 50, 50), bounds);
}

TEST(TesselatorCircle, CountsMatchWhatIsGeneratedForEveryBand)
{
    const float radii[] = { 0, 1, 3.5f, 4, 7, 7.5f, 8, 20, 50, 100, 300, 600 };
    const float widths[] = { 0, 2, 9, 256 };
    for (float r : radii)
    {
        for (float w : widths)
        {
            TesselatorCircle circle(r);
            circle.SetWidth(w);
            const std::vector<Point> fill = Generate(circle, false);
            const std::vector<Point> stroke = Generate(circle, true);
            EXPECT_EQ(circle.FillVertexCount(), fill.size()) << r << " " << w;
            // Generated with the outer radius's depth, counted the same way.
            EXPECT_EQ(circle.StrokeVertexCount(), stroke.size()) << r << " " << w;
            EXPECT_TRUE(AllFinite(fill));
            EXPECT_TRUE(AllFinite(stroke));
        }
    }
}

TEST(TesselatorCircle, StrokeIsARingOfInnerAndOuterPairs)
{
    struct Case { float r, inner, outer; };
    const Case cases[] = {
        { 50, 5, 5 },
        { 200, 128, 128 },   // a 256-wide stroke keeps its whole width
        { 20, 30, 2 },       // wider inside than the radius: the ring closes at the centre
    };
    for (const Case& c : cases)
    {
        TesselatorCircle circle(c.r);
        circle.SetInnerWidth(c.inner);
        circle.SetOuterWidth(c.outer);
        const std::vector<Point> stroke = Generate(circle, true);
        ASSERT_EQ(0u, stroke.size() % 2);
        const double ri = std::max(0.0f, c.r - c.inner);
        const double ro = c.r + c.outer;
        for (size_t i = 0; i < stroke.size(); i += 2)
        {
            EXPECT_NEAR(ri, Length(stroke[i]), 1e-3 * ro) << i;
            EXPECT_NEAR(ro, Length(stroke[i + 1]), 1e-3 * ro) << i;
        }
        // The strip closes on its start.
        EXPECT_NEAR(stroke[0].x, stroke[stroke.size() - 2].x, 1e-3);
        EXPECT_NEAR(stroke[0].y, stroke[stroke.size() - 2].y, 1e-3);

        const int n = 4 << Tesselator::SubdivisionDepth(ro);
        const double ring = ChordPolygonArea(ro, n) - ChordPolygonArea(ri, n);
        EXPECT_NEAR(ring, StripArea(stroke), 1e-4 * ring);

        ArrayPoint uv(nullptr);
        circle.GenerateStrokeTexture(uv, int(stroke.size()));
        ASSERT_EQ(stroke.size(), size_t(uv.Length()));
        EXPECT_EQ(Point(0.5f, 1), uv[0]);
        EXPECT_EQ(Point(0.5f, 0), uv[1]);
    }
}

TEST(TesselatorCircle, FillTextureSpansTheUnitSquare)
{
    TesselatorCircle circle(40);
    const std::vector<Point> fill = Generate(circle, false);

    Transform identity;
    ArrayPoint uv(nullptr);
    circle.GenerateFillTexture(uv, identity);
    ASSERT_EQ(fill.size(), size_t(uv.Length()));
    for (size_t i = 0; i < fill.size(); ++i)
    {
        EXPECT_NEAR(fill[i].x / 80 + 0.5, uv[int(i)].x, 1e-5);
        EXPECT_NEAR(fill[i].y / 80 + 0.5, uv[int(i)].y, 1e-5);
    }

    // A texture moved by a quarter: u shifts by the same amount.
    Transform moved;
    moved.Translate(0.25f, 0);
    uv.Empty();
    circle.GenerateFillTexture(uv, moved);
    EXPECT_NEAR(1.25, uv[0].x, 1e-5);
    EXPECT_NEAR(0.5, uv[0].y, 1e-5);

    // A texture scale of 2 in x only (0 means 1) repeats the texture twice.
    circle.SetTextureScale(2, 0);
    uv.Empty();
    circle.GenerateFillTexture(uv, identity);
    EXPECT_NEAR(1.5, uv[0].x, 1e-5);
    EXPECT_NEAR(0.5, uv[1].x, 1e-5);
}

TEST(TesselatorRect, PlainRectangleFillsAndStrokesItsFrame)
{
    TesselatorRect rect(100, 60);
    EXPECT_EQ(Tesselator::kType_Rect, rect.GetType());
    const std::vector<Point> fill = Generate(rect, false);
    const std::vector<Point> expectedFill = { Point(-50, -30), Point(-50, 30), Point(50, -30),
                                              Point(50, 30) };
    EXPECT_EQ(expectedFill, fill);
    EXPECT_EQ(4u, rect.FillVertexCount());

    rect.SetInnerWidth(2);
    rect.SetOuterWidth(3);
    const std::vector<Point> stroke = Generate(rect, true);
    ASSERT_EQ(10u, stroke.size());
    EXPECT_EQ(10u, rect.StrokeVertexCount());
    EXPECT_EQ(Point(-48, -28), stroke[0]);
    EXPECT_EQ(Point(-53, -33), stroke[1]);
    EXPECT_EQ(Point(53, -33), stroke[7]);
    EXPECT_EQ(stroke[0], stroke[8]);
    EXPECT_EQ(stroke[1], stroke[9]);
    EXPECT_NEAR(106.0 * 66 - 96.0 * 56, StripArea(stroke), 1e-3);

    ArrayPoint uv(nullptr);
    Transform identity;
    rect.GenerateFillTexture(uv, identity);
    const std::vector<Point> expectedUV = { Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1) };
    EXPECT_EQ(expectedUV, ToVector(uv));
}

TEST(TesselatorRect, OffsetsMoveCornersGrowBoundsAndSetTheMask)
{
    TesselatorRect rect(100, 100);
    rect.SetOffset(TesselatorRect::kX3, 20); // bottom-right pulled outwards
    rect.SetOffset(TesselatorRect::kY3, 30);
    rect.SetOffset(TesselatorRect::kX1, 10); // top-left pulled inwards
    EXPECT_EQ(0x31, rect.GetOffsetMask());

    Rect bounds;
    rect.GetSelfBounds(bounds);
    EXPECT_EQ(Rect(-50, -50, 70, 80), bounds); // never smaller than the plain rectangle
    rect.GetAnchorBounds(bounds);
    EXPECT_EQ(Rect(-50, -50, 50, 50), bounds);

    const std::vector<Point> fill = Generate(rect, false);
    const std::vector<Point> expected = { Point(-40, -50), Point(-50, 50), Point(50, -50),
                                          Point(70, 80) };
    EXPECT_EQ(expected, fill);

    // Offsets set back to (near) zero clear their bits; then the plain frame.
    rect.SetOffset(TesselatorRect::kX3, 1e-8f);
    rect.SetOffset(TesselatorRect::kY3, 0);
    rect.SetOffset(TesselatorRect::kX1, 0);
    EXPECT_EQ(0, rect.GetOffsetMask());
    rect.SetOffset(9, 5); // out of range
    EXPECT_EQ(0, rect.GetOffsetMask());
    rect.SetWidth(4);
    EXPECT_EQ(10u, Generate(rect, true).size());
}

TEST(TesselatorRect, ProjectiveQOfDistortedQuads)
{
    Transform identity;
    ArrayPoint uv(nullptr);

    // Every corner moved by the same vector: still a parallelogram, q = 2.
    TesselatorRect shifted(100, 50);
    for (int i = 0; i < TesselatorRect::kNumOffsets; i += 2)
    {
        shifted.SetOffset(i, 7);
        shifted.SetOffset(i + 1, -3);
    }
    shifted.GenerateFillTexture(uv, identity);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(2, shifted.GetQ(i)) << i;
    }

    // A trapezoid: the wide bottom edge's vertices get the larger q.
    TesselatorRect trapezoid(100, 100);
    trapezoid.SetOffset(TesselatorRect::kX1, 25);
    trapezoid.SetOffset(TesselatorRect::kX4, -25);
    trapezoid.GenerateFillTexture(uv, identity);
    // The diagonals meet a third of the way down, so each top corner is half
    // as far from that point as the bottom corner opposite it.
    EXPECT_NEAR(1.5, trapezoid.GetQ(0), 1e-5); // top-left
    EXPECT_NEAR(3.0, trapezoid.GetQ(1), 1e-5); // bottom-left
    EXPECT_NEAR(1.5, trapezoid.GetQ(2), 1e-5); // top-right
    EXPECT_NEAR(3.0, trapezoid.GetQ(3), 1e-5); // bottom-right

    // A quad folded onto a line has no perspective; q stays finite.
    TesselatorRect folded(100, 100);
    folded.SetOffset(TesselatorRect::kY2, -100); // bottom-left onto top-left
    folded.SetOffset(TesselatorRect::kY3, -100); // bottom-right onto top-right
    folded.GenerateFillTexture(uv, identity);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(std::isfinite(folded.GetQ(i))) << i;
    }
    folded.SetWidth(2);
    EXPECT_TRUE(AllFinite(Generate(folded, true)));
}

TEST(TesselatorRectBase, SetSizeKeepsANegativeSide)
{
    TesselatorRoundedRect rect(10, 20, 2);
    EXPECT_TRUE(rect.SetSize(-1, 40));
    EXPECT_EQ(10, rect.GetWidth());
    EXPECT_EQ(40, rect.GetHeight());
    EXPECT_TRUE(rect.SetSize(30, NAN));
    EXPECT_EQ(30, rect.GetWidth());
    EXPECT_EQ(40, rect.GetHeight());
    Rect bounds;
    rect.GetSelfBounds(bounds);
    EXPECT_EQ(Rect(-15, -20, 15, 20), bounds);
}

TEST(TesselatorRoundedRect, FillCoversTheRoundedShapeExactly)
{
    struct Case { float w, h, r; };
    const Case cases[] = {
        { 200, 100, 20 }, { 100, 100, 50 }, { 300, 80, 7.5f }, { 64, 640, 600 }, { 40, 30, 1 },
    };
    for (const Case& c : cases)
    {
        TesselatorRoundedRect rect(c.w, c.h, c.r);
        EXPECT_EQ(Tesselator::kType_RoundedRect, rect.GetType());
        const std::vector<Point> fill = Generate(rect, false);
        ASSERT_EQ(rect.FillVertexCount(), fill.size());

        const double hw = c.w / 2, hh = c.h / 2;
        const double r = std::min<double>(c.r, std::min(hw, hh));
        const int m = 1 << Tesselator::SubdivisionDepth(float(r));
        EXPECT_EQ(16u * m - 2, fill.size());
        const double area = RoundedRectArea(hw, hh, r, m);
        EXPECT_NEAR(area, StripArea(fill), 1e-5 * area) << c.w << "x" << c.h << " r" << c.r;
        for (const Point& p : fill)
        {
            EXPECT_LE(RoundedRectDistance(p, hw, hh, r), 1e-3);
        }
    }
}

TEST(TesselatorRoundedRect, RadiusIsClampedToTheShape)
{
    // Zero or negative: a plain rectangle.
    for (float r : { 0.0f, -5.0f, NAN })
    {
        TesselatorRoundedRect rect(100, 50, r);
        EXPECT_EQ(4u, rect.FillVertexCount());
        EXPECT_EQ(4u, Generate(rect, false).size());
    }
    // Larger than half the smaller side: exactly that half.
    TesselatorRoundedRect big(100, 50, 300);
    TesselatorRoundedRect half(100, 50, 25);
    EXPECT_EQ(Generate(half, false), Generate(big, false));
    big.SetWidth(4);
    half.SetWidth(4);
    EXPECT_EQ(Generate(half, true), Generate(big, true));
    EXPECT_EQ(half.StrokeVertexCount(), big.StrokeVertexCount());
}

TEST(TesselatorRoundedRect, StrokeFollowsTheOutlineInsideAndOut)
{
    struct Case { float w, h, r, inner, outer; };
    const Case cases[] = {
        { 200, 100, 20, 4, 6 },
        { 200, 100, 20, 20, 0 },
        { 120, 120, 60, 10, 128 },
        { 200, 100, 2, 10, 10 },     // stroke reaching deeper than the corner radius
        { 200, 100, 0, 5, 5 },       // sharp rectangle: rounded outside only
        { 50, 40, 5, 100, 1 },       // inner stroke wider than the shape stops at its middle
    };
    for (const Case& c : cases)
    {
        TesselatorRoundedRect rect(c.w, c.h, c.r);
        rect.SetInnerWidth(c.inner);
        rect.SetOuterWidth(c.outer);
        const std::vector<Point> stroke = Generate(rect, true);
        ASSERT_EQ(rect.StrokeVertexCount(), stroke.size());
        ASSERT_TRUE(AllFinite(stroke));

        const double hw = c.w / 2, hh = c.h / 2;
        const double r = std::min<double>(c.r, std::min(hw, hh));
        const double inset = std::min<double>(c.inner, std::min(hw, hh));
        for (size_t i = 0; i < stroke.size(); i += 2)
        {
            const Point& in = stroke[i];
            const Point& out = stroke[i + 1];
            EXPECT_NEAR(c.outer, RoundedRectDistance(out, hw, hh, r), 1e-3) << i;
            if (inset <= r)
            {
                EXPECT_NEAR(-inset, RoundedRectDistance(in, hw, hh, r), 1e-3) << i;
            }
            else
            {
                // On the rectangle inset by the inner width, corners sharp.
                const double edge = std::max(std::fabs(in.x) - (hw - inset),
                                             std::fabs(in.y) - (hh - inset));
                EXPECT_NEAR(0, edge, 1e-3) << i;
            }
        }

        // The ring covers the area between both outlines once.
        const int m = 1 << Tesselator::SubdivisionDepth(float(r + c.outer));
        const double outerArea = RoundedRectArea(hw + c.outer, hh + c.outer, r + c.outer, m);
        const double innerArea = inset <= r
            ? RoundedRectArea(hw - inset, hh - inset, r - inset, m)
            : 4 * (hw - inset) * (hh - inset);
        const double ring = outerArea - innerArea;
        EXPECT_NEAR(ring, StripArea(stroke), 1e-4 * ring)
            << c.w << "x" << c.h << " r" << c.r << " i" << c.inner << " o" << c.outer;
    }
}

TEST(TesselatorRoundedRect, FillTextureMapsTheBoundsOntoTheUnitSquare)
{
    TesselatorRoundedRect rect(200, 100, 10);
    const std::vector<Point> fill = Generate(rect, false);
    ArrayPoint uv(nullptr);
    Transform identity;
    rect.GenerateFillTexture(uv, identity);
    ASSERT_EQ(fill.size(), size_t(uv.Length()));
    for (size_t i = 0; i < fill.size(); ++i)
    {
        EXPECT_NEAR((fill[i].x + 100) / 200, uv[int(i)].x, 1e-6);
        EXPECT_NEAR((fill[i].y + 50) / 100, uv[int(i)].y, 1e-6);
    }

    // Zero-sized: coordinates stay finite.
    TesselatorRoundedRect empty(0, 0, 3);
    uv.Empty();
    empty.GenerateFillTexture(uv, identity);
    EXPECT_TRUE(AllFinite(ToVector(uv)));
}
