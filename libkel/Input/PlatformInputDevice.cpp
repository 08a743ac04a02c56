/*
 * Ties a host device to one Lua userdata holding a pointer back to it, kept alive by a registry
 * reference so each push into the same state yields the same Lua value. The userdata's __index
 * routes reads through OnAccessingField, which calls the virtual getters, and __newindex through
 * OnAssigningField. ForgetUserdata and Collect keep both sides in step: the first empties the
 * userdata when the device goes or moves to another state, the second drops the reference when Lua
 * finalizes the userdata. Axes come from virtual hooks, numbered from 1.
 */
#include "Input/PlatformInputDevice.h"

#include "Input/PlatformInputAxis.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// The value of Lua's LUA_NOREF, which luaL_ref never returns, so it cannot collide with a live
// reference.
const int kNoReference = -2;

} // anonymous namespace

const char PlatformInputDevice::kMetatableName[] = "InputDevice";

// fAxes is declared before fReadOnlyAxes, so it exists when the read-only view takes its address.
PlatformInputDevice::PlatformInputDevice(const InputDeviceDescriptor& descriptor)
:   fDescriptor(descriptor),
    fAxes(descriptor.GetAllocator()),
    fReadOnlyAxes(&fAxes),
    fLuaReference(kNoReference),
    fLuaState(nullptr)
{
}

PlatformInputDevice::~PlatformInputDevice()
{
    // Runs first so no userdata keeps pointing at this device once it is gone.
    ForgetUserdata();
    for (int i = fAxes.GetCount() - 1; i >= 0; --i)
    {
        // A virtual DestroyAxis call here would run the base version anyway, since the derived
        // part is already destroyed.
        delete fAxes.GetByIndex(i);
    }
    fAxes.Clear();
}

void PlatformInputDevice::ForgetUserdata()
{
    // The state still lives (its collection would have forgotten the
    // reference): leave its userdata empty rather than dangling.
    if (kNoReference != fLuaReference && fLuaState)
    {
        lua_rawgeti(fLuaState, LUA_REGISTRYINDEX, fLuaReference);
        // Nulls the stored pointer so Index, NewIndex and the handed-out functions see no device.
        if (PlatformInputDevice** p = (PlatformInputDevice**)lua_touserdata(fLuaState, -1))
        {
            *p = nullptr;
        }
        lua_pop(fLuaState, 1);
        // Releasing the slot lets the collector finalize the userdata; Collect then finds a null
        // pointer and does nothing.
        luaL_unref(fLuaState, LUA_REGISTRYINDEX, fLuaReference);
    }
    fLuaReference = kNoReference;
    fLuaState = nullptr;
}

PlatformInputAxis* PlatformInputDevice::AddAxis()
{
    // The new number is one past the count, so a device with two axes gets axis 3; CreateAxisUsing
    // lets a derived device make its own axis class.
    PlatformInputAxis* axis = CreateAxisUsing(InputAxisDescriptor(fDescriptor, fAxes.GetCount() + 1));
    fAxes.Add(axis);
    return axis;
}

void PlatformInputDevice::RemoveAllAxes()
{
    for (int i = fAxes.GetCount() - 1; i >= 0; --i)
    {
        // Each axis goes back through DestroyAxis, pairing with the CreateAxisUsing that made it.
        DestroyAxis(fAxes.GetByIndex(i));
    }
    fAxes.Clear();
}

PlatformInputAxis* PlatformInputDevice::CreateAxisUsing(const InputAxisDescriptor& descriptor)
{
    return new PlatformInputAxis(descriptor);
}

void PlatformInputDevice::DestroyAxis(PlatformInputAxis* axis)
{
    delete axis;
}

void PlatformInputDevice::PushTo(lua_State* L)
{
    // Returning the cached userdata keeps one Lua value per device, so Lua equality and table keys
    // work on it.
    if (kNoReference != fLuaReference && L == fLuaState)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fLuaReference);
        return;
    }
    ForgetUserdata(); // one userdata at a time: another state's goes empty
    // True only when the metatable is new in this state's registry, so the metamethods are set
    // once; either way it is left on the stack.
    if (luaL_newmetatable(L, kMetatableName))
    {
        lua_pushcfunction(L, Index);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, NewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, Collect);
        lua_setfield(L, -2, "__gc");
    }
    PlatformInputDevice** p = (PlatformInputDevice**)lua_newuserdata(L, sizeof(PlatformInputDevice*));
    *p = this;
    // The stack holds metatable, userdata; copying the metatable, setting it and removing the
    // original leaves only the userdata.
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    // luaL_ref pops the copy, so one userdata stays pushed for the caller while the registry keeps
    // it alive.
    lua_pushvalue(L, -1);
    fLuaReference = luaL_ref(L, LUA_REGISTRYINDEX);
    fLuaState = L;
}

