/*
 * Serves Lua reads and writes on emitter display objects by turning each key name into an index in
 * one shared key list through a string hash. Indices 1 to 46 read or write the emitter's float
 * parameters directly, and a few keys get special handling. start, stop and pause are returned as
 * cached C functions that find the emitter from their first argument. Keys that match none of
 * these fall through to the display object table from Parent, so emitters also answer the general
 * display keys.
 */
#include "Display/LuaEmitterObjectProxyVTable.h"

#include "Display/EmitterObject.h"
#include "Display/GroupObject.h"
#include "Display/LuaDisplayObjectProxyVTable.h"
#include "Display/LuaDrawableProperties.h"
#include "Lua.h"
#include "LuaProxy.h"
#include "String.h"
#include "StringHash.h"
#include "ZolvinPlugin.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// One list for reads and writes. Keys 1 to 46 are the emitter's float
// parameters in the order of EmitterObject::GetParameterField.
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

// Indices into kKeys. Only the named enumerators are given values, so kStart to kState follow
// kMaxParticles as 48 to 51, and kKeyCount ends at 52, the length of kKeys.
enum Key
{
    kAbsolutePosition = 0,
    kFirstParameter = 1,
    kEmissionRate = 35,
    kParticleLifespan = 44,
    kLastParameter = 46,
    kMaxParticles = 47,
    kStart,
    kStop,
    kPause,
    kState,
    kKeyCount
};

// These compile-time checks keep the enum, the key list and the emitter's parameter count in step:
// adding a key without an enumerator, or a parameter without a key, stops the build.
static_assert(kKeyCount == (int)(sizeof(kKeys) / sizeof(kKeys[0])), "one enumerator per key");
static_assert(kLastParameter - kFirstParameter + 1 == EmitterObject::kParameterCount, "one key per parameter");

const StringHash& Hash()
{
    // Built once on first use from kKeys; Lookup gives a key's position in that list, which is why
    // the enum must match the list order.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 12, 14, __FILE__, __LINE__);
    return sHash;
}

EmitterObject* ToEmitter(lua_State* L)
{
    // Argument 1 is the proxy table of the method call, as in emitter:start(). The callers below
    // do nothing when no object comes back.
    return static_cast<EmitterObject*>(static_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, 1)));
}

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

// The group behind a display group's proxy table at index, else null.
GroupObject* ToGroup(lua_State* L, int index)
{
    if (!lua_istable(L, index) || !LuaProxy::IsProxy(L, index))
    {
        return nullptr;
    }
    MLuaProxyable* object = LuaProxy::GetProxyableObject(L, index);
    return object ? static_cast<DisplayObject*>(object)->AsGroupObject() : nullptr;
}

} // namespace

const LuaEmitterObjectProxyVTable& LuaEmitterObjectProxyVTable::Constant()
{
    static const LuaEmitterObjectProxyVTable sTable;
    return sTable;
}

int LuaEmitterObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    if (!key)
    {
        return 0;
    }
    EmitterObject& emitter = const_cast<EmitterObject&>(
        static_cast<const EmitterObject&>(static_cast<const DisplayObject&>(object)));
    const int index = Hash().Lookup(key);
    // A parameter key maps to field index minus kFirstParameter. For example, "speed" is key 33,
    // so it reads GetParameterField(32).
    if (index >= kFirstParameter && index <= kLastParameter)
    {
        lua_pushnumber(L, *emitter.GetParameterField(index - kFirstParameter));
        return 1;
    }
    switch (index)
    {
        case kAbsolutePosition:
            // The group is held by address only: once the emitter has left
            // it, it may be gone, so it is read only while still an ancestor.
            emitter.ValidateAbsolutePosition();
            // Group space yields the group's proxy table, birth transform yields true and any
            // other mode yields false. These mirror the values SetValueForKey accepts.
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
            return 1;
        case kMaxParticles:
            lua_pushinteger(L, (lua_Integer)emitter.GetMaxParticles());
            return 1;
        case kStart:
            // Methods are pushed as cached C functions; each finds its emitter from the call's
            // first argument, not from this object.
            Lua::PushCachedFunction(L, start);
            return 1;
        case kStop:
            Lua::PushCachedFunction(L, stop);
            return 1;
        case kPause:
            Lua::PushCachedFunction(L, pause);
            return 1;
        case kState:
            lua_pushstring(L, EmitterObject::StringForState(emitter.GetState()));
            return 1;
        default:
            break;
    }

    // Unmatched keys go to the display object table. When that table returns one value for a
    // properties key, the result is replaced by what WrapProperties builds from this table and
    // kKeys.
    const int n = Parent().ValueForKey(L, object, key, dumping);
    if (1 == n && LuaDrawableProperties::IsPropertiesKey(key))
    {
        return LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }");
    }
    return n;
}

bool LuaEmitterObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    if (!key)
    {
        return false;
    }
    EmitterObject& emitter = static_cast<EmitterObject&>(static_cast<DisplayObject&>(object));
    const int index = Hash().Lookup(key);
    if (index >= kFirstParameter && index <= kLastParameter)
    {
        // lua_tonumber gives 0 for a value that is neither a number nor a numeric string, so such
        // a write stores 0.
        const float value = (float)lua_tonumber(L, valueIndex);
        // Emission rate and lifespan go through their setters; every other parameter is written
        // straight into its field.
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
            // Only a display group's proxy counts here. Any other value, including a display
            // object that is not a group, falls to the boolean branch.
            if (GroupObject* group = ToGroup(L, valueIndex))
            {
                emitter.SetAbsolutePosition(EmitterObject::kGroupSpace, group);
                // Validation runs after the group is stored. A false result only raises a warning,
                // and the write still reports success.
                if (!emitter.ValidateAbsolutePosition())
                {
                    ZolvinLuaWarning(L, "if '%s' of Emitter Object is set to group object, it has to be one of it's parents",
                                     key);
                }
            }
            else
            {
                // Truthiness picks the mode: true gives kBirthTransform, while false or nil gives
                // kFollowEmitter.
                emitter.SetAbsolutePosition(lua_toboolean(L, valueIndex) ? EmitterObject::kBirthTransform
                                                                         : EmitterObject::kFollowEmitter);
            }
            return true;
        case kMaxParticles: // the particle buffer is sized once, at creation
        case kStart:
        case kStop:
        case kPause:
        case kState:
            // Returning true accepts the write and drops it, so these read-only keys never reach
            // the display object table.
            return true;
        default:
            // Any key outside kKeys is treated as a plain display object key.
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaEmitterObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
