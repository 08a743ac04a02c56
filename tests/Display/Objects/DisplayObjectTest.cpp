// Dirty bits, properties, alpha, anchors and bounds of a single object.
#include "TreeFixture.h"

#include <gtest/gtest.h>

using namespace Kel;
using namespace KelTest;

namespace
{

// Leaves one 100 x 100 triangle object on the stage in a settled state. Update computes the
// transform, Prepare runs the frame pass, GetStageBounds computes the bounds, and TakeInvalid
// drops the pending render request. Each case then starts from zero dirty bits and no request,
// which the check at the start of each case relies on.
struct Fixture : StageFixture
{
    Fixture()
    {
        object = new TriangleObject(Square(50)); // 100 x 100
        stage->Insert(-1, object, false);
        Update();
        stage->Prepare(nullptr);
        object->GetStageBounds();
        stage->TakeInvalid();
    }
    TriangleObject* object;
};

} // namespace

TEST(DisplayObject, FreshObject)
{
    TriangleObject o(Square(1));
    // A new object has all five low dirty bits set.
    EXPECT_EQ(0x1f, o.GetDirtyBits());
    EXPECT_EQ(0x11, o.GetProperties());
    EXPECT_EQ(255, o.GetAlpha());
    EXPECT_EQ(255, o.GetAlphaCumulative());
    EXPECT_EQ(0.5f, o.GetAnchorX());
    EXPECT_EQ(0, o.GetListenerBits());
    // Listener names map to mask bits. A null name or one without a bit, such as collision, gives
    // 0.
    EXPECT_EQ(0, DisplayObject::ListenerMaskForName(nullptr));
    EXPECT_EQ(16, DisplayObject::ListenerMaskForName("finalize"));
    EXPECT_EQ(1, DisplayObject::ListenerMaskForName("touch"));
    EXPECT_EQ(0, DisplayObject::ListenerMaskForName("collision"));
}

// Each change runs on a fresh fixture, which records the dirty bits it sets and whether it asks
// for a render. A translate of 1e-8, a relative scale by 1, and setting the same anchor,
// visibility or x set nothing and ask for nothing. Alpha 0 adds the same 0x80 bit that hiding
// sets. Invalidate(64) on an object without a mask sets no bit but still asks for a render.
TEST(DisplayObject, ChangesSetTheirDirtyBitsAndAskForARender)
{
    struct Case { const char* what; void (*change)(DisplayObject&); uint16_t bits; bool render; };
    const Case cases[] = {
        { "tiny translate", [](DisplayObject& o) { o.Translate(1e-8f, 0); }, 0, false },
        { "translate", [](DisplayObject& o) { o.Translate(1, 0); }, 0x89, true },
        { "absolute unit scale", [](DisplayObject& o) { o.Scale(1, 1, true); }, 0x89, true },
        { "relative unit scale", [](DisplayObject& o) { o.Scale(1, 1, false); }, 0, false },
        { "rotate", [](DisplayObject& o) { o.Rotate(10); }, 0x89, true },
        { "mask bit without mask", [](DisplayObject& o) { o.Invalidate(64); }, 0, true },
        { "alpha", [](DisplayObject& o) { o.SetAlpha(100); }, 0x4, true },
        { "alpha to zero", [](DisplayObject& o) { o.SetAlpha(0); }, 0x84, true },
        { "same anchor", [](DisplayObject& o) { o.SetAnchorX(0.5f); }, 0, false },
        { "anchor", [](DisplayObject& o) { o.SetAnchorX(0); }, 0x88, true },
        { "hide", [](DisplayObject& o) { o.SetVisible(false); }, 0x80, true },
        { "same visibility", [](DisplayObject& o) { o.SetVisible(true); }, 0, false },
        { "same x", [](DisplayObject& o) { o.SetGeometricProperty(0, 0); }, 0, false },
    };
    for (const Case& c : cases)
    {
        Fixture f;
        ASSERT_EQ(0, f.object->GetDirtyBits()) << c.what;
        c.change(*f.object);
        EXPECT_EQ(c.bits, f.object->GetDirtyBits()) << c.what;
        // TakeInvalid reports whether a render was requested and clears the request, so only this
        // case's change is measured.
        EXPECT_EQ(c.render, f.stage->TakeInvalid()) << c.what;
    }
}

