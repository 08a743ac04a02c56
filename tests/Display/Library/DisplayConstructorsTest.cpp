// The shape, line, mesh, group, container, snapshot and emitter
// constructors of the `display` library: their argument forms and messages,
// where the new objects go and how they are placed in both positioning
// modes, and that what they make really draws.
#include "tests/Support/HeadlessGame.h"

#include "Display/Captures/SnapshotObject.h"
#include "Display/Objects/ContainerObject.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/VertexCache.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/EmitterObject.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;
using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// Content units are the display's pixels; v1 asks for graphicsCompatibility 1.
std::string Content(int size, bool v1)
{
    // v1 puts graphicsCompatibility = 1 into the content settings and makes the game use top-left
    // positioning.
    return PixelContent(size, size, v1 ? "graphicsCompatibility = 1" : "");
}

// One constructor call with the raised error and the log lines expected from it in one mode.
struct MessageCase
{
    bool v1;
    const char* chunk;
    const char* raised; // part of the raised error, "" for none
    const char* logged; // part of the log, "" for a silent call
    // This is checked after every case, and the global o is cleared before each chunk so that no
    // earlier object counts.
    bool returnsObject; // the chunk's global `o` holds an object afterwards
};

// Each row runs only in a game of its own v1 mode. A graphics-2.0-only call that still returns an
// object logs a warning, but newMesh in compatibility mode logs an ERROR line and still returns an
// object. _newContainer never warns in either mode.
const MessageCase kMessages[] =
{
    // Raised errors
    { false, "o = display.newLine(0, 0, 10)", "ERROR: display.newLine() requires an even number of vertices (got 3)", "", false },
    { false, "o = display.newLine(0, 0)", "ERROR: display.newLine() requires at least 4 vertices (got 2)", "", false },
    { false, "o = display.newLine()", "ERROR: display.newLine() requires at least 4 vertices (got 0)", "", false },
    { false, "o = display.newLine(display.newGroup(), 0, 0, 1)", "(got 3)", "", false },
    { false, "o = display.newLine(0, 0, 'x', 1)", "bad argument #3", "", false },
    { false, "o = display.newPolygon(0, 0)", "ERROR: display.newPolygon() expected an array of vertices", "", false },
    { false, "o = display.newPolygon(0, 0, 5)", "bad argument #3", "", false },
    { false, "o = display.newCircle(0, 0)", "bad argument #3", "", false },
    { false, "o = display.newRect(0, 0, 10)", "bad argument #4", "", false },
    { false, "o = display.newRect(display.newGroup(), 0, 0, 10)", "bad argument #5", "", false },
    { false, "o = display.newRect({}, 0, 0, 10)", "bad argument #1", "", false },
    { false, "o = display.newRoundedRect(0, 0, 10, 10)", "bad argument #5", "", false },
    { false, "o = display.newContainer(10)", "bad argument #2", "", false },
    { false, "o = display.newSnapshot()", "bad argument #1", "", false },
    { false, "o = display.newEmitter({ maxParticles = 4, particleLifespan = 1 })", "textureFileName", "", false },
    // Error lines: nothing is returned
    { false, "o = display.newMesh(10, 20)", "", "ERROR: ", false },
    { false, "o = display.newMesh(10, 20)", "", "display.newMesh() bad argument #3: table expected but got no value", false },
    { false, "o = display.newMesh(display.newGroup(), 'x')", "", "display.newMesh() bad argument #2: table expected but got string", false },
    { false, "o = display.newMesh({ vertices = { 0, 0, 1, 1 } })", "", "at least 3 pairs", false },
    { true, "o = display.newMesh({ vertices = { 0, 0, 10, 0, 0, 10 } })", "", "display.newMesh() is only supported in graphics 2.0", true },
    // Graphics 2.0 notes in compatibility mode
    { true, "o = display.newPolygon(0, 0, { 0, 0, 10, 0, 0, 10 })", "",
      "WARNING: ", true },
    { true, "o = display.newPolygon(0, 0, { 0, 0, 10, 0, 0, 10 })", "",
      "display.newPolygon() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode", true },
    { true, "o = display.newContainer(10, 10)", "",
      "display.newContainer() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode", true },
    { true, "o = display.newSnapshot(10, 10)", "",
      "display.newSnapshot() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode", true },
    { false, "o = display._newContainer(10, 10)", "", "", true },
    { false, "o = display.newContainer(10, 10)", "", "", true },
    { false, "o = display.newSnapshot(10, 10)", "", "", true },
    { false, "o = display.newPolygon(0, 0, { 0, 0, 10, 0, 0, 10 }, true)", "", "", true },
    { true, "o = display._newContainer(10, 10)", "", "", true },
};

