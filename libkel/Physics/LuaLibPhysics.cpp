/*
 * Builds the Lua "physics" library: starting, pausing and stopping the world, world and solver
 * settings, conversion between content units and Box2D's metres and radians, and creation of
 * particle systems. Every function finds the runtime's PhysicsWorld through the Lua state.
 * Functions that need a running Box2D world go through CheckWorld, and those that must not run
 * mid-step go through CheckWorldUnlocked. Bad arguments are reported through LuaArgs, after which
 * the function returns without touching the world. Open must run before scripts can reach any of
 * it; it also sets up the contact and joint types.
 */
#include "Physics/LuaLibPhysics.h"

#include "Display/Scene/Display.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Physics/LuaPhysicsContact.h"
#include "Physics/LuaPhysicsJoint.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Physics/ParticleSolverVersion.h"
#include "Physics/ParticleSystemObject.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_common.h>
#include <box2d/b2_world.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// Used when there is no runtime or no Box2D world yet; %s is the Lua-facing name of the refused
// call.
const char kStartFirst[] = "physics.start() must be called before %s\n";
// Used by CheckWorldUnlocked only, when the world reports that it is locked.
const char kLocked[] =
    "%s cannot be called when the world is locked and in the middle of number crunching, such as during a collision event\n";

// The Lua number test: numbers and numeric strings, NaN and infinities
// included (their callers answer those with their own error line).
bool IsNumber(lua_State* L, int index)
{
    // The converted value is thrown away; only a wrong type fails, so NaN and infinities count as
    // numbers here.
    lua_Number ignored;
    return LuaArgs::kWrongType != LuaArgs::ToNumber(L, index, LuaArgs::kAnyNumber, ignored);
}

void ValueText(lua_State* L, int index, char* out, size_t size)
{
    // Writes a printable form of the value at index into out, bounded by size, for use in error
    // lines.
    LuaArgs::ValueText(L, index, true, out, size);
}

// A whole number that fits in 32 bits at index, fractions truncated as Lua's
// integer conversion does; false for anything else.
bool ToInt32(lua_State* L, int index, int32_t& out)
{
    lua_Integer v = 0;
    // The bounds make 2147483647 and -2147483648 pass, while 2147483648 is refused as out of
    // range.
    if (LuaArgs::kFine != LuaArgs::ToInteger(L, index, INT32_MIN, INT32_MAX, LuaArgs::kTruncateFraction, v))
    {
        return false;
    }
    // The range check above means this narrowing cannot change the value.
    out = int32_t(v);
    return true;
}

