// Turns an image outline (graphics.newOutline's vertex list: usually long
// and concave) into what Box2D collides: convex polygons of at most 8
// vertices. Validation refuses crossing or wrongly wound outlines; the
// decomposition splits the outline at its reflex corners, one ray from each
// corner to the nearest edge it meets, until every piece is convex; the
// builder makes a polygon fixture of each piece.
//
// Points are in the input's units (image pixels from physics.addBody) and
// every comparison has a tolerance of 0.1 of them. In the y-down content
// coordinates a usable outline turns clockwise on the screen: every edge
// has the rest of the outline on its positive side.
#ifndef KEL_PHYSICS_OUTLINE_SEPARATOR_H
#define KEL_PHYSICS_OUTLINE_SEPARATOR_H

#include <box2d/b2_math.h>

#include <vector>

class b2Body;
struct b2FixtureDef;

namespace Kel {

class OutlineSeparator
{
public:
    typedef std::vector<b2Vec2> Polygon;

    enum Validity
    {
        kValid = 0,
        kCrossing = 1,          // two edges cross
        kWrongWinding = 2,      // an edge has no point on its positive side
        kCrossingAndWinding = 3,
    };

    // Adds a fixture made from def to body with index as its user data,
    // then increments index; answers whether it added one.
    typedef bool (*FixtureCallback)(b2Body* body, const b2FixtureDef& def, int& index);

    // An empty outline is valid; one or two points have the wrong winding.
    static int Validate(const Polygon& points);

    // Convex pieces, in the order found. More than 64 pieces waiting stops
    // the decomposition with a warning (the pieces found so far stay); a
    // split whose ray meets no edge drops its polygon.
    static void Separate(const Polygon& points, std::vector<Polygon>& result);

    // A convex piece as polygons of at most 8 points that cover it: the
    // piece itself, or a fan of pieces around its first point.
    static void SplitIntoPolygons(const Polygon& piece, std::vector<Polygon>& result);

    // Decomposes the outline and adds one polygon fixture per valid polygon
    // of its pieces, each point mapped to ((x + origin.x) * factor.x,
    // (y + origin.y) * factor.y). Pieces of fewer than 3 points, polygons
    // that Box2D finds degenerate and those the callback refuses are
    // skipped. Answers whether a fixture was added; def's shape is none
    // afterwards.
    static bool AddToBody(b2Body* body, b2FixtureDef& def, int& index, FixtureCallback addFixture,
                          const Polygon& points, const b2Vec2& origin, const b2Vec2& factor);

    // Geometric tests, public for their tests.
    static float Determinant(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c);
    static bool PointsMatch(const b2Vec2& a, const b2Vec2& b);
    static bool PointOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b);
    // Where segment (a, b) and segment (c, q) cross.
    static bool SegmentHit(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& q, b2Vec2& hit);
    // Where the ray from a through b, beyond b, meets segment (c, q).
    static bool RayHit(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& q, b2Vec2& hit);
};

} // namespace Kel

#endif