TEST(DisplayConstructors, ArgumentErrorsErrorLinesAndWarnings)
{
    for (bool v1 : { false, true })
    {
        HeadlessGame g(64, 64, Content(64, v1));
        KEL_REQUIRE_HEADLESS_GAME(g);
        for (const MessageCase& c : kMessages)
        {
            // The case list is shared by both modes, and a row is skipped unless its v1 flag
            // matches this game.
            if (c.v1 != v1)
            {
                continue;
            }
            SCOPED_TRACE(c.chunk);
            // Clearing o first keeps an object from an earlier case from being seen as returned by
            // this one.
            ASSERT_EQ("", g.Try("o = nil"));
            // The stage's child count before the call is used to check that a failed call adds
            // nothing.
            const int children = g.Stage().NumChildren();
            std::string log;
            const std::string error = g.Try(c.chunk, &log);
            if (*c.raised)
            {
                EXPECT_TRUE(Contains(error, c.raised)) << error;
            }
            else
            {
                EXPECT_EQ("", error);
            }
            if (*c.logged)
            {
                EXPECT_TRUE(Contains(log, c.logged)) << log;
            }
            else
            {
                EXPECT_EQ("", log);
            }
            EXPECT_EQ(c.returnsObject, nullptr != g.Object("o"));
            // A chunk that calls newGroup adds that group to the stage before the constructor
            // fails, so the child count is not compared for it.
            if (!c.returnsObject && !Contains(c.chunk, "newGroup"))
            {
                EXPECT_EQ(children, g.Stage().NumChildren()) << "a failed call leaves nothing behind";
            }
        }
    }
}

// Expected transform position of one constructor call in each positioning mode.
struct PlaceCase
{
    const char* chunk;
    float x, y;     // centre positioning
    float v1x, v1y; // graphics-compatibility-1 positioning
};

// In compatibility mode rects take a top-left corner, so (0, 0, 100, 50) is placed at 0 + 100 / 2,
// 0 + 50 / 2 = 50, 25, and (10, 20, 30, 40) at 25, 40. Circles, lines, polygons and meshes keep
// the given point in both modes. A mesh table's own x overrides the position argument. For groups,
// containers and snapshots the numbers are sizes, so the object sits at 0, 0.
const PlaceCase kPlaces[] =
{
    { "o = display.newRect(0, 0, 100, 50)", 0, 0, 50, 25 },
    { "o = display.newRoundedRect(10, 20, 30, 40, 5)", 10, 20, 25, 40 },
    { "o = display.newCircle(10, 20, 5)", 10, 20, 10, 20 },
    { "o = display.newLine(10, 20, 30, 40)", 10, 20, 10, 20 },
    { "o = display.newPolygon(10, 20, { 0, 0, 10, 0, 0, 10 })", 10, 20, 10, 20 },
    { "o = display.newMesh(10, 20, { vertices = { 0, 0, 10, 0, 0, 10 } })", 10, 20, 10, 20 },
    { "o = display.newMesh(10, 20, { x = 5, vertices = { 0, 0, 10, 0, 0, 10 } })", 5, 20, 5, 20 },
    { "o = display.newGroup()", 0, 0, 0, 0 },
    { "o = display.newContainer(10, 20)", 0, 0, 0, 0 },
    { "o = display.newSnapshot(10, 20)", 0, 0, 0, 0 },
};

