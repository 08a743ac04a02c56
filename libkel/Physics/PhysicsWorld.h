// The runtime's physics world owner. It exists for the runtime's whole life
// and holds a Box2D world (the engine world) only between physics.start()
// and physics.stop(). It keeps the settings of the `physics` library, steps
// the engine world once per frame, writes every body's position and angle
// into its display object, and destroys the bodies whose display object let
// go of them.
//
// Units: the engine works in metres, seconds and radians, the game in
// content units (metres times pixels per metre), seconds and degrees.
//
// User data in the engine world: a body's is its display object, the
// ground-body marker, or 0 once the object let go of it; a fixture's is its
// 1-based index within its body; a joint's is its Lua wrapper or the
// finalized sentinel.
//
// The lock: StepWorld holds the owner's own lock from its first engine step
// to the end of its sweeps, so that nothing a step calls out to (collision
// listeners, particle systems) can change the world's structure meanwhile;
// IsLocked answers it together with the engine world's own lock. Everything
// runs on the main thread.
//
// Lua may run in the middle of the engine's own work: a listener, an
// __index metamethod, or a finalizer that any allocation on the Lua stack
// may start. The places that walk Box2D's data or hold its bodies, joints
// or display objects across such a call hold the lock (so that Lua cannot
// stop the world or change its structure under them) and keep the display
// objects that Lua removes from being deleted until they are done
// (KeepObjectsScope).
#ifndef KEL_PHYSICS_PHYSICS_WORLD_H
#define KEL_PHYSICS_PHYSICS_WORLD_H

#include "Core/HandleScope.h"
#include "Display/Scene/MDebugDrawer.h"

#include <cstdint>
#include <vector>

struct Kel_Allocator;
class b2Body;
class b2Joint;
class b2World;

namespace Kel {

class Display;
class DisplayObject;
class MPhysicsParticleSystem;
class PhysicsDebugDraw;
class PhysicsContactListener;
class PhysicsDestructionListener;
class Renderer;
class Runtime;

class PhysicsWorld : public MDebugDrawer
{
public:
    enum Property : uint32_t
    {
        kIsRunning = 0x1,
        // Some listener wants these events (system.beginListener).
        kCollisionListener = 0x2,
        kPreCollisionListener = 0x4,
        kPostCollisionListener = 0x8,
        kParticleCollisionListener = 0x10,
    };

    // Holds the owner's lock while it lives; nests.
    class LockScope
    {
    public:
        explicit LockScope(PhysicsWorld& world) : fWorld(world) { ++fWorld.fLockCount; }
        ~LockScope() { --fWorld.fLockCount; }
        LockScope(const LockScope&) = delete;
        LockScope& operator=(const LockScope&) = delete;

    private:
        PhysicsWorld& fWorld;
    };

    // While it lives, display objects that Lua removes (and collects with
    // collectgarbage()) are not deleted: the display's collection of removed
    // objects waits while a handle scope is open, and the first collection
    // after this scope ends deletes them. For the engine code that holds
    // display objects across calls into Lua.
    class KeepObjectsScope
    {
    public:
        KeepObjectsScope() { fScope.OpenSlot(); }
        KeepObjectsScope(const KeepObjectsScope&) = delete;
        KeepObjectsScope& operator=(const KeepObjectsScope&) = delete;

    private:
        HandleScope fScope;
    };

    explicit PhysicsWorld(Kel_Allocator* allocator);
    ~PhysicsWorld() override;

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // physics.start(): makes the engine world, or only sets the running bit
    // when there is one.
    void StartWorld(Runtime& runtime, bool noSleep);
    void PauseWorld();
    // Every display object loses its body, then the engine world goes with
    // its bodies, joints and particle systems. Settings stay.
    void StopWorld();
    // Detaches the contact listener from the engine world and the debug
    // drawing from the display (teardown, before the display goes).
    void ClearContactListener();

    // The display's debug drawer: the world's debug drawing, in the draw
    // modes "hybrid" and "debug", while there is an engine world.
    void DebugDraw(Renderer& renderer) override;
    PhysicsDebugDraw* GetDebugDraw() const { return fDebugDraw; }

    // 1 / frames per second, set when the run loop begins.
    void SetFrameInterval(float seconds) { fFrameInterval = seconds; }
    float GetFrameInterval() const { return fFrameInterval; }
    // Above 0: one step of that length per frame; below 0: one frame
    // interval per frame; 0 (or NaN): elapsed-time stepping.
    void SetTimeStep(float seconds);
    float GetTimeStep() const { return fFixedTimeStep; }

