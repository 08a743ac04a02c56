// Ear clipping of polygon contours, and the mesh tesselator's fill data and
// outline stroke.
#include "Display/Objects/Transform.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/TesselatorLine.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "TesselatorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Kel;
using namespace KelTest;

namespace {

const double kPi = 3.14159265358979323846;

// Holds one triangulation: the success flag, three vertices per triangle, the contour index of
// each output vertex, and the contour's bounds.
struct Triangulation
{
    bool ok;
    std::vector<Point> triangles;
    std::vector<int> map;
    Rect bounds;
};

Triangulation Triangulate(const std::vector<Point>& contour)
{
    ArrayPoint in(nullptr), out(nullptr);
    ArrayIndex map(nullptr);
    Fill(in, contour);
    Triangulation t;
    // Triangulate writes out, bounds and map in one call, and t.ok keeps its return value.
    t.ok = TesselatorPolygon::Triangulate(in, out, t.bounds, &map);
    t.triangles = ToVector(out);
    for (int i = 0; i < map.Length(); ++i)
    {
        t.map.push_back(map[i]);
    }
    return t;
}

// A simple polygon: corners at increasing angles round a centre, each at its
// own distance.
std::vector<Point> StarPolygon(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> radius(5, 200);
    std::uniform_real_distribution<double> jitter(0.05, 0.95);
    std::uniform_real_distribution<double> centre(-50, 50);
    const double cx = centre(rng), cy = centre(rng);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
    {
        // The jitter keeps corner i inside its own sector of 2π/n, so the angles strictly increase
        // and the polygon is star-shaped around (cx,cy). For example, n = 4 puts corner 1 between
        // 0.525π and 0.975π.
        const double a = 2 * kPi * (i + jitter(rng)) / n;
        const double r = radius(rng);
        points.push_back(Point(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    // About half the polygons are reversed, so both windings are tried.
    if (rng() & 1)
    {
        std::reverse(points.begin(), points.end());
    }
    return points;
}

Rect BoundsOf(const std::vector<Point>& points)
{
    Rect r;
    for (const Point& p : points)
    {
        // The rect grows by each point in turn.
        r.UnionPoint(p);
    }
    return r;
}

} // namespace

TEST(TesselatorPolygon, TrianglesComeOutInPositiveWindingWhateverTheContour)
{
    const std::vector<Point> triangle = { Point(0, 0), Point(10, 0), Point(0, 10) };
    std::vector<Point> reversed(triangle.rbegin(), triangle.rend());
    for (const auto& contour : { triangle, reversed })
    {
        const Triangulation t = Triangulate(contour);
        ASSERT_TRUE(t.ok);
        ASSERT_EQ(3u, t.triangles.size());
        // Both windings of the same triangle must come out with a positive cross product.
        EXPECT_GT(Cross(t.triangles[0], t.triangles[1], t.triangles[2]), 0);
    }

    const std::vector<Point> square = { Point(-50, -50), Point(50, -50), Point(50, 50),
                                        Point(-50, 50) };
    const std::vector<Point> clockwise(square.rbegin(), square.rend());
    const Triangulation a = Triangulate(square);
    const Triangulation b = Triangulate(clockwise);
    ASSERT_EQ(6u, a.triangles.size());
    // The reversed square must give the same triangles, vertex for vertex.
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(Rect(-50, -50, 50, 50), a.bounds);
}

TEST(TesselatorPolygon, RandomSimplePolygonsAreCoveredExactly)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial)
    {
        // n runs from 3 to 62. A simple n-gon splits into n - 2 triangles, so there are 3(n - 2)
        // vertices, for example 180 for n = 62.
        const int n = 3 + trial % 60;
        const std::vector<Point> contour = StarPolygon(rng, n);
        const Triangulation t = Triangulate(contour);
        ASSERT_TRUE(t.ok) << "trial " << trial;
        ASSERT_EQ(size_t(3 * (n - 2)), t.triangles.size()) << "trial " << trial;
        ASSERT_EQ(t.triangles.size(), t.map.size());

        const double area = PolygonArea(contour);
        // The summed triangle area must match the contour area within a relative 1e-4.
        EXPECT_NEAR(area, TrianglesSignedArea(t.triangles), 1e-4 * area) << "trial " << trial;
        for (size_t i = 0; i < t.triangles.size(); i += 3)
        {
            EXPECT_GE(Cross(t.triangles[i], t.triangles[i + 1], t.triangles[i + 2]), 0);
        }
        for (size_t i = 0; i < t.map.size(); ++i)
        {
            // Every map entry must index the contour corner that its output vertex copies.
            ASSERT_EQ(contour[size_t(t.map[i])], t.triangles[i]);
        }
        EXPECT_EQ(BoundsOf(contour), t.bounds);
    }
}

TEST(TesselatorPolygon, RepeatedPointsDoNotSpoilTheFill)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> repeat(0, 2);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int n = 3 + trial % 25;
        const std::vector<Point> distinct = StarPolygon(rng, n);
        std::vector<Point> contour;
        std::vector<int> original;
        // Each distinct corner appears 1 to 3 times in a row, and odd trials also repeat the first
        // corner at the end.
        for (int i = 0; i < n; ++i)
        {
            for (int r = repeat(rng); r >= 0; --r)
            {
                contour.push_back(distinct[size_t(i)]);
            }
        }
        if (trial & 1)
        {
            contour.push_back(distinct[0]); // closed explicitly
        }

