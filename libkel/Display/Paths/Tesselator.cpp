/*
 * Builds circle fills, outlines and rings without trigonometry. Each quarter of the unit circle is
 * halved recursively, and every midpoint is pushed back onto the circle by a table factor. The
 * points are scaled by the radius only at the end. Each Append helper sets the halving depth from
 * the radius, runs the recursion and then clears the depth, always appending after whatever the
 * caller's array already holds.
 */
#include "Display/Paths/Tesselator.h"

#include <algorithm>
#include <cmath>

namespace Kel
{

namespace
{

// 2 cos(45 / 2^d degrees): the midpoint of two unit vectors 90 / 2^d degrees
// apart, divided by this, lies on the unit circle again.
const Real kChordToRadius[8] =
{
    1.4142135f, 1.8477590f, 1.9615705f, 1.9903694f,
    1.9975909f, 1.9993976f, 1.9998494f, 1.9999623f,
};

// The quarter points, clockwise on a y-down screen from the right-hand one.
const Point kQuarter[5] =
{
    Point(1, 0), Point(0, 1), Point(-1, 0), Point(0, -1), Point(1, 0),
};

const Point kCentre(0, 0);

// Both points must lie on the unit circle 90 / 2^depth degrees apart, with depth from 0 to 7. At
// depth 0, (1, 0) and (0, 1) sum to (1, 1), which divided by 1.4142135 gives about (0.7071,
// 0.7071).
inline Point Midpoint(const Point& p0, const Point& p1, int depth)
{
    const Real t = kChordToRadius[depth];
    return Point((p0.x + p1.x) / t, (p0.y + p1.y) / t);
}

} // namespace

Tesselator::Tesselator()
:   fMaxSubdivideDepth(0),
    fInnerWidth(0),
    fOuterWidth(0)
{
}

Tesselator::~Tesselator()
{
}

Geometry::Mode Tesselator::GetStrokePrimitive() const
{
    return Geometry::kTriangleStrip;
}

Tesselator::Type Tesselator::GetType() const
{
    return kType_None;
}

void Tesselator::SetInnerWidth(Real width)
{
    if (width > 0 || IsRealZero(width))
    {
        fInnerWidth = width;
    }
}

void Tesselator::SetOuterWidth(Real width)
{
    if (width > 0 || IsRealZero(width))
    {
        fOuterWidth = width;
    }
}

void Tesselator::SetWidth(Real width)
{
    const Real half = width * Real(0.5);
    if (half > 0 || IsRealZero(half))
    {
        fInnerWidth = half;
        fOuterWidth = half;
    }
}

int Tesselator::SubdivisionDepth(Real radius)
{
    int bits;
    // The range check keeps the int conversion defined. Inside it the bits of the truncated radius
    // are counted: radius 100 has 7 bits, which gives 6, less one above 7, so depth 5; radius 5
    // has 3 bits, giving depth 2. A radius strictly between -1 and 1 has 0 bits and ends at the
    // minimum of 1.
    if (radius > -2147483648.0f && radius < 2147483648.0f)
    {
        const uint32_t n = uint32_t(int32_t(radius));
        bits = 0;
        for (uint32_t v = n; v; v >>= 1)
        {
            ++bits;
        }
    }
    else
    {
        bits = 32; // out of integer range (or NaN): as deep as allowed
    }
    int depth = bits - 1;
    if (radius > 7)
    {
        --depth;
    }
    return Clamp(1, depth, 8);
}

// Appends one sector's strip after p0, which the caller has already appended, with the centre
// after each rim point. The left half ends with m and the centre, and that pair is appended again
// before the right half. Above the last level a call therefore adds twice its children's points
// plus 4: with depth 2, each quarter takes 12 points and the circle takes 2 + 48 = 50.
void Tesselator::SubdivideCircleSector(ArrayPoint& vertices, const Point& p0, const Point& p1,
                                       int depth)
{
    const Point m = Midpoint(p0, p1, depth);
    if (depth + 1 < fMaxSubdivideDepth)
    {
        SubdivideCircleSector(vertices, p0, m, depth + 1);
        vertices.Append(m);
        vertices.Append(kCentre);
        SubdivideCircleSector(vertices, m, p1, depth + 1);
    }
    else
    {
        vertices.Append(m);
        vertices.Append(kCentre);
    }
    vertices.Append(p1);
    vertices.Append(kCentre);
}

void Tesselator::SubdivideCircleArc(ArrayPoint& vertices, const Point& p0, const Point& p1,
                                    int depth, bool doubled)
{
    // Outside the Append helpers the depth is 0, and two levels are used.
    const int limit = fMaxSubdivideDepth > 0 ? fMaxSubdivideDepth : 2;
    const Point m = Midpoint(p0, p1, depth);
    if (depth + 1 < limit)
    {
        SubdivideCircleArc(vertices, p0, m, depth + 1, doubled);
        SubdivideCircleArc(vertices, m, p1, depth + 1, doubled);
    }
    else
    {
        // Each leaf emits its start and midpoint but not its end, which the next leaf or the
        // caller supplies, so a quarter yields 2^D points.
        vertices.Append(p0);
        if (doubled)
        {
            vertices.Append(p0);
        }
        vertices.Append(m);
        if (doubled)
        {
            vertices.Append(m);
        }
    }
}

void Tesselator::AppendCircle(ArrayPoint& vertices, Real radius, bool unscaled)
{
    const int32_t start = vertices.Length();
    vertices.Append(kQuarter[0]);
    vertices.Append(kCentre);

    fMaxSubdivideDepth = SubdivisionDepth(radius);
    for (int i = 0; i < 4; ++i)
    {
        SubdivideCircleSector(vertices, kQuarter[i], kQuarter[i + 1], 0);
    }
    fMaxSubdivideDepth = 0;

    // Scaling comes last because Midpoint needs unit vectors. Only the points from start on are
    // scaled, through a pointer taken after the appends.
    if (!unscaled)
    {
        ScalePoints(vertices.WriteAccess() + start, vertices.Length() - start, radius, radius);
    }
}

void Tesselator::AppendCircleQuadrants(ArrayPoint& vertices, Real radius, bool unscaled)
{
    const int32_t start = vertices.Length();

    fMaxSubdivideDepth = SubdivisionDepth(radius);
    for (int i = 0; i < 4; ++i)
    {
        vertices.Append(kQuarter[i]);
        vertices.Append(kCentre);
        SubdivideCircleSector(vertices, kQuarter[i], kQuarter[i + 1], 0);
    }
    fMaxSubdivideDepth = 0;

    if (!unscaled)
    {
        ScalePoints(vertices.WriteAccess() + start, vertices.Length() - start, radius, radius);
    }
}

void Tesselator::AppendCircleArc(ArrayPoint& vertices, Real radius, uint32_t flags)
{
    const int32_t start = vertices.Length();
    const bool doubled = 0 != (flags & kOutlineDoubled);
    const bool corners = 0 != (flags & kOutlineCorners);

    auto appendQuarter = [&](int i)
    {
        vertices.Append(kQuarter[i]);
        if (doubled)
        {
            vertices.Append(kQuarter[i]);
        }
    };

    fMaxSubdivideDepth = SubdivisionDepth(radius);
    for (int i = 0; i < 4; ++i)
    {
        SubdivideCircleArc(vertices, kQuarter[i], kQuarter[i + 1], 0, doubled);
        if (corners)
        {
            appendQuarter(i + 1);
        }
    }
    appendQuarter(4);
    fMaxSubdivideDepth = 0;

    if (0 == (flags & kOutlineUnscaled))
    {
        ScalePoints(vertices.WriteAccess() + start, vertices.Length() - start, radius, radius);
    }
}

void Tesselator::AppendAnnulus(ArrayPoint& vertices, Real radius, Real innerWidth,
                               Real outerWidth, bool corners)
{
    const int32_t start = vertices.Length();
    const Real outerRadius = radius + outerWidth;
    const Real innerRadius = std::max(radius - innerWidth, Real(0));

    uint32_t flags = kOutlineUnscaled | kOutlineDoubled;
    if (corners)
    {
        flags |= kOutlineCorners;
    }
    // The outer radius only picks the depth here: the doubled arc stays on the unit circle, and
    // the loop scales the first point of each pair to the inner radius and the second to the
    // outer. Radius 10, inner 3, outer 2 gives pairs at 7 and 12, depth 2 from 12, and 34 points.
    // An inner width of 15 puts the inner points on the centre.
    AppendCircleArc(vertices, outerRadius, flags);

    Point* p = vertices.WriteAccess();
    for (int32_t i = start; i + 1 < vertices.Length(); i += 2)
    {
        p[i].x *= innerRadius;
        p[i].y *= innerRadius;
        p[i + 1].x *= outerRadius;
        p[i + 1].y *= outerRadius;
    }
}

void Tesselator::AppendStrokeTextureClamp(ArrayPoint& texCoords, int numVertices)
{
    if (numVertices < 2)
    {
        return;
    }
    // Odd counts drop the last vertex: 7 gives 3 pairs, or 6 coordinates.
    for (int i = 0, n = numVertices / 2; i < n; ++i)
    {
        Append(texCoords, 0.5f, 1.0f);
        Append(texCoords, 0.5f, 0.0f);
    }
}

} // namespace Kel
