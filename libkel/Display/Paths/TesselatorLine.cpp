#include "Display/Paths/TesselatorLine.h"

#include <cmath>

namespace Kel
{

namespace
{

// sin of half the turn above which a join is a near reversal (about 174
// degrees) and below which a single mitre pair is enough (about 150).
const Real kReversalSine = 0.9986295f;
const Real kMitreSine = 0.9659258f;

inline Point Normal(const Point& u)
{
    return Point(u.y, -u.x);
}

// Direction from p to q, or false when the segment is too short to have one.
// Repeated points would otherwise give 0 / 0 and spread NaN through the strip.
inline bool Direction(const Point& p, const Point& q, Point& u, Real& lengthSquared)
{
    const Real dx = q.x - p.x;
    const Real dy = q.y - p.y;
    lengthSquared = dx * dx + dy * dy;
    const Real length = std::sqrt(lengthSquared);
    if (!(length >= kRealEpsilon) || !std::isfinite(length))
    {
        return false;
    }
    u = Point(dx / length, dy / length);
    return true;
}

inline void AppendPair(ArrayPoint& vertices, const Point& p, const Point& n, Real a, Real b)
{
    vertices.Append(Point(p.x + n.x * a, p.y + n.y * a));
    vertices.Append(Point(p.x - n.x * b, p.y - n.y * b));
}

struct Stroker
{
    Real inner;
    Real outer;
    Point previous; // direction of the segment that ends at the current point
    Point normal;
    // 1 puts the inner width on the left of the direction of travel (on
    // screen, y down), -1 on the right: the stroke of the mirrored points,
    // mirrored back.
    Real side;

    Point SideNormal(const Point& u) const
    {
        const Point n = Normal(u);
        return Point(side * n.x, side * n.y);
    }

