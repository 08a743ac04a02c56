/*
 * Maps Lua reads and writes of an emitter proxy's properties onto its EmitterObject. A key is
 * hashed to its position in one shared list. The unbroken run of float parameters is read and
 * written through GetParameterField at an offset from the first of them; the other keys are
 * handled one by one, and any key not in the list goes on to the display-object table. The start,
 * stop and pause methods are pushed as cached functions, and each finds its emitter again from the
 * method's self argument.
 */
#include "Display/Sprites/LuaEmitterObjectProxyVTable.h"

#include "Display/Sprites/EmitterObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include "Core/String.h"
#include "Core/StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// One list for reads and writes, in list order. The keys from gravityx to
// duration are the emitter's float parameters in the order of
// EmitterObject::GetParameterField.
enum Key
{
    // Enumerator values are positions in kKeys, so this list and kKeys must keep the same order;
    // the static_asserts below only check their lengths.
    kAbsolutePosition = 0,
    kGravityX,
    kGravityY,
    kStartColorRed,
    kStartColorGreen,
    kStartColorBlue,
    kStartColorAlpha,
    kStartColorVarianceRed,
    kStartColorVarianceGreen,
    kStartColorVarianceBlue,
    kStartColorVarianceAlpha,
    kFinishColorRed,
    kFinishColorGreen,
    kFinishColorBlue,
    kFinishColorAlpha,
    kFinishColorVarianceRed,
    kFinishColorVarianceGreen,
    kFinishColorVarianceBlue,
    kFinishColorVarianceAlpha,
    kStartParticleSize,
    kStartParticleSizeVariance,
    kFinishParticleSize,
    kFinishParticleSizeVariance,
    kMaxRadius,
    kMaxRadiusVariance,
    kMinRadius,
    kMinRadiusVariance,
    kRotatePerSecond,
    kRotatePerSecondVariance,
    kRotationStart,
    kRotationStartVariance,
    kRotationEnd,
    kRotationEndVariance,
    kSpeed,
    kSpeedVariance,
    kEmissionRate,
    kRadialAcceleration,
    kRadialAccelVariance,
    kTangentialAcceleration,
    kTangentialAccelVariance,
    kSourcePositionVarianceX,
    kSourcePositionVarianceY,
    kAngle,
    kAngleVariance,
    kParticleLifespan,
    kParticleLifespanVariance,
    kDuration,
    kMaxParticles,
    kStart,
    kStop,
    kPause,
    kState,

    kKeyCount,
    // The parameter range is inclusive. For example, kSpeed is 33 and kFirstParameter is 1, so
    // "speed" maps to parameter field 32.
    kFirstParameter = kGravityX,
    kLastParameter = kDuration,
};

// Hash() returns the position of a string in this array. Spellings must match the enum line for
// line, for example "emissionRateInParticlesPerSeconds" sits at kEmissionRate.
const char* const kKeys[] = {
    "absolutePosition",
    "gravityx",
    "gravityy",
    "startColorRed",
    "startColorGreen",
    "startColorBlue",
    "startColorAlpha",
    "startColorVarianceRed",
    "startColorVarianceGreen",
    "startColorVarianceBlue",
    "startColorVarianceAlpha",
    "finishColorRed",
    "finishColorGreen",
    "finishColorBlue",
    "finishColorAlpha",
    "finishColorVarianceRed",
    "finishColorVarianceGreen",
    "finishColorVarianceBlue",
    "finishColorVarianceAlpha",
    "startParticleSize",
    "startParticleSizeVariance",
    "finishParticleSize",
    "finishParticleSizeVariance",
    "maxRadius",
    "maxRadiusVariance",
    "minRadius",
    "minRadiusVariance",
    "rotatePerSecond",
    "rotatePerSecondVariance",
    "rotationStart",
    "rotationStartVariance",
    "rotationEnd",
    "rotationEndVariance",
    "speed",
    "speedVariance",
    "emissionRateInParticlesPerSeconds",
    "radialAcceleration",
    "radialAccelVariance",
    "tangentialAcceleration",
    "tangentialAccelVariance",
    "sourcePositionVariancex",
    "sourcePositionVariancey",
    "angle",
    "angleVariance",
    "particleLifespan",
    "particleLifespanVariance",
    "duration",
    "maxParticles",
    "start",
    "stop",
    "pause",
    "state",
};

// Catches a key that was added to the enum but not to the strings, or the other way round.
static_assert(kKeyCount == (int)(sizeof(kKeys) / sizeof(kKeys[0])), "one enumerator per key");
// The keys from gravityx to duration number 46, and they must cover every emitter parameter,
// because reads and writes index the fields by offset with no further check.
static_assert(kLastParameter - kFirstParameter + 1 == EmitterObject::kParameterCount, "one key per parameter");

// Built once, on first use. Lookup answers with the key's position in kKeys, and a result that
// matches no enumerator falls to the default cases and on to the parent table.
const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 12, 14, __FILE__, __LINE__);
    return sHash;
}

// Resolves the method's self argument against this table; the callers do nothing when it is not an
// emitter proxy.
EmitterObject* ToEmitter(lua_State* L)
{
    return static_cast<EmitterObject*>(
        LuaDisplayArgs::MethodObject(L, LuaEmitterObjectProxyVTable::Constant(), "emitter object"));
}

// Each method returns no Lua values and ignores a self that is not an emitter.
int start(lua_State* L)
{
    if (EmitterObject* emitter = ToEmitter(L))
    {
        emitter->Start();
    }
    return 0;
}

