/*
 * Runs the engine world's life cycle for the runtime: StartWorld builds the Box2D world with its
 * listeners, debug drawing and marked ground body, StopWorld takes them down, and settings survive
 * between the two. StepWorld is the per-frame entry: under the owner's lock it takes fixed or
 * accumulated engine steps, then writes positions back to display objects and sweeps joints whose
 * Lua wrapper was finalized. Every joint and body destruction goes through DestroyJoint and
 * DestroyBody, which clear the gears over a joint first.
 */
#include "Physics/PhysicsWorld.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Scene/Display.h"
#include "Physics/LuaPhysicsJoint.h"
#include "Physics/MPhysicsParticleSystem.h"
#include "Physics/PhysicsContactListener.h"
#include "Physics/PhysicsDebugDraw.h"
#include "Physics/PhysicsDestructionListener.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace Kel {

namespace {

// Kept as a double so the angle conversions round only in the final cast to float.
constexpr double kPi = 3.14159265358979323846;

// Only its address matters.
const char kGroundBodyMarker = 0;

} // namespace

// A frame interval and last step time of -1 mean not yet known; the 8 and 3 iterations are set
// again by each fresh StartWorld.
PhysicsWorld::PhysicsWorld(Kel_Allocator* allocator)
:   fAllocator(allocator),
    fDestructionListener(nullptr),
    fContactListener(nullptr),
    fDebugDraw(nullptr),
    fDisplay(nullptr),
    fProperties(0),
    fWorld(nullptr),
    fPixelsPerMeter(30.0f),
    fGroundBody(nullptr),
    fVelocityIterations(8),
    fPositionIterations(3),
    fFrameInterval(-1.0f),
    fFixedTimeStep(-1.0f),
    fTimeScale(1.0f),
    fLastStepTime(-1.0f),
    fAccumulator(0.0f),
    fReportCollisionsInContentCoordinates(false),
    fDebugErrorsEnabled(false),
    fAverageCollisionPositions(false),
    fLockCount(0),
    fStepCount(0)
{
}

PhysicsWorld::~PhysicsWorld()
{
    // Deletes the contact listener and debug drawing and clears the display's drawer first;
    // StopWorld then finds those pointers null and takes down only the world.
    ClearContactListener();
    StopWorld();
}

uintptr_t PhysicsWorld::GetGroundBodyMarker()
{
    return reinterpret_cast<uintptr_t>(&kGroundBodyMarker);
}

DisplayObject* PhysicsWorld::GetDisplayObject(const b2Body* body)
{
    // Box2D 2.4.1 has no const accessor of the user data.
    const uintptr_t data = const_cast<b2Body*>(body)->GetUserData().pointer;
    // Zero (let go) and the ground marker both map to null, so callers need only a null check.
    return (0 == data || GetGroundBodyMarker() == data) ? nullptr : reinterpret_cast<DisplayObject*>(data);
}

float PhysicsWorld::RadiansToDegrees(float radians)
{
    return float(double(radians) * 180.0 / kPi);
}

float PhysicsWorld::DegreesToRadians(float degrees)
{
    return float(double(degrees) * kPi / 180.0);
}

bool PhysicsWorld::IsLocked() const
{
    return fLockCount > 0 || (fWorld && fWorld->IsLocked());
}

