/*
 * Lays a square grid over a set of shapes and keeps the grid points inside them. Fill merges the
 * bounding boxes of every child of every shape, turns those bounds into a range of integer grid
 * indices, and gives up when the range is empty or holds more than limit points. It then tests
 * each point with Contains, which asks each shape in turn using the identity transform. Both
 * functions are static and share no state; the shapes are read only.
 */
#include "Physics/ParticleShapeFill.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_shape.h>

#include <cfloat>
#include <cmath>

namespace Kel {

// Returns at the first shape that holds p, so a point inside several overlapping shapes is
// reported once.
bool ParticleShapeFill::Contains(const std::vector<const b2Shape*>& shapes, const b2Vec2& p)
{
    b2Transform identity;
    identity.SetIdentity();
    for (const b2Shape* shape : shapes)
    {
        if (shape->TestPoint(identity, p))
        {
            return true;
        }
    }
    return false;
}

bool ParticleShapeFill::Fill(const std::vector<const b2Shape*>& shapes, float stride, size_t limit,
                             std::vector<b2Vec2>& out)
{
    // The negated test also rejects a NaN stride, which every comparison fails.
    if (!(stride > 0.0f) || !std::isfinite(stride) || shapes.empty())
    {
        return false;
    }
    b2Transform identity;
    identity.SetIdentity();
    b2AABB bounds;
    bounds.lowerBound.Set(FLT_MAX, FLT_MAX);
    bounds.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (const b2Shape* shape : shapes)
    {
        // A chain shape has one child per edge, so every child's box is merged into the bounds.
        for (int32 child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, identity, child);
            bounds.Combine(box);
        }
    }
    // Integer grid indices: a point sits exactly at i * stride, however far
    // from the origin, and a point on the bounds is still tried.
    const double lowI = std::floor(double(bounds.lowerBound.x) / stride);
    const double highI = std::ceil(double(bounds.upperBound.x) / stride);
    const double lowJ = std::floor(double(bounds.lowerBound.y) / stride);
    const double highJ = std::ceil(double(bounds.upperBound.y) / stride);
    // The product is taken in double so that a huge grid cannot overflow before the limit check.
    // For example, bounds from -1 to 1 on both axes at stride 0.5 give indices -2..2, which is 5 ×
    // 5 = 25 points. A NaN index fails both >= tests.
    if (!(highI >= lowI) || !(highJ >= lowJ) || (highI - lowI + 1.0) * (highJ - lowJ + 1.0) > double(limit))
    {
        return false;
    }
    // Whole-number doubles count exactly, so each row and column is visited once.
    for (double j = lowJ; j <= highJ; j += 1.0)
    {
        for (double i = lowI; i <= highI; i += 1.0)
        {
            // Each point is its index times stride, not a running sum, so no rounding builds up
            // across the grid.
            const b2Vec2 p(float(i * stride), float(j * stride));
            if (Contains(shapes, p))
            {
                out.push_back(p);
            }
        }
    }
    // True even when no point fell inside; CreateGroup treats an empty result as no group.
    return true;
}

} // namespace Kel
