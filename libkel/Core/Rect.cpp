/*
 * Implements rectangle arithmetic around the xMin empty marker. Each operation checks NotEmpty
 * first, so the marker is never moved, scaled or mixed into real bounds. Union and UnionPoint grow
 * a bounds accumulator that starts empty. Intersect and the predicates compare edges as either
 * open or closed. The centre helpers rebuild all four fields from a centre or from half sizes.
 */
#include "Core/Rect.h"

namespace Kel
{

static inline Real Min(Real a, Real b) { return a < b ? a : b; }
static inline Real Max(Real a, Real b) { return a > b ? a : b; }

void Rect::Translate(Real dx, Real dy)
{
    // An empty rect is left untouched so that xMin keeps the exact marker value.
    if (NotEmpty())
    {
        xMin += dx;
        xMax += dx;
        yMin += dy;
        yMax += dy;
    }
}

void Rect::Scale(Real sx, Real sy)
{
    if (NotEmpty())
    {
        xMin *= sx;
        xMax *= sx;
        yMin *= sy;
        yMax *= sy;
    }
}

void Rect::Union(const Rect& other)
{
    // An empty operand adds nothing, and an empty target takes the other rect whole; min and max
    // are never taken against the marker. Example: (0,0,2,2) united with (1,-1,3,1) gives
    // (0,-1,3,2).
    if (!other.NotEmpty())
    {
        return;
    }
    if (!NotEmpty())
    {
        *this = other;
        return;
    }
    xMin = Min(xMin, other.xMin);
    yMin = Min(yMin, other.yMin);
    xMax = Max(xMax, other.xMax);
    yMax = Max(yMax, other.yMax);
}

void Rect::UnionPoint(const Point& p)
{
    // The first point turns an empty accumulator into a zero-size rect at that point.
    if (!NotEmpty())
    {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        return;
    }
    xMin = Min(xMin, p.x);
    yMin = Min(yMin, p.y);
    xMax = Max(xMax, p.x);
    yMax = Max(yMax, p.y);
}

void Rect::Intersect(const Rect& other)
{
    // Rects that only share an edge do not intersect, so the result is empty. Example: (0,0,1,1)
    // with (1,0,2,1) gives empty, while (0,0,2,2) with (1,1,3,3) gives (1,1,2,2).
    if (!Intersects(other))
    {
        SetEmpty();
        return;
    }
    xMin = Max(xMin, other.xMin);
    yMin = Max(yMin, other.yMin);
    xMax = Min(xMax, other.xMax);
    yMax = Min(yMax, other.yMax);
}

bool Rect::Intersects(const Rect& other) const
{
    // The comparisons are strict, so touching edges count as apart.
    return NotEmpty() && other.NotEmpty()
        && other.xMin < xMax && other.xMax > xMin
        && other.yMin < yMax && other.yMax > yMin;
}

bool Rect::Contains(const Rect& other) const
{
    // An empty rect neither contains nor is contained, and a rect contains itself.
    return NotEmpty() && other.NotEmpty()
        && xMin <= other.xMin && xMax >= other.xMax
        && yMin <= other.yMin && yMax >= other.yMax;
}

bool Rect::HitTest(Real x, Real y) const
{
    return NotEmpty() && xMin <= x && x <= xMax && yMin <= y && y <= yMax;
}

bool Rect::HitTestStrict(const Point& p) const
{
    return NotEmpty() && xMin < p.x && p.x < xMax && yMin < p.y && p.y < yMax;
}

Point Rect::GetCenter() const
{
    return Point((xMin + xMax) * Real(0.5), (yMin + yMax) * Real(0.5));
}

void Rect::MoveCenterToOrigin()
{
    // An empty rect has no extent to keep; centring it would turn the
    // marker into a huge inverted rect that reads as non-empty.
    if (!NotEmpty())
    {
        return;
    }
    const Real hw = (xMax - xMin) * Real(0.5);
    const Real hh = (yMax - yMin) * Real(0.5);
    // The width and height are kept: (2,4,6,8) becomes (-2,-2,2,2).
    SetHalfExtents(hw, hh);
}

void Rect::SetHalfExtents(Real hw, Real hh)
{
    xMin = -hw;
    yMin = -hh;
    xMax = hw;
    yMax = hh;
}

// Example: centre (5,5) with size 4 by 2 gives (3,4,7,6).
void Rect::SetFromCenter(Real x, Real y, Real w, Real h)
{
    const Real hw = w * Real(0.5);
    const Real hh = h * Real(0.5);
    xMin = x - hw;
    yMin = y - hh;
    xMax = x + hw;
    yMax = y + hh;
}

void Rect::Inflated(Rect& out, const Rect& src, Real d)
{
    // An empty source is inflated around the origin, giving a square of side 2d.
    if (!src.NotEmpty())
    {
        out = Rect(-d, -d, d, d);
        return;
    }
    out = Rect(src.xMin - d, src.yMin - d, src.xMax + d, src.yMax + d);
}

void Rect::GetQuad(Point out[4]) const
{
    out[0] = Point(xMin, yMin);
    out[1] = Point(xMin, yMax);
    out[2] = Point(xMax, yMin);
    out[3] = Point(xMax, yMax);
}

bool Rect::operator==(const Rect& o) const
{
    if (!NotEmpty() || !o.NotEmpty())
    {
        // When either rect is empty, the two are equal only if both are empty; the other fields
        // are not compared.
        return !NotEmpty() && !o.NotEmpty();
    }
    return xMin == o.xMin && yMin == o.yMin && xMax == o.xMax && yMax == o.yMax;
}

} // namespace Kel