void PhysicsWorld::StartWorld(Runtime& runtime, bool noSleep)
{
    // An existing world is only resumed: iterations, time step and accumulator keep their values,
    // and noSleep is ignored.
    if (fWorld)
    {
        SetProperty(kIsRunning, true);
        return;
    }

    fVelocityIterations = 8;
    fPositionIterations = 3;
    // A world started before any interval is set gets -1 here and takes the elapsed-time path,
    // which steps nothing until an interval above 0 is set.
    fFixedTimeStep = fFrameInterval;
    fLastStepTime = -1.0f;
    fAccumulator = 0.0f;

    // Gravity along +y: content coordinates grow downwards.
    fWorld = new b2World(b2Vec2(0.0f, 9.8f));
    fDestructionListener = new PhysicsDestructionListener(*this);
    fWorld->SetDestructionListener(fDestructionListener);
    fContactListener = new PhysicsContactListener(runtime);
    fWorld->SetContactListener(fContactListener);
    fDisplay = &runtime.GetDisplay();
    fDisplay->SetDebugDrawer(this);
    fDebugDraw = new PhysicsDebugDraw(*fDisplay);
    fWorld->SetAllowSleeping(!noSleep);

    b2BodyDef ground;
    // A default body definition is static at the origin; the marker keeps WriteBack from treating
    // it as let go.
    ground.userData.pointer = GetGroundBodyMarker();
    fGroundBody = fWorld->CreateBody(&ground);

    SetProperty(kIsRunning, true);
}

void PhysicsWorld::PauseWorld()
{
    if (fWorld)
    {
        SetProperty(kIsRunning, false);
    }
}

void PhysicsWorld::StopWorld()
{
    if (!fWorld)
    {
        return;
    }
    SetProperty(kIsRunning, false);
    // From here on the engine world reports nothing to the contact listener, which is deleted
    // below.
    fWorld->SetContactListener(nullptr);

    for (b2Body* body = fWorld->GetBodyList(); body;)
    {
        b2Body* next = body->GetNext();
        if (DisplayObject* object = GetDisplayObject(body))
        {
            object->RemoveExtensions();
        }
        body = next;
    }

    // The world deletes its joints without a word: their Lua objects must
    // not reach them afterwards.
    for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext())
    {
        LuaPhysicsJoint::Forget(joint);
    }

    // Particle systems go while their engine world still exists.
    DeleteParticleSystems();
    delete fWorld;
    fWorld = nullptr;
    fGroundBody = nullptr;

    delete fDestructionListener;
    fDestructionListener = nullptr;
    delete fContactListener;
    fContactListener = nullptr;
    delete fDebugDraw;
    fDebugDraw = nullptr;
}

void PhysicsWorld::ClearContactListener()
{
    if (fWorld)
    {
        fWorld->SetContactListener(nullptr);
    }
    delete fContactListener;
    fContactListener = nullptr;
    // Its shader belongs with the display.
    delete fDebugDraw;
    fDebugDraw = nullptr;
    if (fDisplay)
    {
        fDisplay->SetDebugDrawer(nullptr);
        fDisplay = nullptr;
    }
}

void PhysicsWorld::DebugDraw(Renderer& renderer)
{
    if (fWorld && fDebugDraw)
    {
        fDebugDraw->DrawWorld(*this, &renderer);
    }
}

void PhysicsWorld::SetTimeStep(float seconds)
{
    // NaN fails both comparisons and lands in the zero case. Zero also forgets the last step time,
    // so the next elapsed-time frame counts as one frame interval.
    if (seconds > 0.0f)
    {
        fFixedTimeStep = seconds;
    }
    else if (seconds < 0.0f)
    {
        fFixedTimeStep = fFrameInterval;
    }
    else
    {
        fFixedTimeStep = 0.0f;
        fLastStepTime = -1.0f;
    }
}

int PhysicsWorld::GetMaxStepsPerFrame() const
{
    // An unset (-1), zero or NaN interval gives 0.
    if (!(fFrameInterval > 0.0f))
    {
        return 0;
    }
    // The small allowance keeps 0.25 / (1/60 rounded to a float) at 15.
    const double steps = std::floor(0.25 / double(fFrameInterval) + 1e-3);
    // Clamped to at least 1: a 0.5 s interval gives 0.25 / 0.5 = 0.5, floor 0, yet still one step
    // per frame.
    return int(std::max(1.0, std::min(steps, 1e6)));
}

