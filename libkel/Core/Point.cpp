/*
 * Applies translation, scaling or both, in place, to runs of packed points, and pushes the four
 * corners of a quad one unit outwards from a centre. The scaling functions skip the multiply when
 * both factors are exactly 1.
 */
#include "Core/Point.h"

namespace Kel
{

const Point kOrigin;

void TranslatePoints(Point* points, int count, Real dx, Real dy)
{
    for (int i = 0; i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
}

void ScalePoints(Point* points, int count, Real sx, Real sy)
{
    if (1 == sx && 1 == sy)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        points[i].x *= sx;
        points[i].y *= sy;
    }
}

void ScaleTranslatePoints(Point* points, int count, Real sx, Real sy, Real tx, Real ty)
{
    if (1 == sx && 1 == sy)
    {
        TranslatePoints(points, count, tx, ty);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // Scaling comes before translation: (2, 3) with sx = sy = 2 and tx = ty = 1 gives (5, 7).
        points[i].x = points[i].x * sx + tx;
        points[i].y = points[i].y * sy + ty;
    }
}

void OutsetQuad(Point out[4], const Point quad[4])
{
    const Real cx = (quad[0].x + quad[2].x) * Real(0.5);
    const Real cy = (quad[0].y + quad[2].y) * Real(0.5);
    for (int i = 0; i < 4; ++i)
    {
        const Point p = quad[i]; // out may alias quad
        // A coordinate equal to the centre is not greater than it, so it moves by -1.
        out[i].x = p.x + (p.x > cx ? Real(1) : Real(-1));
        out[i].y = p.y + (p.y > cy ? Real(1) : Real(-1));
    }
}

} // namespace Kel
