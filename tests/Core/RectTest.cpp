/*
 * Tests for Kel::Rect and the small point and integer helpers beside it. A Rect stores xMin, yMin,
 * xMax, yMax and marks emptiness by a special xMin value alone. The tests pin down how union,
 * intersection, hit tests and reshaping treat the empty state and rects that merely touch. The
 * remaining cases cover quad corner order and outsetting, in-place point array transforms, and
 * powers of two, alignment and clamping.
 */
#include "Core/IntegerMath.h"
#include "Core/Point.h"
#include "Core/Real.h"
#include "Core/Rect.h"

#include <gtest/gtest.h>

#include <cstring>

using Kel::Point;
using Kel::Rect;

namespace {

Rect Empty()
{
    Rect r;
    r.SetEmpty();
    return r;
}

// Empty expected values are compared by emptiness only, since the other fields of an empty rect
// carry no meaning.
void ExpectRect(const Rect& expected, const Rect& actual)
{
    if (!expected.NotEmpty())
    {
        EXPECT_FALSE(actual.NotEmpty());
        return;
    }
    ASSERT_TRUE(actual.NotEmpty());
    EXPECT_FLOAT_EQ(expected.xMin, actual.xMin);
    EXPECT_FLOAT_EQ(expected.yMin, actual.yMin);
    EXPECT_FLOAT_EQ(expected.xMax, actual.xMax);
    EXPECT_FLOAT_EQ(expected.yMax, actual.yMax);
}

TEST(Rect, EmptyIsMarkedByXMinAlone)
{
    Rect r;
    EXPECT_FALSE(r.NotEmpty());
    uint32_t bits = 0;
    // memcpy reads the float's bit pattern without breaking aliasing rules.
    memcpy(&bits, &r.xMin, 4);
    EXPECT_EQ(0x4F000000u, bits);

    // Whatever the other fields hold, the marker decides.
    Rect marked(2147483648.0f, -5, 5, 5);
    EXPECT_FALSE(marked.NotEmpty());
    // A zero-area rect is not empty; IsDegenerate reports zero width or zero height.
    EXPECT_TRUE(Rect(0, 0, 0, 0).NotEmpty());
    EXPECT_TRUE(Rect(0, 0, 0, 0).IsDegenerate());
    EXPECT_TRUE(Rect(0, 0, 3, 0).IsDegenerate());
    EXPECT_FALSE(Rect(0, 0, 3, 1).IsDegenerate());
}

TEST(Rect, UnionAndIntersectionRules)
{
    // Each case checks Union, Intersect, Intersects and Contains of self against other. An empty
    // operand leaves a union unchanged and makes the intersection empty. Rects that share only an
    // edge or a corner do not intersect. Contains holds for an equal rect but not when other is
    // the larger one.
    const struct
    {
        const char* what;
        Rect self, other;
        Rect unioned, intersected;
        bool intersects, contains;
    } cases[] = {
        { "empty with rect", Empty(), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), Empty(), false, false },
        { "rect with empty", Rect(1, 2, 3, 4), Empty(), Rect(1, 2, 3, 4), Empty(), false, false },
        { "both empty", Empty(), Empty(), Empty(), Empty(), false, false },
        { "touching edges", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(0, 0, 20, 10), Empty(), false, false },
        { "touching corners", Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), Rect(0, 0, 20, 20), Empty(), false, false },
        { "overlap", Rect(0, 0, 10, 10), Rect(5, -5, 15, 5), Rect(0, -5, 15, 10), Rect(5, 0, 10, 5), true, false },
        { "disjoint", Rect(0, 0, 1, 1), Rect(5, 5, 6, 6), Rect(0, 0, 6, 6), Empty(), false, false },
        { "inside", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), true, true },
        { "same", Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), true, true },
        { "around", Rect(2, 3, 4, 5), Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rect u = c.self;
        u.Union(c.other);
        ExpectRect(c.unioned, u);
        Rect i = c.self;
        i.Intersect(c.other);
        ExpectRect(c.intersected, i);
        EXPECT_EQ(c.intersects, c.self.Intersects(c.other));
        EXPECT_EQ(c.contains, c.self.Contains(c.other));
    }
}

