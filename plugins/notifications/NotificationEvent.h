// Zolvin::NotificationEvent: a "notification" event made from a system
// message, pushed as a Lua table and dispatched to the listeners of the
// global Runtime. Made on the stack, used once; not an engine event.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONEVENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONEVENT_H

#include "ZolvinPlugin.h"

namespace Zolvin {

class NotificationEvent
{
public:
    enum _Type : unsigned char
    {
        kLocal = 0,
        kRemote = 1,
        kRemoteRegistration = 2,
    };
    enum _ApplicationState : unsigned char
    {
        kBackground = 0,
        kActive = 1,
        kInactive = 2,
    };

    static const char kName[]; // "notification"

    NotificationEvent(_Type type, _ApplicationState state) : fType(type), fApplicationState(state) {}
    virtual ~NotificationEvent() = default;

    virtual const char* Name() const { return kName; }
    // Pushes the event table; answers 1.
    virtual int Push(lua_State* L) const;
    // Pushes Runtime.dispatchEvent, Runtime and the event; answers the
    // argument count (2), or 0 with nothing pushed when Runtime is no table.
    virtual int PrepareDispatch(lua_State* L) const;
    // Calls Runtime:dispatchEvent(event) through the engine's protected
    // call: a listener's error is reported, never raised here.
    virtual void Dispatch(lua_State* L) const;

    static const char* StringForType(int type);
    static const char* StringForApplicationState(int state);

protected:
    // The field-copy rule: a string value sets the field to its text, a
    // dictionary to its table; anything else leaves it unset. The event
    // table is on the stack top.
    static void CopyField(lua_State* L, ZolvinValue dictionary, const char* key, const char* field);
    // Sets the field to the converted value when it converts.
    static void SetValueField(lua_State* L, ZolvinValue value, const char* field);

private:
    _Type fType;
    _ApplicationState fApplicationState;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONEVENT_H
