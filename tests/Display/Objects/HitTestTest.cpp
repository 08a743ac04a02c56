// Hit lists of random trees against a brute-force point-in-triangle test
// over geometry transformed independently of the engine's matrices.
#include "TreeFixture.h"

#include "Display/Objects/HitTestResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Kel;
using namespace KelTest;

namespace
{

// Mirror of one engine object in doubles, used by the brute-force model; the root node stands for
// the stage.
struct Node
{
    DisplayObject* object = nullptr;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> kids;
    // Vertices in local coordinates, three per triangle, exactly as passed to TriangleObject.
    std::vector<Point> triangles; // leaves only
    // Read back from the object after it is set up; rotation is in degrees, and ax and ay are the
    // anchors.
    double x = 0, y = 0, rotation = 0, xScale = 1, yScale = 1, ax = 0.5, ay = 0.5;
    bool visible = true;
    bool hitTestable = false;
    bool isGroup = false;
};

struct DPoint { double x, y; };

// Maps a point from a node's local space to its parent's. For a leaf whose anchor is not 0.5 (off
// by at least 1.1920929e-7), the point first shifts by the anchor's spot in the vertex bounding
// box. Then it is scaled, rotated and translated. For example, Square(10) with ax = 1 spans
// -10..10, so x shifts by -10 and local x 10 lands on the origin before scaling.
DPoint ToParent(const Node& n, DPoint q)
{
    if (!n.isGroup && (std::fabs(n.ax - 0.5) >= 1.1920929e-7 || std::fabs(n.ay - 0.5) >= 1.1920929e-7))
    {
        double xMin = 1e30, yMin = 1e30, xMax = -1e30, yMax = -1e30;
        for (const Point& p : n.triangles)
        {
            xMin = std::min(xMin, double(p.x)); xMax = std::max(xMax, double(p.x));
            yMin = std::min(yMin, double(p.y)); yMax = std::max(yMax, double(p.y));
        }
        q.x -= (1 - n.ax) * xMin + n.ax * xMax;
        q.y -= (1 - n.ay) * yMin + n.ay * yMax;
    }
    q.x *= n.xScale;
    q.y *= n.yScale;
    // Rotation is stored in degrees, so it is converted before the cos and sin are taken.
    double rad = n.rotation * 3.141592653589793 / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    return { c * q.x - s * q.y + n.x, s * q.x + c * q.y + n.y };
}

// Applies ToParent from the leaf up through every ancestor except the root. The root has no
// parent, so the stage adds no transform.
DPoint ToContent(const Node& leaf, DPoint q)
{
    for (const Node* n = &leaf; n && n->parent; n = n->parent)
    {
        q = ToParent(*n, q);
    }
    return q;
}

// False when any node from the leaf up to, but not including, the root is both invisible and not
// hit-testable.
bool Takespart(const Node& leaf)
{
    for (const Node* n = &leaf; n && n->parent; n = n->parent)
    {
        if (!n->visible && !n->hitTestable)
        {
            return false;
        }
    }
    return true;
}

// Positive on one side of the line from a to b, negative on the other, zero on it.
double Cross(DPoint p, DPoint a, DPoint b)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// -1: too close to an edge to call; 0 outside; 1 inside.
int Classify(const Node& leaf, DPoint p)
{
    // Each d[k] is p's signed distance to the line through one edge, and a zero-length edge counts
    // as 0. p is inside a triangle when no two signs differ. If p lies within 0.01 of any edge's
    // line, even for a triangle that doesn't contain it, the whole point is declared undecidable
    // so float rounding can't flip the verdict.
    int result = 0;
    // Steps one whole triangle at a time, and the i + 2 bound ignores any incomplete trailing
    // group of vertices.
    for (size_t i = 0; i + 2 < leaf.triangles.size(); i += 3)
    {
        DPoint v[3];
        for (int k = 0; k < 3; ++k)
        {
            v[k] = ToContent(leaf, { leaf.triangles[i + k].x, leaf.triangles[i + k].y });
        }
        double d[3];
        for (int k = 0; k < 3; ++k)
        {
            DPoint a = v[k], b = v[(k + 1) % 3];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            d[k] = len > 0 ? Cross(p, a, b) / len : 0;
        }
        bool neg = d[0] < 0 || d[1] < 0 || d[2] < 0;
        bool pos = d[0] > 0 || d[1] > 0 || d[2] > 0;
        double nearest = std::min({ std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]) });
        if (nearest < 0.01)
        {
            return -1;
        }
        if (!(neg && pos))
        {
            result = 1;
        }
    }
    return result;
}

