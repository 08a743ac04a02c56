// Shape, rectangle and line objects: the dirty bits their setters raise,
// one prepare turning them into render data, hit tests on the written
// geometry, appended line points, and the projective-texture switch of
// distorted rectangles.
#include "ShapeTestSupport.h"

#include "tests/Display/Objects/TreeFixture.h"

#include "Display/Objects/GroupObject.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorRect.h"
#include "Renderer/Geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kel;
using namespace KelTest;

namespace
{

typedef DirtyProbe<ShapeObject> ProbeShape;

// kBlue puts 0xFF in the byte above green and in the top byte, the alpha.
const Color kRed = 0xFF0000FF;  // r in the low byte
const Color kBlue = 0xFFFF0000;

// Each case installs the old paint, lets the path consume its bits, clears dirt, then sets the new
// paint. `raised` is the exact bit set that second SetFill must raise. `regeneratesTexture` says
// whether kFillTexture must become newly dirty.
struct FillCase
{
    const char* what;
    Paint::Kind oldKind; // kCamera + 1: no old fill
    Color oldColor;
    Paint::Kind newKind; // kCamera + 1: no new fill
    Color newColor;
    uint16_t raised;
    bool regeneratesTexture;
};

// One past the last kind is used as "no paint". The loop skips the old fill for it and passes
// nullptr as the new one.
const Paint::Kind kNone = Paint::Kind(Paint::kCamera + 1);

TEST(ShapeObjectTest, SetFillRaisesBitsByWhatChanged)
{
    // Reading the table: an equal colour still raises 18. A colour change adds 4 (22), a kind
    // change adds 1 (19), and both give 23. An image sheet marks the texture even when its kind
    // and colour are unchanged.
    const FillCase cases[] = {
        { "red for red", Paint::kColor, kRed, Paint::kColor, kRed, 18, false },
        { "red for blue", Paint::kColor, kRed, Paint::kColor, kBlue, 22, false },
        { "first fill", kNone, 0, Paint::kColor, kRed, 23, false },
        { "fill removed", Paint::kColor, kRed, kNone, 0, 22, false },
        { "gradient for colour", Paint::kColor, kRed, Paint::kGradient, kRed, 19, false },
        { "colour for gradient", Paint::kGradient, kRed, Paint::kColor, kBlue, 23, false },
        // Bits are ORed: adding would turn 23 + 1 into the transform bit.
        { "first fill, an image sheet", kNone, 0, Paint::kImageSheet, kRed, 23, true },
        { "image sheet for gradient", Paint::kGradient, kRed, Paint::kImageSheet, kBlue, 23, true },
        { "image sheet for image sheet", Paint::kImageSheet, kRed, Paint::kImageSheet, kRed, 19, true },
    };
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    for (const FillCase& c : cases)
    {
        // A fresh probe per case keeps one case's dirty bits from leaking into the next.
        ProbeShape shape(ShapePath::NewCircle(allocator, 5));
        if (c.oldKind != kNone)
        {
            shape.SetFill(new KindPaint(c.oldKind, c.oldColor));
        }
        RenderData consumed;
        // Updating the path consumes the old fill's pending path bits. Then `before` holds only
        // what is left, and the texture check counts only bits newly raised by the new fill.
        static_cast<ShapePath&>(shape.GetPath()).Update(consumed, Matrix());
        shape.ClearDirty();
        const uint16_t before = shape.GetPath().GetDirtyBits();
        shape.SetFill(c.newKind != kNone ? new KindPaint(c.newKind, c.newColor) : nullptr);
        EXPECT_EQ(c.raised, shape.Raised()) << c.what;
        const bool texture = shape.GetPath().IsDirty(ClosedPath::kFillTexture)
            && !(before & ClosedPath::kFillTexture);
        // With no old fill, the first fill always newly marks the texture, whatever its kind.
        EXPECT_EQ(c.regeneratesTexture || c.oldKind == kNone, texture) << c.what;
    }
    Kel_AllocatorRelease(allocator);
}

TEST(ShapeObjectTest, StrokeAndWidthSetters)
{
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    ProbeShape shape(ShapePath::NewCircle(allocator, 5));
    shape.ClearDirty();
    shape.SetStroke(new Paint(SharedPtr<TextureResource>(), kRed));
    // The first stroke raises 23, like a first fill. An equal replacement raises 18, like "red for
    // red".
    EXPECT_EQ(23, shape.Raised());
    shape.ClearDirty();
    shape.SetStroke(new Paint(SharedPtr<TextureResource>(), kRed));
    EXPECT_EQ(18, shape.Raised());

    shape.ClearDirty();
    shape.SetFillColor(kBlue);
    EXPECT_EQ(0, shape.Raised()) << "no fill, nothing to colour";
    shape.SetStrokeColor(kBlue);
    // With a stroke present, a colour change raises bits 1 and 4, which gives 5.
    EXPECT_EQ(5, shape.Raised());

    shape.ClearDirty();
    // A width change raises only bit 1, but it must also dirty the stage bounds, since the outline
    // grows.
    shape.SetOuterStrokeWidth(300);
    EXPECT_EQ(1, shape.Raised());
    EXPECT_TRUE(shape.IsDirty(DisplayObject::kStageBoundsFlag));
    EXPECT_EQ(300, shape.GetStrokeWidth());

    shape.SetFill(new Paint);
    shape.SetBlend(RenderTypes::kAdd);
    EXPECT_EQ(RenderTypes::kAdd, shape.GetBlend());
    // The object's blend is pushed down to the stroke paint as well.
    EXPECT_EQ(RenderTypes::kAdd, shape.GetStroke()->GetBlend());
    Kel_AllocatorRelease(allocator);
}

TEST(ShapeObjectTest, NewFillDropsPaintStateButKeepsGeometryAndMask)
{
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    ShapeObject shape(ShapePath::NewCircle(allocator, 5));
    shape.SetFill(new Paint);
    // These addresses serve only as distinct markers, compared by identity below.
    Texture* mask = reinterpret_cast<Texture*>(0x3000);
    Uniform* uniform = reinterpret_cast<Uniform*>(0x3100);
    shape.DidChangeMask(mask, uniform);
    EXPECT_EQ(mask, shape.GetStrokeData().fMaskTexture);

    RenderData& data = shape.SetFill(new Paint);
    data.fProgram = reinterpret_cast<Program*>(0x3200);
    data.fFillTexture0 = reinterpret_cast<Texture*>(0x3300);
    data.fGeometry = reinterpret_cast<Geometry*>(0x3400);
    // Replacing the fill clears the paint-derived program and texture. The tesselated geometry and
    // the mask survive, so a paint swap does not force re-tesselation or lose a mask.
    const RenderData& after = shape.SetFill(new Paint);
    EXPECT_EQ(nullptr, after.fProgram);
    EXPECT_EQ(nullptr, after.fFillTexture0);
    EXPECT_EQ(reinterpret_cast<Geometry*>(0x3400), after.fGeometry);
    EXPECT_EQ(mask, after.fMaskTexture);
    EXPECT_EQ(uniform, after.fMaskUniform);
    Kel_AllocatorRelease(allocator);
}

TEST(ShapeObjectTest, PrepareWritesRenderDataAndClearsEveryRenderBit)
{
    StageFixture f;
    Paint::Services services = {};
    Program* program = reinterpret_cast<Program*>(0x2000);
    // Only a fallback program is supplied, so both the fill and the stroke render data must pick
    // it up.
    services.fallbackProgram = program;
    f.stage->SetPaintServices(services);

    ShapeObject* shape = new ShapeObject(ShapePath::NewRoundedRect(f.allocator, 40, 20, 5));
    f.stage->Insert(-1, shape, false);
    shape->SetFill(new Paint(SharedPtr<TextureResource>(), Pack(255, 0, 0, 255)));
    shape->SetStroke(new Paint(SharedPtr<TextureResource>(), Pack(0, 0, 255, 255)));
    shape->SetOuterStrokeWidth(2);
    shape->Translate(100, 50);
    // Object alpha 128 scales to 255 * 128 >> 8 = 127. The red channel is premultiplied by that:
    // 255 * 127 >> 8 = 126.
    shape->SetAlpha(128);
    f.Update();
    f.stage->Prepare(nullptr);

    EXPECT_EQ(0, shape->GetDirtyBits() & DisplayObject::kRenderDirtyMask);
    const RenderData& fill = shape->GetFillData();
    ShapePath& path = static_cast<ShapePath&>(shape->GetPath());
    EXPECT_EQ(path.GetFillGeometry(), fill.fGeometry);
    EXPECT_EQ(path.GetStrokeGeometry(), shape->GetStrokeData().fGeometry);
    EXPECT_EQ(program, fill.fProgram);
    EXPECT_EQ(program, shape->GetStrokeData().fProgram);
    const Geometry::Vertex& v = fill.fGeometry->GetVertexData()[0];
    EXPECT_EQ(127, v.as);
    EXPECT_EQ((255 * 127) >> 8, v.rs);
    EXPECT_EQ(0, v.bs);
    EXPECT_EQ(127, shape->GetStrokeData().fGeometry->GetVertexData()[0].as);
    EXPECT_EQ((255 * 127) >> 8, shape->GetStrokeData().fGeometry->GetVertexData()[0].bs);

    Rect stage = shape->GetStageBounds();
    // The stage bounds are half extents 20 + 2 and 10 + 2 around (100, 50): x 78..122, y 38..62.
    EXPECT_EQ(Rect(78, 38, 122, 62), stage);
    EXPECT_TRUE(shape->HitTest(100, 50));
    // x 121 is within the outer stroke, which ends at 122. x 123 is beyond it.
    EXPECT_TRUE(shape->HitTest(121, 50)) << "the outer stroke hits";
    EXPECT_FALSE(shape->HitTest(123, 50));
}

TEST(ShapeObjectTest, RectangleCornersAndBoundsFollowEveryChangeToTheBit)
{
    // After each change and a frame's walk, the fill vertices are the
    // world matrix applied to the tesselated corners (z 0), and the stage
    // bounds those of the self bounds through it, exactly as the matrix
    // computes them.
    struct Case
    {
        const char* what;
        std::function<void(RectObject&, GroupObject&)> change;
    };
    const std::vector<Case> cases = {
        {"untransformed", [](RectObject&, GroupObject&) {}},
        {"moved and turned",
         [](RectObject& r, GroupObject&) {
             r.Translate(3.3f, 7.1f);
             r.Rotate(33);
         }},
        {"resized",
         [](RectObject& r, GroupObject&) {
             r.Rotate(10);
             r.SetSelfBounds(30, 12);
         }},
        {"anchor moved",
         [](RectObject& r, GroupObject&) {
             r.Rotate(-20);
             r.SetAnchorX(0);
             r.SetAnchorY(1);
         }},
        {"parent turned and scaled",
         [](RectObject&, GroupObject& g) {
             g.Translate(40, 10);
             g.Rotate(17);
             g.Scale(1.5f, 0.5f, false);
         }},
        {"corner pulled",
         [](RectObject& r, GroupObject&) {
             r.Rotate(45);
             // Editing the tesselator directly raises no bits. The path and the object must be
             // invalidated by hand or the old corners would be reused.
             r.GetPath().GetRectTesselator()->SetOffset(TesselatorRect::kX3, 5);
             r.GetPath().Invalidate(ClosedPath::kFillTesselate | ClosedPath::kFillTexture);
             r.Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kProgramFlag);
         }},
    };
    for (const Case& c : cases)
    {
        StageFixture f;
        GroupObject* group = new GroupObject(f.allocator, f.stage);
        f.stage->Insert(-1, group, false);
        RectObject* rect = RectObject::NewRect(f.allocator, 20, 10);
        group->Insert(-1, rect, false);
        rect->SetFill(new Paint(SharedPtr<TextureResource>(), kRed));
        rect->Translate(100, 60);
        // The change comes only in the second frame, so caches built in the first frame must be
        // refreshed rather than reused.
        for (int frame = 0; frame < 2; frame++)
        {
            if (1 == frame)
            {
                c.change(*rect, *group); // after a first frame, as a game would
            }
            f.Update();
            f.stage->Prepare(nullptr);

            const Matrix& world = rect->GetWorldMatrix();
            RectPath& path = rect->GetPath();
            // The cached corners are in local coordinates. The geometry holds them already mapped
            // to the world.
            const ArrayPoint& corners = path.GetFillCache().Vertices();
            const Geometry* geometry = path.GetFillGeometry();
            ASSERT_EQ(4, corners.Length()) << c.what;
            ASSERT_EQ(4u, geometry->GetVerticesUsed()) << c.what;
            for (int i = 0; i < 4; i++)
            {
                Point p = corners[i];
                world.ApplyToPoint(p);
                const Geometry::Vertex& v = geometry->GetVertexData()[i];
                // Exact equality holds because the expected points come from the same
                // Matrix::ApplyToPoint the engine is expected to use.
                EXPECT_EQ(p.x, v.x) << c.what << " " << frame << " " << i;
                EXPECT_EQ(p.y, v.y) << c.what << " " << frame << " " << i;
                EXPECT_EQ(0.f, v.z) << c.what << " " << frame << " " << i;
            }
            Rect expected;
            rect->GetSelfBounds(expected);
            world.ApplyToRect(expected);
            EXPECT_EQ(expected, rect->GetStageBounds()) << c.what << " " << frame;
        }
    }
}

