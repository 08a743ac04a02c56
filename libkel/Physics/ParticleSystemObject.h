// The display object of a particle system (physics.newParticleSystem): it
// owns the system's solver on the world owner's list, draws every particle
// as a textured square of the image radius, and gives Lua its methods.
//
// The picture follows the object: the simulation works in the engine
// world's metres, and each particle's centre (times pixels per metre) goes
// through the object's world matrix, so moving the object moves what is
// drawn, never the particles.
//
// Lifetimes: the solver goes with the object (after the step when the
// object goes during one); physics.stop() deletes the solver under the
// object, which then draws nothing and whose methods do nothing. The
// object keeps the scene it joined, to leave it whatever its place in the
// tree by then.
#ifndef KEL_PHYSICS_PARTICLE_SYSTEM_OBJECT_H
#define KEL_PHYSICS_PARTICLE_SYSTEM_OBJECT_H

#include "Core/SharedPtr.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Scene/Scene.h"
#include "Physics/ParticleDefinitions.h"
#include "Renderer/RenderData.h"

#include <cstdint>

struct lua_State;

namespace Kel {

class Display;
class Geometry;
class ParticleSolver;
class PhysicsWorld;
class Shader;
class TextureResource;

class ParticleSystemObject : public DisplayObject, public Scene::MUpdatable
{
public:
    explicit ParticleSystemObject(Kel_Allocator* allocator);
    ~ParticleSystemObject() override;

    // physics.newParticleSystem's second step, with the options at stack
    // index 1. Raises a Lua error when it fails; nothing it made stays.
    bool Initialize(lua_State* L, Display& display);
    // The options table at index into def (and the blending of the
    // picture); a value that is refused logs an ERROR line and keeps the
    // default.
    void ReadSystemDefinition(lua_State* L, int index, ParticleSystemDef& def);

    // Null after physics.stop().
    ParticleSolver* GetSolver() const { return fSolver; }
    PhysicsWorld* GetWorldOwner() const { return fOwner; }
    float GetPixelsPerMeter() const { return fPixelsPerMeter; }
    float GetImageRadius() const { return fImageRadiusX; }
    void SetImageRadius(float radius) { fImageRadiusX = radius; fImageRadiusY = radius; }
    const Geometry* GetGeometry() const { return fGeometry; }

    // The Lua methods (argument 1 is the object).
    static int CreateParticle(lua_State* L);
    static int CreateGroup(lua_State* L);
    static int DestroyParticles(lua_State* L);
    static int ApplyForce(lua_State* L);
    static int ApplyLinearImpulse(lua_State* L);
    static int RayCast(lua_State* L);
    static int QueryRegion(lua_State* L);

    // Scene::MUpdatable
    void QueueUpdate() override { fNeedsUpdate = true; }

    // DisplayObject
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real, Real) override { return false; }
    bool CanCull() const override { return false; }
    const LuaProxyVTable& ProxyVTable() const override;

private:
    void UpdateGeometry();
    void ReleaseGeometry();

    Kel_Allocator* fAllocator;
    bool fNeedsUpdate = false;
    float fPixelsPerMeter = 1.0f;
    float fMetersPerPixel = 1.0f;
    float fImageRadiusX = 0.0f;
    float fImageRadiusY = 0.0f;
    PhysicsWorld* fOwner = nullptr;
    ParticleSolver* fSolver = nullptr;
    SharedPtr<TextureResource> fTexture;
    bool fTexturePremultiplied = true;
    Geometry* fGeometry = nullptr;
    RenderData fRenderData;
    Shader* fShader = nullptr; // the default textured effect, not owned
    Scene* fScene = nullptr;
};

} // namespace Kel

#endif
