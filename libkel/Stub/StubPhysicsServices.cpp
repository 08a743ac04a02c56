/*
 * Keeps a physics world that only counts its steps and stores its settings, and opens a physics
 * table in which every field lookup raises a Lua error.
 */
#include "Stub/StubPhysicsServices.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

PhysicsWorld::PhysicsWorld(Kel_Allocator* allocator)
:   fAllocator(allocator),
    fFrameInterval(1.0f / 30.0f),
    fProperties(0),
    fStepCount(0),
    fPixelsPerMeter(30.0f)
{
}

PhysicsWorld::~PhysicsWorld()
{
    StopWorld();
}

void PhysicsWorld::StepWorld(double)
{
    // The elapsed time is ignored; each call counts one step.
    ++fStepCount;
}

static int Unavailable(lua_State* L)
{
    // Called as __index, so argument 2 is the name of the field being read.
    return luaL_error(L, "physics.%s() is not available in this build", lua_tostring(L, 2));
}

int StubPhysics_Open(lua_State* L)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, Unavailable);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    return 1;
}

} // namespace Kel
