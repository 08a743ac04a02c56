/*
 * Splits an outline into convex polygons that Box2D can collide and adds each one as a fixture.
 * Validate tests every edge against all the others for crossings and for a point on its positive
 * side. Separate keeps a queue of pieces. A piece with no reflex corner goes to the result. A
 * piece with one is cut along the ray from the edge into that corner to the nearest edge, and both
 * halves go back on the queue. AddToBody runs Separate, cuts each piece into fans within Box2D's
 * vertex limit with SplitIntoPolygons, maps the points and hands each polygon to the callback.
 * Every geometric test shares the 0.1 tolerance.
 */
#include "Physics/OutlineSeparator.h"

#include "Core/Log.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

namespace Kel {

namespace {

constexpr float kTolerance = 0.1f;
// Separate stops once more than this many pieces are waiting in its queue.
constexpr size_t kMaxWaiting = 64;
// A split copies at most this many outline points into a piece; a walk stopped here does not add
// the far end of the hit edge.
constexpr int kMaxWalk = 128;
// Rounding could let a piece split off nothing, forever: past this many
// splits the decomposition stops as it does for too many waiting pieces.
constexpr int kMaxSplits = 4096;

// Compares p with the line's height at p.x: for a = (0, 0), b = (10, 5) and p = (4, 2.05) the line
// gives 2, which is off by 0.05, so p counts as on the line.
bool PointOnLine(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b)
{
    if (b.x - a.x > kTolerance || a.x - b.x > kTolerance)
    {
        const float y = (b.y - a.y) / (b.x - a.x) * (p.x - a.x) + a.y;
        return std::fabs(y - p.y) < kTolerance;
    }
    // A near-vertical line: the range tests decide.
    return true;
}

// True when p lies between a and b in either order, widened by the tolerance: a = 5, b = 1, p =
// 0.95 passes because 0.95 is not below 0.9.
bool InRange(double p, double a, double b)
{
    const double t = kTolerance;
    return (a + t >= p && p >= b - t) || (a - t <= p && p <= b + t);
}

// Intersects the infinite lines through (a, b) and (c, q); d is the cross product of their
// directions, and t places the meeting point along a to b. Only an exact zero of d counts as
// parallel, so nearly parallel lines give a far point, which the segment tests then refuse.
bool LineIntersection(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& q, b2Vec2& out)
{
    const float d = (b.y - a.y) * (q.x - c.x) - (b.x - a.x) * (q.y - c.y);
    if (0.0f == d)
    {
        return false;
    }
    const float t = ((q.x - c.x) * (c.y - a.y) - (q.y - c.y) * (c.x - a.x)) / d;
    out = a + t * (b - a);
    return true;
}

void CutShort()
{
    Kel_Log("WARNING: The generation of the physics body for this outline had to be cut short. Please provide a simpler input.\n");
}

} // namespace

// Twice the signed area of triangle a, b, c: (0, 0), (1, 0), (0, 1) gives 1, which puts c on the
// positive side of a to b.
float OutlineSeparator::Determinant(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c)
{
    return a.x * b.y + b.x * c.y + c.x * a.y - a.y * b.x - b.y * c.x - c.y * a.x;
}

// Each coordinate is tested on its own against the tolerance, so this is a square test, not a
// distance.
bool OutlineSeparator::PointsMatch(const b2Vec2& a, const b2Vec2& b)
{
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

bool OutlineSeparator::PointOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b)
{
    // The range tests confine p to the segment's extent; PointOnLine checks only the line, and it
    // passes near-vertical lines outright.
    return InRange(p.x, a.x, b.x) && InRange(p.y, a.y, b.y) && PointOnLine(p, a, b);
}

bool OutlineSeparator::SegmentHit(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& q, b2Vec2& hit)
{
    b2Vec2 p;
    if (!LineIntersection(a, b, c, q, p) || !PointOnSegment(p, a, b) || !PointOnSegment(p, c, q))
    {
        return false;
    }
    hit = p;
    return true;
}

bool OutlineSeparator::RayHit(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& q, b2Vec2& hit)
{
    b2Vec2 p;
    // b on the segment from a to p puts p at or beyond b along the ray, so hits behind the corner
    // fail.
    if (!LineIntersection(a, b, c, q, p) || !PointOnSegment(b, a, p) || !PointOnSegment(p, c, q))
    {
        return false;
    }
    hit = p;
    return true;
}

int OutlineSeparator::Validate(const Polygon& points)
{
    const int n = int(points.size());
    if (0 == n)
    {
        return kValid;
    }
    bool crossing = false;
    bool winding = false;
    for (int i = 0; i < n; ++i)
    {
        const int i2 = (i + 1) % n;
        const int i3 = (i + n - 1) % n;
        bool positive = false;
        for (int j = 0; j < n; ++j)
        {
            if (j == i || j == i2)
            {
                continue;
            }
            // A point exactly on the edge's line (determinant 0) does not count as positive; for
            // one or two points every j is skipped, so the winding is wrong.
            if (!positive && Determinant(points[i], points[i2], points[j]) > 0.0f)
            {
                positive = true;
            }
            b2Vec2 hit;
            // Edges j = i and j = i2 were skipped above and j = i3 is skipped here, because all
            // three share a point with edge i, and touching them is no crossing.
            if (j != i3 && SegmentHit(points[i], points[i2], points[j], points[(j + 1) % n], hit))
            {
                crossing = true;
            }
        }
        if (!positive)
        {
            winding = true;
        }
    }
    // Crossing adds 1 and a wrong winding adds 2, so both together give kCrossingAndWinding.
    if (crossing)
    {
        return winding ? kCrossingAndWinding : kCrossing;
    }
    return winding ? kWrongWinding : kValid;
}

void OutlineSeparator::Separate(const Polygon& points, std::vector<Polygon>& result)
{
    std::deque<Polygon> queue;
    queue.push_back(points);
    int splits = 0;
    while (!queue.empty())
    {
        // Checked before each piece, so the pieces already in result stay when the decomposition
        // is cut short.
        if (queue.size() > kMaxWaiting || splits > kMaxSplits)
        {
            CutShort();
            return;
        }
        // p refers into the queue, so each branch uses it before the front is popped.
        const Polygon& p = queue.front();
        const int n = int(p.size());
        if (0 == n)
        {
            queue.pop_front();
            continue;
        }

        int reflex = -1;
        for (int i = 0; i < n; ++i)
        {
            // The corner at p[i + 1] is reflex when the turn from p[i] through it to p[i + 2] is
            // negative; the first such corner is taken.
            if (Determinant(p[i], p[(i + 1) % n], p[(i + 2) % n]) < 0.0f)
            {
                reflex = i;
                break;
            }
        }
        if (reflex < 0)
        {
            result.push_back(p);
            queue.pop_front();
            continue;
        }
        ++splits;

        // The ray along the edge into the reflex corner, past the corner,
        // to the nearest edge it meets.
        const int i1 = reflex;
        const int i2 = (reflex + 1) % n;
        // best holds the squared distance from the corner to the nearest hit so far, truncated to
        // an int and capped at INT_MAX; h and k are the ends of the edge that was hit.
        int best = INT_MAX;
        int h = -1;
        int k = -1;
        b2Vec2 hit(0.0f, 0.0f);
        for (int j = 0; j < n; ++j)
        {
            // The ray starts on the edge itself and on the edge leaving the corner, so both are
            // skipped.
            if (j == i1 || j == i2)
            {
                continue;
            }
            b2Vec2 point;
            if (RayHit(p[i1], p[i2], p[j], p[(j + 1) % n], point))
            {
                const float d = b2DistanceSquared(point, p[i2]);
                if (d < float(best))
                {
                    best = d < float(INT_MAX) ? int(d) : INT_MAX;
                    h = j;
                    k = (j + 1) % n;
                    hit = point;
                }
            }
        }
        if (h < 0)
        {
            // Only rounding gets here: the polygon is dropped rather than
            // split on the indices of another one.
            queue.pop_front();
            continue;
        }

        Polygon a;
        Polygon b;
        // A hit within tolerance of an edge end would repeat that point, which the walk adds at
        // its end, so the hit is left out.
        if (!PointsMatch(hit, p[k]))
        {
            a.push_back(hit);
        }
        if (!PointsMatch(hit, p[h]))
        {
            b.push_back(hit);
        }

        // Piece a runs backwards from p[i1] to p[k]. When k is i1, a keeps at most the hit point,
        // and AddToBody skips pieces of fewer than 3 points.
        if (k != i1)
        {
            int m = i1;
            int count = 0;
            bool reached = false;
            for (;;)
            {
                a.push_back(p[m]);
                ++count;
                const int next = (m + n - 1) % n;
                if (next == k)
                {
                    reached = true;
                    break;
                }
                if (count >= kMaxWalk)
                {
                    break;
                }
                m = next;
            }
            if (reached && !PointOnSegment(p[k], a.back(), p[i1]))
            {
                a.push_back(p[k]);
            }
        }
        // a was built from the hit backwards, so reversing it gives k ... i1, hit in the outline's
        // own order; the corner i2 lies on the edge from i1 to the hit, so a does not need it.
        std::reverse(a.begin(), a.end());

        // Piece b runs from the hit through the corner p[i2] forwards to p[h], which is also the
        // outline's order.
        if (h != i2)
        {
            int m = i2;
            int count = 0;
            bool reached = false;
            for (;;)
            {
                b.push_back(p[m]);
                ++count;
                const int next = (m + 1) % n;
                if (next == h)
                {
                    reached = true;
                    break;
                }
                if (count >= kMaxWalk)
                {
                    break;
                }
                m = next;
            }
            if (reached && !PointOnSegment(p[h], b.back(), p[i2]))
            {
                b.push_back(p[h]);
            }
        }

        // The front is popped only now, after a and b have been built from it.
        queue.pop_front();
        queue.push_back(std::move(a));
        queue.push_back(std::move(b));
    }
}

void OutlineSeparator::SplitIntoPolygons(const Polygon& piece, std::vector<Polygon>& result)
{
    const int n = int(piece.size());
    if (n <= b2_maxPolygonVertices)
    {
        result.push_back(piece);
        return;
    }
    // A fan around the first point: each polygon takes the first point, the
    // last point of the previous one and up to six new points, so that
    // together they cover the piece.
    int next = 1;
    // For n = 12 the first polygon is points 0, 1 ... 7 and the next is 0, 7 ... 11; next then
    // equals 11, which is n - 1, and the loop ends.
    while (next < n - 1)
    {
        Polygon polygon;
        polygon.push_back(piece[0]);
        const int last = std::min(n - 1, next + b2_maxPolygonVertices - 2);
        for (int i = next; i <= last; ++i)
        {
            polygon.push_back(piece[i]);
        }
        result.push_back(std::move(polygon));
        next = last;
    }
}

bool OutlineSeparator::AddToBody(b2Body* body, b2FixtureDef& def, int& index, FixtureCallback addFixture,
                                 const Polygon& points, const b2Vec2& origin, const b2Vec2& factor)
{
    std::vector<Polygon> pieces;
    Separate(points, pieces);

    bool added = false;
    std::vector<Polygon> polygons;
    for (const Polygon& piece : pieces)
    {
        if (piece.size() < 3)
        {
            continue;
        }
        polygons.clear();
        SplitIntoPolygons(piece, polygons);
        for (const Polygon& polygon : polygons)
        {
            // SplitIntoPolygons keeps every polygon within b2_maxPolygonVertices points, so this
            // array holds any of them.
            b2Vec2 mapped[b2_maxPolygonVertices];
            const int count = int(polygon.size());
            bool finite = true;
            for (int i = 0; i < count; ++i)
            {
                mapped[i].Set((polygon[i].x + origin.x) * factor.x, (polygon[i].y + origin.y) * factor.y);
                // IsValid refuses NaN and infinite results, such as those from an infinite factor.
                finite = finite && mapped[i].IsValid();
            }
            b2PolygonShape shape;
            if (!finite || !shape.Set(mapped, count))
            {
                continue;
            }
            // def points at the local shape only for this call; after the loop it is reset to none
            // so that it does not outlive the shape.
            def.shape = &shape;
            // The callback comes first so that it runs for every polygon, even once added is true.
            added = addFixture(body, def, index) || added;
        }
    }
    def.shape = nullptr;
    return added;
}

} // namespace Kel
