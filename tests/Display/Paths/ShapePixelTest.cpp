// Shapes drawn through the whole pipeline on a headless GL context (tree ->
// prepare -> renderer -> GL -> pixels) and compared with a rasterisation of
// the same figures done here on the CPU from their definitions: exact
// rectangles, circles and rounded corners, polygons by the even-odd rule,
// mitred polylines, with the display tree's transforms inverted per pixel.
// Pixels whose neighbourhood straddles an edge are not compared.
#include "ShapeReference.h"
#include "tests/Renderer/GL/Replay/GLRenderFixture.h"

#include "Core/Allocator.h"
#include "Core/Matrix.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorPolygon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;
using KelTest::Figure;
using KelTest::Pt;
using KelTest::RefColor;
using KelTest::InRect;
using KelTest::InRoundedRect;
using KelTest::InPolygon;
using KelTest::MitredOutline;
using KelTest::ToLocal;

namespace
{

class ShapePixelTest : public GLRenderTest
{
protected:
    // When the GL context is unavailable, SetUp returns before creating the stage. `stage` stays
    // null and TearDown skips freeing it.
    void SetUp() override
    {
        GLRenderTest::SetUp();
        if (IsSkipped())
        {
            return;
        }
        allocator = Kel_AllocatorCreate();
        stage = new StageObject(allocator, nullptr, nullptr);
        // Content size equal to the screen bounds gives a scale of 1, so the pixel and content
        // grids coincide.
        stage->SetContentSize(kWidth, kHeight);
        stage->SetScreenContentBounds(Kel::Rect(0, 0, kWidth, kHeight));
        // No effect system: paints draw with the default program and white.
        Paint::Services services = {};
        services.fallbackProgram = DefaultProgram();
        services.fallbackTexture = White();
        stage->SetPaintServices(services);
    }

    void TearDown() override
    {
        if (stage)
        {
            delete stage;
            Kel_AllocatorRelease(allocator);
        }
        GLRenderTest::TearDown();
    }

    static Paint* Colour(RefColor c) { return new Paint(SharedPtr<TextureResource>(), Pack(c)); }
    static Color Pack(RefColor c)
    {
        Kel::RGBA v = { c.r, c.g, c.b, c.a };
        return v.Pack();
    }

    std::vector<uint8_t> Render()
    {
        // The order is fixed: world matrices first, then Prepare writes the render data from them,
        // then drawing between BeginFrame, which clears to opaque black to match the reference's
        // background, and EndFrame.
        stage->UpdateTransform(Matrix());
        stage->Prepare(nullptr);
        BeginFrame(0, 0, 0, 1);
        stage->Draw(*renderer);
        EndFrame();
        return fContext.ReadImage();
    }

    // Every pixel away from edges matches the reference; answers how many
    // pixels were compared.
    int Compare(const std::vector<uint8_t>& image, const std::vector<Figure>& figures)
    {
        KelTest::Comparison c = KelTest::CompareWithReference(image.data(), kWidth, kHeight, 1.0, figures);
        EXPECT_EQ(0, c.mismatched) << c.report;
        return c.compared;
    }

