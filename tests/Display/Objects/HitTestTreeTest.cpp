// Hit tests of random trees of rectangles and groups with anchors,
// rotations, mirrored scales and anchored children: at every point the
// hit objects, in dispatch order, are exactly the rectangles whose
// transformed corners enclose the point, topmost first. The expected list
// is worked out here in double precision from the objects' own settings,
// not from the engine's matrices.
#include "Core/Allocator.h"
#include "Core/Matrix.h"
#include "Core/SharedPtr.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Renderer/RGBA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

struct Affine // x' = a x + b y + tx, y' = c x + d y + ty
{
    double a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;

    Affine operator*(const Affine& o) const // o applied first
    {
        Affine r;
        r.a = a * o.a + b * o.c;
        r.b = a * o.b + b * o.d;
        r.tx = a * o.tx + b * o.ty + tx;
        r.c = c * o.a + d * o.c;
        r.d = c * o.b + d * o.d;
        r.ty = c * o.tx + d * o.ty + ty;
        return r;
    }
    void Apply(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + b * y + tx;
        oy = c * x + d * y + ty;
    }
};

struct Box
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;

    void Add(double x, double y)
    {
        if (empty)
        {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
    }
};

// What the test knows of each object, independently of the engine.
struct Node
{
    Kel::DisplayObject* object = nullptr;
    bool isGroup = false;
    bool anchorChildren = false;
    double w = 0, h = 0; // rectangles
    double x = 0, y = 0, rotation = 0, sx = 1, sy = 1, ax = 0.5, ay = 0.5;
    std::vector<Node> children;

    // Bounds in the object's own units: its rectangle, or its children's
    // boxes through their local matrices.
    Box SelfBounds() const
    {
        Box box;
        if (!isGroup)
        {
            box.Add(-w / 2, -h / 2);
            box.Add(w / 2, h / 2);
            return box;
        }
        for (const Node& child : children)
        {
            Box b = child.SelfBounds();
            if (b.empty)
            {
                continue;
            }
            const Affine m = child.Local();
            const double xs[] = { b.x0, b.x1 }, ys[] = { b.y0, b.y1 };
            for (double px : xs)
            {
                for (double py : ys)
                {
                    double qx, qy;
                    m.Apply(px, py, qx, qy);
                    box.Add(qx, qy);
                }
            }
        }
        return box;
    }

    // Position, rotation, scale, then the anchor offset (groups only when
    // they anchor their children).
    Affine Local() const
    {
        Affine anchor;
        if (!isGroup || anchorChildren)
        {
            const Box b = SelfBounds();
            if (!b.empty)
            {
                anchor.tx = -((1 - ax) * b.x0 + ax * b.x1);
                anchor.ty = -((1 - ay) * b.y0 + ay * b.y1);
            }
        }
        Affine scale;
        scale.a = sx;
        scale.d = sy;
        const double r = rotation * 3.14159265358979323846 / 180.0;
        Affine rotate;
        rotate.a = std::cos(r); rotate.b = -std::sin(r);
        rotate.c = std::sin(r); rotate.d = std::cos(r);
        Affine move;
        move.tx = x;
        move.ty = y;
        return move * rotate * scale * anchor;
    }
};

class RandomTree
{
public:
    explicit RandomTree(unsigned seed) : fRandom(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(fRandom); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(fRandom); }

    Node Make(Kel_Allocator* allocator, Kel::StageObject* stage, int depth, bool top)
    {
        Node n;
        n.isGroup = depth > 0 && Int(0, 2) == 0;
        if (n.isGroup)
        {
            auto* group = new Kel::GroupObject(allocator, stage);
            n.object = group;
            n.anchorChildren = Int(0, 1) == 1;
            group->SetAnchorChildren(n.anchorChildren);
            for (int i = Int(0, 4); i > 0; --i)
            {
                n.children.push_back(Make(allocator, stage, depth - 1, false));
                group->Insert(-1, n.children.back().object, false);
            }
        }
        else
        {
            n.w = Uniform(4, 90);
            n.h = Uniform(4, 90);
            auto* rect = Kel::RectObject::NewRect(allocator, (Kel::Real)n.w, (Kel::Real)n.h);
            Kel::RGBA white = { 255, 255, 255, 255 };
            rect->SetFill(new Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), white.Pack()));
            n.object = rect;
        }
        // Values as floats, as the engine keeps them.
        n.x = (float)(top ? Uniform(0, 320) : Uniform(-60, 60));
        n.y = (float)(top ? Uniform(0, 480) : Uniform(-60, 60));
        n.rotation = (float)(Int(0, 3) == 0 ? 90 * Int(0, 3) : Uniform(0, 360));
        n.sx = (float)(Uniform(0.4, 1.8) * (Int(0, 4) == 0 ? -1 : 1));
        n.sy = (float)(Uniform(0.4, 1.8) * (Int(0, 4) == 0 ? -1 : 1));
        n.ax = (float)(Int(0, 2) == 0 ? 0.5 : Uniform(0, 1));
        n.ay = (float)(Int(0, 2) == 0 ? 0.5 : Uniform(0, 1));

        Kel::DisplayObject* o = n.object;
        o->SetAnchorX((Kel::Real)n.ax);
        o->SetAnchorY((Kel::Real)n.ay);
        o->Translate((Kel::Real)n.x, (Kel::Real)n.y);
        o->Rotate((Kel::Real)n.rotation);
        o->Scale((Kel::Real)n.sx, (Kel::Real)n.sy, true);
        return n;
    }