TEST(DisplayConstructors, TopLeftInCompatibilityModeCentreOtherwise)
{
    for (bool v1 : { false, true })
    {
        HeadlessGame g(64, 64, Content(64, v1));
        KEL_REQUIRE_HEADLESS_GAME(g);
        for (const PlaceCase& c : kPlaces)
        {
            SCOPED_TRACE(std::string(c.chunk) + (v1 ? " (V1)" : ""));
            ASSERT_EQ("", g.Try(c.chunk));
            Kel::DisplayObject* o = g.Object("o");
            ASSERT_NE(nullptr, o);
            // Only the mode decides which expected pair applies; the compatibility flag on the
            // object must match that mode too.
            EXPECT_FLOAT_EQ(v1 ? c.v1x : c.x, o->GetTransform().GetX());
            EXPECT_FLOAT_EQ(v1 ? c.v1y : c.y, o->GetTransform().GetY());
            EXPECT_EQ(v1, o->IsProperty(Kel::DisplayObject::kIsV1Compatibility));
        }
    }
}

TEST(DisplayConstructors, NewObjectsGoLastIntoTheirParentWithTheDefaults)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // The defaults are changed from C++ before any chunk runs, so every constructor below must
    // read them at creation time.
    Kel::DisplayDefaults& defaults = g.Display().GetDefaults();
    defaults.anchorX = 0;
    defaults.anchorY = 1;
    defaults.skipsCulling = true;
    defaults.skipsHitTesting = true;

    const char* const chunks[] =
    {
        "o = display.newRect(parent, 0, 0, 4, 4)",
        "o = display.newRoundedRect(parent, 0, 0, 4, 4, 1)",
        "o = display.newCircle(parent, 0, 0, 4)",
        "o = display.newLine(parent, 0, 0, 4, 4)",
        "o = display.newPolygon(parent, 0, 0, { 0, 0, 4, 0, 0, 4 })",
        "o = display._newContainer(parent, 4, 4)",
        "o = display.newSnapshot(parent, 4, 4)",
        "o = display.newMesh(parent, { vertices = { 0, 0, 4, 0, 0, 4 } })",
        "o = display.newMesh(display.newGroup(), { parent = parent, vertices = { 0, 0, 4, 0, 0, 4 } })",
    };
    // The parent already has one child, so 'last' cannot be met simply by being the only child.
    ASSERT_EQ("", g.Try("parent = display.newGroup(); display.newRect(parent, 0, 0, 1, 1)"));
    Kel::GroupObject* parent = g.Object("parent")->AsGroupObject();
    ASSERT_NE(nullptr, parent);
    // The new group is the stage's last child.
    EXPECT_EQ(g.Stage().ChildAt(g.Stage().NumChildren() - 1), parent);
    for (const char* chunk : chunks)
    {
        SCOPED_TRACE(chunk);
        ASSERT_EQ("", g.Try(chunk));
        Kel::DisplayObject* o = g.Object("o");
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(parent, o->GetParent());
        // Each object is appended at the end of its parent's children, not inserted at the front.
        EXPECT_EQ(o, parent->ChildAt(parent->NumChildren() - 1));
        EXPECT_FLOAT_EQ(0, o->GetAnchorX());
        EXPECT_FLOAT_EQ(1, o->GetAnchorY());
        EXPECT_TRUE(o->IsProperty(Kel::DisplayObject::kIsCullingDisabled));
        EXPECT_TRUE(o->IsProperty(Kel::DisplayObject::kIsHitTestingDisabled));
    }

    // Compatibility mode keeps the centre anchor whatever the defaults say.
    HeadlessGame v1(64, 64, Content(64, true));
    KEL_REQUIRE_HEADLESS_GAME(v1);
    // Only anchorX is changed in the compatibility game; the rect must still have the 0.5 centre
    // anchor.
    v1.Display().GetDefaults().anchorX = 0;
    ASSERT_EQ("", v1.Try("o = display.newRect(0, 0, 4, 4)"));
    EXPECT_FLOAT_EQ(0.5f, v1.Object("o")->GetAnchorX());
    EXPECT_FALSE(v1.Object("o")->IsProperty(Kel::DisplayObject::kIsCullingDisabled));
}

