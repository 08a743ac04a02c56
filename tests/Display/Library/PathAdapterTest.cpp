// The path proxies of shapes as a game reads and writes them: every key of
// every path kind, the geometry it reshapes, and the proxy's life with its
// path.
#include "PathsFixture.h"

#include "Display/DisplayObject.h"
#include "Display/RectPath.h"
#include "Display/ShapeAdapterCircle.h"
#include "Display/ShapeObject.h"
#include "Display/ShapePath.h"
#include "Display/TesselatorCircle.h"
#include "Display/TesselatorRect.h"
#include "Display/TesselatorRoundedRect.h"
#include "LuaUserdataProxy.h"
#include "Runtime.h"

#include <memory>

extern "C" {
#include "lua.h"
}

using namespace KelPaths;

namespace {

TEST_F(PathsTest, EveryPathKindNamesItsType)
{
    ASSERT_EQ("", Run(R"(
        circle = pathOf(display.newCircle(50, 50, 10))
        rect = pathOf(display.newRect(10, 10, 20, 20))
        rounded = pathOf(testRoundedRect(50, 50, 100, 40, 5))
        polygon = pathOf(testPolygon(50, 50, { 0, 0, 10, 0, 10, 10 }))
        mesh = pathOf(testMesh(50, 50, { vertices = { 0, 0, 10, 0, 10, 10 } }))
    )"));
    const char* const kCases[][2] = {
        { "circle", "circle" }, { "rect", "rect" }, { "rounded", "roundedRect" },
        { "polygon", "polygon" }, { "mesh", "mesh" },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c[1], String(std::string(c[0]) + ".type")) << c[0];
        EXPECT_EQ("nil", String(std::string(c[0]) + ".noSuchKey")) << c[0];
    }
    EXPECT_EQ("function", String("type(mesh.update)"));
    EXPECT_EQ("nil", String("polygon.radius")) << "a polygon has no keys of its own";
    EXPECT_EQ(nullptr, Kel::ShapeAdapter::StringForType(5));
}

TEST_F(PathsTest, CircleRadiusReshapesTheCircle)
{
    ASSERT_EQ("", Run("c = display.newCircle(50, 50, 10); p = pathOf(c)"));
    EXPECT_EQ(10, Number("p.radius"));
    d.RunFrames();
    Kel::ShapeObject* shape = Shape("c");
    ASSERT_EQ("", Run("p.radius = 20"));
    EXPECT_EQ(20, Number("p.radius"));
    EXPECT_EQ(20, static_cast<Kel::TesselatorCircle*>(Path("c")->GetTesselator())->GetRadius());
    EXPECT_TRUE(shape->IsDirty(Kel::DisplayObject::kGeometryFlag | Kel::DisplayObject::kStageBoundsFlag));
    EXPECT_TRUE(Path("c")->IsDirty(Kel::ClosedPath::kFillTesselate | Kel::ClosedPath::kStrokeTesselate));
}

TEST_F(PathsTest, RoundedRectSizeAndClampedRadius)
{
    ASSERT_EQ("", Run("p = pathOf(testRoundedRect(50, 50, 100, 40, 5))"));
    EXPECT_EQ(100, Number("p.width"));
    EXPECT_EQ(40, Number("p.height"));
    EXPECT_EQ(5, Number("p.radius"));
    ASSERT_EQ("", Run("p.radius = 1000"));
    EXPECT_EQ(20, Number("p.radius")) << "at most half the shorter side";
    ASSERT_EQ("", Run("p.width = 50; p.height = 30"));
    EXPECT_EQ(50, Number("p.width"));
    EXPECT_EQ(30, Number("p.height"));
}

TEST_F(PathsTest, RectCornersAndSize)
{
    ASSERT_EQ("", Run("r = display.newRect(50, 50, 40, 20); p = pathOf(r)"));
    const char* const kCorners[] = { "x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4" };
    Kel::TesselatorRect* rect = static_cast<Kel::RectPath*>(Path("r"))->GetRectTesselator();
    for (int i = 0; i < 8; ++i)
    {
        const std::string key = std::string("p.") + kCorners[i];
        EXPECT_EQ(0, Number(key)) << key;
        ASSERT_EQ("", Run(key + " = " + std::to_string(i + 1)));
        EXPECT_EQ(i + 1, Number(key)) << key;
        EXPECT_EQ(i + 1, rect->GetOffset(i)) << "offset index " << i;
    }
    EXPECT_TRUE(Shape("r")->IsDirty(Kel::DisplayObject::kProgramFlag)) << "a moved corner needs texture q";
    EXPECT_TRUE(Path("r")->IsDirty(Kel::ClosedPath::kFillTexture));

    ASSERT_EQ("", Run("p.width = 50"));
    EXPECT_EQ(25, rect->GetWidth() / 2) << "half width";
    EXPECT_EQ(50, Number("p.width"));
    EXPECT_EQ(20, Number("p.height"));
}

TEST_F(PathsTest, TextureBoundsAndVerticesOfTheFill)
{
    ASSERT_EQ("", Run(R"(
        p = pathOf(display.newRect(50, 50, 40, 20))
        b = p.textureBounds
        v = p.textureVertices
    )"));
    EXPECT_EQ(0, Number("b.uMin"));
    EXPECT_EQ(0, Number("b.vMin"));
    EXPECT_EQ(1, Number("b.uMax"));
    EXPECT_EQ(1, Number("b.vMax"));
    EXPECT_EQ(8, Number("#v")) << "u, v per corner";
    for (int i = 1; i <= 8; ++i)
    {
        const double t = Number("v[" + std::to_string(i) + "]");
        EXPECT_TRUE(0 == t || 1 == t) << i;
    }
    ASSERT_EQ("", Run("m = pathOf(testMesh(50, 50, { vertices = { 0, 0, 10, 0, 10, 10 }, uvs = { .25, .5, .75, .5, .75, 1 } }))"));
    EXPECT_EQ(0.25, Number("m.textureBounds.uMin"));
    EXPECT_EQ(0.75, Number("m.textureBounds.uMax"));
    EXPECT_EQ(0.5, Number("m.textureBounds.vMin"));
    EXPECT_EQ(1, Number("m.textureVertices[6]"));
}

TEST_F(PathsTest, WritesOfOtherKeysAreRefused)
{
    ASSERT_EQ("", Run(R"(
        c = pathOf(display.newCircle(50, 50, 10))
        c.type = "rect"
        c.width = 5
        c.textureBounds = 1
    )"));
    EXPECT_EQ("circle", String("c.type"));
    EXPECT_EQ("nil", String("c.width"));
    EXPECT_EQ("table", String("type(c.textureBounds)"));
    EXPECT_NE(std::string::npos, String("c._properties").find("radius")) << String("c._properties");
}

TEST_F(PathsTest, ThePathKeepsOneProxyAndForgetsItWhenItIsCollected)
{
    ASSERT_EQ("", Run("c = display.newCircle(50, 50, 10); p1 = c.path; p2 = pathOfShape(c)"));
    EXPECT_EQ("true", String("rawequal(p1, p2)"));
    EXPECT_EQ("true", String("rawequal(p1, c.path)"));
    Kel::ShapePath* path = Path("c");
    Kel::LuaUserdataProxy* proxy = path->GetProxy();
    ASSERT_NE(nullptr, proxy);
    // What the proxy's finaliser does: the path must not keep the pointer.
    proxy->Detach();
    EXPECT_EQ(nullptr, path->GetProxy());
    EXPECT_EQ("nil", String("p1.radius")) << "a detached proxy reads nothing";
    ASSERT_EQ("", Run("p3 = pathOf(c)"));
    EXPECT_EQ("false", String("rawequal(p1, p3)"));
    EXPECT_EQ(10, Number("p3.radius"));
}

TEST_F(PathsTest, AProxyOutlivingItsPathReadsNothing)
{
    lua_State* L = this->L();
    Kel::ShapePath* path = Kel::ShapePath::NewCircle(d.Runtime().GetAllocator(), 7);
    path->PushProxy(L);
    lua_setglobal(L, "orphan");
    EXPECT_EQ(7, Number("orphan.radius"));
    delete path;
    EXPECT_EQ("nil", String("orphan.radius"));
    EXPECT_EQ("nil", String("orphan.type"));
    EXPECT_EQ("", Run("orphan.radius = 3"));
}

} // namespace