        TesselatorPolygon polygon(nullptr);
        Fill(polygon.GetContour(), contour);
        polygon.Invalidate();
        ArrayIndex map(nullptr);
        // The map is given to the polygon before GenerateFill writes it. Its entries index the
        // contour with repeats, not the distinct corners.
        polygon.SetIndexMap(&map);

        ArrayPoint fill(nullptr);
        polygon.GenerateFill(fill);
        const std::vector<Point> triangles = ToVector(fill);
        ASSERT_FALSE(polygon.IsBadPolygon()) << "trial " << trial;
        // Repeats must add no triangles: there are still n - 2, and the area is checked against
        // the distinct polygon.
        ASSERT_EQ(size_t(3 * (n - 2)), triangles.size());
        EXPECT_EQ(uint32_t(triangles.size()), polygon.FillVertexCount());
        const double area = PolygonArea(distinct);
        EXPECT_NEAR(area, TrianglesSignedArea(triangles), 1e-4 * area) << "trial " << trial;
        ASSERT_EQ(fill.Length(), map.Length());
        for (int i = 0; i < map.Length(); ++i)
        {
            ASSERT_LT(int(map[i]), int(contour.size()));
            ASSERT_EQ(contour[map[i]], triangles[size_t(i)]);
        }

        polygon.SetWidth(4);
        ArrayPoint stroke(nullptr);
        polygon.GenerateStroke(stroke);
        EXPECT_TRUE(AllFinite(ToVector(stroke)));
        // The stroke has at least one pair per distinct corner.
        EXPECT_GE(stroke.Length(), 2 * n);
    }
}