TEST(Rect, HitTestsDifferAtTheEdges)
{
    const Rect r(0, 0, 10, 10);
    // HitTest counts points on the edges and HitTestStrict only interior points, so (10, 10) and
    // (0, 5) separate them.
    const struct { float x, y; bool hit, strict; } cases[] = {
        { 5, 5, true, true },
        { 10, 10, true, false },
        { 0, 5, true, false },
        { 10.001f, 5, false, false },
        { -0.001f, 5, false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.hit, r.HitTest(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.strict, r.HitTestStrict(Point(c.x, c.y))) << c.x << "," << c.y;
    }
    EXPECT_FALSE(Empty().HitTest(0, 0));
    EXPECT_FALSE(Empty().HitTestStrict(Point(0, 0)));
}

TEST(Rect, ReshapingKeepsEmptyRectsEmpty)
{
    Rect e = Empty();
    // Translate, Scale and MoveCenterToOrigin must all leave an empty rect empty rather than shift
    // its marker.
    e.Translate(3, 4);
    e.Scale(2, 2);
    e.MoveCenterToOrigin();
    EXPECT_FALSE(e.NotEmpty());

    Rect r(1, 2, 5, 10);
    r.Translate(1, -2);
    ExpectRect(Rect(2, 0, 6, 8), r);
    // Scale multiplies each coordinate, so a negative factor leaves yMin above yMax.
    r.Scale(2, -1);
    ExpectRect(Rect(4, 0, 12, -8), r); // scale does not reorder
    r = Rect(1, 2, 5, 10);
    EXPECT_EQ(Point(3, 6), r.GetCenter());
    r.MoveCenterToOrigin();
    ExpectRect(Rect(-2, -4, 2, 4), r);
    // SetHalfExtents keeps the centre, here the origin, and puts each side at centre plus or minus
    // the half extent.
    r.SetHalfExtents(3, 1);
    ExpectRect(Rect(-3, -1, 3, 1), r);
    // SetFromCenter takes full width and height: 4 and 6 become half extents of 2 and 3 around
    // (10, 20).
    r.SetFromCenter(10, 20, 4, 6);
    ExpectRect(Rect(8, 17, 12, 23), r);

    Rect out;
    Rect::Inflated(out, Rect(0, 0, 4, 4), 1);
    ExpectRect(Rect(-1, -1, 5, 5), out);
    // An empty source is inflated as if it were the point at the origin.
    Rect::Inflated(out, Empty(), 2);
    ExpectRect(Rect(-2, -2, 2, 2), out);

    Rect grow;
    // The first point on a default, empty rect gives a degenerate rect at that point; later points
    // widen it.
    grow.UnionPoint(Point(3, 4));
    ExpectRect(Rect(3, 4, 3, 4), grow);
    grow.UnionPoint(Point(-1, 6));
    ExpectRect(Rect(-1, 4, 3, 6), grow);
}

TEST(Rect, QuadIsInStripOrderAndOutsetMovesAwayFromTheCentre)
{
    Point q[4];
    // GetQuad gives the corners in strip order: (xMin, yMin), (xMin, yMax), (xMax, yMin), (xMax,
    // yMax).
    Rect(1, 2, 3, 4).GetQuad(q);
    EXPECT_EQ(Point(1, 2), q[0]);
    EXPECT_EQ(Point(1, 4), q[1]);
    EXPECT_EQ(Point(3, 2), q[2]);
    EXPECT_EQ(Point(3, 4), q[3]);

    Point o[4];
    // OutsetQuad pushes each corner one unit outward in both x and y.
    Kel::OutsetQuad(o, q);
    EXPECT_EQ(Point(0, 1), o[0]);
    EXPECT_EQ(Point(0, 5), o[1]);
    EXPECT_EQ(Point(4, 1), o[2]);
    EXPECT_EQ(Point(4, 5), o[3]);
    // Using the same array as source and destination must give the same corners as separate
    // arrays.
    Kel::OutsetQuad(q, q); // in place
    EXPECT_EQ(Point(4, 5), q[3]);
}

TEST(Points, ArrayOperations)
{
    Point p[3] = { Point(1, 2), Point(-3, 4), Point(0, 0) };
    // TranslatePoints(points, count, dx, dy) shifts the first count points.
    Kel::TranslatePoints(p, 3, 10, 20);
    EXPECT_EQ(Point(11, 22), p[0]);
    EXPECT_EQ(Point(10, 20), p[2]);
    // Only the first two points are scaled by (2, -1): (7, 24) becomes (14, -24), and p[2] stays
    // at (10, 20).
    Kel::ScalePoints(p, 2, 2, -1);
    EXPECT_EQ(Point(22, -22), p[0]);
    EXPECT_EQ(Point(14, -24), p[1]);
    EXPECT_EQ(Point(10, 20), p[2]);
    // Scaling comes before translation: (22, -22) times (0.5, -1) is (11, 22), and adding (1, 2)
    // gives (12, 24).
    Kel::ScaleTranslatePoints(p, 1, 0.5f, -1, 1, 2);
    EXPECT_EQ(Point(12, 24), p[0]);
    Kel::ScaleTranslatePoints(p, 1, 1, 1, 1, 2);
    EXPECT_EQ(Point(13, 26), p[0]);
    // Counts of zero and -1 must leave the array untouched.
    Kel::TranslatePoints(p, 0, 5, 5);
    Kel::TranslatePoints(p, -1, 5, 5);
    EXPECT_EQ(Point(13, 26), p[0]);
    EXPECT_EQ(Point(0, 0), Kel::kOrigin);
}

TEST(IntegerMath, PowersOfTwoAndAlignment)
{
    // NextPowerOf2 of 0 is 0, and above 0x80000000 there is no 32-bit power, so the result is also
    // 0.
    const struct { uint32_t n, next; bool isPower; } cases[] = {
        { 0, 0, false }, { 1, 1, true }, { 2, 2, true }, { 3, 4, false }, { 64, 64, true },
        { 65, 128, false }, { 1000, 1024, false }, { 0x80000000u, 0x80000000u, true },
        { 0x80000001u, 0, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.next, Kel::NextPowerOf2(c.n)) << c.n;
        EXPECT_EQ(c.isPower, Kel::IsPowerOf2(c.n)) << c.n;
    }
    EXPECT_EQ(16u, Kel::AlignUp(13, 8));
    EXPECT_EQ(16u, Kel::AlignUp(16, 8));
    EXPECT_EQ(0u, Kel::AlignUp(0, 4));
    EXPECT_TRUE(Kel::IsAligned(24, 8));
    EXPECT_FALSE(Kel::IsAligned(25, 8));
    EXPECT_EQ(3, Kel::Clamp(3, 1, 9));
    // When the low bound exceeds the high one, the high bound wins: Clamp(3, 12, 9) is 9.
    EXPECT_EQ(9, Kel::Clamp(3, 12, 9));
    EXPECT_EQ(5.5f, Kel::Clamp(3.0f, 5.5f, 9.0f));
}

} // namespace
