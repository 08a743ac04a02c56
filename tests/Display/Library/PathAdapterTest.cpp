// The path proxies of shapes as a game reads and writes them: every key of
// every path kind, the geometry it reshapes, and the proxy's life with its
// path.
#include "PathHelpers.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Paths/ShapeAdapterCircle.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorCircle.h"
#include "Display/Paths/TesselatorRect.h"
#include "Display/Paths/TesselatorRoundedRect.h"
#include "Lua/LuaUserdataProxy.h"
#include "Runtime/Runtime.h"

#include <memory>

extern "C" {
#include "lua.h"
}

using namespace KelPaths;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// A game on a 100 x 100 display whose content units are its pixels, with
// the path helpers.
class PathAdapters : public ::testing::Test
{
protected:
    // Installs the path helpers into d's Lua state once the game is required.
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPathHelpers(d);
    }

    // Shapes at 50, 50 sit in the middle of the 100 x 100 display.
    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

TEST_F(PathAdapters, EveryPathKindNamesItsType)
{
    ASSERT_EQ("", d.Try(R"(
        circle = pathOf(display.newCircle(50, 50, 10))
        rect = pathOf(display.newRect(10, 10, 20, 20))
        rounded = pathOf(testRoundedRect(50, 50, 100, 40, 5))
        polygon = pathOf(testPolygon(50, 50, { 0, 0, 10, 0, 10, 10 }))
        mesh = pathOf(testMesh(50, 50, { vertices = { 0, 0, 10, 0, 10, 10 } }))
    )"));
    // Each pair is the global holding a path proxy and the type string that proxy reports.
    const char* const kCases[][2] = {
        { "circle", "circle" }, { "rect", "rect" }, { "rounded", "roundedRect" },
        { "polygon", "polygon" }, { "mesh", "mesh" },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c[1], d.Eval(std::string(c[0]) + ".type")) << c[0];
        EXPECT_EQ("nil", d.Eval(std::string(c[0]) + ".noSuchKey")) << c[0];
    }
    EXPECT_EQ("function", d.Eval("type(mesh.update)"));
    EXPECT_EQ("nil", d.Eval("polygon.radius")) << "a polygon has no keys of its own";
    // A type index with no name gives nullptr rather than a string.
    EXPECT_EQ(nullptr, Kel::ShapeAdapter::StringForType(5));
}

TEST_F(PathAdapters, CircleRadiusReshapesTheCircle)
{
    ASSERT_EQ("", d.Try("c = display.newCircle(50, 50, 10); p = pathOf(c)"));
    EXPECT_EQ(10, d.Number("p.radius"));
    // Frames run first so that the dirty flags checked below come from the radius write, not from
    // the circle's creation.
    d.RunFrames();
    Kel::ShapeObject* shape = ShapeOf(d, "c");
    ASSERT_EQ("", d.Try("p.radius = 20"));
    EXPECT_EQ(20, d.Number("p.radius"));
    EXPECT_EQ(20, static_cast<Kel::TesselatorCircle*>(PathOf(d, "c")->GetTesselator())->GetRadius());
    // A new radius marks the shape's geometry and stage bounds dirty and makes both the fill and
    // the stroke tesselate again.
    EXPECT_TRUE(shape->IsDirty(Kel::DisplayObject::kGeometryFlag | Kel::DisplayObject::kStageBoundsFlag));
    EXPECT_TRUE(PathOf(d, "c")->IsDirty(Kel::ClosedPath::kFillTesselate | Kel::ClosedPath::kStrokeTesselate));
}

TEST_F(PathAdapters, RoundedRectSizeAndClampedRadius)
{
    ASSERT_EQ("", d.Try("p = pathOf(testRoundedRect(50, 50, 100, 40, 5))"));
    EXPECT_EQ(100, d.Number("p.width"));
    EXPECT_EQ(40, d.Number("p.height"));
    EXPECT_EQ(5, d.Number("p.radius"));
    ASSERT_EQ("", d.Try("p.radius = 1000"));
    // The shorter side is 40, so 1000 is clamped to 20.
    EXPECT_EQ(20, d.Number("p.radius")) << "at most half the shorter side";
    ASSERT_EQ("", d.Try("p.width = 50; p.height = 30"));
    EXPECT_EQ(50, d.Number("p.width"));
    EXPECT_EQ(30, d.Number("p.height"));
}