TEST(TesselatorPolygon, UnfillableContoursStayBadUntilInvalidated)
{
    struct Case
    {
        const char* name;
        std::vector<Point> contour;
    };
    // None of these can be filled: there are too few points, the points all lie on y = x, the
    // edges cross at (50,50), or one point is given three times.
    const Case cases[] = {
        { "two points", { Point(0, 0), Point(10, 10) } },
        { "collinear", { Point(0, 0), Point(10, 10), Point(20, 20), Point(5, 5) } },
        { "bow tie", { Point(0, 0), Point(100, 100), Point(100, 0), Point(0, 100) } },
        { "one point repeated", { Point(3, 3), Point(3, 3), Point(3, 3) } },
    };
    for (const Case& c : cases)
    {
        TesselatorPolygon polygon(nullptr);
        Fill(polygon.GetContour(), c.contour);
        polygon.Invalidate();

        ArrayPoint fill(nullptr);
        polygon.GenerateFill(fill);
        EXPECT_EQ(0, fill.Length()) << c.name;
        EXPECT_TRUE(polygon.IsBadPolygon()) << c.name;
        EXPECT_EQ(0u, polygon.FillVertexCount()) << c.name;
        // The bounds start non-empty, so the check shows that GetSelfBounds replaces them with an
        // empty rect.
        Rect bounds(1, 1, 2, 2);
        polygon.GetSelfBounds(bounds);
        EXPECT_TRUE(bounds.IsEmpty()) << c.name;
        ArrayPoint uv(nullptr);
        polygon.GenerateFillTexture(uv, Transform());
        EXPECT_EQ(0, uv.Length()) << c.name;
    }

    // The bow tie's stroke is still drawn; fixing the contour and
    // invalidating fills it.
    TesselatorPolygon polygon(nullptr);
    Fill(polygon.GetContour(), cases[2].contour);
    polygon.Invalidate();
    polygon.SetWidth(2);
    ArrayPoint points(nullptr);
    polygon.GenerateStroke(points);
    // A contour that cannot be filled still yields a stroke.
    EXPECT_GT(points.Length(), 0);
    points.Empty();
    polygon.GenerateFill(points);
    ASSERT_TRUE(polygon.IsBadPolygon());

    // Swapping corners 1 and 2 gives (0,0), (100,0), (100,100), (0,100), a plain square.
    std::swap(polygon.GetContour()[1], polygon.GetContour()[2]);
    polygon.GenerateFill(points);
    EXPECT_EQ(0, points.Length()); // still remembered as bad
    polygon.Invalidate();
    polygon.GenerateFill(points);
    // After Invalidate the square fills as two triangles, which is 6 vertices.
    EXPECT_EQ(6, points.Length());
    EXPECT_EQ(6u, polygon.FillVertexCount());
}

TEST(TesselatorPolygon, FillTextureMapsTheBoundsOntoTheUnitSquare)
{
    TesselatorPolygon polygon(nullptr);
    Fill(polygon.GetContour(), { Point(-40, -10), Point(40, -10), Point(0, 10) });
    polygon.Invalidate();
    EXPECT_EQ(Geometry::kTriangles, polygon.GetFillPrimitive());
    EXPECT_EQ(Tesselator::kType_Polygon, polygon.GetType());

    ArrayPoint fill(nullptr), uv(nullptr);
    polygon.GenerateFill(fill);
    polygon.GenerateFillTexture(uv, Transform());
    ASSERT_EQ(fill.Length(), uv.Length());
    for (int i = 0; i < fill.Length(); ++i)
    {
        // The bounds run from -40 to 40 in x and -10 to 10 in y, so u = (x + 40) / 80 and v = (y +
        // 10) / 20. The apex (0,10) maps to (0.5,1).
        EXPECT_FLOAT_EQ(fill[i].x / 80 + 0.5f, uv[i].x);
        EXPECT_FLOAT_EQ(fill[i].y / 20 + 0.5f, uv[i].y);
    }
}

namespace {

// Runs the mesh's outline stroke into a fresh array and returns its vertices.
std::vector<Point> MeshStroke(MeshTesselator& mesh)
{
    ArrayPoint out(nullptr);
    mesh.GenerateStroke(out);
    return ToVector(out);
}

// Gives the reference outline: the same points stroked as a closed TesselatorLine loop with one
// total width.
std::vector<Point> LoopStroke(const std::vector<Point>& points, float width)
{
    ArrayPoint in(nullptr), out(nullptr);
    Fill(in, points);
    TesselatorLine line(in, TesselatorLine::kLoopMode);
    line.SetWidth(width);
    line.GenerateStroke(out);
    return ToVector(out);
}

} // namespace