void PhysicsWorld::StepWorld(double elapsedMS)
{
    if (!fWorld || !IsProperty(kIsRunning))
    {
        return;
    }
    LockScope lock(*this);

    if (fFixedTimeStep > 0.0f)
    {
        // Fixed stepping ignores elapsed time: a slow frame slows the simulation rather than
        // adding steps.
        Step(fFixedTimeStep * fTimeScale);
    }
    else
    {
        const float now = float(elapsedMS * double(0.001f));
        if (fFrameInterval > 0.0f)
        {
            // With no previous time (after a start or a zero time step) the frame counts as one
            // interval; a backwards clock adds nothing.
            const float delta = fLastStepTime > 0.0f ? now - fLastStepTime : fFrameInterval;
            if (delta > 0.0f)
            {
                fAccumulator += delta;
            }
            // Example at 60 fps: a 50 ms frame adds 0.05 s and runs 3 steps; a 1 s stall stops at
            // the 15-step cap and the remaining 0.75 s is dropped.
            const int maxSteps = GetMaxStepsPerFrame();
            int steps = 0;
            while (fAccumulator >= fFrameInterval)
            {
                if (steps == maxSteps)
                {
                    fAccumulator = 0.0f;
                    break;
                }
                Step(fFrameInterval * fTimeScale);
                fAccumulator -= fFrameInterval;
                ++steps;
            }
        }
        // Updated even when no step ran, so the next delta measures from this frame.
        fLastStepTime = now;
    }

    // Both sweeps run every frame, even when no step was taken.
    WriteBack();
    DestroyFinalizedJoints();
}

void PhysicsWorld::Step(float seconds)
{
    // Springs are applied before every engine step, not once per frame.
    ApplySprings();
    fWorld->Step(seconds, fVelocityIterations, fPositionIterations);
    ++fStepCount;
    if (seconds > 0.0f)
    {
        // A system's events may remove another system's object: that one
        // is retired, not deleted, until the list is walked.
        for (size_t i = 0; i < fParticleSystems.size(); ++i)
        {
            if (!fParticleSystems[i]->IsRetired())
            {
                fParticleSystems[i]->Step(seconds);
            }
        }
    }
    for (size_t i = 0; i < fParticleSystems.size();)
    {
        if (fParticleSystems[i]->IsRetired())
        {
            MPhysicsParticleSystem* system = fParticleSystems[i];
            // Erased before delete, so the list never holds the pointer while the destructor runs.
            fParticleSystems.erase(fParticleSystems.begin() + long(i));
            delete system;
        }
        else
        {
            ++i;
        }
    }
}

void PhysicsWorld::WriteBack()
{
    // Example at 30 pixels per metre: a body at (2, 3) m gets origin (60, 90); an angle of 0.5 rad
    // becomes about 28.65 degrees.
    const float scale = fPixelsPerMeter;
    for (b2Body* body = fWorld->GetBodyList(); body;)
    {
        b2Body* next = body->GetNext();
        const uintptr_t data = body->GetUserData().pointer;
        if (0 == data)
        {
            // Its display object let go of it (removed, or its body removed).
            // Only joints go with it: the next body stays.
            DestroyBody(body);
        }
        else if (GetGroundBodyMarker() != data)
        {
            DisplayObject* object = reinterpret_cast<DisplayObject*>(data);
            // Bodies of objects off the display tree keep simulating, but
            // their objects keep their old positions.
            if (object->GetStage())
            {
                // Body positions are the object's local coordinates: no
                // group transform applies.
                const b2Vec2& p = body->GetPosition();
                // The flag brackets the three setters, so the object can tell these changes come
                // from the write-back.
                object->SetPhysicsUpdating(true);
                object->SetGeometricProperty(DisplayObject::kOriginX, p.x * scale);
                object->SetGeometricProperty(DisplayObject::kOriginY, p.y * scale);
                object->SetGeometricProperty(DisplayObject::kRotation, RadiansToDegrees(body->GetAngle()));
                object->SetPhysicsUpdating(false);
            }
        }
        body = next;
    }
}

