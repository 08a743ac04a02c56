/*
 * Gives a particle system display object its Lua properties. ValueForKey reports solver settings,
 * or the defaults of a fresh ParticleSystemDef when there is no solver, and returns functions for
 * the method keys. SetValueForKey checks each written value, then passes it to the solver or the
 * object. Both methods resolve keys through one StringHash over kKeys. A key not in that table
 * falls through to the display object vtable returned by Parent. Without a solver, most writes are
 * checked and then dropped.
 */
#include "Physics/LuaParticleSystemObjectProxyVTable.h"

#include "Core/StringHash.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Physics/ParticleSolver.h"
#include "Physics/ParticleSystemObject.h"
#include "Physics/PhysicsWorld.h"

#include <cfloat>
#include <climits>
#include <cmath>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The enumerator values are the indices Hash().Lookup returns into kKeys, so a new key must be
// added at the same position in both lists.
enum Key
{
    kParticleDensity = 0,
    kParticleRadius,
    kParticleDamping,
    kParticleStrictContactCheck,
    kParticleMaxCount,
    kParticleGravityScale,
    kParticleDestructionByAge,
    kParticlePaused,
    kImageRadius,
    kParticleMass,
    kParticleCount,
    kApplyForce,
    kApplyLinearImpulse,
    kCreateGroup,
    kCreateParticle,
    kDestroyParticles,
    kQueryRegion,
    kRayCast,

    // The number of keys; it is not a key itself.
    kKeyCount,
};

const char* const kKeys[] = {
    "particleDensity",
    "particleRadius",
    "particleDamping",
    "particleStrictContactCheck",
    "particleMaxCount",
    "particleGravityScale",
    "particleDestructionByAge",
    "particlePaused",
    "imageRadius",
    "particleMass",
    "particleCount",
    "applyForce",
    "applyLinearImpulse",
    "createGroup",
    "createParticle",
    "destroyParticles",
    "queryRegion",
    "rayCast",
};

// Catches a missing or extra string, but not two keys listed in a different order.
static_assert(kKeyCount == int(sizeof(kKeys) / sizeof(kKeys[0])), "one enumerator per key");

const StringHash& Hash()
{
    // Built on the first call and shared by every lookup after it.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 28, 2, __FILE__, __LINE__);
    return sHash;
}

// A written number: NaN and infinities, and values at or below 0 where
// positive is set, are refused with an ERROR line.
bool ReadWritten(lua_State* L, int index, const char* key, bool positive, float& out)
{
    // A value that is not a number reads as 0. It is refused when positive is set and written as 0
    // otherwise.
    const lua_Number d = lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
    // The FLT_MAX bound keeps the float conversion finite: 1e39 is a finite double but is refused
    // here.
    if (!std::isfinite(d) || std::fabs(d) > lua_Number(FLT_MAX) || (positive && !(d > 0.0)))
    {
        char text[64];
        // The refused value is printed the way Lua shows it, cut to 64 characters.
        LuaArgs::ValueText(L, index, true, text, sizeof(text));
        LuaArgs::ErrorLine(L, "'%s' cannot be set to %s\n", key, text);
        return false;
    }
    out = float(d);
    return true;
}

} // namespace

// One shared instance serves every particle system object.
const LuaParticleSystemObjectProxyVTable& LuaParticleSystemObjectProxyVTable::Constant()
{
    static const LuaParticleSystemObjectProxyVTable sTable;
    return sTable;
}

int LuaParticleSystemObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key,
                                                    bool dumping) const
{
    KEL_LUA_ENTRY(L);
    // A null key gives no values.
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    // The object is reached through its DisplayObject base before being treated as the particle
    // system it is.
    const ParticleSystemObject& system =
        static_cast<const ParticleSystemObject&>(static_cast<const DisplayObject&>(object));
    const ParticleSolver* solver = system.GetSolver();
    // Built on each call so that reads without a solver report default settings.
    const ParticleSystemDef defaults;
    const ParticleSystemDef& def = solver ? solver->GetDef() : defaults;
    switch (Hash().Lookup(key))
    {
        case kParticleDensity:
            lua_pushnumber(L, def.density);
            return KEL_LUA_RESULTS(1);
        case kParticleRadius:
            // The radius is kept in metres and reported in pixels: 0.5 m at 30 pixels per metre
            // reads as 15.
            lua_pushnumber(L, def.radius * system.GetPixelsPerMeter());
            return KEL_LUA_RESULTS(1);
        case kParticleDamping:
            lua_pushnumber(L, def.dampingStrength);
            return KEL_LUA_RESULTS(1);
        case kParticleStrictContactCheck:
            lua_pushboolean(L, def.strictContactCheck);
            return KEL_LUA_RESULTS(1);
        case kParticleMaxCount:
            lua_pushinteger(L, def.maxCount);
            return KEL_LUA_RESULTS(1);
        case kParticleGravityScale:
            lua_pushnumber(L, def.gravityScale);
            return KEL_LUA_RESULTS(1);
        case kParticleDestructionByAge:
            lua_pushboolean(L, def.destroyByAge);
            return KEL_LUA_RESULTS(1);
        case kParticlePaused:
            lua_pushboolean(L, solver ? solver->IsPaused() : false);
            return KEL_LUA_RESULTS(1);
        case kImageRadius:
            lua_pushnumber(L, system.GetImageRadius());
            return KEL_LUA_RESULTS(1);
        case kParticleMass:
        {
            // The spacing is 1.5 times the radius. A radius of 0.1 m gives a spacing of 0.15, so a
            // density of 1 gives a mass of 0.0225.
            const float stride = 0.75f * 2.0f * def.radius;
            lua_pushnumber(L, def.density * stride * stride);
            return KEL_LUA_RESULTS(1);
        }
        case kParticleCount:
            lua_pushinteger(L, solver ? solver->GetCount() : 0);
            return KEL_LUA_RESULTS(1);
        case kApplyForce:
            // Method keys return a function instead of a value, so a Lua script calls them with
            // the object as argument.
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::ApplyForce));
            return KEL_LUA_RESULTS(1);
        case kApplyLinearImpulse:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::ApplyLinearImpulse));
            return KEL_LUA_RESULTS(1);
        case kCreateGroup:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::CreateGroup));
            return KEL_LUA_RESULTS(1);
        case kCreateParticle:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::CreateParticle));
            return KEL_LUA_RESULTS(1);
        case kDestroyParticles:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::DestroyParticles));
            return KEL_LUA_RESULTS(1);
        case kQueryRegion:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::QueryRegion));
            return KEL_LUA_RESULTS(1);
        case kRayCast:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ParticleSystemObject::RayCast));
            return KEL_LUA_RESULTS(1);
        default:
            break;
    }
    // A property dump reads many keys, and each value it writes may start the collector.
    if (LuaDrawableProperties::IsPropertiesKey(key))
    {
        // Every value the dump writes may start a finalizer: the object it
        // reads may be removed but not deleted meanwhile.
        PhysicsWorld::KeepObjectsScope keep;
        const int n = Parent().ValueForKey(L, object, key, dumping);
        // A single result from the parent is wrapped with this table's keys so that the dump also
        // lists the particle keys.
        return KEL_LUA_RESULTS(
            1 == n ? LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }") : n);
    }
    return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
}

bool LuaParticleSystemObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key,
                                                        int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    ParticleSystemObject& system = static_cast<ParticleSystemObject&>(static_cast<DisplayObject&>(object));
    ParticleSolver* solver = system.GetSolver();
    // Unknown keys go to the parent, so the display object's own properties stay writable.
    const int index = Hash().Lookup(key);
    if (index < 0)
    {
        return Parent().SetValueForKey(L, object, key, valueIndex);
    }
    float value = 0.0f;
    switch (index)
    {
        case kParticleDensity:
            if (ReadWritten(L, valueIndex, key, true, value) && solver)
            {
                solver->SetDensity(value);
            }
            // Every key known here returns true, even when the value is refused or there is no
            // solver, so the write never reaches the parent.
            return true;
        case kParticleRadius:
            if (ReadWritten(L, valueIndex, key, true, value) && solver)
            {
                // For example, 15 pixels at 30 pixels per metre is 0.5 m. A result that comes out
                // zero or non-finite is dropped without an error line.
                const float metres = value / system.GetPixelsPerMeter();
                if (metres > 0.0f && std::isfinite(metres))
                {
                    solver->SetRadius(metres);
                }
            }
            return true;
        case kParticleDamping:
            if (ReadWritten(L, valueIndex, key, false, value) && solver)
            {
                solver->SetDamping(value);
            }
            return true;
        case kParticleStrictContactCheck:
            if (solver)
            {
                solver->SetStrictContactCheck(LuaArgs::Truth(L, valueIndex));
            }
            return true;
        case kParticleMaxCount:
            if (ReadWritten(L, valueIndex, key, false, value))
            {
                // ReadWritten lets negatives through when positive is unset, so the range is
                // checked here instead.
                if (value < 0.0f || double(value) > double(INT32_MAX))
                {
                    LuaArgs::ErrorLine(L, "'%s' must be from 0 to 2147483647, got %g\n", key, double(value));
                }
                else if (solver)
                {
                    // The int32_t conversion truncates fractions, so 10.7 becomes 10.
                    solver->SetMaxCount(int32_t(std::min(double(value), 2147483520.0)));
                }
            }
            return true;
        case kParticleGravityScale:
            if (ReadWritten(L, valueIndex, key, false, value) && solver)
            {
                solver->SetGravityScale(value);
            }
            return true;
        case kParticleDestructionByAge:
            if (solver)
            {
                solver->SetDestructionByAge(LuaArgs::Truth(L, valueIndex));
            }
            return true;
        case kParticlePaused:
            if (solver)
            {
                solver->SetPaused(LuaArgs::Truth(L, valueIndex));
            }
            return true;
        case kImageRadius:
            if (ReadWritten(L, valueIndex, key, false, value))
            {
                // Kept on the object itself, so it is written even without a solver, and negative
                // values are accepted.
                system.SetImageRadius(value);
            }
            return true;
        default:
            // Read-only keys (mass, count and the methods) take a write without effect or error.
            return true; // read-only keys
    }
}

// The display object vtable answers every key this table does not handle.
const LuaProxyVTable& LuaParticleSystemObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