// An iteration count: Lua's integer conversion of a finite number, within
// 32 bits; an error line otherwise.
bool ReadIterations(lua_State* L, const char* name, int32_t& out)
{
    // Both iteration setters take a single argument, so only index 1 is read.
    if (!IsNumber(L, 1))
    {
        LuaArgs::ErrorLine(L, "%s requires 1 parameter (number)\n", name);
        return false;
    }
    // A number that passed the type test still lands here if it is NaN, infinite or too large,
    // e.g. 1e10.
    if (!ToInt32(L, 1, out))
    {
        char text[64];
        ValueText(L, 1, text, sizeof(text));
        LuaArgs::ErrorLine(L, "%s requires a whole number that fits in 32 bits, got %s\n", name, text);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

const char* LuaLibPhysics::EngineVersion()
{
    // Static, so the text is built once and every later call returns the same pointer.
    static char sVersion[128];
    // Static storage starts zeroed, so an empty first byte means the text is not built yet.
    if (!sVersion[0])
    {
        // snprintf cuts anything past 127 characters and always ends the buffer with a terminator.
        std::snprintf(sVersion, sizeof(sVersion), "Box2D %d.%d.%d with %s %d.%d.%d",
                      int(b2_version.major), int(b2_version.minor), int(b2_version.revision),
                      kParticleSolverName, kParticleSolverMajor, kParticleSolverMinor, kParticleSolverRevision);
    }
    return sVersion;
}

PhysicsWorld* LuaLibPhysics::GetWorldOwner(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    // Every caller checks for the null this gives when the state has no runtime.
    return runtime ? &runtime->GetPhysicsWorld() : nullptr;
}

// Returns true when the caller must stop, which is the opposite sense of CheckWorld.
bool LuaLibPhysics::CheckWorldUnlocked(lua_State* L, const char* name)
{
    PhysicsWorld* world = GetWorldOwner(L);
    // A PhysicsWorld without a Box2D world has not been started, and the call is reported as too
    // early.
    if (!world || !world->GetWorld())
    {
        LuaArgs::ErrorLine(L, kStartFirst, name);
        return true;
    }
    // Only checked once the world is known to exist.
    if (world->IsLocked())
    {
        LuaArgs::ErrorLine(L, kLocked, name);
        return true;
    }
    return false;
}

// Returns true when the world is usable, unlike CheckWorldUnlocked.
bool LuaLibPhysics::CheckWorld(lua_State* L, const char* name)
{
    PhysicsWorld* world = GetWorldOwner(L);
    if (!world || !world->GetWorld())
    {
        LuaArgs::ErrorLine(L, kStartFirst, name);
        return false;
    }
    return true;
}

LuaLibPhysics::Unit LuaLibPhysics::UnitForName(const char* name)
{
    // lua_tostring yields null for arguments that are neither strings nor numbers; those count as
    // unknown.
    if (!name)
    {
        return kUnknownUnit;
    }
    // Names match regardless of case, so "Velocity" also selects the velocity unit.
    if (0 == strcasecmp(name, "length"))
    {
        return kLengthUnit;
    }
    if (0 == strcasecmp(name, "velocity"))
    {
        return kVelocityUnit;
    }
    if (0 == strcasecmp(name, "angularVelocity"))
    {
        return kAngularVelocityUnit;
    }
    return kUnknownUnit;
}

float LuaLibPhysics::ToMKS(Unit unit, const PhysicsWorld& world, float value)
{
    switch (unit)
    {
        case kLengthUnit:
        // Lengths and velocities both divide by the pixel scale: with 30 pixels per metre, 90
        // becomes 3 metres, or 3 m/s.
        case kVelocityUnit: return value / world.GetPixelsPerMeter();
        // Angular velocity ignores the pixel scale and only turns degrees into radians.
        case kAngularVelocityUnit: return PhysicsWorld::DegreesToRadians(value);
        // An unknown unit passes the value through unchanged.
        default: return value;
    }
}

float LuaLibPhysics::FromMKS(Unit unit, const PhysicsWorld& world, float value)
{
    switch (unit)
    {
        case kLengthUnit:
        // The inverse of ToMKS: with 30 pixels per metre, 3 metres becomes 90 pixels.
        case kVelocityUnit: return value * world.GetPixelsPerMeter();
        case kAngularVelocityUnit: return PhysicsWorld::RadiansToDegrees(value);
        default: return value;
    }
}

bool LuaLibPhysics::ReadFinite(lua_State* L, int index, const char* what, float& out)
{
    // A value that is no number reads as 0, as Lua's conversion has it;
    // what a float cannot hold is refused.
    lua_Number v = 0;
    const LuaArgs::Problem problem = LuaArgs::ToNumber(L, index, LuaArgs::kReal, v);
    // out is written only on these two outcomes, so a caller's default survives a refused value.
    if (LuaArgs::kFine == problem || LuaArgs::kWrongType == problem)
    {
        out = float(v);
        return true;
    }
    char text[64];
    ValueText(L, index, text, sizeof(text));
    LuaArgs::ErrorLine(L, "%s requires a finite number, got %s\n", what, text);
    return false;
}

// ---------------------------------------------------------------------------
// World control

int LuaLibPhysics::start(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (runtime)
    {
        // Needs no started world, since this is what creates one; the truth of the first argument
        // is passed on to StartWorld.
        runtime->GetPhysicsWorld().StartWorld(*runtime, LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibPhysics::pause(lua_State* L)
{
    // Pausing needs an existing world but is allowed while it is locked.
    if (CheckWorld(L, "physics.pause()"))
    {
        GetWorldOwner(L)->PauseWorld();
    }
    return 0;
}

int LuaLibPhysics::stop(lua_State* L)
{
    // Refused mid-step, and the false result tells the script that the world is still running.
    if (CheckWorldUnlocked(L, "physics.stop()"))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    // CheckWorldUnlocked passing means the runtime and its world exist here.
    GetWorldOwner(L)->StopWorld();
    lua_pushboolean(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Settings

int LuaLibPhysics::setGravity(lua_State* L)
{
    // The types are checked before the world, so a missing argument gets this message even before
    // physics.start().
    if (!IsNumber(L, 1) || !IsNumber(L, 2))
    {
        LuaArgs::ErrorLine(L, "physics.setGravity() requires 2 parameters (number, number)\n");
        return 0;
    }
    float x = 0.0f;
    float y = 0.0f;
    // Short-circuit order: the world check comes first, then x, then y, so a bad x stops the call
    // before y is read.
    if (CheckWorld(L, "physics.setGravity()") && ReadFinite(L, 1, "physics.setGravity()", x)
        && ReadFinite(L, 2, "physics.setGravity()", y))
    {
        // In m/s², as given; sleeping bodies stay asleep.
        GetWorldOwner(L)->GetWorld()->SetGravity(b2Vec2(x, y));
    }
    return 0;
}

int LuaLibPhysics::getGravity(lua_State* L)
{
    if (!CheckWorld(L, "physics.getGravity()"))
    {
        return 0;
    }
    // Gravity comes back in Box2D units, with no pixel conversion.
    const b2Vec2 g = GetWorldOwner(L)->GetWorld()->GetGravity();
    lua_pushnumber(L, g.x);
    lua_pushnumber(L, g.y);
    return 2;
}

int LuaLibPhysics::setReportCollisionsInContentCoordinates(lua_State* L)
{
    // Only a real boolean passes; nil or a number is refused, unlike setDebugErrorsEnabled, which
    // takes any truth value.
    if (LUA_TBOOLEAN != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "physics.setReportCollisionsInContentCoordinates() requires 1 parameter (boolean)\n");
        return 0;
    }
    // With no runtime the setting is dropped without a message.
    if (PhysicsWorld* world = GetWorldOwner(L))
    {
        world->SetReportCollisionsInContentCoordinates(LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibPhysics::getReportCollisionsInContentCoordinates(lua_State* L)
{
    PhysicsWorld* world = GetWorldOwner(L);
    // Reads as false when there is no runtime.
    lua_pushboolean(L, world && world->GetReportCollisionsInContentCoordinates());
    return 1;
}

int LuaLibPhysics::setDebugErrorsEnabled(lua_State* L)
{
    // Any value is accepted; nil and false disable, anything else enables.
    if (PhysicsWorld* world = GetWorldOwner(L))
    {
        world->SetDebugErrorsEnabled(LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibPhysics::getDebugErrorsEnabled(lua_State* L)
{
    PhysicsWorld* world = GetWorldOwner(L);
    lua_pushboolean(L, world && world->GetDebugErrorsEnabled());
    return 1;
}

int LuaLibPhysics::setAverageCollisionPositions(lua_State* L)
{
    if (LUA_TBOOLEAN != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "physics.setAverageCollisionPositions() requires 1 parameter (boolean)\n");
        return 0;
    }
    if (PhysicsWorld* world = GetWorldOwner(L))
    {
        world->SetAverageCollisionPositions(LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibPhysics::getAverageCollisionPositions(lua_State* L)
{
    PhysicsWorld* world = GetWorldOwner(L);
    lua_pushboolean(L, world && world->GetAverageCollisionPositions());
    return 1;
}

int LuaLibPhysics::setScale(lua_State* L)
{
    if (!IsNumber(L, 1))
    {
        LuaArgs::ErrorLine(L, "physics.setScale() requires 1 parameter (number)\n");
        return 0;
    }
    // Every conversion divides by the scale.
    lua_Number v = 0;
    // kFine rules out NaN and infinities, and also numeric strings that fail to convert.
    const bool finite = LuaArgs::kFine == LuaArgs::ToNumber(L, 1, LuaArgs::kReal, v);
    const float scale = float(v);
    // The negated test also catches NaN, and a value like 1e-50 that rounds to 0.0f as a float is
    // refused too.
    if (!finite || !(scale > 0.0f))
    {
        char text[64];
        ValueText(L, 1, text, sizeof(text));
        LuaArgs::ErrorLine(L, "physics.setScale() requires a finite number above 0, got %s\n", text);
        return 0;
    }
    if (PhysicsWorld* world = GetWorldOwner(L))
    {
        // There is no world check, so the scale can be set before physics.start().
        world->SetPixelsPerMeter(scale);
    }
    return 0;
}

int LuaLibPhysics::setDrawMode(lua_State* L)
{
    // The terminating null ends the list for ToOption, and each name's position is its mode
    // number.
    static const char* const kModes[] = { "normal", "hybrid", "debug", nullptr };
    const int mode = LuaArgs::ToOption(L, 1, kModes);
    // ToOption gives a negative result when the argument matches none of the names.
    if (mode < 0)
    {
        LuaArgs::ErrorLine(L, "physics.setDrawMode() parameter must be one of '%s', '%s' or '%s'\n",
                           kModes[0], kModes[1], kModes[2]);
        return 0;
    }
    if (Runtime* runtime = LuaContext::GetRuntime(L))
    {
        // "normal" is the display's default mode.
        runtime->GetDisplay().SetDrawMode(0 == mode ? nullptr : kModes[mode]);
    }
    return 0;
}

int LuaLibPhysics::setVelocityIterations(lua_State* L)
{
    int32_t n = 0;
    PhysicsWorld* world = GetWorldOwner(L);
    // The argument is read before the world is checked, so a bad value is reported even without a
    // runtime; zero and negative counts pass.
    if (ReadIterations(L, "physics.setVelocityIterations()", n) && world)
    {
        world->SetVelocityIterations(n);
    }
    return 0;
}

int LuaLibPhysics::setPositionIterations(lua_State* L)
{
    int32_t n = 0;
    PhysicsWorld* world = GetWorldOwner(L);
    if (ReadIterations(L, "physics.setPositionIterations()", n) && world)
    {
        world->SetPositionIterations(n);
    }
    return 0;
}

int LuaLibPhysics::setContinuous(lua_State* L)
{
    // Only a missing argument is refused; an explicit nil reads as false.
    if (lua_isnone(L, 1))
    {
        LuaArgs::TypeError(L, 1, "boolean");
    }
    if (!CheckWorldUnlocked(L, "physics.setContinuous()"))
    {
        GetWorldOwner(L)->GetWorld()->SetContinuousPhysics(LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibPhysics::setMKS(lua_State* L)
{
    // The world is checked before the arguments, so a too-early call returns false without reading
    // them.
    if (CheckWorldUnlocked(L, "physics.setMKS()"))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    const char* key = LuaArgs::CheckString(L, 1);
    if (!IsNumber(L, 2))
    {
        LuaArgs::TypeError(L, 2, "number");
    }
    // NaN and infinities get the error line of the setting they are for.
    const lua_Number value = lua_tonumber(L, 2);
    bool known = true;
    if (0 == std::strcmp(key, "maxSubSteps"))
    {
        int32_t steps = 0;
        if (!ToInt32(L, 2, steps))
        {
            char text[64];
            ValueText(L, 2, text, sizeof(text));
            LuaArgs::ErrorLine(L, "physics.setMKS() requires a whole number that fits in 32 bits, got %s\n", text);
            lua_pushboolean(L, 0);
            return 1;
        }
        // These settings are assigned to globals, so they are not tied to this runtime's world.
        b2_maxSubSteps = int32(steps);
    }
    else if (0 == std::strcmp(key, "velocityThreshold") || 0 == std::strcmp(key, "timeToSleep")
             || 0 == std::strcmp(key, "linearSleepTolerance") || 0 == std::strcmp(key, "angularSleepTolerance"))
    {
        float v = 0.0f;
        if (!ReadFinite(L, 2, "physics.setMKS()", v))
        {
            lua_pushboolean(L, 0);
            return 1;
        }
        // The four accepted names start with distinct letters (v, t, l, a), so the first character
        // is enough to tell them apart.
        if ('v' == key[0])
        {
            b2_velocityThreshold = v;
        }
        else if ('t' == key[0])
        {
            b2_timeToSleep = v;
        }
        else if ('l' == key[0])
        {
            b2_linearSleepTolerance = v;
            // Squared in double from the Lua value, not from the float v, e.g. 0.01 gives 0.0001
            // before narrowing.
            b2_linearSleepToleranceSquared = float(double(value) * double(value));
        }
        else
        {
            b2_angularSleepTolerance = v;
            b2_angularSleepToleranceSquared = float(double(value) * double(value));
        }
    }
    else
    {
        known = false;
    }
    if (!known)
    {
        LuaArgs::Warning(L, "physics.setMKS() does not support the %s property\n", key);
    }
    // The result is false for an unknown key, after the warning.
    lua_pushboolean(L, known);
    return 1;
}

int LuaLibPhysics::getMKS(lua_State* L)
{
    // Needs no world, since it only reads the globals.
    const char* key = LuaArgs::CheckString(L, 1);
    lua_Number value = 0;
    if (0 == std::strcmp(key, "velocityThreshold"))
    {
        value = b2_velocityThreshold;
    }
    else if (0 == std::strcmp(key, "timeToSleep"))
    {
        value = b2_timeToSleep;
    }
    else if (0 == std::strcmp(key, "maxSubSteps"))
    {
        value = b2_maxSubSteps;
    }
    else if (0 == std::strcmp(key, "linearSleepTolerance"))
    {
        value = b2_linearSleepTolerance;
    }
    else if (0 == std::strcmp(key, "angularSleepTolerance"))
    {
        value = b2_angularSleepTolerance;
    }
    else
    {
        // An unknown key yields 0 after the warning.
        LuaArgs::Warning(L, "physics.getMKS() does not support the %s property\n", key);
    }
    lua_pushnumber(L, value);
    return 1;
}

static int ConvertMKS(lua_State* L, bool toMKS)
{
    const char* name = lua_tostring(L, 1);
    // lua_tonumber gives 0 for a non-number, which is then returned as the converted value.
    const float value = float(lua_tonumber(L, 2));
    const LuaLibPhysics::Unit unit = LuaLibPhysics::UnitForName(name);
    PhysicsWorld* world = LuaLibPhysics::GetWorldOwner(L);
    // With an unknown unit or no runtime, the value is returned unchanged after the error line.
    if (LuaLibPhysics::kUnknownUnit == unit || !world)
    {
        LuaArgs::ErrorLine(L, toMKS ? "physics.toMKS() unit type '%s' not recognized\n"
                                    : "physics.fromMKS() unit type '%s' not recognized\n",
                           name ? name : "nil");
        lua_pushnumber(L, value);
        return 1;
    }
    lua_pushnumber(L, toMKS ? LuaLibPhysics::ToMKS(unit, *world, value) : LuaLibPhysics::FromMKS(unit, *world, value));
    return 1;
}

int LuaLibPhysics::toMKS(lua_State* L)
{
    return ConvertMKS(L, true);
}

int LuaLibPhysics::fromMKS(lua_State* L)
{
    return ConvertMKS(L, false);
}

int LuaLibPhysics::setTimeStep(lua_State* L)
{
    // An exact type test, so numeric strings are refused here although other setters take them.
    if (LUA_TNUMBER != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "physics.setTimeStep() requires 1 parameter (number)\n");
        return 0;
    }
    // NaN selects elapsed-time stepping, as 0 does; an infinite step would
    // reach Box2D.
    const float seconds = float(lua_tonumber(L, 1));
    // Tested after narrowing to float, so a finite double such as 1e300 that becomes infinite is
    // refused too.
    if (std::isinf(seconds))
    {
        char text[64];
        ValueText(L, 1, text, sizeof(text));
        LuaArgs::ErrorLine(L, "physics.setTimeStep() requires a finite number, got %s\n", text);
        return 0;
    }
    if (PhysicsWorld* world = GetWorldOwner(L))
    {
        world->SetTimeStep(seconds);
    }
    return 0;
}

int LuaLibPhysics::setTimeScale(lua_State* L)
{
    if (LUA_TNUMBER != lua_type(L, 1))
    {
        LuaArgs::ErrorLine(L, "physics.setTimeScale() requires 1 parameter (number)\n");
        return 0;
    }
    // The type test above means ReadFinite can only fail here on NaN or an infinity.
    float scale = 1.0f;
    PhysicsWorld* world = GetWorldOwner(L);
    if (ReadFinite(L, 1, "physics.setTimeScale()", scale) && world)
    {
        world->SetTimeScale(scale);
    }
    return 0;
}

int LuaLibPhysics::getTimeScale(lua_State* L)
{
    PhysicsWorld* world = GetWorldOwner(L);
    // Reports 1 when there is no runtime.
    lua_pushnumber(L, world ? world->GetTimeScale() : 1.0);
    return 1;
}

// ---------------------------------------------------------------------------
// Particle systems

int LuaLibPhysics::newParticleSystem(lua_State* L)
{
    // Nothing is returned while the world is missing or mid-step.
    if (CheckWorldUnlocked(L, "physics.newParticleSystem()"))
    {
        return 0;
    }
    // CheckWorldUnlocked passing means the runtime exists here.
    Runtime* runtime = LuaContext::GetRuntime(L);
    Display& display = runtime->GetDisplay();
    // Initialize raises its own errors; the holder deletes the object (and
    // with it anything it made) on the way out.
    std::unique_ptr<ParticleSystemObject> object(new ParticleSystemObject(runtime->GetAllocator()));
    {
        // Reading the options may run Lua (metamethods, finalizers), which
        // may not stop the world before the system joins it.
        PhysicsWorld::LockScope lock(runtime->GetPhysicsWorld());
        if (!object->Initialize(L, display))
        {
            // Returning here lets the unique_ptr delete the half-built object.
            return 0;
        }
    }
    // release hands the object over, so the unique_ptr no longer deletes it once it has been
    // inserted.
    return LuaLibDisplay::InsertAndPushObject(L, display, object.release(), nullptr);
}

// ---------------------------------------------------------------------------
// Opener

int LuaLibPhysics::Open(lua_State* L)
{
    // The null entry ends the list for luaL_register.
    static const luaL_Reg kFunctions[] = {
        { "start", KEL_LUA_CHECKED(start) },
        { "pause", KEL_LUA_CHECKED(pause) },
        { "stop", KEL_LUA_CHECKED(stop) },
        { "setGravity", KEL_LUA_CHECKED(setGravity) },
        { "getGravity", KEL_LUA_CHECKED(getGravity) },
        { "setReportCollisionsInContentCoordinates", KEL_LUA_CHECKED(setReportCollisionsInContentCoordinates) },
        { "getReportCollisionsInContentCoordinates", KEL_LUA_CHECKED(getReportCollisionsInContentCoordinates) },
        { "setDebugErrorsEnabled", KEL_LUA_CHECKED(setDebugErrorsEnabled) },
        { "getDebugErrorsEnabled", KEL_LUA_CHECKED(getDebugErrorsEnabled) },
        { "rayCast", KEL_LUA_CHECKED(rayCast) },
        { "reflectRay", KEL_LUA_CHECKED(reflectRay) },
        { "queryRegion", KEL_LUA_CHECKED(queryRegion) },
        { "setAverageCollisionPositions", KEL_LUA_CHECKED(setAverageCollisionPositions) },
        { "getAverageCollisionPositions", KEL_LUA_CHECKED(getAverageCollisionPositions) },
        { "setScale", KEL_LUA_CHECKED(setScale) },
        { "newJoint", KEL_LUA_CHECKED(newJoint) },
        { "newParticleSystem", KEL_LUA_CHECKED(newParticleSystem) },
        { "addBody", KEL_LUA_CHECKED(addBody) },
        { "removeBody", KEL_LUA_CHECKED(removeBody) },
        { "setDrawMode", KEL_LUA_CHECKED(setDrawMode) },
        { "setVelocityIterations", KEL_LUA_CHECKED(setVelocityIterations) },
        { "setPositionIterations", KEL_LUA_CHECKED(setPositionIterations) },
        { "setContinuous", KEL_LUA_CHECKED(setContinuous) },
        { "setMKS", KEL_LUA_CHECKED(setMKS) },
        { "getMKS", KEL_LUA_CHECKED(getMKS) },
        { "toMKS", KEL_LUA_CHECKED(toMKS) },
        { "fromMKS", KEL_LUA_CHECKED(fromMKS) },
        { "setTimeStep", KEL_LUA_CHECKED(setTimeStep) },
        { "setTimeScale", KEL_LUA_CHECKED(setTimeScale) },
        { "getTimeScale", KEL_LUA_CHECKED(getTimeScale) },
        { nullptr, nullptr },
    };
    // Contact and joint types are set up before the table is registered.
    LuaPhysicsContact::Initialize(L);
    LuaPhysicsJoint::Initialize(L);
    // luaL_register creates or reuses the global "physics" table and leaves it on the stack top.
    luaL_register(L, "physics", kFunctions);
    lua_pushstring(L, EngineVersion());
    // The table sits at -2 under the pushed string; it stays on the stack as the single result.
    lua_setfield(L, -2, "engineVersion");
    return 1;
}

} // namespace Kel