TEST(MeshTesselator, DefaultTextureCoordinatesSpanTheBounds)
{
    MeshTesselator mesh(nullptr, Geometry::kTriangles);
    Fill(mesh.GetMesh(), { Point(-10, -5), Point(10, -5), Point(0, 15) });
    mesh.Invalidate();
    ArrayPoint uv(nullptr);
    mesh.GenerateFillTexture(uv, Transform());
    // The bounds are 20 wide from x = -10 and 20 high from y = -5, so (0,15) maps to (10/20,
    // 20/20) = (0.5,1).
    const std::vector<Point> expected = { Point(0, 0), Point(1, 0), Point(0.5f, 1) };
    EXPECT_EQ(expected, ToVector(uv));
    Rect bounds;
    mesh.GetSelfBounds(bounds);
    EXPECT_EQ(Rect(-10, -5, 10, 15), bounds);

    // The game's own coordinates are kept when there is one per vertex...
    Fill(mesh.GetUV(), { Point(0.1f, 0.2f), Point(0.3f, 0.4f), Point(0.5f, 0.6f) });
    mesh.Invalidate();
    uv.Empty();
    mesh.GenerateFillTexture(uv, Transform());
    EXPECT_EQ(Point(0.3f, 0.4f), uv[1]);

    // ...and replaced when the counts differ.
    mesh.GetMesh().Append(Point(10, 15));
    mesh.Invalidate();
    uv.Empty();
    mesh.GenerateFillTexture(uv, Transform());
    // There are now four vertices against three supplied coordinates, so the bounds mapping is
    // used and (10,15) becomes (1,1).
    ASSERT_EQ(4, uv.Length());
    EXPECT_EQ(Point(1, 1), uv[3]);

    // A flat mesh gets 0 across its flat axis, never NaN.
    MeshTesselator flat(nullptr, Geometry::kTriangleStrip);
    Fill(flat.GetMesh(), { Point(0, 3), Point(5, 3), Point(9, 3) });
    flat.Invalidate();
    uv.Empty();
    flat.GenerateFillTexture(uv, Transform());
    for (int i = 0; i < uv.Length(); ++i)
    {
        EXPECT_EQ(0, uv[i].y);
    }
    // A height of 0 gives every vertex v = 0. With x running from 0 to 9, (9,3) maps to u = 1.
    EXPECT_EQ(Point(1, 0), uv[2]);
}

TEST(MeshTesselator, OutlineFollowsTheBoundaryEdges)
{
    const Point a(0, 0), b(100, 0), c(100, 100), d(0, 100);
    {
        // A quad of two triangles: the shared diagonal is not stroked.
        MeshTesselator quad(nullptr, Geometry::kTriangles);
        // The diagonal a-c belongs to both triangles, so only the four sides are boundary edges.
        // They form one loop of 4 corner pairs plus a closing pair, 10 vertices. The area is that
        // of a frame between squares of side 104 and 96.
        Fill(quad.GetMesh(), { a, b, c, a, c, d });
        quad.Invalidate();
        quad.SetWidth(4);
        const std::vector<Point> s = MeshStroke(quad);
        EXPECT_EQ(10u, s.size());
        EXPECT_NEAR(104.0 * 104 - 96.0 * 96, StripArea(s), 1e-2);

        // The same through indices.
        MeshTesselator indexed(nullptr, Geometry::kIndexedTriangles);
        Fill(indexed.GetMesh(), { a, b, c, d });
        // The triangle 7,1,2 refers past the 4 vertices. The stroke still equals the quad's, so
        // that triangle adds no edge.
        for (Geometry::Index i : { 0, 1, 2, 0, 2, 3, 7, 1, 2 }) // the last refers past the end
        {
            indexed.GetIndices().Append(i);
        }
        indexed.Invalidate();
        indexed.SetWidth(4);
        EXPECT_EQ(s, MeshStroke(indexed));
        EXPECT_EQ(4u, indexed.FillVertexCount());
        ArrayIndex indices(nullptr);
        indexed.GenerateFillIndices(indices);
        // FillVertexCount counts the 4 mesh vertices, while GenerateFillIndices passes on all 9
        // indices as given.
        EXPECT_EQ(9, indices.Length());
    }
    {
        // Two separate triangles: two loops linked by two repeated points.
        const Point e(300, 0), f(400, 0), g(350, 80);
        MeshTesselator two(nullptr, Geometry::kTriangles);
        Fill(two.GetMesh(), { a, b, d, e, f, g });
        two.Invalidate();
        two.SetWidth(2);
        const std::vector<Point> s = MeshStroke(two);
        const std::vector<Point> first = LoopStroke({ a, b, d }, 2);
        const std::vector<Point> second = LoopStroke({ e, f, g }, 2);
        // Each loop keeps its own vertices unchanged. The last vertex of the first loop and the
        // first vertex of the second sit between them, adding 2, and StrokeVertexCount predicts
        // the total.
        ASSERT_EQ(first.size() + 2 + second.size(), s.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), s.begin()));
        EXPECT_EQ(first.back(), s[first.size()]);
        EXPECT_EQ(second.front(), s[first.size() + 1]);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), s.begin() + long(first.size()) + 2));
        EXPECT_EQ(uint32_t(s.size()), two.StrokeVertexCount());
    }
    {
        // A strip strokes round its rim: 0, 1, 3, 5, 4, 2.
        std::vector<Point> v;
        for (int i = 0; i < 6; ++i)
        {
            // Even i lie on y = 0 and odd i on y = 50, with x stepping 100 every two. This gives
            // (0,0), (0,50), (100,0), (100,50), (200,0), (200,50).
            v.push_back(Point(float(100 * (i / 2)), float(50 * (i % 2))));
        }
        MeshTesselator strip(nullptr, Geometry::kTriangleStrip);
        Fill(strip.GetMesh(), v);
        strip.Invalidate();
        strip.SetWidth(3);
        // The rim goes up the left side, along y = 50, down the right side, and back along y = 0.
        EXPECT_EQ(LoopStroke({ v[0], v[1], v[3], v[5], v[4], v[2] }, 3), MeshStroke(strip));
    }
    {
        // A fan strokes through its centre vertex.
        const std::vector<Point> v = { Point(0, 0), Point(100, 0), Point(70, 70), Point(0, 100) };
        MeshTesselator fan(nullptr, Geometry::kTriangleFan);
        Fill(fan.GetMesh(), v);
        fan.Invalidate();
        fan.SetWidth(3);
        // The fan's centre (0,0) is one of its rim corners, so the outline is just the four
        // vertices in order.
        EXPECT_EQ(LoopStroke(v, 3), MeshStroke(fan));
    }
}

