// Shapes in the real display: a runtime whose scene draws the stage into an
// off-screen surface at twice the content size, compared with the CPU
// reference; and the stroke geometry of a line that dies after it was drawn
// outliving it until the scene's release cadence.
#include "ShapeReference.h"
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Objects/StageObject.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/Geometry.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Kel;
using namespace KelTest;

namespace
{

const RefColor kRed = { 255, 0, 0, 255 };
const RefColor kBlue = { 0, 0, 255, 255 };
const RefColor kWhite = { 255, 255, 255, 255 };

// A colour paint as the display library makes it: over the texture
// factory's white texture.
Paint* Colour(Kel::Test::HeadlessGame& d, RefColor c)
{
    return Paint::NewColorBytes(d.Display().GetTextureFactory().GetDefault(), c.r, c.g, c.b, c.a);
}

TEST(ShapeDisplayTest, ContentScaledShapesMatchTheReference)
{
    // A 128-pixel surface showing 64-unit content gives a scale of 2. That is why the comparison
    // at the end passes 2.0: pixel 40 shows content coordinate (40 + 0.5) / 2 = 20.25.
    Kel::Test::HeadlessGame d(128, 128, "content = { width = 64, height = 64, scale = 'letterbox' }");
    KEL_REQUIRE_HEADLESS_GAME(d);

    // With a radius of 12 and 2 units of stroke on each side, the white ring runs from radius 10
    // to 14. The ring figure is listed after the fill, so it covers the fill's outer 2 units.
    ShapeObject* circle = new ShapeObject(ShapePath::NewCircle(d.Runtime().GetAllocator(), 12));
    d.Stage().Insert(-1, circle, false);
    circle->Translate(20, 22);
    circle->SetFill(Colour(d, kRed));
    circle->SetStroke(Colour(d, kWhite));
    circle->SetInnerStrokeWidth(2);
    circle->SetOuterStrokeWidth(2);

    // The rectangle is centred on its position, so a 26 by 14 rectangle is the local box -13..13
    // by -7..7. The object alpha of 200 becomes the figure's alpha rather than the colour's.
    RectObject* rect = RectObject::NewRect(d.Runtime().GetAllocator(), 26, 14);
    d.Stage().Insert(-1, rect, false);
    rect->Translate(42, 44);
    rect->Rotate(-20);
    rect->SetFill(Colour(d, kBlue));
    rect->SetAlpha(200);

    // A two-point line of width 3 has half width 1.5, which is what MitredOutline gets. With no
    // joins, the outline is just the box x 4..60, y 58.5..61.5 in the line's coordinates.
    LineObject* line = LineObject::New(d.Runtime().GetAllocator(), 4, 60, 60, 60);
    d.Stage().Insert(-1, line, false);
    line->SetStroke(Colour(d, kWhite));
    line->SetStrokeWidth(3);

    d.RunFrames();
    const Kel::Test::Pixels px = d.ReadPixels();
    // A width of 128 rather than 64 shows the stage was drawn at the surface size and not the
    // content size.
    ASSERT_EQ(128, px.width);

    const std::vector<Pt> lineOutline = MitredOutline({ { 4, 60 }, { 60, 60 } }, 1.5);
    // Figures are composited in this order over black, so each one overwrites those before it
    // where they overlap. This is how the ring hides the outer part of the circle's fill and the
    // rectangle sits over the circle.
    const std::vector<Figure> figures = {
        { [](double x, double y) { return std::hypot(x, y) <= 12; }, ToLocal(*circle), kRed, 255 },
        { [](double x, double y) { const double r = std::hypot(x, y); return r >= 10 && r <= 14; },
          ToLocal(*circle), kWhite, 255 },
        { [](double x, double y) { return InRect(x, y, -13, -7, 13, 7); }, ToLocal(*rect), kBlue, 200 },
        { [&](double x, double y) { return InPolygon(x, y, lineOutline); }, ToLocal(*line), kWhite, 255 },
    };
    const Comparison c = CompareWithReference(px.bytes.data(), px.width, px.height, 2.0, figures);
    EXPECT_EQ(0, c.mismatched) << c.report;
    // The surface has 128 * 128 = 16384 pixels. Requiring more than 12000 compared ones keeps the
    // test from passing with nearly every pixel skipped as an edge.
    EXPECT_GT(c.compared, 12000);
}

TEST(ShapeDisplayTest, DeadLinesStrokeGeometryWaitsForTheReleaseCadence)
{
    // Here content and surface are both 64, so the scale is 1. Pixel (30, 10) shows content point
    // (30.5, 10.5), inside the 4-wide line spanning y 8..12.
    Kel::Test::HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);

