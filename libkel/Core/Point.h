// A 2D point. Arrays of points are packed x0, y0, x1, y1, ... so that vertex
// lists can be handed to the renderer as plain floats.
#ifndef KEL_CORE_POINT_H
#define KEL_CORE_POINT_H

#include "Core/Real.h"

namespace Kel
{

struct Point
{
    Real x;
    Real y;

    constexpr Point() : x(0), y(0) {}
    constexpr Point(Real x_, Real y_) : x(x_), y(y_) {}

    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

static_assert(sizeof(Point) == 2 * sizeof(Real), "points must pack as float pairs");

extern const Point kOrigin;

void TranslatePoints(Point* points, int count, Real dx, Real dy);
void ScalePoints(Point* points, int count, Real sx, Real sy);
void ScaleTranslatePoints(Point* points, int count, Real sx, Real sy, Real tx, Real ty);

// Grows a quad by one unit outwards on each axis, measured from the midpoint
// of corners 0 and 2; used to cover the half-pixel seams around sprites.
void OutsetQuad(Point out[4], const Point quad[4]);

} // namespace Kel

#endif
