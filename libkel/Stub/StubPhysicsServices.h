// Stand-in for the physics services the runtime and the Lua context use
// (the physics world it owns and steps, the `physics` preload entry).
// Replaced by the physics subsystem's own PhysicsWorld and library opener:
// delete this file and include theirs in its place.
#ifndef KEL_STUB_PHYSICS_SERVICES_H
#define KEL_STUB_PHYSICS_SERVICES_H

#include <cstdint>

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class DisplayObject;

class PhysicsWorld
{
public:
    explicit PhysicsWorld(Kel_Allocator* allocator);
    ~PhysicsWorld();

    void SetFrameInterval(float seconds) { fFrameInterval = seconds; }
    float GetFrameInterval() const { return fFrameInterval; }
    void StepWorld(double elapsedMS);
    void ClearContactListener() {}
    void StopWorld() { fProperties &= ~kIsRunning; }

    // Property bits 2, 4, 8, 16 switch the reports of "collision",
    // "preCollision", "postCollision" and "particleCollision".
    void SetProperty(unsigned mask, bool value) { fProperties = value ? (fProperties | mask) : (fProperties & ~mask); }
    bool IsProperty(unsigned mask) const { return (fProperties & mask) != 0; }

    unsigned GetStepCount() const { return fStepCount; }

    float GetPixelsPerMeter() const { return fPixelsPerMeter; }
    void SetPixelsPerMeter(float scale) { fPixelsPerMeter = scale; }

private:
    enum { kIsRunning = 0x1 };

    Kel_Allocator* fAllocator;
    float fFrameInterval;
    unsigned fProperties;
    unsigned fStepCount;
    float fPixelsPerMeter;
};

// What the particle collision events read of a particle system: per particle
// its position in metres, its colour and the display object recorded in its
// user data; and the system's own display object.
struct ParticleData
{
    float x, y;
    uint8_t color[4];
    DisplayObject* userData;
};

struct ParticleSystem
{
    DisplayObject* object;
    const ParticleData* particles;
    int count;
};

// A fixture as the particle events see it: its body's display object (null
// when none) and its index within the body.
struct ParticleFixture
{
    DisplayObject* object;
    int element;
};

struct ParticleBodyContact
{
    const ParticleFixture* fixture;
    int index; // the particle
    float normalX, normalY;
};

// The `physics` preload entry: a table whose every field raises a Lua error
// saying that physics is not available in this build.
int StubPhysics_Open(lua_State* L);

} // namespace Kel

#endif
