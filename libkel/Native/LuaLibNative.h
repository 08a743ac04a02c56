// Kel::LuaLibNative: the `native` Lua library, the game's road to the host's
// own interface: alerts, the activity indicator, web popups, native text
// fields, text boxes and other views laid over the scene, fonts, the
// keyboard focus, named popups (mail, SMS, store pages), host properties
// and file-backup attributes. Each function checks its arguments and asks
// the platform (Kel::MPlatform); native views are PlatformDisplayObjects.
//
// Alerts: "native.Alert" userdata hold the platform's alert handle until
// the alert is cancelled through them, so an alert is cancelled at most
// once; the platform never reuses a handle, so a finished alert's handle
// cancels nothing.
#ifndef KEL_NATIVE_LUA_LIB_NATIVE_H
#define KEL_NATIVE_LUA_LIB_NATIVE_H

struct lua_State;

namespace Kel {

class LuaResource;
class MPlatform;
class PlatformFont;

class LuaLibNative
{
public:
    static const char kAlertMetatableName[];

    static int Open(lua_State* L);

    // The platform reports an alert that closed: buttonIndex from 0. The
    // listener gets a "completion" event with index buttonIndex + 1 and
    // action "cancelled" or "clicked".
    static void OnAlertComplete(LuaResource& listener, int buttonIndex, bool cancelled);
};

} // namespace Kel

#endif