private:
    std::mt19937 fRandom;
};

enum class Side { kInside, kOutside, kEdge };

// Where the point lies against the rectangle's transformed corners; kEdge
// within a hair of an edge, where float and double may disagree.
Side Locate(const Node& rect, const Affine& world, double px, double py)
{
    double cx[4], cy[4];
    const double xs[4] = { -rect.w / 2, rect.w / 2, rect.w / 2, -rect.w / 2 };
    const double ys[4] = { -rect.h / 2, -rect.h / 2, rect.h / 2, rect.h / 2 };
    for (int i = 0; i < 4; ++i)
    {
        world.Apply(xs[i], ys[i], cx[i], cy[i]);
    }
    // Two triangles (0 1 2) and (0 2 3); the point is in either.
    bool inside = false;
    bool nearEdge = false;
    const int tris[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
    for (const auto& t : tris)
    {
        double d[3];
        for (int e = 0; e < 3; ++e)
        {
            const int i = t[e], j = t[(e + 1) % 3];
            const double ex = cx[j] - cx[i], ey = cy[j] - cy[i];
            const double len = std::sqrt(ex * ex + ey * ey);
            d[e] = (ex * (py - cy[i]) - ey * (px - cx[i])) / (len > 0 ? len : 1);
        }
        const bool allPos = d[0] > 1e-3 && d[1] > 1e-3 && d[2] > 1e-3;
        const bool allNeg = d[0] < -1e-3 && d[1] < -1e-3 && d[2] < -1e-3;
        if (allPos || allNeg)
        {
            inside = true;
        }
        else
        {
            const bool pos = d[0] > -1e-3 && d[1] > -1e-3 && d[2] > -1e-3;
            const bool neg = d[0] < 1e-3 && d[1] < 1e-3 && d[2] < 1e-3;
            nearEdge = nearEdge || pos || neg;
        }
    }
    if (inside)
    {
        return Side::kInside;
    }
    return nearEdge ? Side::kEdge : Side::kOutside;
}

// Rectangles under the point in drawing order; false when a rectangle's
// edge passes too close to tell.
bool BruteForce(const Node& node, const Affine& parent, double px, double py,
                std::vector<const Kel::DisplayObject*>& hits)
{
    const Affine world = parent * node.Local();
    if (node.isGroup)
    {
        for (const Node& child : node.children)
        {
            if (!BruteForce(child, world, px, py, hits))
            {
                return false;
            }
        }
        return true;
    }
    switch (Locate(node, world, px, py))
    {
        case Side::kInside: hits.push_back(node.object); return true;
        case Side::kOutside: return true;
        default: return false;
    }
}

// Leaves of the result tree in the order a touch would visit them.
void Flatten(const Kel::HitTestResult& node, std::vector<const Kel::DisplayObject*>& out)
{
    for (const Kel::HitTestResult* child = node.GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->GetChildCount() > 0)
        {
            Flatten(*child, out);
        }
        else if (!child->GetTarget()->AsGroupObject())
        {
            out.push_back(child->GetTarget());
        }
    }
}

TEST(HitTestTree, HitListsEqualThePointsInsideTheTransformedRectanglesTopmostFirst)
{
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    int checked = 0;
    int withHits = 0;
    int multiple = 0;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto* stage = new Kel::StageObject(allocator, nullptr, nullptr);
        stage->SetScreenContentBounds(Kel::Rect(0, 0, 320, 480));
        RandomTree random(seed);
        std::vector<Node> top;
        for (int i = random.Int(12, 30); i > 0; --i)
        {
            top.push_back(random.Make(allocator, stage, 3, true));
            stage->Insert(-1, top.back().object, false);
        }

        for (int p = 0; p < 150; ++p)
        {
            const float px = (float)random.Uniform(0, 320);
            const float py = (float)random.Uniform(0, 480);
            std::vector<const Kel::DisplayObject*> expected;
            bool clear = true;
            for (const Node& n : top)
            {
                clear = clear && BruteForce(n, Affine(), px, py, expected);
            }
            if (!clear)
            {
                continue;
            }
            std::reverse(expected.begin(), expected.end());

            stage->UpdateTransform(Kel::Matrix());
            std::vector<const Kel::DisplayObject*> got;
            {
                Kel::HitTestResult root(stage, nullptr);
                stage->HitTestChildren(px, py, root, nullptr);
                Flatten(root, got);
            }
            EXPECT_EQ(expected, got) << "at (" << px << ", " << py << ")";
            ++checked;
            withHits += expected.empty() ? 0 : 1;
            multiple += expected.size() > 1 ? 1 : 0;
        }
        delete stage;
    }
    // The trees must actually overlap the points, or the test shows little.
    EXPECT_GT(checked, 5000);
    EXPECT_GT(withHits, checked / 5);
    EXPECT_GT(multiple, 100);
    Kel_AllocatorRelease(allocator);
}

} // namespace
