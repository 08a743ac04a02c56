/*
 * Turns a notification's type and application state into a Lua event table named "notification"
 * and hands it to the global Runtime's dispatchEvent. Push builds the table, PrepareDispatch
 * stacks the function, Runtime and the table, and Dispatch makes the call only when that
 * preparation pushed something.
 */
#include "NotificationEvent.h"

namespace Zolvin {

const char NotificationEvent::kName[] = "notification";

const char* NotificationEvent::StringForType(int type)
{
    switch (type)
    {
        case kRemote: return "remote";
        case kRemoteRegistration: return "remoteRegistration";
        // Every value other than the two remote kinds reads "local", kLocal and out-of-range
        // numbers alike.
        default: return "local";
    }
}

const char* NotificationEvent::StringForApplicationState(int state)
{
    switch (state)
    {
        case kActive: return "active";
        case kInactive: return "inactive";
        default: return "background";
    }
}

int NotificationEvent::Push(lua_State* L) const
{
    ZolvinLuaNewEvent(L, Name());
    lua_pushstring(L, StringForType(fType));
    lua_setfield(L, -2, ZolvinEventTypeKey());
    lua_pushstring(L, StringForApplicationState(fApplicationState));
    lua_setfield(L, -2, "applicationState");
    return 1;
}

int NotificationEvent::PrepareDispatch(lua_State* L) const
{
    lua_getglobal(L, "Runtime");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "dispatchEvent");
    // This moves dispatchEvent below Runtime, so the stack reads function, Runtime, event and the
    // call passes Runtime as self, as Runtime:dispatchEvent(event) would.
    lua_insert(L, -2);
    Push(L);
    return 2;
}

void NotificationEvent::Dispatch(lua_State* L) const
{
    const int nargs = PrepareDispatch(L);
    if (nargs > 0)
    {
        ZolvinLuaDoCall(L, nargs, 0);
    }
}

void NotificationEvent::CopyField(lua_State* L, ZolvinValue dictionary, const char* key, const char* field)
{
    ZolvinValue value = ZolvinValueDictionaryGetString(dictionary, key);
    const ZolvinValueKind kind = ZolvinValueGetKind(value);
    if (kZolvinValueString == kind || kZolvinValueDictionary == kind)
    {
        SetValueField(L, value, field);
    }
}

void NotificationEvent::SetValueField(lua_State* L, ZolvinValue value, const char* field)
{
    if (value && ZolvinLuaPushValue(L, value) > 0)
    {
        lua_setfield(L, -2, field);
    }
}

} // namespace Zolvin
