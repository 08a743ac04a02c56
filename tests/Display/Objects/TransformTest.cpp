// The display object's transform and the hit-test result tree.
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kel;

namespace {

Point Map(Transform& t, const Point* anchor, const Point* frame, Point p)
{
    t.GetMatrix(anchor, frame).ApplyToPoint(p);
    return p;
}

} // namespace

TEST(Transform, StartsAsAValidIdentity)
{
    Transform t;
    EXPECT_TRUE(t.IsValid());
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_FALSE(t.IsV1Compatibility());
    const float expected[] = { 0, 0, 1, 1, 0 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i], t.GetProperty(i)) << i;
    }
    EXPECT_EQ(0, t.GetProperty(7));
    EXPECT_EQ(0, t.GetProperty(-1));
}

TEST(Transform, SetPropertyKeepsTheMatrixForNoOpsAndRefusesZeroScales)
{
    struct Case
    {
        int index;
        float value;
        bool staysValid;
        float stored;
    };
    const Case cases[] = {
        { Transform::kScaleX, 0.0f, true, 1 },
        { Transform::kScaleY, 1e-9f, true, 1 },
        { Transform::kScaleX, -1e-8f, true, 1 },
        { Transform::kOriginX, 1e-8f, true, 0 },     // within 2^-23 of the stored 0
        { Transform::kRotation, 5e-8f, true, 0 },
        { Transform::kOriginY, 3, false, 3 },
        { Transform::kScaleY, -2, false, -2 },       // mirroring is a real scale
        { Transform::kRotation, 450, false, 450 },   // kept as given
        { 5, 10, true, 0 },                          // not a transform property
    };
    for (const Case& c : cases)
    {
        Transform t;
        t.SetProperty(c.index, c.value);
        EXPECT_EQ(c.staysValid, t.IsValid()) << c.index << " " << c.value;
        EXPECT_EQ(c.stored, t.GetProperty(c.index)) << c.index << " " << c.value;
    }
}

TEST(Transform, EverySetterDropsTheMatrixEvenWhenItChangesNothing)
{
    Transform t;
    t.Translate(0, 0);
    EXPECT_FALSE(t.IsValid());

    t.GetMatrix(nullptr, nullptr);
    EXPECT_TRUE(t.IsIdentity()); // rebuilt, and still the identity
    t.Rotate(0);
    EXPECT_FALSE(t.IsValid());

    t.GetMatrix(nullptr, nullptr);
    t.Scale(2, 3, false);
    t.Scale(2, 1, false);
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(4, t.GetXScale());
    EXPECT_EQ(3, t.GetYScale());
    t.Scale(0.5f, 0.25f, true);
    EXPECT_EQ(0.5f, t.GetXScale());
    EXPECT_EQ(0.25f, t.GetYScale());

    // Switching compatibility alone does not touch the matrix.
    t.GetMatrix(nullptr, nullptr);
    t.SetV1Compatibility(true);
    EXPECT_TRUE(t.IsValid());
}

TEST(Transform, ResetKeepsTheCompatibilityBit)
{
    Transform t;
    t.SetV1Compatibility(true);
    t.Translate(4, 5);
    t.Rotate(30);
    t.Scale(2, 2, true);
    t.Reset();
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_TRUE(t.IsV1Compatibility());
    EXPECT_EQ(0, t.GetX());
    EXPECT_EQ(1, t.GetYScale());
}

TEST(Transform, MatrixAppliesAnchorAndFrameOffsets)
{
    const Point anchor(10, 0);
    {
        Transform t;
        t.Translate(5, 5);
        const Point p = Map(t, &anchor, nullptr, Point(0, 0));
        EXPECT_FLOAT_EQ(15, p.x);
        EXPECT_FLOAT_EQ(5, p.y);
    }
    {
        // Compatibility scripts place the anchor point itself at (x, y).
        Transform t;
        t.SetV1Compatibility(true);
        t.Translate(5, 5);
        const Point p = Map(t, &anchor, nullptr, Point(0, 0));
        EXPECT_FLOAT_EQ(5, p.x);
        EXPECT_FLOAT_EQ(5, p.y);
    }
    {
        // R * (-F) + p + F with R a quarter turn: (-3, -4) turns to (4, -3).
        const Point frame(3, 4);
        Transform t;
        t.Translate(5, 5);
        t.Rotate(90);
        const Point p = Map(t, nullptr, &frame, Point(0, 0));
        EXPECT_FLOAT_EQ(4 + 5 + 3, p.x);
        EXPECT_FLOAT_EQ(-3 + 5 + 4, p.y);
    }
    {
        // Scale, then rotation, then position: (1, 0) scaled by 2 and turned
        // a quarter lands on (0, 2), then moves by p.
        Transform t;
        t.Scale(2, 3, true);
        t.Rotate(90);
        t.Translate(7, -1);
        const Point p = Map(t, nullptr, nullptr, Point(1, 0));
        EXPECT_NEAR(7, p.x, 1e-5);
        EXPECT_NEAR(1, p.y, 1e-5);
        EXPECT_TRUE(t.IsValid());
        EXPECT_FALSE(t.IsIdentity());
    }
}

