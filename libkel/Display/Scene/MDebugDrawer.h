// What the scene draws over the stage in the draw modes "hybrid" and
// "debug" (the physics world's debug drawing). The display holds it without
// owning it.
#ifndef KEL_DISPLAY_M_DEBUG_DRAWER_H
#define KEL_DISPLAY_M_DEBUG_DRAWER_H

namespace Kel {

class Renderer;

class MDebugDrawer
{
public:
    virtual ~MDebugDrawer() = default;

    // Inserts its draws into the frame being built, after the stage's.
    virtual void DebugDraw(Renderer& renderer) = 0;
};

} // namespace Kel

#endif