TEST(ShapeObjectTest, TransparentFillHitsOnlyWhenHitTestableWhileInvisible)
{
    StageFixture f;
    ShapeObject* shape = new ShapeObject(ShapePath::NewCircle(f.allocator, 10));
    f.stage->Insert(-1, shape, false);
    shape->SetFill(new Paint(SharedPtr<TextureResource>(), Pack(255, 255, 255, 0)));
    // A fill with alpha 0 is invisible, so (3, 3), inside the radius of 10, hits only while the
    // object is hit-testable.
    shape->SetProperty(DisplayObject::kIsHitTestable, true);
    f.Update();
    f.stage->Prepare(nullptr);
    EXPECT_EQ(0, shape->GetDirtyBits() & DisplayObject::kRenderDirtyMask);
    EXPECT_TRUE(shape->HitTest(3, 3));
    shape->SetProperty(DisplayObject::kIsHitTestable, false);
    EXPECT_FALSE(shape->HitTest(3, 3));
}

TEST(ShapeObjectTest, DistortedRectanglePreparesWithProjectiveCoordinates)
{
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    RectObject* rect = RectObject::NewRect(allocator, 20, 10);
    EXPECT_FALSE(rect->UsesTextureQ());
    // Moving one corner is enough to turn on projective texture coordinates.
    rect->GetPath().GetRectTesselator()->SetOffset(TesselatorRect::kX1, 4);
    EXPECT_TRUE(rect->UsesTextureQ());
    Rect anchor;
    rect->GetAnchorBounds(anchor);
    EXPECT_EQ(Rect(-10, -5, 10, 5), anchor);
    Rect self;
    rect->GetSelfBounds(self);
    EXPECT_EQ(Rect(-10, -5, 10, 5), self) << "an inward corner stays inside";

    // Resizing keeps the anchor bounds centred: 30 by 12 gives ±15 by ±6.
    rect->SetSelfBounds(30, 12);
    rect->GetAnchorBounds(anchor);
    EXPECT_EQ(Rect(-15, -6, 15, 6), anchor);
    // The rectangle was never put in a stage, so it is deleted by hand before its allocator is
    // released.
    delete rect;
    Kel_AllocatorRelease(allocator);
}

