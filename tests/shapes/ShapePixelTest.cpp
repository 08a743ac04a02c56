// Shapes drawn through the whole pipeline on a headless GL context (tree ->
// prepare -> renderer -> GL -> pixels) and compared with a rasterisation of
// the same figures done here on the CPU from their definitions: exact
// rectangles, circles and rounded corners, polygons by the even-odd rule,
// mitred polylines, with the display tree's transforms inverted per pixel.
// Pixels whose neighbourhood straddles an edge are not compared.
#include "glrender/GLRenderFixture.h"

#include "Allocator.h"
#include "Display/GroupObject.h"
#include "Display/LineObject.h"
#include "Display/OpenPath.h"
#include "Display/Paint.h"
#include "Display/RectObject.h"
#include "Display/ShapeObject.h"
#include "Display/ShapePath.h"
#include "Display/StageObject.h"
#include "Display/TesselatorPolygon.h"
#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace
{

// Reference geometry in doubles, separate from the engine's Point of Real.
struct Pt
{
    double x, y;
};

// One figure of the reference picture: a region in its own coordinates, the
// matrix from content to those coordinates, and the colour it is drawn with
// (straight alpha, object alpha applied).
struct Figure
{
    // Tests a point already mapped into the figure's local coordinates; edges count as inside.
    std::function<bool(double, double)> inside;
    Matrix toLocal;
    RGBA8 color;
    // Object alpha, multiplied with color.a when the figure is composited.
    uint8_t alpha;
};

bool InRect(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// A rounded rectangle centred on the origin with half sizes hw and hh and corner radius r. dx and
// dy measure how far a point lies past the inner rectangle shrunk by r; both are 0 in the straight
// bands. For hw 17, hh 11 and r 8, point (16, 10) gives dx 7 and dy 7, and 98 > 64 puts it
// outside, in the cut corner; (16, 0) gives dy 0 and lies inside.
bool InRoundedRect(double x, double y, double hw, double hh, double r)
{
    if (!InRect(x, y, -hw, -hh, hw, hh))
    {
        return false;
    }
    const double dx = std::max(0.0, std::fabs(x) - (hw - r));
    const double dy = std::max(0.0, std::fabs(y) - (hh - r));
    return dx * dx + dy * dy <= r * r;
}

// Even-odd ray cast towards +x: each edge crossing the point's row to its right flips the result.
// The half-open test (a.y > y) != (b.y > y) skips horizontal edges, avoiding a zero divisor, and
// counts a vertex on the row once. j starts at the last vertex, so the closing edge is included;
// the polygon must not be empty.
bool InPolygon(double x, double y, const std::vector<Pt>& poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        {
            in = !in;
        }
    }
    return in;
}

// The outline of a polyline stroked with half width h and mitred joins: the
// left offsets forward, then the right offsets back, each join where the
// neighbouring offset lines meet.
std::vector<Pt> MitredOutline(const std::vector<Pt>& p, double h)
{
    auto offset = [&](double side) {
        std::vector<Pt> out;
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i)
        {
            auto normal = [&](size_t a, size_t b) {
                const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
                const double l = std::hypot(dx, dy);
                // The side-scaled unit normal (-dy, dx) / l. For segment (6, 44) to (30, 58), d is
                // (24, 14), l is about 27.78, and the normal for side 1 is about (-0.504, 0.864).
                return Pt{ -dy / l * side, dx / l * side };
            };
            if (0 == i || n - 1 == i)
            {
                const Pt nn = 0 == i ? normal(0, 1) : normal(n - 2, n - 1);
                out.push_back({ p[i].x + nn.x * h, p[i].y + nn.y * h });
                continue;
            }
            // Intersect the two offset lines.
            const Pt n0 = normal(i - 1, i), n1 = normal(i, i + 1);
            const Pt a0{ p[i - 1].x + n0.x * h, p[i - 1].y + n0.y * h };
            const Pt d0{ p[i].x - p[i - 1].x, p[i].y - p[i - 1].y };
            const Pt a1{ p[i].x + n1.x * h, p[i].y + n1.y * h };
            const Pt d1{ p[i + 1].x - p[i].x, p[i + 1].y - p[i].y };
            const double den = d0.x * d1.y - d0.y * d1.x;
            // Solves a0 + t d0 = a1 + s d1 for t by crossing both sides with d1.
            const double t = ((a1.x - a0.x) * d1.y - (a1.y - a0.y) * d1.x) / den;
            out.push_back({ a0.x + d0.x * t, a0.y + d0.y * t });
        }
        return out;
    };
    std::vector<Pt> left = offset(1), right = offset(-1);
    // Left side forward, then right side reversed, gives one closed ring walked in a single
    // direction.
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

class ShapePixelTest : public GLRenderTest
{
protected:
    void SetUp() override
    {
        GLRenderTest::SetUp();
        // A skipped base leaves stage null; TearDown tests for that before releasing anything.
        if (IsSkipped())
        {
            return;
        }
        // Colour paints carry no texture and rely on the fallback program and white texture set
        // here; the previous services are restored in TearDown.
        saved = Paint::GetServices();
        Paint::Services services = {};
        services.fallbackProgram = DefaultProgram();
        services.fallbackTexture = White();
        Paint::SetServices(services);
        allocator = Kel_AllocatorCreate();
        stage = new StageObject(allocator, nullptr, nullptr);
        // Content size and screen bounds both equal kWidth x kHeight, so one content unit is one
        // pixel.
        stage->SetContentSize(kWidth, kHeight);
        stage->SetScreenContentBounds(Kel::Rect(0, 0, kWidth, kHeight));
    }

    void TearDown() override
    {
        if (stage)
        {
            delete stage;
            Kel_AllocatorRelease(allocator);
            Paint::SetServices(saved);
        }
        GLRenderTest::TearDown();
    }

    static Paint* Colour(RGBA8 c) { return new Paint(SharedPtr<TextureResource>(), Pack(c)); }
    static Color Pack(RGBA8 c)
    {
        Kel::RGBA v = { c.r, c.g, c.b, c.a };
        return v.Pack();
    }

    std::vector<uint8_t> Render()
    {
        // Transforms are updated from the identity before Prepare and drawing. The tests call
        // ToLocal only after Render, once world matrices have been set.
        stage->UpdateTransform(Matrix());
        stage->Prepare(nullptr);
        // Clears to opaque black, which Reference assumes as its background.
        BeginFrame(0, 0, 0, 1);
        stage->Draw(*renderer);
        EndFrame();
        return context.ReadImage();
    }

    // The world matrix of an object, inverted, as the reference's map.
    static Matrix ToLocal(const DisplayObject& object)
    {
        Matrix inverse;
        object.GetWorldMatrix().Invert(inverse);
        return inverse;
    }

    // Composites the figures over opaque black in order with premultiplied
    // normal blending.
    static RGBA8 Reference(const std::vector<Figure>& figures, double x, double y, bool& edge)
    {
        double r = 0, g = 0, b = 0;
        edge = false;
        for (const Figure& f : figures)
        {
            int hits = 0;
            bool centre = false;
            // Nine samples 0.8 pixel apart around the centre. A figure that holds only some of
            // them marks the pixel as an edge; only the centre sample decides the colour.
            for (int i = -1; i <= 1; ++i)
            {
                for (int j = -1; j <= 1; ++j)
                {
                    Point p(Real(x + 0.8 * i), Real(y + 0.8 * j));
                    f.toLocal.ApplyToPoint(p);
                    const bool in = f.inside(p.x, p.y);
                    hits += in;
                    if (0 == i && 0 == j)
                    {
                        centre = in;
                    }
                }
            }
            // Edges collect over all figures, even those later covered by another figure.
            edge = edge || (hits > 0 && hits < 9);
            if (centre)
            {
                // Straight colour alpha times object alpha. Green at 128 with object alpha 255
                // gives about 0.502, so over black g is about 128.
                const double a = f.color.a / 255.0 * f.alpha / 255.0;
                r = f.color.r / 255.0 * a + r * (1 - a);
                g = f.color.g / 255.0 * a + g * (1 - a);
                b = f.color.b / 255.0 * a + b * (1 - a);
            }
        }
        auto byte = [](double v) { return (uint8_t)std::lround(std::min(1.0, std::max(0.0, v)) * 255); };
        return { byte(r), byte(g), byte(b), 255 };
    }

    // Every pixel away from edges matches the reference; answers how many
    // pixels were compared and names the first few mismatches.
    int Compare(const std::vector<uint8_t>& image, const std::vector<Figure>& figures)
    {
        int compared = 0;
        int bad = 0;
        std::ostringstream report;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                bool edge = false;
                // Samples at the pixel centre.
                RGBA8 expected = Reference(figures, x + 0.5, y + 0.5, edge);
                if (edge)
                {
                    continue;
                }
                ++compared;
                RGBA8 actual = PixelAt(image, x, y);
                // Byte arithmetic of the engine (>> 8) loses up to 3 steps
                // against exact compositing.
                if (!Near(actual, expected, 4))
                {
                    if (bad++ < 5)
                    {
                        report << " (" << x << ", " << y << "): " << actual << " expected " << expected;
                    }
                }
            }
        }
        // The count is returned so each test can require enough compared pixels; otherwise a
        // picture made entirely of edges would pass.
        EXPECT_EQ(0, bad) << report.str();
        return compared;
    }

    Paint::Services saved;
    Kel_Allocator* allocator = nullptr;
    StageObject* stage = nullptr;
};