int stop(lua_State* L)
{
    if (EmitterObject* emitter = ToEmitter(L))
    {
        emitter->Stop();
    }
    return 0;
}

int pause(lua_State* L)
{
    if (EmitterObject* emitter = ToEmitter(L))
    {
        emitter->Pause();
    }
    return 0;
}

} // namespace

// The single process-wide table, created on first call.
const LuaEmitterObjectProxyVTable& LuaEmitterObjectProxyVTable::Constant()
{
    static const LuaEmitterObjectProxyVTable sTable;
    return sTable;
}

// A null key pushes nothing and returns zero results.
int LuaEmitterObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    // The cast drops const because GetParameterField and ValidateAbsolutePosition are called on a
    // non-const emitter.
    EmitterObject& emitter = const_cast<EmitterObject&>(
        static_cast<const EmitterObject&>(static_cast<const DisplayObject&>(object)));
    const int index = Hash().Lookup(key);
    if (index >= kFirstParameter && index <= kLastParameter)
    {
        // Every parameter is pushed as a Lua number, whatever the underlying field means.
        lua_pushnumber(L, *emitter.GetParameterField(index - kFirstParameter));
        return KEL_LUA_RESULTS(1);
    }
    switch (index)
    {
        case kAbsolutePosition:
            // The group is held by address only: once the emitter has left
            // it, it may be gone, so it is read only while still an ancestor.
            emitter.ValidateAbsolutePosition();
            // The Lua value mirrors what a write accepts: a group's proxy for group space, true
            // for birth transform, and false for anything else.
            switch (emitter.GetAbsolutePosition())
            {
                case EmitterObject::kGroupSpace:
                    emitter.GetAbsoluteGroup()->PushProxy(L);
                    break;
                case EmitterObject::kBirthTransform:
                    lua_pushboolean(L, 1);
                    break;
                default:
                    lua_pushboolean(L, 0);
                    break;
            }
            return KEL_LUA_RESULTS(1);
        // maxParticles is pushed as an integer, not a float.
        case kMaxParticles:
            lua_pushinteger(L, (lua_Integer)emitter.GetMaxParticles());
            return KEL_LUA_RESULTS(1);
        case kStart:
            // start, stop and pause are read as functions, so Lua calls them as methods, for
            // example emitter:start().
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(start));
            return KEL_LUA_RESULTS(1);
        case kStop:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(stop));
            return KEL_LUA_RESULTS(1);
        case kPause:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(pause));
            return KEL_LUA_RESULTS(1);
        case kState:
            lua_pushstring(L, EmitterObject::StringForState(emitter.GetState()));
            return KEL_LUA_RESULTS(1);
        default:
            break;
    }

    // Only keys that none of the cases above handled reach the display-object table.
    const int n = Parent().ValueForKey(L, object, key, dumping);
    // When the parent answers the properties key with one value, that value is wrapped so the
    // listing also shows this table's keys.
    if (1 == n && LuaDrawableProperties::IsPropertiesKey(key))
    {
        return KEL_LUA_RESULTS(
            LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

// Returns true for every key this table knows, even when the write is ignored, so the parent never
// sees those keys. Returns false only for a null key.
bool LuaEmitterObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    EmitterObject& emitter = static_cast<EmitterObject&>(static_cast<DisplayObject&>(object));
    const int index = Hash().Lookup(key);
    if (index >= kFirstParameter && index <= kLastParameter)
    {
        Real value;
        // When PropertyReal reports failure, the write is dropped but still counts as handled.
        if (!LuaArgs::PropertyReal(L, valueIndex, key, value, LuaArgs::kNonNumberIsZero))
        {
            return true;
        }
        // The emission rate and particle lifespan go through their setters; every other parameter
        // is stored directly in its field.
        if (kEmissionRate == index)
        {
            emitter.SetEmissionRate(value);
        }
        else if (kParticleLifespan == index)
        {
            emitter.SetParticleLifespan(value);
        }
        else
        {
            *emitter.GetParameterField(index - kFirstParameter) = value;
        }
        return true;
    }
    switch (index)
    {
        case kAbsolutePosition:
        {
            // A group's proxy selects that group's space; any other value
            // (another object, a group removed and collected) its truth
            // (true: where each particle was born).
            LuaArgs::Problem problem = LuaArgs::kWrongType;
            // Only a Lua table is checked for a display object. Numbers, strings and booleans go
            // straight to the truth test below.
            DisplayObject* object = lua_istable(L, valueIndex) ? LuaDisplayArgs::ToDisplayObject(L, valueIndex, problem)
                                                               : nullptr;
            if (GroupObject* group = object ? object->AsGroupObject() : nullptr)
            {
                emitter.SetAbsolutePosition(EmitterObject::kGroupSpace, group);
                // The group is stored before this check, and the check only adds a warning.
                if (!emitter.ValidateAbsolutePosition())
                {
                    LuaArgs::Warning(L, "if '%s' of Emitter Object is set to group object, it has to be one of it's parents",
                                     key);
                }
            }
            else
            {
                emitter.SetAbsolutePosition(LuaArgs::Truth(L, valueIndex) ? EmitterObject::kBirthTransform
                                                                          : EmitterObject::kFollowEmitter);
            }
            return true;
        }
        // These keys are read-only or method names. A write is swallowed here so the parent cannot
        // store it.
        case kMaxParticles: // the particle buffer is sized once, at creation
        case kStart:
        case kStop:
        case kPause:
        case kState:
            return true;
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

// Keys this table does not know go to the display-object table.
const LuaProxyVTable& LuaEmitterObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