// Moving a leaf must mark the stage bounds of every group above it dirty. Square(5) spans -5..5,
// so after a translate of 5 the outer group's bounds run from 0 to 10.
TEST(DisplayObject, BoundsInvalidationClimbsToTheStage)
{
    Fixture f;
    auto* outer = new GroupObject(f.allocator, nullptr);
    auto* inner = new GroupObject(f.allocator, nullptr);
    f.stage->Insert(-1, outer, false);
    outer->Insert(-1, inner, false);
    auto* o = new TriangleObject(Square(5));
    inner->Insert(-1, o, false);
    f.Update();
    f.stage->Prepare(nullptr);
    inner->GetStageBounds();
    outer->GetStageBounds();
    ASSERT_FALSE(outer->IsDirty(DisplayObject::kStageBoundsFlag));
    o->Translate(5, 0);
    EXPECT_TRUE(inner->IsDirty(DisplayObject::kStageBoundsFlag));
    EXPECT_TRUE(outer->IsDirty(DisplayObject::kStageBoundsFlag));
    f.Update();
    const Rect& r = outer->GetStageBounds();
    EXPECT_FLOAT_EQ(0, r.xMin);
    EXPECT_FLOAT_EQ(10, r.xMax);
}

TEST(DisplayObject, AlphaAccumulates)
{
    struct Case { uint8_t own; uint8_t parent; uint8_t result; };
    // The expected values fit (own × parent) >> 8. For example, 255 × 254 = 64770, which gives
    // 253, and 128 × 128 gives 64. Opaque under opaque stays 255.
    const Case cases[] = { { 255, 255, 255 }, { 255, 254, 253 }, { 128, 128, 64 }, { 255, 128, 127 } };
    for (const Case& c : cases)
    {
        TriangleObject o(Square(1));
        o.SetAlpha(c.own);
        o.UpdateAlphaCumulative(c.parent);
        EXPECT_EQ(c.result, o.GetAlphaCumulative()) << int(c.own) << " under " << int(c.parent);
    }
}

// Reference point 5 sets both anchors to 1, and 9 restores 0.5. With the anchor at the
// bottom-right corner and the object moved to (100, 100), its 100-wide body spans x from 0 to 100.
// Local 50 maps to content 100 and back to 50. Widths of 0 and -1 are ignored. Setting a width of
// 200 on the 100-wide body gives an x scale of 2 and leaves the y scale alone.
TEST(DisplayObject, AnchorsReferencePointsAndWidth)
{
    Fixture f;
    f.object->SetReferencePoint(5);
    EXPECT_EQ(1.0f, f.object->GetAnchorX());
    EXPECT_EQ(1.0f, f.object->GetAnchorY());
    f.object->Translate(100, 100);
    f.Update();
    // The anchor (bottom-right corner) sits at the position.
    const Rect& r = f.object->GetStageBounds();
    EXPECT_FLOAT_EQ(0, r.xMin);
    EXPECT_FLOAT_EQ(100, r.xMax);
    Point corner = f.object->LocalToContent(Point(50, 50));
    EXPECT_FLOAT_EQ(100, corner.x);
    Point back = f.object->ContentToLocal(corner);
    EXPECT_NEAR(50, back.x, 1e-4);
    f.object->SetReferencePoint(9);
    EXPECT_EQ(0.5f, f.object->GetAnchorX());

    f.object->SetGeometricProperty(DisplayObject::kWidth, 0);
    f.object->SetGeometricProperty(DisplayObject::kWidth, -1);
    EXPECT_EQ(1, f.object->GetTransform().GetXScale());
    f.object->SetGeometricProperty(DisplayObject::kWidth, 200);
    EXPECT_EQ(2, f.object->GetTransform().GetXScale());
    EXPECT_EQ(1, f.object->GetTransform().GetYScale());
}

// Update skips the transform of an invisible object, and ShouldDraw is false. Making the object
// hit-testable brings it back into the update, so the transform dirty bit clears.
TEST(DisplayObject, InvisibleObjectsSitOutUnlessHitTestable)
{
    Fixture f;
    f.object->SetVisible(false);
    f.object->Translate(10, 0);
    f.Update();
    EXPECT_TRUE(f.object->IsDirty(DisplayObject::kTransformFlag)) << "no transform update";
    EXPECT_FALSE(f.object->ShouldDraw());
    f.object->SetProperty(DisplayObject::kIsHitTestable, true);
    f.Update();
    EXPECT_FALSE(f.object->IsDirty(DisplayObject::kTransformFlag));
}