TEST(Transform, CachedMatrixIsKeptUntilInvalidated)
{
    Transform t;
    t.Translate(1, 2);
    const Point anchor(10, 10);
    Map(t, &anchor, nullptr, Point());
    // The cache ignores offsets it was not built with until invalidated.
    Point p = Map(t, nullptr, nullptr, Point());
    EXPECT_FLOAT_EQ(11, p.x);
    t.Invalidate();
    p = Map(t, nullptr, nullptr, Point());
    EXPECT_FLOAT_EQ(1, p.x);
}

TEST(HitTestResult, HoldsItsTargetsWhileItLives)
{
    DisplayObject group, a, b, c, lone;
    ASSERT_FALSE(group.IsProperty(DisplayObject::kIsHitTestResult));

    auto* root = new HitTestResult(&group, nullptr);
    HitTestResult* nodes[3];
    DisplayObject* targets[3] = { &a, &b, &c };
    for (int i = 0; i < 3; ++i)
    {
        nodes[i] = new HitTestResult(targets[i], root);
        root->Prepend(nodes[i]);
    }
    for (DisplayObject* o : { &group, &a, &b, &c })
    {
        EXPECT_TRUE(o->IsProperty(DisplayObject::kIsHitTestResult));
    }
    // Other property bits are left alone.
    EXPECT_TRUE(a.IsProperty(DisplayObject::kDefaultProperties));

    // The last prepended (topmost) comes first.
    EXPECT_EQ(3, root->GetChildCount());
    EXPECT_EQ(nodes[2], root->GetFirstChild());
    EXPECT_EQ(nodes[1], nodes[2]->GetNextSibling());
    EXPECT_EQ(nodes[0], nodes[1]->GetNextSibling());
    EXPECT_EQ(nullptr, nodes[0]->GetNextSibling());
    EXPECT_EQ(root, nodes[0]->GetParent());
    EXPECT_EQ(&c, root->GetFirstChild()->GetTarget());

    delete root;
    for (DisplayObject* o : { &group, &a, &b, &c })
    {
        EXPECT_FALSE(o->IsProperty(DisplayObject::kIsHitTestResult));
        EXPECT_EQ(DisplayObject::kDefaultProperties, o->GetProperties());
    }

    // A group node that received no children is built and deleted on its own.
    delete new HitTestResult(&lone, nullptr);
    EXPECT_FALSE(lone.IsProperty(DisplayObject::kIsHitTestResult));
}

TEST(HitTestResult, DeletesNestedTreesWhole)
{
    // A deep chain with siblings at every level: every target is released.
    std::vector<std::unique_ptr<DisplayObject>> objects;
    auto make = [&]() {
        objects.emplace_back(new DisplayObject());
        return objects.back().get();
    };
    auto* root = new HitTestResult(make(), nullptr);
    HitTestResult* level = root;
    for (int depth = 0; depth < 50; ++depth)
    {
        auto* leaf = new HitTestResult(make(), level);
        level->Prepend(leaf);
        auto* group = new HitTestResult(make(), level);
        level->Prepend(group);
        level = group;
    }
    for (const auto& o : objects)
    {
        ASSERT_TRUE(o->IsProperty(DisplayObject::kIsHitTestResult));
    }
    delete root;
    for (const auto& o : objects)
    {
        EXPECT_FALSE(o->IsProperty(DisplayObject::kIsHitTestResult));
    }
}