// A negative radius is stored as given, as display.newRoundedRect stores it,
// and the fill then has square corners.
TEST_F(PathAdapters, ANegativeRoundedRectRadiusIsKept)
{
    // The picture of a rectangle built with radius -5 is kept to compare with one edited to it.
    ASSERT_EQ("", d.Try("made = display.newRoundedRect(50, 50, 40, 40, -5)"));
    const Kel::Test::Pixels constructed = d.Redraw();
    ASSERT_EQ("", d.Try("made:removeSelf(); s = display.newRoundedRect(50, 50, 40, 40, 10); p = pathOf(s)"));
    // The rectangle spans 30 to 70; (31, 31) lies outside a corner of radius 10.
    EXPECT_EQ(Kel::Test::kBlack, d.Drawn(31, 31));

    // Logged returning an empty string means the write logs no warning.
    EXPECT_EQ("", d.Logged("p.radius = -5"));
    EXPECT_EQ(-5, d.Number("p.radius"));
    EXPECT_EQ(-5, static_cast<Kel::TesselatorRoundedRect*>(PathOf(d, "s")->GetTesselator())->GetRadius());
    const Kel::Test::Pixels edited = d.Redraw();
    // With square corners, (31, 31) lies inside the 30 to 70 square and (29, 29) outside it.
    EXPECT_EQ(Kel::Test::kWhite, edited.At(31, 31)) << "a square corner";
    EXPECT_EQ(Kel::Test::kBlack, edited.At(29, 29));
    EXPECT_EQ("", edited.Differences(constructed)) << "as if made with the radius";
}

TEST_F(PathAdapters, RectCornersAndSize)
{
    ASSERT_EQ("", d.Try("r = display.newRect(50, 50, 40, 20); p = pathOf(r)"));
    const char* const kCorners[] = { "x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4" };
    // Corner keys map in order to the eight offsets, x1 to offset 0 up to y4 to offset 7.
    Kel::TesselatorRect* rect = static_cast<Kel::RectPath*>(PathOf(d, "r"))->GetRectTesselator();
    for (int i = 0; i < 8; ++i)
    {
        const std::string key = std::string("p.") + kCorners[i];
        EXPECT_EQ(0, d.Number(key)) << key;
        // Each key is set to its own value, i + 1, so a key written to the wrong offset shows up.
        ASSERT_EQ("", d.Try(key + " = " + std::to_string(i + 1)));
        EXPECT_EQ(i + 1, d.Number(key)) << key;
        EXPECT_EQ(i + 1, rect->GetOffset(i)) << "offset index " << i;
    }
    EXPECT_TRUE(ShapeOf(d, "r")->IsDirty(Kel::DisplayObject::kProgramFlag)) << "a moved corner needs texture q";
    EXPECT_TRUE(PathOf(d, "r")->IsDirty(Kel::ClosedPath::kFillTexture));

    ASSERT_EQ("", d.Try("p.width = 50"));
    // Changing the width leaves the height at 20.
    EXPECT_EQ(25, rect->GetWidth() / 2) << "half width";
    EXPECT_EQ(50, d.Number("p.width"));
    EXPECT_EQ(20, d.Number("p.height"));
}