const RGBA8 kRed = { 255, 0, 0, 255 };
const RGBA8 kGreen = { 0, 255, 0, 255 };
const RGBA8 kBlue = { 0, 0, 255, 255 };
const RGBA8 kWhite = { 255, 255, 255, 255 };

TEST_F(ShapePixelTest, RectangleWithInnerAndOuterStroke)
{
    // Local extent is -15..15 by -10..10 around (32, 30). The stroke band runs from 2 inside that
    // edge to 3 outside it, that is from 13 x 8 to 18 x 13 half sizes, drawn over the fill.
    RectObject* rect = RectObject::NewRect(allocator, 30, 20);
    stage->Insert(-1, rect, false);
    rect->Translate(32, 30);
    rect->SetFill(Colour(kRed));
    rect->SetStroke(Colour(kBlue));
    rect->SetInnerStrokeWidth(2);
    rect->SetOuterStrokeWidth(3);
    std::vector<uint8_t> image = Render();

    Matrix toLocal = ToLocal(*rect);
    std::vector<Figure> figures = {
        { [](double x, double y) { return InRect(x, y, -15, -10, 15, 10); }, toLocal, kRed, 255 },
        { [](double x, double y) {
              return InRect(x, y, -18, -13, 18, 13) && !InRect(x, y, -13, -8, 13, 8);
          },
          toLocal, kBlue, 255 },
    };
    EXPECT_GT(Compare(image, figures), 3000);
    // (32, 19) lies 11 above the centre, inside the band between 8 and 13.
    EXPECT_TRUE(Near(kBlue, Pixel(32, 30 - 11))) << Pixel(32, 19);
}