int PlatformInputDevice::OnAccessingField(lua_State* L, const char* key)
{
    // Null strings, which the base getters return, read as nil.
    const auto pushText = [L](const char* text) {
        if (text)
        {
            lua_pushstring(L, text);
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    };
    if (0 == strcmp(key, "descriptor"))
    {
        return pushText(fDescriptor.GetInvariantName());
    }
    if (0 == strcmp(key, "type"))
    {
        return pushText(fDescriptor.GetDeviceType().GetInvariantName());
    }
    if (0 == strcmp(key, "productName"))
    {
        return pushText(GetProductName());
    }
    if (0 == strcmp(key, "displayName"))
    {
        return pushText(GetDisplayName());
    }
    if (0 == strcmp(key, "permanentId"))
    {
        return pushText(GetPermanentStringId());
    }
    if (0 == strcmp(key, "playerNumber"))
    {
        const int number = GetPlayerNumber();
        // A number below 1 reads as nil, so the base's 0 means no player.
        if (number < 1)
        {
            return 0;
        }
        lua_pushinteger(L, number);
        return 1;
    }
    if (0 == strcmp(key, "driver"))
    {
        return pushText(GetDriverName());
    }
    if (0 == strcmp(key, "canVibrate"))
    {
        lua_pushboolean(L, CanVibrate());
        return 1;
    }
    if (0 == strcmp(key, "vibrate"))
    {
        // Plain functions, not bound methods: Lua must call them with colon syntax so the userdata
        // arrives as argument 1.
        lua_pushcfunction(L, VibrateFunction);
        return 1;
    }
    if (0 == strcmp(key, "getAxes"))
    {
        lua_pushcfunction(L, GetAxesFunction);
        return 1;
    }
    if (0 == strcmp(key, "connectionState"))
    {
        return pushText(GetConnectionState().GetName());
    }
    if (0 == strcmp(key, "isConnected"))
    {
        lua_pushboolean(L, GetConnectionState().IsConnected());
        return 1;
    }
    // Unknown keys push nothing, which Index turns into nil.
    return 0;
}

bool PlatformInputDevice::OnAssigningField(lua_State*, const char*, int)
{
    // Refuses every assignment; NewIndex ignores the result, so writes are dropped without an
    // error.
    return false;
}

PlatformInputDevice* PlatformInputDevice::CheckDevice(lua_State* L, int index)
{
    // Raises a Lua error for anything that is not an InputDevice userdata, and returns null for an
    // emptied one.
    return *(PlatformInputDevice**)luaL_checkudata(L, index, kMetatableName);
}

int PlatformInputDevice::Index(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    // Number keys are converted to strings; other key types raise a Lua error.
    const char* key = luaL_checkstring(L, 2);
    const int pushed = device ? device->OnAccessingField(L, key) : 0;
    if (pushed > 0)
    {
        return pushed;
    }
    lua_pushnil(L);
    return 1;
}

int PlatformInputDevice::NewIndex(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    const char* key = luaL_checkstring(L, 2);
    if (device)
    {
        // Index 3 is the assigned value in __newindex(userdata, key, value).
        device->OnAssigningField(L, key, 3);
    }
    return 0;
}

int PlatformInputDevice::Collect(lua_State* L)
{
    PlatformInputDevice** p = (PlatformInputDevice**)lua_touserdata(L, 1);
    // Runs when Lua finalizes the userdata, such as at lua_close while the reference is still
    // held; clearing the fields then keeps ForgetUserdata from touching a closed state.
    if (p && *p && (*p)->fLuaState == L)
    {
        (*p)->fLuaReference = kNoReference;
        (*p)->fLuaState = nullptr;
    }
    return 0;
}

int PlatformInputDevice::VibrateFunction(lua_State* L)
{
    if (PlatformInputDevice* device = CheckDevice(L, 1))
    {
        device->Vibrate();
    }
    return 0;
}

int PlatformInputDevice::GetAxesFunction(lua_State* L)
{
    PlatformInputDevice* device = CheckDevice(L, 1);
    const int count = device ? device->fAxes.GetCount() : 0;
    // An array of count axis tables at indices 1 to count, in axis order; an emptied userdata
    // gives an empty table.
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i)
    {
        device->fAxes.GetByIndex(i)->PushTo(L);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

} // namespace Kel