TEST(DisplayConstructors, WhatEachConstructorMakes)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.WritePNG("spark.png", 4, 4, 0xffffffffu);
    ASSERT_EQ("", g.Try(R"(
        line = display.newLine(10, 20, 30, 40, 10, 40)
        container = display.newContainer(30, 20)
        snapshot = display.newSnapshot(30, 20)
        emitter = display.newEmitter({ textureFileName = "spark.png", maxParticles = 8 })
        circle = display.newCircle(1, 1, 3)
    )"));

    // Line points are stored relative to the first point: 10, 20 becomes 0, 0, then 30, 40 becomes
    // 20, 20 and 10, 40 becomes 0, 20.
    Kel::LineObject* line = g.As<Kel::LineObject>("line");
    ASSERT_NE(nullptr, line);
    const Kel::ArrayPoint& points = line->GetPath().GetPoints();
    ASSERT_EQ(3, points.Length());
    EXPECT_EQ(0, points[0].x);
    EXPECT_EQ(0, points[0].y);
    EXPECT_EQ(20, points[1].x);
    EXPECT_EQ(20, points[1].y);
    EXPECT_EQ(0, points[2].x);
    EXPECT_EQ(20, points[2].y);
    EXPECT_EQ(1, line->GetStrokeWidth());
    EXPECT_NE(nullptr, line->GetStroke());

    Kel::ContainerObject* container = g.As<Kel::ContainerObject>("container");
    ASSERT_NE(nullptr, container);
    EXPECT_STREQ("ContainerObject", container->GetClassName());
    // The container gets a clip mask, and its width is the first constructor argument.
    EXPECT_TRUE(container->HasClipMask());
    EXPECT_EQ(30, container->GetWidth());

    Kel::SnapshotObject* snapshot = g.As<Kel::SnapshotObject>("snapshot");
    ASSERT_NE(nullptr, snapshot);
    EXPECT_STREQ("SnapshotObject", snapshot->GetClassName());
    // A snapshot exposes two distinct objects, group and canvas, through its table.
    EXPECT_EQ("", g.Try("assert(snapshot.group and snapshot.canvas and snapshot.group ~= snapshot.canvas)"));

    Kel::EmitterObject* emitter = g.As<Kel::EmitterObject>("emitter");
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(8, emitter->GetMaxParticles());
    // An emitter without a parent argument goes onto the stage.
    EXPECT_EQ(&g.Stage(), emitter->GetParent());

    EXPECT_NE(nullptr, g.As<Kel::ShapeObject>("circle")->GetFill()) << "shapes get the fillColor default";
}

TEST(DisplayConstructors, PolygonsAndMeshesKeepTheirZValues)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // The polygon passes true after its vertices to read them as x, y, z triples, so its z values
    // are 5, 6, 7; the mesh does the same with hasZ.
    ASSERT_EQ("", g.Try(R"(
        polygon = display.newPolygon(0, 0, { 0, 0, 5, 10, 0, 6, 0, 10, 7 }, true)
        mesh = display.newMesh({ hasZ = true, vertices = { 0, 0, 1, 10, 0, 2, 0, 10, 3 } })
        indexed = display.newMesh({ mode = "indexed", vertices = { 0, 0, 10, 0, 0, 10 }, indices = { 1, 2, 3 } })
        flat = display.newPolygon(0, 0, { 0, 0, 10, 0, 0, 10 })
    )"));
    // A path without a z array yields an empty vector, because the loop stops when FindFloatArray
    // returns null.
    auto zValues = [&](const char* name) {
        Kel::ShapePath& path = static_cast<Kel::ShapePath&>(g.As<Kel::ShapeObject>(name)->GetPath());
        const Kel::Array<float>* z = path.GetFillCache().FindFloatArray(Kel::VertexCache::ZValuesKey);
        std::vector<float> values;
        for (int32_t i = 0; z && i < z->Length(); ++i)
        {
            values.push_back((*z)[i]);
        }
        return values;
    };
    EXPECT_EQ(std::vector<float>({ 5, 6, 7 }), zValues("polygon"));
    EXPECT_EQ(std::vector<float>({ 1, 2, 3 }), zValues("mesh"));
    EXPECT_EQ(std::vector<float>(), zValues("flat"));
    Kel::ShapePath& polygonPath = static_cast<Kel::ShapePath&>(g.As<Kel::ShapeObject>("polygon")->GetPath());
    // A polygon with z values also stores a polygon index map in its fill cache.
    EXPECT_NE(nullptr, polygonPath.GetFillCache().FindIndexArray(Kel::VertexCache::PolygonIndexMapKey));
    // An indexed mesh is left marked for fill-index regeneration rather than having its indices
    // built at once.
    EXPECT_TRUE(g.As<Kel::ShapeObject>("indexed")->GetPath().IsDirty(Kel::ClosedPath::kFillIndicesRegenerate));
}

