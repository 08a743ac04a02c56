// The physics debug drawing ("hybrid" and "debug" draw modes): every body's
// fixtures coloured by the body's state, a coordinate cross per body, the
// joints, the particles, and Box2D's own contact pairs. Bodies are drawn
// where their display objects are shown (group transforms included), turned
// by the bodies' angles.
//
// Every primitive goes through one reusable geometry as one renderer draw
// (two for filled ones: the fill at colour x 0.5 with alpha 0.5, then the
// outline at full colour), under the built-in "color" effect. The geometry
// grows to the largest primitive and is reused: a warm frame allocates
// nothing.
#ifndef KEL_PHYSICS_PHYSICS_DEBUG_DRAW_H
#define KEL_PHYSICS_PHYSICS_DEBUG_DRAW_H

#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"

#include <box2d/b2_draw.h>

struct b2AABB;
class b2Body;
class b2Fixture;
class b2Joint;

namespace Kel {

class Display;
class PhysicsWorld;
class Renderer;
class Shader;

class PhysicsDebugDraw : public b2Draw
{
public:
    // Draw flags the world owner sets: shapes, joints, pairs, the body
    // crosses (Box2D's centre-of-mass bit) and the engine's particle bit.
    enum : uint32_t
    {
        kParticleBit = 0x20,
        kDefaultFlags = e_shapeBit | e_jointBit | e_pairBit | e_centerOfMassBit | kParticleBit,
        // What the drawer draws itself; only the rest reaches Box2D.
        kOwnFlags = e_shapeBit | e_jointBit | e_centerOfMassBit | kParticleBit,
    };

    explicit PhysicsDebugDraw(Display& display);
    ~PhysicsDebugDraw() override;

    PhysicsDebugDraw(const PhysicsDebugDraw&) = delete;
    PhysicsDebugDraw& operator=(const PhysicsDebugDraw&) = delete;

    // The whole pass over the owner's engine world. A null renderer draws
    // nothing but still walks the world (tests count the primitives).
    void DrawWorld(PhysicsWorld& owner, Renderer* renderer);

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
    // Box2D 2.4.1 has neither: the drawer's own. Particles are filled
    // circles (white unless colours are given); a box is an outline.
    virtual void DrawParticles(const b2Vec2* centers, float radius, const b2Color* colors, int32 count);
    virtual void DrawAABB(const b2AABB& box, const b2Color& color);

    // Metres to content units during a pass.
    float GetScale() const { return fScale; }

private:
    b2Transform DrawingTransform(b2Body* body) const;
    void DrawFixture(b2Fixture* fixture, const b2Transform& xf, const b2Color& color);
    void DrawJoint(b2Joint* joint);
    // count vertices of mode in colour c with alpha a.
    void Emit(const b2Vec2* points, int32 count, Geometry::Mode mode, const b2Color& c, float a);
    void EmitCircle(const b2Vec2& center, float radius, const b2Color& color, bool fill);

    Renderer* fRenderer;
    float fScale;
    float fInverseScale;
    Geometry fGeometry;
    RenderData fRenderData;
    Shader* fShader;
};

} // namespace Kel

#endif