    // Appends the join at p for the turn towards q; returns the number of
    // points appended, or -1 when nothing was.
    int Join(ArrayPoint& vertices, const Point& p, const Point& q)
    {
        Point u;
        Real lengthSquared;
        if (!Direction(p, q, u, lengthSquared))
        {
            return -1;
        }

        // Two unit vectors can give a dot product a rounding error beyond
        // +-1; unclamped, the half-angle sine below would be NaN.
        const Real dot = Clamp(Real(-1), previous.x * u.x + previous.y * u.y, Real(1));
        const Real s2 = (1 - dot) * Real(0.5);
        if (IsRealZero(s2))
        {
            normal = SideNormal(u);
            previous = u;
            return -1;
        }

        int count;
        const Real s = std::sqrt(s2);
        if (s > kReversalSine)
        {
            AppendPair(vertices, p, normal, inner, outer);
            AppendPair(vertices, p, SideNormal(u), inner, outer);
            count = 4;
        }
        else
        {
            const Real c = std::sqrt((dot + 1) * Real(0.5));
            const Real cross = previous.x * u.y - previous.y * u.x;
            const Real sigma = cross <= 0 ? s : -s;
            // Unit bisector of the two segment normals.
            const Point m(side * (previous.y * c - previous.x * sigma), side * (-previous.x * c - previous.y * sigma));
            const Real mi = inner / c;
            const Real mo = outer / c;

            if (mi * mi > lengthSquared || mo * mo > lengthSquared)
            {
                // The mitre would reach past the next segment: square off.
                AppendPair(vertices, p, normal, inner, outer);
                AppendPair(vertices, p, SideNormal(u), inner, outer);
                count = 4;
            }
            else if (s < kMitreSine)
            {
                AppendPair(vertices, p, m, mi, mo);
                count = 2;
            }
            else
            {
                // Sharp turns: mitre on the inside of the turn only, so the
                // outside does not spike.
                const Point n0 = normal;
                const Point n1 = SideNormal(u);
                if (side * cross <= 0)
                {
                    vertices.Append(Point(p.x + m.x * mi, p.y + m.y * mi));
                    vertices.Append(Point(p.x - n0.x * outer, p.y - n0.y * outer));
                    vertices.Append(Point(p.x + m.x * mi, p.y + m.y * mi));
                    vertices.Append(Point(p.x - n1.x * outer, p.y - n1.y * outer));
                }
                else
                {
                    vertices.Append(Point(p.x + n0.x * inner, p.y + n0.y * inner));
                    vertices.Append(Point(p.x - m.x * mo, p.y - m.y * mo));
                    vertices.Append(Point(p.x + n1.x * inner, p.y + n1.y * inner));
                    vertices.Append(Point(p.x - m.x * mo, p.y - m.y * mo));
                }
                count = 4;
            }
        }

        normal = SideNormal(u);
        previous = u;
        return count;
    }
};

} // namespace

TesselatorLine::TesselatorLine(const ArrayPoint& points, Mode mode)
:   Tesselator(),
    fPoints(&points),
    fMode(mode)
{
}

void TesselatorLine::GenerateStroke(ArrayPoint& vertices)
{
    if (kLoopMode == fMode)
    {
        AppendLoop(vertices);
    }
    else
    {
        AppendLine(vertices);
    }
}

void TesselatorLine::GenerateStrokeTexture(ArrayPoint& texCoords, int numVertices)
{
    AppendStrokeTextureClamp(texCoords, numVertices);
}

void TesselatorLine::GetSelfBounds(Rect&)
{
}

uint32_t TesselatorLine::StrokeVertexCount() const
{
    return 2 * uint32_t(fPoints->Length()) + 2;
}

Tesselator::Type TesselatorLine::GetType() const
{
    return kType_Line;
}

void TesselatorLine::AppendLine(ArrayPoint& vertices) const
{
    const Point* p = fPoints->ReadAccess();
    const int32_t k = fPoints->Length();
    if (k < 2)
    {
        return;
    }

    // The first direction is the one towards the first point that differs
    // from the start; a line whose points all coincide has no stroke.
    Stroker stroker = { GetInnerWidth(), GetOuterWidth(), Point(), Point(), Real(1) };
    Real lengthSquared;
    int32_t j = 1;
    while (j < k && !Direction(p[0], p[j], stroker.previous, lengthSquared))
    {
        ++j;
    }
    if (j == k)
    {
        return;
    }
    stroker.normal = stroker.SideNormal(stroker.previous);

    AppendPair(vertices, p[0], stroker.normal, stroker.inner, stroker.outer);
    for (int32_t i = 1; i < k - 1; ++i)
    {
        stroker.Join(vertices, p[i], p[i + 1]);
    }
    AppendPair(vertices, p[k - 1], stroker.normal, stroker.inner, stroker.outer);
}

void TesselatorLine::AppendLoop(ArrayPoint& vertices) const
{
    const Point* p = fPoints->ReadAccess();
    const int32_t k = fPoints->Length();
    if (k < 3)
    {
        return;
    }

    // The inner width goes inside the loop whichever way it runs: a loop
    // running clockwise on screen (positive area with y down) is stroked
    // with its sides mirrored, so that the first point of every pair is
    // still the inner one.
    Real area = 0;
    for (int32_t i = 0, prev = k - 1; i < k; prev = i++)
    {
        area += p[prev].x * p[i].y - p[i].x * p[prev].y;
    }
    Stroker stroker = { GetInnerWidth(), GetOuterWidth(), Point(), Point(), area > 0 ? Real(-1) : Real(1) };

    // The direction arriving at the last point, from the nearest earlier
    // point that differs from it.
    Real lengthSquared;
    int32_t j = k - 2;
    while (j >= 0 && !Direction(p[j], p[k - 1], stroker.previous, lengthSquared))
    {
        --j;
    }
    if (j < 0)
    {
        return;
    }
    stroker.normal = stroker.SideNormal(stroker.previous);

    int32_t total = 0;
    auto join = [&](const Point& at, const Point& towards)
    {
        const int count = stroker.Join(vertices, at, towards);
        if (count > 0)
        {
            total += count;
        }
        return count;
    };

    join(p[k - 1], p[0]);
    for (int32_t i = 0; i < k - 1; ++i)
    {
        join(p[i], p[i + 1]);
    }

    // Closing: the corner at the last point again. When it is straight (or
    // the loop was closed with a repeated point) repeat the strip's first pair.
    if (stroker.Join(vertices, p[k - 1], p[0]) > 0)
    {
        return;
    }
    if (total >= 2)
    {
        const int32_t first = vertices.Length() - total;
        vertices.Append(vertices[first]);
        vertices.Append(vertices[first + 1]);
    }
}

} // namespace Kel
