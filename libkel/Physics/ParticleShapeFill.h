// The points a particle group is made of: every point (i * stride,
// j * stride) of the group's own frame that lies inside or on one of its
// shapes, each point once even where the shapes (the pieces of an outline)
// touch or overlap. Rows go up in j, each row up in i, so a group's
// particles come in the same order on every run.
#ifndef KEL_PHYSICS_PARTICLE_SHAPE_FILL_H
#define KEL_PHYSICS_PARTICLE_SHAPE_FILL_H

#include <box2d/b2_math.h>

#include <vector>

class b2Shape;

namespace Kel {

class ParticleShapeFill
{
public:
    // Appends the points to out. A stride of 0 or less, or a grid of more
    // than limit points over the shapes' bounds, gives none (and false).
    static bool Fill(const std::vector<const b2Shape*>& shapes, float stride, size_t limit,
                     std::vector<b2Vec2>& out);
    // Whether p lies inside or on any of the shapes (in their own frame).
    static bool Contains(const std::vector<const b2Shape*>& shapes, const b2Vec2& p);
};

} // namespace Kel

#endif