// Builds a random tree in the engine and the Node model side by side. A given seed always yields
// the same tree.
class Builder
{
public:
    Builder(Kel_Allocator* allocator, uint32_t seed) : fAllocator(allocator), fRandom(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(fRandom); }
    bool Chance(double p) { return Uniform(0, 1) < p; }

    void Fill(Node& parent, GroupObject& group, int depth, bool top)
    {
        // Makes 2 to 9 children at the top level and 2 to 5 in nested groups.
        int count = int(Uniform(2, depth > 0 ? 6 : 10));
        for (int i = 0; i < count; ++i)
        {
            auto node = std::make_unique<Node>();
            node->parent = &parent;
            // Groups are only made at depths 0 and 1, which bounds how deep the tree can grow.
            node->isGroup = depth < 2 && Chance(0.3);
            // Top-level objects are spread over the 320 x 480 area the points are drawn from, and
            // nested ones sit within ±80 of their group.
            node->x = top ? Uniform(0, 320) : Uniform(-80, 80);
            node->y = top ? Uniform(0, 480) : Uniform(-80, 80);
            // One time in five the rotation is an exact multiple of 90: int(Uniform(0, 4)) is 0 to
            // 3, giving 0, 90, 180 or 270.
            node->rotation = Chance(0.2) ? 90 * int(Uniform(0, 4)) : Uniform(-180, 180);
            // About 15% of objects are mirrored horizontally by a negative x scale.
            node->xScale = Uniform(0.4, 1.8) * (Chance(0.15) ? -1 : 1);
            node->yScale = Uniform(0.4, 1.8);
            node->visible = Chance(0.85);
            node->hitTestable = Chance(0.25);
            DisplayObject* object;
            if (node->isGroup)
            {
                object = new GroupObject(fAllocator, nullptr);
            }
            else
            {
                if (Chance(0.5))
                {
                    node->triangles = Square(float(Uniform(8, 50)));
                }
                else
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        node->triangles.push_back(Point(float(Uniform(-40, 40)), float(Uniform(-40, 40))));
                    }
                }
                object = new TriangleObject(node->triangles);
                // Four in five leaves get random anchors, and the rest keep 0.5.
                if (!Chance(0.2))
                {
                    node->ax = Uniform(0, 1);
                    node->ay = Uniform(0, 1);
                }
                object->SetAnchorX(Real(node->ax));
                object->SetAnchorY(Real(node->ay));
            }
            node->object = object;
            // The object is inserted before its transform and flags are set, and the model then
            // reads back what the object holds.
            group.Insert(-1, object, false);
            object->SetGeometricProperty(DisplayObject::kOriginX, Real(node->x));
            object->SetGeometricProperty(DisplayObject::kOriginY, Real(node->y));
            object->Rotate(Real(node->rotation));
            object->Scale(Real(node->xScale), Real(node->yScale), true);
            object->SetVisible(node->visible);
            object->SetProperty(DisplayObject::kIsHitTestable, node->hitTestable);
            // The model works with what the object really stores.
            node->x = object->GetTransform().GetX();
            node->y = object->GetTransform().GetY();
            node->rotation = object->GetTransform().GetRotation();
            node->xScale = object->GetTransform().GetXScale();
            node->yScale = object->GetTransform().GetYScale();
            node->ax = object->GetAnchorX();
            node->ay = object->GetAnchorY();
            if (node->isGroup)
            {
                // Fills the new group only after its own transform is final, with its children
                // positioned relative to it.
                Fill(*node, *object->AsGroupObject(), depth + 1, false);
            }
            parent.kids.push_back(std::move(node));
        }
    }

