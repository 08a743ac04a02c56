// Shared pieces of the display-object tests: a leaf made of triangles in its
// own coordinates, and a stage over a 320 x 480 screen.
#ifndef KEL_TESTS_DISPLAY_OBJECTS_TREE_FIXTURE_H
#define KEL_TESTS_DISPLAY_OBJECTS_TREE_FIXTURE_H

#include "Core/Allocator.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"

#include <vector>

namespace KelTest
{

// Display object whose shape is a list of triangles, three consecutive points each, in its own
// coordinates; its bounds and hit tests come from those points alone.
class TriangleObject : public Kel::DisplayObject
{
public:
    explicit TriangleObject(std::vector<Kel::Point> triangles)
    :   fTriangles(std::move(triangles))
    {
    }

    void GetSelfBounds(Kel::Rect& rect) const override
    {
        rect.SetEmpty();
        for (const Kel::Point& p : fTriangles)
        {
            rect.UnionPoint(p);
        }
    }

    bool HitTest(Kel::Real x, Kel::Real y) override
    {
        Kel::Point q = ContentToLocal(Kel::Point(x, y));
        // The i + 2 bound skips a trailing partial triangle, so one or two leftover points are
        // never hit-tested, though GetSelfBounds still counts them.
        for (size_t i = 0; i + 2 < fTriangles.size(); i += 3)
        {
            if (Inside(q, fTriangles[i], fTriangles[i + 1], fTriangles[i + 2]))
            {
                return true;
            }
        }
        return false;
    }

    // Like a shape, consumes the rebuild bits once prepared.
    void Prepare(const Kel::Display* display) override
    {
        // The base Prepare runs first, so the bit mask below applies to the dirty bits as the base
        // leaves them.
        Kel::DisplayObject::Prepare(display);
        KeepDirtyBits(uint16_t(kStageBoundsFlag | 0xfe00));
    }

    void Finalize(lua_State* L) override
    {
        // Only tests that set fFinalized get a record; the base Finalize runs either way.
        if (fFinalized)
        {
            fFinalized->push_back(this);
        }
        Kel::DisplayObject::Finalize(L);
    }

    static bool Inside(const Kel::Point& p, const Kel::Point& a, const Kel::Point& b,
                       const Kel::Point& c)
    {
        double d1 = Cross(p, a, b);
        double d2 = Cross(p, b, c);
        double d3 = Cross(p, c, a);
        // Zero counts as neither sign, so points on an edge or corner are inside, in either
        // winding. For (0,0), (1,0), (0,1) and p = (0.5, 0): d1 = 0, d2 = 0.5, d3 = 0.5, so no
        // negative and p hits.
        bool hasNeg = d1 < 0 || d2 < 0 || d3 < 0;
        bool hasPos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(hasNeg && hasPos);
    }

    static double Cross(const Kel::Point& p, const Kel::Point& a, const Kel::Point& b)
    {
        // Widened to double before subtracting, so the products keep more precision than float
        // would.
        return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    }

    const std::vector<Kel::Point>& Triangles() const { return fTriangles; }

    std::vector<const Kel::DisplayObject*>* fFinalized = nullptr;

private:
    std::vector<Kel::Point> fTriangles;
};

// A group that records its finalization too.
class RecordingGroup : public Kel::GroupObject
{
public:
    // The log must not be null, since Finalize appends to it unconditionally.
    RecordingGroup(Kel_Allocator* allocator, std::vector<const Kel::DisplayObject*>* log)
    :   Kel::GroupObject(allocator, nullptr),
        fLog(log)
    {
    }

    // Like a shape, consumes the rebuild bits once prepared.
    void Prepare(const Kel::Display* display) override
    {
        Kel::DisplayObject::Prepare(display);
        KeepDirtyBits(uint16_t(kStageBoundsFlag | 0xfe00));
    }

    void Finalize(lua_State* L) override
    {
        fLog->push_back(this);
        Kel::GroupObject::Finalize(L);
    }

private:
    std::vector<const Kel::DisplayObject*>* fLog;
};

inline std::vector<Kel::Point> Square(float half)
{
    // Two triangles sharing the diagonal from (-half, -half) to (half, half) cover a square of
    // side 2 * half, e.g. 10 x 10 for half = 5.
    return { { -half, -half }, { half, -half }, { half, half },
             { -half, -half }, { half, half }, { -half, half } };
}

struct StageFixture
{
    // The allocator is declared before stage, so it is created first and the stage can be built
    // from it.
    StageFixture()
    :   allocator(Kel_AllocatorCreate()),
        stage(new Kel::StageObject(allocator, nullptr, nullptr))
    {
        stage->SetContentSize(320, 480);
        stage->SetScreenContentBounds(Kel::Rect(0, 0, 320, 480));
    }

    ~StageFixture()
    {
        // The stage goes before the allocator it was made with.
        delete stage;
        Kel_AllocatorRelease(allocator);
    }

    void Update() { stage->UpdateTransform(Kel::Matrix()); }

    Kel_Allocator* allocator;
    Kel::StageObject* stage;
};

} // namespace KelTest

#endif