TEST_F(ShapePixelTest, StrokeOf256CoversTheScreen)
{
    RectObject* rect = RectObject::NewRect(allocator, 10, 10);
    stage->Insert(-1, rect, false);
    rect->Translate(32, 32);
    rect->SetFill(Colour(kRed));
    rect->SetStroke(Colour(kBlue));
    // An inner width of 56 exceeds the rect's half size of 5, so the stroke covers the fill. With
    // 200 outside, every pixel is blue and none is an edge, hence kWidth * kHeight compared.
    rect->SetInnerStrokeWidth(56);
    rect->SetOuterStrokeWidth(200);
    std::vector<uint8_t> image = Render();
    std::vector<Figure> figures = {
        { [](double, double) { return true; }, ToLocal(*rect), kBlue, 255 },
    };
    EXPECT_EQ(kWidth * kHeight, Compare(image, figures));
}

TEST_F(ShapePixelTest, CircleAndRoundedRectangleWithStrokes)
{
    ShapeObject* circle = new ShapeObject(ShapePath::NewCircle(allocator, 14));
    stage->Insert(-1, circle, false);
    circle->Translate(18, 20);
    circle->SetFill(Colour(kGreen));
    circle->SetStroke(Colour(kWhite));
    // With an outer width only, the ring runs from radius 14 to 17.
    circle->SetOuterStrokeWidth(3);

    ShapeObject* rounded = new ShapeObject(ShapePath::NewRoundedRect(allocator, 34, 22, 8));
    stage->Insert(-1, rounded, false);
    rounded->Translate(42, 46);
    rounded->SetFill(Colour(kRed));
    rounded->SetStroke(Colour(kBlue));
    rounded->SetInnerStrokeWidth(2);
    // The corner radius follows the offset: the outer edge has half sizes 19 x 13 with radius 10,
    // and the inner edge 15 x 9 with radius 6.
    rounded->SetOuterStrokeWidth(2);
    std::vector<uint8_t> image = Render();

    std::vector<Figure> figures = {
        { [](double x, double y) { return std::hypot(x, y) <= 14; }, ToLocal(*circle), kGreen, 255 },
        { [](double x, double y) { const double d = std::hypot(x, y); return d >= 14 && d <= 17; },
          ToLocal(*circle), kWhite, 255 },
        { [](double x, double y) { return InRoundedRect(x, y, 17, 11, 8); }, ToLocal(*rounded), kRed, 255 },
        { [](double x, double y) {
              return InRoundedRect(x, y, 19, 13, 10) && !InRoundedRect(x, y, 15, 9, 6);
          },
          ToLocal(*rounded), kBlue, 255 },
    };
    EXPECT_GT(Compare(image, figures), 2500);
}