TEST(DisplayConstructors, GroupsAdoptTheChildrenThatShareTheFirstArgumentsParent)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // a and c share the parent holder while b sits in other, so only a and c can join a group led
    // by a.
    ASSERT_EQ("", g.Try(R"(
        empty = display.newGroup()
        holder = display.newGroup()
        other = display.newGroup()
        a = display.newRect(holder, 10, 20, 4, 4)
        b = display.newRect(other, 30, 30, 4, 4)
        c = display.newRect(holder, 15, 25, 4, 4)
    )"));
    EXPECT_EQ(&g.Stage(), g.Object("empty")->GetParent());
    EXPECT_EQ(0, g.Object("empty")->AsGroupObject()->NumChildren());

    std::string log;
    // The first argument's parent decides: b (argument #2) has a different parent, and 7 (argument
    // #4) is not an object, so both are skipped with warnings; c (argument #3) is adopted without
    // a warning.
    ASSERT_EQ("", g.Try("group = display.newGroup(a, b, c, 7)", &log));
    EXPECT_TRUE(Contains(log, "WARNING: "));
    EXPECT_TRUE(Contains(log, "display.newGroup() argument #2 not added to group because its parent differs from the first argument's original parent"));
    EXPECT_TRUE(Contains(log, "argument #4 not added"));
    EXPECT_FALSE(Contains(log, "argument #3"));

    Kel::GroupObject* group = g.Object("group")->AsGroupObject();
    Kel::DisplayObject* a = g.Object("a");
    Kel::DisplayObject* b = g.Object("b");
    Kel::DisplayObject* c = g.Object("c");
    EXPECT_EQ(g.Object("holder"), group->GetParent());
    EXPECT_EQ(group, a->GetParent());
    EXPECT_EQ(group, c->GetParent());
    EXPECT_EQ(g.Object("other"), b->GetParent()) << "b stays where it was";
    // The group takes a's position 10, 20, and its children become local to it: a moves to 0, 0
    // and c from 15, 25 to 5, 5, so neither moves on screen.
    EXPECT_EQ(10, group->GetTransform().GetX());
    EXPECT_EQ(20, group->GetTransform().GetY());
    EXPECT_EQ(0, a->GetTransform().GetX()) << "a keeps its place on screen";
    EXPECT_EQ(5, c->GetTransform().GetX());
    EXPECT_EQ(5, c->GetTransform().GetY());

    // A first argument that is no display object counts as absent.
    ASSERT_EQ("", g.Try("plain = display.newGroup({}, 3)", &log));
    EXPECT_EQ(&g.Stage(), g.Object("plain")->GetParent());
    EXPECT_EQ("", log);

    // Removed objects wait in the orphanage: they lead no group.
    ASSERT_EQ("", g.Try("gone = display.newRect(0, 0, 1, 1)"));
    Kel::DisplayObject* gone = g.Object("gone");
    // Putting gone into the orphanage is treated as removing it, and the group below must then
    // ignore it as a leader.
    g.Display().GetOrphanage()->Insert(-1, gone, false);
    ASSERT_EQ("", g.Try("fresh = display.newGroup(gone)"));
    EXPECT_EQ(&g.Stage(), g.Object("fresh")->GetParent());
    EXPECT_EQ(0, g.Object("fresh")->AsGroupObject()->NumChildren());
}