    // One frame of physics at the runtime's elapsed milliseconds.
    void StepWorld(double elapsedMS);
    // Engine steps taken since the owner was made.
    uint64_t GetStepCount() const { return fStepCount; }
    // The most engine steps one frame of elapsed-time stepping takes: 0.25 s
    // worth of frame intervals (15 at 60 fps). A frame that is later than
    // that drops the rest, so that a slow step cannot snowball.
    int GetMaxStepsPerFrame() const;

    void SetProperty(uint32_t mask, bool on) { fProperties = on ? (fProperties | mask) : (fProperties & ~mask); }
    bool IsProperty(uint32_t mask) const { return 0 != (fProperties & mask); }
    uint32_t GetProperties() const { return fProperties; }

    // Inside StepWorld, or inside the engine world's own step.
    bool IsLocked() const;

    float GetPixelsPerMeter() const { return fPixelsPerMeter; }
    void SetPixelsPerMeter(float scale) { fPixelsPerMeter = scale; }
    int32_t GetVelocityIterations() const { return fVelocityIterations; }
    void SetVelocityIterations(int32_t n) { fVelocityIterations = n; }
    int32_t GetPositionIterations() const { return fPositionIterations; }
    void SetPositionIterations(int32_t n) { fPositionIterations = n; }
    float GetTimeScale() const { return fTimeScale; }
    void SetTimeScale(float scale) { fTimeScale = scale; }

    void SetReportCollisionsInContentCoordinates(bool on) { fReportCollisionsInContentCoordinates = on; }
    bool GetReportCollisionsInContentCoordinates() const { return fReportCollisionsInContentCoordinates; }
    void SetDebugErrorsEnabled(bool on) { fDebugErrorsEnabled = on; }
    bool GetDebugErrorsEnabled() const { return fDebugErrorsEnabled; }
    void SetAverageCollisionPositions(bool on) { fAverageCollisionPositions = on; }
    bool GetAverageCollisionPositions() const { return fAverageCollisionPositions; }

    // Null while stopped.
    b2World* GetWorld() const { return fWorld; }
    b2Body* GetGroundBody() const { return fGroundBody; }
    PhysicsDestructionListener* GetDestructionListener() const { return fDestructionListener; }
    // Null while stopped, and once detached for teardown.
    PhysicsContactListener* GetContactListener() const { return fContactListener; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    // Every joint and body the owner destroys goes through these: gears
    // hold raw pointers to the joints they join and to those joints' first
    // bodies, with no joint edge to them, so the gears over a joint go
    // first. Not while the engine world is inside its step.
    void DestroyJoint(b2Joint* joint);
    void DestroyBody(b2Body* body);

    // Particle systems are stepped after every engine step of more than 0 s
    // and deleted before the engine world. Add takes ownership; Remove
    // hands it back (false when the system is not on the list).
    void AddParticleSystem(MPhysicsParticleSystem* system);
    bool RemoveParticleSystem(MPhysicsParticleSystem* system);
    const std::vector<MPhysicsParticleSystem*>& GetParticleSystems() const { return fParticleSystems; }

    // The user data of the ground body: an address no display object has.
    static uintptr_t GetGroundBodyMarker();
    // The display object of a body: null for the ground body and for a body
    // whose object let go of it.
    static DisplayObject* GetDisplayObject(const b2Body* body);

    // Unit conversions: angles cross with pi in double precision.
    static float RadiansToDegrees(float radians);
    static float DegreesToRadians(float degrees);

private:
    void Step(float seconds);
    void WriteBack();
    void DestroyFinalizedJoints();
    void DestroyGearsOf(b2Joint* joint);
    void ApplySprings();
    void DeleteParticleSystems();

    Kel_Allocator* fAllocator;
    PhysicsDestructionListener* fDestructionListener;
    PhysicsContactListener* fContactListener;
    PhysicsDebugDraw* fDebugDraw;
    Display* fDisplay; // set by StartWorld, cleared before the display goes
    uint32_t fProperties;
    b2World* fWorld;
    float fPixelsPerMeter;
    b2Body* fGroundBody;
    int32_t fVelocityIterations;
    int32_t fPositionIterations;
    float fFrameInterval;
    float fFixedTimeStep;
    float fTimeScale;
    float fLastStepTime;
    float fAccumulator;
    bool fReportCollisionsInContentCoordinates;
    bool fDebugErrorsEnabled;
    bool fAverageCollisionPositions;
    int fLockCount;
    uint64_t fStepCount;
    std::vector<MPhysicsParticleSystem*> fParticleSystems;
};

} // namespace Kel

#endif