TEST_F(ShapePixelTest, ConcavePolygonAndMitredLine)
{
    const std::vector<Pt> arrow = { { -20, -6 }, { 4, -6 }, { 4, -16 }, { 22, 0 },
                                    { 4, 16 }, { 4, 6 }, { -20, 6 } };
    ShapePath* path = ShapePath::NewPolygon(allocator);
    // Points go straight into the tesselator's contour, and Invalidate makes it use them.
    TesselatorPolygon* polygon = static_cast<TesselatorPolygon*>(path->GetTesselator());
    for (const Pt& p : arrow)
    {
        polygon->GetContour().Append(Point(Real(p.x), Real(p.y)));
    }
    polygon->Invalidate();
    ShapeObject* shape = new ShapeObject(path);
    stage->Insert(-1, shape, false);
    shape->Translate(30, 20);
    shape->SetFill(Colour(kGreen));

    LineObject* line = LineObject::New(allocator, 6, 44, 30, 58);
    stage->Insert(-1, line, false);
    line->Append(Point(56, 36));
    line->SetStroke(Colour(kWhite));
    // Stroke width 6 matches the half width 3 passed to MitredOutline.
    line->SetStrokeWidth(6);
    std::vector<uint8_t> image = Render();

    const std::vector<Pt> outline = MitredOutline({ { 6, 44 }, { 30, 58 }, { 56, 36 } }, 3);
    std::vector<Figure> figures = {
        { [&](double x, double y) { return InPolygon(x, y, arrow); }, ToLocal(*shape), kGreen, 255 },
        { [&](double x, double y) { return InPolygon(x, y, outline); }, ToLocal(*line), kWhite, 255 },
    };
    EXPECT_GT(Compare(image, figures), 3000);
    // (30, 60) lies just below the join at (30, 58), on the outer side of the turn that the mitre
    // fills.
    EXPECT_TRUE(Near(kWhite, Pixel(30, 60))) << "the mitre's tip: " << Pixel(30, 60);
}

TEST_F(ShapePixelTest, AlphaAnchorsRotationAndNestedGroups)
{
    // A rectangle anchored at its top left corner.
    RectObject* corner = RectObject::NewRect(allocator, 20, 12);
    stage->Insert(-1, corner, false);
    // The figure stays centred at -10..10 by -6..6; the anchor moves the object in its world
    // matrix, so its top-left corner sits at (4, 4).
    corner->SetAnchorX(0);
    corner->SetAnchorY(0);
    corner->Translate(4, 4);
    corner->SetFill(Colour(kBlue));

    // A group moved, turned and scaled, holding a group and a rotated rect
    // with half alpha over the blue one.
    GroupObject* outer = new GroupObject(allocator, nullptr);
    stage->Insert(-1, outer, false);
    outer->Translate(36, 34);
    outer->Rotate(15);
    outer->Scale(1.25f, 1.25f, true);
    GroupObject* inner = new GroupObject(allocator, nullptr);
    outer->Insert(-1, inner, false);
    inner->Translate(-4, 2);
    RectObject* turned = RectObject::NewRect(allocator, 24, 10);
    inner->Insert(-1, turned, false);
    turned->Rotate(30);
    turned->SetFill(Colour(kRed));
    turned->SetAlpha(128);

    RectObject* faint = RectObject::NewRect(allocator, 30, 8);
    stage->Insert(-1, faint, false);
    faint->Translate(20, 10);
    // Here the 128 alpha is in the colour, not the object; the figure folds it into its alpha
    // field, with the same result.
    faint->SetFill(Colour({ 0, 255, 0, 128 }));
    std::vector<uint8_t> image = Render();

    // Figures are listed in draw order, since Reference composites them in sequence.
    std::vector<Figure> figures = {
        { [](double x, double y) { return InRect(x, y, -10, -6, 10, 6); }, ToLocal(*corner), kBlue, 255 },
        { [](double x, double y) { return InRect(x, y, -12, -5, 12, 5); }, ToLocal(*turned), kRed, 127 },
        { [](double x, double y) { return InRect(x, y, -15, -4, 15, 4); }, ToLocal(*faint), kGreen, 128 },
    };
    EXPECT_GT(Compare(image, figures), 3000);
    // The anchor put the blue rectangle's corner at (4, 4).
    EXPECT_TRUE(Near(kBlue, Pixel(5, 5))) << Pixel(5, 5);
    // (3, 8) is one pixel left of the blue rectangle's left edge at x 4, so it stays black.
    EXPECT_TRUE(Near({ 0, 0, 0, 255 }, Pixel(3, 8))) << Pixel(3, 8);
}

} // namespace