TEST(MeshTesselator, StrokeNeedsBothSidesAndATriangleMode)
{
    const std::vector<Point> v = { Point(0, 0), Point(100, 0), Point(0, 100) };
    MeshTesselator mesh(nullptr, Geometry::kTriangles);
    Fill(mesh.GetMesh(), v);
    mesh.Invalidate();
    mesh.SetInnerWidth(4);
    // An inner width alone gives no outline; one appears only once the outer width is set as well.
    EXPECT_TRUE(MeshStroke(mesh).empty());
    mesh.SetOuterWidth(4);
    EXPECT_FALSE(MeshStroke(mesh).empty());

    MeshTesselator lines(nullptr, Geometry::kLines);
    Fill(lines.GetMesh(), v);
    lines.SetWidth(4);
    // A kLines mesh gets no outline, while its fill primitive stays kLines.
    EXPECT_TRUE(MeshStroke(lines).empty());
    EXPECT_EQ(Geometry::kLines, lines.GetFillPrimitive());
}

TEST(MeshTesselator, StrokeCountFollowsChangedVertices)
{
    MeshTesselator mesh(nullptr, Geometry::kTriangles);
    Fill(mesh.GetMesh(), { Point(0, 0), Point(100, 0), Point(0, 100) });
    mesh.Invalidate();
    const uint32_t one = mesh.StrokeVertexCount();
    // One triangle's loop has 3 corner pairs plus a closing pair, 8 vertices.
    EXPECT_EQ(8u, one);

    // A second, separate triangle: the count is taken again after Invalidate.
    for (const Point& p : { Point(300, 0), Point(400, 0), Point(350, 80) })
    {
        mesh.GetMesh().Append(p);
    }
    mesh.Invalidate();
    // After Invalidate the count is taken again: two loops of 8 linked by 2 repeated points make
    // 18.
    EXPECT_EQ(8u + 2 + 8u, mesh.StrokeVertexCount());
    mesh.SetWidth(1);
    // Once a width is set, the predicted count matches the stroke actually generated.
    EXPECT_EQ(mesh.StrokeVertexCount(), uint32_t(MeshStroke(mesh).size()));
}