    Kel_Allocator* allocator = nullptr;
    StageObject* stage = nullptr;
};

const RefColor kRed = { 255, 0, 0, 255 };
const RefColor kGreen = { 0, 255, 0, 255 };
const RefColor kBlue = { 0, 0, 255, 255 };
const RefColor kWhite = { 255, 255, 255, 255 };

TEST_F(ShapePixelTest, RectangleWithInnerAndOuterStroke)
{
    // A 30 by 20 fill is the local box ±15 by ±10. An inner stroke of 2 and outer stroke of 3 give
    // a blue band from ±13 by ±8 out to ±18 by ±13.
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
    // Pixel (32, 19) is content point (32.5, 19.5), local y -10.5, which is in the band just
    // outside the fill's edge at -10.
    EXPECT_TRUE(Near({ 0, 0, 255, 255 }, Pixel(32, 30 - 11))) << Pixel(32, 19);
}

TEST_F(ShapePixelTest, StrokeOf256CoversTheScreen)
{
    RectObject* rect = RectObject::NewRect(allocator, 10, 10);
    stage->Insert(-1, rect, false);
    rect->Translate(32, 32);
    rect->SetFill(Colour(kRed));
    rect->SetStroke(Colour(kBlue));
    // The outer stroke reaches 205 units past each edge of the 10 by 10 rectangle, far beyond the
    // 64 by 64 screen. The inner 56 exceeds the half width of 5, so no red is left either.
    rect->SetInnerStrokeWidth(56);
    rect->SetOuterStrokeWidth(200);
    std::vector<uint8_t> image = Render();
    std::vector<Figure> figures = {
        { [](double, double) { return true; }, ToLocal(*rect), kBlue, 255 },
    };
    // With no edge on screen, every one of the 64 * 64 pixels is compared.
    EXPECT_EQ(kWidth * kHeight, Compare(image, figures));
}

TEST_F(ShapePixelTest, CircleAndRoundedRectangleWithStrokes)
{
    ShapeObject* circle = new ShapeObject(ShapePath::NewCircle(allocator, 14));
    stage->Insert(-1, circle, false);
    circle->Translate(18, 20);
    circle->SetFill(Colour(kGreen));
    circle->SetStroke(Colour(kWhite));
    // The ring runs from radius 14 to 14 + 3 = 17.
    circle->SetOuterStrokeWidth(3);

    // Half extents 17 and 11 with radius 8. The 2-unit strokes give a band from (15, 9, radius 6)
    // out to (19, 13, radius 10).
    ShapeObject* rounded = new ShapeObject(ShapePath::NewRoundedRect(allocator, 34, 22, 8));
    stage->Insert(-1, rounded, false);
    rounded->Translate(42, 46);
    rounded->SetFill(Colour(kRed));
    rounded->SetStroke(Colour(kBlue));
    rounded->SetInnerStrokeWidth(2);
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
    // The notch at x = 4 makes the arrow concave, which the tesselator must fill correctly.
    const std::vector<Pt> arrow = { { -20, -6 }, { 4, -6 }, { 4, -16 }, { 22, 0 },
                                    { 4, 16 }, { 4, 6 }, { -20, 6 } };
    ShapePath* path = ShapePath::NewPolygon(allocator);
    TesselatorPolygon* polygon = static_cast<TesselatorPolygon*>(path->GetTesselator());
    for (const Pt& p : arrow)
    {
        polygon->GetContour().Append(Point(Real(p.x), Real(p.y)));
    }
    // Appending to the contour alone does not mark the tesselation stale, so it is invalidated
    // after the last point.
    polygon->Invalidate();
    ShapeObject* shape = new ShapeObject(path);
    stage->Insert(-1, shape, false);
    shape->Translate(30, 20);
    shape->SetFill(Colour(kGreen));

    LineObject* line = LineObject::New(allocator, 6, 44, 30, 58);
    stage->Insert(-1, line, false);
    line->Append(Point(56, 36));
    line->SetStroke(Colour(kWhite));
    // A width of 6 is the half width 3 passed to MitredOutline.
    line->SetStrokeWidth(6);
    std::vector<uint8_t> image = Render();

    const std::vector<Pt> outline = MitredOutline({ { 6, 44 }, { 30, 58 }, { 56, 36 } }, 3);
    std::vector<Figure> figures = {
        { [&](double x, double y) { return InPolygon(x, y, arrow); }, ToLocal(*shape), kGreen, 255 },
        { [&](double x, double y) { return InPolygon(x, y, outline); }, ToLocal(*line), kWhite, 255 },
    };
    EXPECT_GT(Compare(image, figures), 3000);
    // The join at (30, 58) points downward, so the mitre's lower corner lies below y 58 + 3.
    // Content point (30.5, 60.5) is inside it.
    EXPECT_TRUE(Near({ 255, 255, 255, 255 }, Pixel(30, 60))) << "the mitre's tip: " << Pixel(30, 60);
}

TEST_F(ShapePixelTest, AlphaAnchorsRotationAndNestedGroups)
{
    // A rectangle anchored at its top left corner.
    RectObject* corner = RectObject::NewRect(allocator, 20, 12);
    stage->Insert(-1, corner, false);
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
    // As in the prepare test, object alpha 128 becomes 127 in the vertices, hence the figure alpha
    // of 127.
    turned->SetAlpha(128);

    RectObject* faint = RectObject::NewRect(allocator, 30, 8);
    stage->Insert(-1, faint, false);
    faint->Translate(20, 10);
    // Here the half alpha is in the paint colour, and the figure carries it as its alpha with an
    // opaque green.
    faint->SetFill(Colour({ 0, 255, 0, 128 }));
    std::vector<uint8_t> image = Render();

    std::vector<Figure> figures = {
        { [](double x, double y) { return InRect(x, y, -10, -6, 10, 6); }, ToLocal(*corner), kBlue, 255 },
        { [](double x, double y) { return InRect(x, y, -12, -5, 12, 5); }, ToLocal(*turned), kRed, 127 },
        { [](double x, double y) { return InRect(x, y, -15, -4, 15, 4); }, ToLocal(*faint), kGreen, 128 },
    };
    EXPECT_GT(Compare(image, figures), 3000);
    // The anchor put the blue rectangle's corner at (4, 4).
    EXPECT_TRUE(Near({ 0, 0, 255, 255 }, Pixel(5, 5))) << Pixel(5, 5);
    // Pixel (3, 8) lies just left of the corner's x of 4, so it shows the black background.
    EXPECT_TRUE(Near({ 0, 0, 0, 255 }, Pixel(3, 8))) << Pixel(3, 8);
}

} // namespace