    LineObject* line = LineObject::New(d.Runtime().GetAllocator(), 4, 10, 60, 10);
    d.Stage().Insert(-1, line, false);
    line->SetStroke(Colour(d, kWhite));
    line->SetStrokeWidth(4);
    d.RunFrames();
    ASSERT_EQ(Kel::Test::Color(255, 255, 255, 255), d.ReadPixels().At(30, 10));

    // The vertex format list is shared with the geometry: its count says
    // whether the geometry is still alive.
    SharedPtr<FormatExtensionList> probe(new FormatExtensionList());
    line->GetPath().GetStrokeGeometry()->EnsureExtension()->SetExtensionList(probe);
    // The two strong references are the local probe and the one the geometry's extension now
    // holds.
    ASSERT_EQ(2, probe.GetCount().GetUseCount()->GetStrongCount());

    // Right after removal the geometry, and with it the probe's second reference, must still be
    // alive.
    d.Stage().Remove(d.Stage().Find(line));
    EXPECT_EQ(2, probe.GetCount().GetUseCount()->GetStrongCount())
        << "a frame may still be replayed with the geometry";
    // The 16-frame cap makes a geometry that is never released fail the expectations below instead
    // of looping forever.
    int frames = 0;
    while (probe.GetCount().GetUseCount()->GetStrongCount() > 1 && frames < 16)
    {
        d.RunFrames();
        ++frames;
    }
    EXPECT_EQ(1, probe.GetCount().GetUseCount()->GetStrongCount());
    // At least one more frame must pass before release, and no more than 8.
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 8);
    // Once the geometry is gone the line no longer draws, so the pixel shows the opaque black
    // background.
    EXPECT_EQ(Kel::Test::Color(0, 0, 0, 255), d.ReadPixels().At(30, 10));
}

TEST(ShapeDisplayTest, PaintsDrawWithTheDisplaysShadersAndTheirOwnEffects)
{
    Kel::Test::HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    ShaderFactory* factory = d.Display().GetShaderFactory();
    ASSERT_NE(nullptr, factory);

    // A radius of 18 with an outer stroke of 3 and no inner stroke gives a white ring from radius
    // 18 to 21.
    ShapeObject* circle = new ShapeObject(ShapePath::NewCircle(d.Runtime().GetAllocator(), 18));
    d.Stage().Insert(-1, circle, false);
    circle->Translate(24, 26);
    circle->SetFill(Colour(d, kRed));
    circle->SetStroke(Colour(d, kWhite));
    circle->SetOuterStrokeWidth(3);

    // The 20 by 30 rectangle at (44, 36) spans content x 34..54 and y 21..51. That overlaps the
    // right side of the circle, which reaches x 24 + 21 = 45.
    RectObject* inverted = RectObject::NewRect(d.Runtime().GetAllocator(), 20, 30);
    d.Stage().Insert(-1, inverted, false);
    inverted->Translate(44, 36);
    Paint* paint = Colour(d, kWhite);
    Shader* invert = factory->NewShader(kCategoryFilter, "invert");
    ASSERT_NE(nullptr, invert);
    // The effect goes on the paint, not the object. The fill shader checked below comes from the
    // paint's effect.
    paint->SetEffect(invert);
    inverted->SetFill(paint);

    d.RunFrames();
    const Kel::Test::Pixels px = d.ReadPixels();
    // The circle's paints carry no effect, so its fill uses the factory's default colour shader.
    EXPECT_EQ(factory->GetDefaultColorShader(), circle->GetFillShader());
    EXPECT_EQ(invert, inverted->GetFillShader());

    // Inverting the white texture leaves opaque black, drawn over the circle.
    const RefColor kBlack = { 0, 0, 0, 255 };
    const std::vector<Figure> figures = {
        { [](double x, double y) { return std::hypot(x, y) <= 18; }, ToLocal(*circle), kRed, 255 },
        { [](double x, double y) { const double r = std::hypot(x, y); return r >= 18 && r <= 21; },
          ToLocal(*circle), kWhite, 255 },
        { [](double x, double y) { return InRect(x, y, -10, -15, 10, 15); }, ToLocal(*inverted), kBlack, 255 },
    };
    const Comparison c = CompareWithReference(px.bytes.data(), px.width, px.height, 1.0, figures);
    EXPECT_EQ(0, c.mismatched) << c.report;
    EXPECT_GT(c.compared, 3000);
    // Content point (40.5, 30.5) is (16.5, 4.5) from the circle's centre, about 17.1 away and so
    // inside the red fill. It is also inside the rectangle, so black here shows the inverted
    // rectangle drawn over the circle.
    EXPECT_EQ(Kel::Test::Color(0, 0, 0, 255), px.At(40, 30));
}

} // namespace