private:
    Kel_Allocator* fAllocator;
    std::mt19937 fRandom;
};

// Topmost first, a group after its hit children; -1 when a point lies too
// close to an edge to decide.
bool Expected(const Node& parent, DPoint p, std::vector<const DisplayObject*>& out)
{
    // Walks children from last to first, so the topmost sibling comes first. Excluded nodes are
    // skipped together with their subtrees. A group is listed after its hit children and only if
    // one of them was hit. Returning false drops the whole sample point.
    for (auto it = parent.kids.rbegin(); it != parent.kids.rend(); ++it)
    {
        const Node& n = **it;
        if (!n.visible && !n.hitTestable)
        {
            continue;
        }
        if (n.isGroup)
        {
            size_t before = out.size();
            if (!Expected(n, p, out))
            {
                return false;
            }
            if (out.size() > before)
            {
                out.push_back(n.object);
            }
            continue;
        }
        int c = Classify(n, p);
        if (c < 0)
        {
            return false;
        }
        // Takespart checks the leaf's whole chain up to the root, not just the leaf itself.
        if (c > 0 && Takespart(n))
        {
            out.push_back(n.object);
        }
    }
    return true;
}

// Lists the result in the model's order: a child's hit descendants first, then the child, siblings
// in result order.
void Flatten(const HitTestResult* node, std::vector<const DisplayObject*>& out)
{
    for (const HitTestResult* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (c->GetChildCount() > 0)
        {
            Flatten(c, out);
        }
        out.push_back(c->GetTarget());
    }
}

} // namespace