TEST(DisplayConstructors, ShapesAndLinesDrawWhereTheyArePlaced)
{
    for (bool v1 : { false, true })
    {
        SCOPED_TRACE(v1 ? "V1" : "centre");
        HeadlessGame g(64, 64, Content(64, v1));
        KEL_REQUIRE_HEADLESS_GAME(g);
        // Defaults set from C++ give every shape a red fill and every line a green stroke.
        g.Display().GetDefaults().fillColor = { 255, 0, 0, 255 };
        g.Display().GetDefaults().lineColor = { 0, 255, 0, 255 };
        // In both modes: a 10 x 8 rect covering x 4..14, y 6..14, a circle
        // of radius 5 at (40, 10) and a line along y = 40 from x 10 to 50.
        ASSERT_EQ("", g.Try(v1 ? "display.newRect(4, 6, 10, 8)" : "display.newRect(9, 10, 10, 8)"));
        // The y of 40.5 centres the one-pixel-wide line on row 40, so row 42 stays black.
        ASSERT_EQ("", g.Try("display.newCircle(40, 10, 5); display.newLine(10, 40.5, 50, 40.5)"));
        // In compatibility mode 20, 50 is the top-left corner; otherwise 30, 55 is the centre of
        // the 20 x 10 rect; both cover 20 to 40 by 50 to 60.
        ASSERT_EQ("", g.Try("display.newRoundedRect(display.newGroup(), " + std::string(v1 ? "20, 50" : "30, 55") + ", 20, 10, 2)"));
        // A right triangle over 45..59 x 45..59 (its bounding box centred on
        // 52, 52) and a mesh quad over 2..12 x 50..60.
        ASSERT_EQ("", g.Try("display.newPolygon(52, 52, { 0, 0, 14, 0, 0, 14 })"));
        // The strip's vertices span 0 to 10, so a centre at 7, 55 puts the quad over 2 to 12 by 50
        // to 60.
        ASSERT_EQ("", g.Try("display.newMesh(7, 55, { mode = 'strip', vertices = { 0, 0, 10, 0, 0, 10, 10, 10 } })"));
        Kel::Test::Pixels px = g.Redraw();
        const Color red(255, 0, 0, 255), green(0, 255, 0, 255), black(0, 0, 0, 255);
        EXPECT_EQ(red, px.At(4, 6));
        EXPECT_EQ(red, px.At(13, 13));
        EXPECT_EQ(black, px.At(3, 6));
        EXPECT_EQ(black, px.At(14, 6));
        EXPECT_EQ(black, px.At(4, 14));
        EXPECT_EQ(red, px.At(40, 10));
        EXPECT_EQ(black, px.At(40, 3));
        EXPECT_EQ(green, px.At(30, 40));
        EXPECT_EQ(black, px.At(30, 42));
        EXPECT_EQ(red, px.At(30, 55)) << "rounded rect from 20..40, 50..60";
        EXPECT_EQ(black, px.At(20, 50)) << "its corner is rounded off";
        EXPECT_EQ(red, px.At(46, 46));
        EXPECT_EQ(red, px.At(50, 52));
        // Relative to the triangle's corner at 45, 45, the point 57, 57 lies at 12, 12; since 12 +
        // 12 > 14, it falls outside the long side.
        EXPECT_EQ(black, px.At(57, 57)) << "outside the triangle's long side";
        EXPECT_EQ(black, px.At(44, 46));
        EXPECT_EQ(red, px.At(3, 51));
        EXPECT_EQ(red, px.At(11, 59));
        EXPECT_EQ(black, px.At(13, 55));
    }
}

} // namespace