TEST_F(PathAdapters, TextureBoundsAndVerticesOfTheFill)
{
    ASSERT_EQ("", d.Try(R"(
        p = pathOf(display.newRect(50, 50, 40, 20))
        b = p.textureBounds
        v = p.textureVertices
    )"));
    EXPECT_EQ(0, d.Number("b.uMin"));
    EXPECT_EQ(0, d.Number("b.vMin"));
    EXPECT_EQ(1, d.Number("b.uMax"));
    EXPECT_EQ(1, d.Number("b.vMax"));
    // A rectangle's fill texture covers the whole unit square, so each of its coordinates is 0 or
    // 1.
    EXPECT_EQ(8, d.Number("#v")) << "u, v per corner";
    for (int i = 1; i <= 8; ++i)
    {
        const double t = d.Number("v[" + std::to_string(i) + "]");
        EXPECT_TRUE(0 == t || 1 == t) << i;
    }
    ASSERT_EQ("", d.Try("m = pathOf(testMesh(50, 50, { vertices = { 0, 0, 10, 0, 10, 10 }, uvs = { .25, .5, .75, .5, .75, 1 } }))"));
    EXPECT_EQ(0.25, d.Number("m.textureBounds.uMin"));
    EXPECT_EQ(0.75, d.Number("m.textureBounds.uMax"));
    EXPECT_EQ(0.5, d.Number("m.textureBounds.vMin"));
    // The sixth value is the v of the third vertex, 1 in the given uvs.
    EXPECT_EQ(1, d.Number("m.textureVertices[6]"));
}

TEST_F(PathAdapters, WritesOfOtherKeysAreRefused)
{
    // Writes to type, to keys the circle lacks and to textureBounds raise no error; they are
    // dropped.
    ASSERT_EQ("", d.Try(R"(
        c = pathOf(display.newCircle(50, 50, 10))
        c.type = "rect"
        c.width = 5
        c.textureBounds = 1
    )"));
    EXPECT_EQ("circle", d.Eval("c.type"));
    EXPECT_EQ("nil", d.Eval("c.width"));
    EXPECT_EQ("table", d.Eval("type(c.textureBounds)"));
    // _properties lists the keys the circle's path does have, radius among them.
    EXPECT_NE(std::string::npos, d.Eval("c._properties").find("radius")) << d.Eval("c._properties");
}

TEST_F(PathAdapters, ThePathKeepsOneProxyAndForgetsItWhenItIsCollected)
{
    // c.path and pathOfShape go through the shape, pathOf through the helper; all must give the
    // same userdata.
    ASSERT_EQ("", d.Try("c = display.newCircle(50, 50, 10); p1 = c.path; p2 = pathOfShape(c)"));
    EXPECT_EQ("true", d.Eval("rawequal(p1, p2)"));
    EXPECT_EQ("true", d.Eval("rawequal(p1, c.path)"));
    Kel::ShapePath* path = PathOf(d, "c");
    Kel::LuaUserdataProxy* proxy = path->GetProxy();
    ASSERT_NE(nullptr, proxy);
    // What the proxy's finaliser does: the path must not keep the pointer.
    proxy->Detach();
    EXPECT_EQ(nullptr, path->GetProxy());
    EXPECT_EQ("nil", d.Eval("p1.radius")) << "a detached proxy reads nothing";
    // After the detach the path makes a fresh proxy, which differs from p1 and reads the real
    // radius.
    ASSERT_EQ("", d.Try("p3 = pathOf(c)"));
    EXPECT_EQ("false", d.Eval("rawequal(p1, p3)"));
    EXPECT_EQ(10, d.Number("p3.radius"));
}

TEST_F(PathAdapters, AProxyOutlivingItsPathReadsNothing)
{
    lua_State* L = d.L();
    // A circle path of radius 7 that no shape owns, so the test can delete it directly.
    Kel::ShapePath* path = Kel::ShapePath::NewCircle(d.Runtime().GetAllocator(), 7);
    path->PushProxy(L);
    lua_setglobal(L, "orphan");
    EXPECT_EQ(7, d.Number("orphan.radius"));
    // The path is freed while the global still holds its proxy.
    delete path;
    EXPECT_EQ("nil", d.Eval("orphan.radius"));
    EXPECT_EQ("nil", d.Eval("orphan.type"));
    // A write through the orphaned proxy is dropped without raising an error.
    EXPECT_EQ("", d.Try("orphan.radius = 3"));
}

} // namespace