void PhysicsWorld::DestroyFinalizedJoints()
{
    // Destroying a joint destroys the gears over it, which may be anywhere
    // in the list: look again from the start after each.
    for (bool again = true; again;)
    {
        again = false;
        for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext())
        {
            if (LuaPhysicsJoint::IsFinalized(joint))
            {
                // DestroyJoint may remove other joints, so this joint's next is never read after
                // it.
                DestroyJoint(joint);
                again = true;
                break;
            }
        }
    }
}

void PhysicsWorld::DestroyGearsOf(b2Joint* joint)
{
    // Same restart: destroying one gear first destroys the gears over that gear, which can change
    // any part of the list.
    for (bool again = true; again;)
    {
        again = false;
        for (b2Joint* j = fWorld->GetJointList(); j; j = j->GetNext())
        {
            if (e_gearJoint == j->GetType())
            {
                b2GearJoint* gear = static_cast<b2GearJoint*>(j);
                if (gear->GetJoint1() == joint || gear->GetJoint2() == joint)
                {
                    DestroyJoint(gear);
                    again = true;
                    break;
                }
            }
        }
    }
}

void PhysicsWorld::DestroyJoint(b2Joint* joint)
{
    if (!fWorld || !joint)
    {
        return;
    }
    DestroyGearsOf(joint);
    // Forgotten here because an explicit destroy never reaches the destruction listener; done
    // before the engine frees the joint.
    LuaPhysicsJoint::Forget(joint);
    fWorld->DestroyJoint(joint);
}

void PhysicsWorld::DestroyBody(b2Body* body)
{
    if (!fWorld || !body)
    {
        return;
    }
    // The body's joints go with it (the destruction listener forgets them);
    // the gears over those joints must go first.
    for (bool again = true; again;)
    {
        again = false;
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        {
            // Only non-gear joints of the body are checked for gears over them.
            if (e_gearJoint == edge->joint->GetType())
            {
                continue;
            }
            for (b2Joint* j = fWorld->GetJointList(); j; j = j->GetNext())
            {
                if (e_gearJoint == j->GetType())
                {
                    b2GearJoint* gear = static_cast<b2GearJoint*>(j);
                    if (gear->GetJoint1() == edge->joint || gear->GetJoint2() == edge->joint)
                    {
                        DestroyJoint(gear);
                        // Destroying a gear changes the body's joint list, so both loops restart
                        // from the top.
                        again = true;
                        break;
                    }
                }
            }
            if (again)
            {
                break;
            }
        }
    }
    // The remaining joints and the fixtures go with the body and reach the destruction listener.
    fWorld->DestroyBody(body);
}

void PhysicsWorld::ApplySprings()
{
    // Stiffness and damping follow the bodies' masses, which a game may
    // change at any time (mass, body type, fixtures).
    if (fWorld->GetJointCount() > 0)
    {
        for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext())
        {
            LuaPhysicsJoint::ApplySpring(joint);
        }
    }
}

void PhysicsWorld::AddParticleSystem(MPhysicsParticleSystem* system)
{
    if (system)
    {
        fParticleSystems.push_back(system);
    }
}

bool PhysicsWorld::RemoveParticleSystem(MPhysicsParticleSystem* system)
{
    auto it = std::find(fParticleSystems.begin(), fParticleSystems.end(), system);
    if (it == fParticleSystems.end())
    {
        return false;
    }
    // Only the first match is erased; the system is not deleted and the caller owns it again.
    fParticleSystems.erase(it);
    return true;
}

void PhysicsWorld::DeleteParticleSystems()
{
    // A system's destructor may look at the list: take it first.
    std::vector<MPhysicsParticleSystem*> systems;
    // The swap empties the member before any destructor runs, so a destructor sees no systems,
    // deleted ones included.
    systems.swap(fParticleSystems);
    for (MPhysicsParticleSystem* system : systems)
    {
        delete system;
    }
}

} // namespace Kel