TEST(HitTest, RandomTreesMatchBruteForceTopmostFirst)
{
    // Of 25 seeds × 300 points, more than 5000 must be decidable and more than 1000 must hit
    // something, so the test can't pass on empty results alone.
    int compared = 0;
    int nonEmpty = 0;
    for (uint32_t seed = 1; seed <= 25; ++seed)
    {
        StageFixture f;
        Node root;
        root.object = f.stage;
        Builder builder(f.allocator, seed);
        builder.Fill(root, *f.stage, 0, true);
        f.Update();

        // A separate generator picks the points, so they don't depend on how many numbers the
        // builder drew.
        std::mt19937 pick(seed * 7919u);
        for (int i = 0; i < 300; ++i)
        {
            DPoint p = { std::uniform_real_distribution<double>(0, 320)(pick),
                         std::uniform_real_distribution<double>(0, 480)(pick) };
            std::vector<const DisplayObject*> expected;
            if (!Expected(root, p, expected))
            {
                continue;
            }
            HitTestResult result(f.stage, nullptr);
            f.stage->HitTestChildren(Real(p.x), Real(p.y), result, nullptr);
            std::vector<const DisplayObject*> actual;
            Flatten(&result, actual);
            ASSERT_EQ(expected, actual) << "seed " << seed << " point " << p.x << ", " << p.y;
            ++compared;
            nonEmpty += expected.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(compared, 5000);
    EXPECT_GT(nonEmpty, 1000);
}

// Each leaf's stage bounds must contain all its vertices as the model transforms them, within
// 1e-3. The bounds may be larger but not smaller.
TEST(HitTest, StageBoundsHoldTheTransformedGeometry)
{
    StageFixture f;
    Node root;
    Builder builder(f.allocator, 99);
    builder.Fill(root, *f.stage, 0, true);
    f.Update();
    std::vector<const Node*> stack;
    // Walks the model tree iteratively with a stack, checking leaves only.
    for (auto& k : root.kids) stack.push_back(k.get());
    int checked = 0;
    while (!stack.empty())
    {
        const Node* n = stack.back();
        stack.pop_back();
        for (auto& k : n->kids) stack.push_back(k.get());
        if (n->isGroup)
        {
            continue;
        }
        double xMin = 1e30, yMin = 1e30, xMax = -1e30, yMax = -1e30;
        for (const Point& q : n->triangles)
        {
            DPoint c = ToContent(*n, { q.x, q.y });
            xMin = std::min(xMin, c.x); xMax = std::max(xMax, c.x);
            yMin = std::min(yMin, c.y); yMax = std::max(yMax, c.y);
        }
        const Rect& r = n->object->GetStageBounds();
        ASSERT_TRUE(r.NotEmpty());
        EXPECT_LE(r.xMin, xMin + 1e-3);
        EXPECT_LE(r.yMin, yMin + 1e-3);
        EXPECT_GE(r.xMax, xMax - 1e-3);
        EXPECT_GE(r.yMax, yMax - 1e-3);
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// An invisible, hit-testable object that was culled off screen is hit again
// once it moves back: the culling pass leaves invisible objects alone, so the
// hit test and Prepare refresh the bit.
TEST(HitTest, InvisibleHitTestableObjectIsHitAfterComingBackOnScreen)
{
    // Runs twice: once relying on the hit test alone to refresh the off-screen bit, once with
    // Prepare run first.
    for (bool viaPrepare : { false, true })
    {
        StageFixture f;
        auto* o = new TriangleObject(Square(10));
        f.stage->Insert(-1, o, false);
        // At x = -500 the object is fully outside the content area, so the update marks it off
        // screen.
        o->Translate(-500, 100);
        f.Update();
        ASSERT_TRUE(o->IsProperty(DisplayObject::kIsOffScreen));

        o->SetVisible(false);
        o->SetProperty(DisplayObject::kIsHitTestable, true);
        // The translate of 600 brings the object back to (100, 100), the point the hit test then
        // probes.
        o->Translate(600, 0); // now at (100, 100)
        f.Update();
        if (viaPrepare)
        {
            f.stage->Prepare(nullptr);
            EXPECT_FALSE(o->IsProperty(DisplayObject::kIsOffScreen));
        }
        HitTestResult result(f.stage, nullptr);
        f.stage->HitTestChildren(100, 100, result, nullptr);
        ASSERT_EQ(1, result.GetChildCount()) << (viaPrepare ? "after prepare" : "hit test alone");
        EXPECT_EQ(o, result.GetFirstChild()->GetTarget());
    }
}

// (52, 48) lies inside the Square(10) placed at (50, 50). Only the plain object and the invisible
// but hit-testable one may be hit. No case may leave kIsBeingHitTested set after the hit test.
TEST(HitTest, ExcludedObjectsAreSkipped)
{
    struct Case { const char* name; void (*setup)(DisplayObject&); bool hit; };
    const Case cases[] = {
        { "plain", [](DisplayObject&) {}, true },
        { "invisible", [](DisplayObject& o) { o.SetVisible(false); }, false },
        { "transparent", [](DisplayObject& o) { o.SetAlpha(0); }, false },
        { "invisible but hit-testable", [](DisplayObject& o) {
              o.SetVisible(false); o.SetProperty(DisplayObject::kIsHitTestable, true); }, true },
        { "hit testing disabled", [](DisplayObject& o) {
              o.SetProperty(DisplayObject::kIsHitTestingDisabled, true); }, false },
        { "holding touch focus", [](DisplayObject& o) { o.SetFocusId(&o); }, false },
    };
    for (const Case& c : cases)
    {
        StageFixture f;
        auto* o = new TriangleObject(Square(10));
        f.stage->Insert(-1, o, false);
        o->Translate(50, 50);
        c.setup(*o);
        f.Update();
        HitTestResult result(f.stage, nullptr);
        f.stage->HitTestChildren(52, 48, result, nullptr);
        EXPECT_EQ(c.hit ? 1 : 0, result.GetChildCount()) << c.name;
        EXPECT_FALSE(o->IsProperty(DisplayObject::kIsBeingHitTested)) << c.name;
        // Clears the focus id that points at the object itself before the fixture is torn down.
        o->SetFocusId(nullptr);
    }
}
