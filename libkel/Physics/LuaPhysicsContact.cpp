/*
 * Exposes a Box2D contact to Lua as a "physics.contact" userdata whose __index and __newindex map
 * a key name to a position in kKeys and then read or write the contact through a UserdataWrapper.
 * Initialize registers the metatable, Wrap makes the wrapper and __gc deletes it. Once the
 * wrapper's object is cleared, every read returns nothing and every write is ignored.
 */
#include "Physics/LuaPhysicsContact.h"

#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/UserdataWrapper.h"

#include <box2d/b2_contact.h>

#include <cmath>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

const char LuaPhysicsContact::kMetatableName[] = "physics.contact";

namespace {

enum Key
{
    kIsTouching,
    kIsEnabled,
    kFriction,
    kBounce,
    kTangentSpeed,

    kKeyCount
};

// Ordered exactly as Key, so kKeys[k] names key k; the trailing null lies past kKeyCount and is
// never compared.
const char* const kKeys[kKeyCount + 1] = {
    "isTouching", "isEnabled", "friction", "bounce", "tangentSpeed", nullptr,
};

// Linear search for the key at stack index 2: a non-string raises a Lua type error, and an unknown
// name gives -1, which both metamethods treat as no key.
int KeyIndex(lua_State* L)
{
    if (!lua_isstring(L, 2))
    {
        LuaArgs::TypeError(L, 2, "string");
    }
    const char* key = lua_tostring(L, 2);
    for (int i = 0; i < kKeyCount; ++i)
    {
        if (0 == std::strcmp(key, kKeys[i]))
        {
            return i;
        }
    }
    return -1;
}

UserdataWrapper* CheckWrapper(lua_State* L)
{
    return static_cast<UserdataWrapper*>(Lua::CheckUserdata(L, 1, LuaPhysicsContact::kMetatableName));
}

} // namespace

void LuaPhysicsContact::Initialize(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "__index", KEL_LUA_CHECKED(Index) },
        { "__newindex", KEL_LUA_CHECKED(NewIndex) },
        { "__gc", KEL_LUA_CHECKED(Finalize) },
        { nullptr, nullptr },
    };
    Lua::InitializeMetatable(L, kMetatableName, kFunctions);
}

UserdataWrapper* LuaPhysicsContact::Wrap(const LuaStateHandle& handle, b2Contact* contact)
{
    if (!handle.IsValid())
    {
        return nullptr;
    }
    return new UserdataWrapper(handle, contact, kMetatableName);
}

b2Contact* LuaPhysicsContact::ToContact(lua_State* L, int index)
{
    UserdataWrapper* wrapper = static_cast<UserdataWrapper*>(Lua::CheckUserdata(L, index, kMetatableName));
    return wrapper ? static_cast<b2Contact*>(wrapper->GetObject()) : nullptr;
}

int LuaPhysicsContact::Index(lua_State* L)
{
    // A stale contact answers nothing, whatever the key.
    UserdataWrapper* wrapper = CheckWrapper(L);
    if (!wrapper || !wrapper->GetObject())
    {
        return 0;
    }
    // Converting a number key to a string can allocate and so run finalizers, which is why the
    // contact is fetched and checked again only after the key is read.
    const int key = KeyIndex(L);
    b2Contact* contact = static_cast<b2Contact*>(wrapper->GetObject());
    if (!contact)
    {
        return 0;
    }
    switch (key)
    {
        case kIsTouching: lua_pushboolean(L, contact->IsTouching()); return 1;
        case kIsEnabled: lua_pushboolean(L, contact->IsEnabled()); return 1;
        case kFriction: lua_pushnumber(L, contact->GetFriction()); return 1;
        // bounce is Box2D's restitution.
        case kBounce: lua_pushnumber(L, contact->GetRestitution()); return 1;
        case kTangentSpeed: lua_pushnumber(L, contact->GetTangentSpeed()); return 1;
        default: return 0;
    }
}

int LuaPhysicsContact::NewIndex(lua_State* L)
{
    // A stale contact takes nothing, whatever the key.
    UserdataWrapper* wrapper = CheckWrapper(L);
    if (!wrapper || !wrapper->GetObject())
    {
        return 0;
    }
    const int key = KeyIndex(L);
    b2Contact* contact = static_cast<b2Contact*>(wrapper->GetObject());
    if (!contact)
    {
        return 0;
    }
    if (kIsEnabled == key)
    {
        contact->SetEnabled(LuaArgs::Truth(L, 3));
        return 0;
    }
    // Keys are ordered so that everything below kFriction except kIsEnabled (-1 for unknown, 0 for
    // isTouching) stops here, while friction, bounce and tangentSpeed fall through.
    if (key < kFriction)
    {
        return 0; // isTouching and unknown keys are read-only
    }
    // A value that is no number reads as 0, as Lua converts it; NaN and
    // infinities would reach the solver and spread into the bodies.
    const float value = float(lua_tonumber(L, 3));
    // Example: "abc" is written as 0, while math.huge is logged and leaves the contact unchanged.
    if (!std::isfinite(value))
    {
        LuaArgs::WarnProperty(L, 3, kKeys[key], LuaArgs::kNotFinite, "number", &LuaArgs::kFinite);
        return 0;
    }
    switch (key)
    {
        case kFriction: contact->SetFriction(value); break;
        case kBounce: contact->SetRestitution(value); break;
        // Only kTangentSpeed reaches this branch.
        default: contact->SetTangentSpeed(value); break;
    }
    return 0;
}

int LuaPhysicsContact::Finalize(lua_State* L)
{
    // Deletes the wrapper made by Wrap when Lua collects its userdata.
    delete static_cast<UserdataWrapper*>(Lua::ToUserdata(L, 1));
    return 0;
}

} // namespace Kel