TEST(LineObjectTest, AppendedPointsAreRelativeToThePosition)
{
    StageFixture f;
    LineObject* line = LineObject::New(f.allocator, 0, 0, 10, 0);
    f.stage->Insert(-1, line, false);
    line->Translate(100, 50);
    line->Rotate(90);
    // (130, 70) minus the position (100, 50) is stored as (30, 20); the 90-degree rotation is not
    // undone. It lands at index 2, after the two points the line was created with.
    line->Append(Point(130, 70));
    EXPECT_EQ(Point(30, 20), line->GetPath().GetPoints()[2]) << "only the translation is undone";
}

TEST(LineObjectTest, SettersRaiseBitsOnlyOnChange)
{
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    typedef DirtyProbe<LineObject> ProbeLine;
    ProbeLine line(new OpenPath(allocator));
    EXPECT_STREQ("LineObject", line.GetClassName());
    line.ClearDirty();
    // A new path's width is already 0, so setting 0 changes nothing.
    line.SetStrokeWidth(0);
    EXPECT_EQ(0, line.Raised()) << "the current width";
    line.SetStrokeWidth(4);
    EXPECT_EQ(1, line.Raised());

    line.ClearDirty();
    line.SetStroke(new Paint);
    EXPECT_EQ(23, line.Raised());
    line.ClearDirty();
    line.SetStrokeColor(kRed);
    EXPECT_EQ(5, line.Raised());

    line.ClearDirty();
    line.SetAnchorSegments(true);
    // Turning anchoring on raises bits 1 and 8. Turning it on again, already set, raises nothing.
    EXPECT_EQ(1 | 8, line.Raised());
    EXPECT_TRUE(line.ShouldOffsetWithAnchor());
    line.ClearDirty();
    line.SetAnchorSegments(true);
    EXPECT_EQ(0, line.Raised());
    line.SetV1Compatibility(true);
    EXPECT_FALSE(line.ShouldOffsetWithAnchor()) << "centred anchor in compatibility mode";
    Kel_AllocatorRelease(allocator);
}

} // namespace
