// The `physics` Lua library: how a game drives the runtime's physics world
// (PhysicsWorld). World control and settings are in LuaLibPhysics.cpp,
// bodies in LuaLibPhysicsBodies.cpp, ray casts and region queries in
// LuaLibPhysicsQueries.cpp.
//
// Misuse is reported as one "ERROR: " line with the caller's script
// position and the function returns nothing, false or its default; only
// Lua's standard argument checks raise (setContinuous, setMKS, getMKS).
// No value a game gives reaches Box2D unless Box2D accepts it: NaN and
// infinities are refused where they would, and so are the values Box2D
// asserts on (a scale of 0, negative damping, degenerate shapes, a ray of
// no length, structural changes while the world is locked).
#ifndef KEL_PHYSICS_LUA_LIB_PHYSICS_H
#define KEL_PHYSICS_LUA_LIB_PHYSICS_H

struct lua_State;

namespace Kel {

class PhysicsWorld;

class LuaLibPhysics
{
public:
    enum Unit
    {
        kUnknownUnit = 0,
        kLengthUnit,
        kVelocityUnit,
        kAngularVelocityUnit,
    };

    // The `package.preload` entry "physics": registers the library (also
    // as the global `physics`) and answers its table.
    static int Open(lua_State* L);

    // The text of `physics.engineVersion`.
    static const char* EngineVersion();

    // The world owner of the runtime that runs L (null without a runtime).
    static PhysicsWorld* GetWorldOwner(lua_State* L);

    // The world guard: logs and answers true when there is no engine world
    // or it is locked. name is the caller's display name ("physics.stop()").
    static bool CheckWorldUnlocked(lua_State* L, const char* name);
    // The start guard: logs and answers false when there is no engine world.
    static bool CheckWorld(lua_State* L, const char* name);

    // Case-insensitive "length", "velocity", "angularVelocity".
    static Unit UnitForName(const char* name);
    static float ToMKS(Unit unit, const PhysicsWorld& world, float value);
    static float FromMKS(Unit unit, const PhysicsWorld& world, float value);

    // The number at index as Lua reads it (a value that is no number reads
    // as 0) into out, when it is finite as a float. Otherwise logs "<what>
    // requires a finite number, got <value>" and answers false.
    static bool ReadFinite(lua_State* L, int index, const char* what, float& out);

    // Functions of the library (the `physics` table).
    static int start(lua_State* L);
    static int pause(lua_State* L);
    static int stop(lua_State* L);
    static int setGravity(lua_State* L);
    static int getGravity(lua_State* L);
    static int setReportCollisionsInContentCoordinates(lua_State* L);
    static int getReportCollisionsInContentCoordinates(lua_State* L);
    static int setDebugErrorsEnabled(lua_State* L);
    static int getDebugErrorsEnabled(lua_State* L);
    static int rayCast(lua_State* L);
    static int reflectRay(lua_State* L);
    static int queryRegion(lua_State* L);
    static int setAverageCollisionPositions(lua_State* L);
    static int getAverageCollisionPositions(lua_State* L);
    static int setScale(lua_State* L);
    static int newJoint(lua_State* L);
    static int newParticleSystem(lua_State* L);
    static int addBody(lua_State* L);
    static int removeBody(lua_State* L);
    static int setDrawMode(lua_State* L);
    static int setVelocityIterations(lua_State* L);
    static int setPositionIterations(lua_State* L);
    static int setContinuous(lua_State* L);
    static int setMKS(lua_State* L);
    static int getMKS(lua_State* L);
    static int toMKS(lua_State* L);
    static int fromMKS(lua_State* L);
    static int setTimeStep(lua_State* L);
    static int setTimeScale(lua_State* L);
    static int getTimeScale(lua_State* L);
};

} // namespace Kel

#endif
