/*
 * Builds the "key" event table and delivers it to Runtime for one result, which is kept as whether
 * a listener handled the key.
 */
#include "Events/KeyEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char KeyEvent::kName[] = "key";

KeyEvent::KeyEvent(PlatformInputDevice* device, int phase, const char* keyName, int nativeKeyCode,
                   bool isShiftDown, bool isAltDown, bool isCtrlDown, bool isCommandDown)
:   fDevice(device),
    fPhase(phase),
    fKeyName(keyName),
    fNativeKeyCode(nativeKeyCode),
    fIsShiftDown(isShiftDown),
    fIsAltDown(isAltDown),
    fIsCtrlDown(isCtrlDown),
    fIsCommandDown(isCommandDown),
    fResult(false)
{
}

const char* KeyEvent::Name() const
{
    return kName;
}

int KeyEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    if (fDevice)
    {
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
        // With a device, the descriptor joins the device's invariant name and the key name. Device
        // "pad1" with key "buttonA" gives "pad1: buttonA", and a null key name gives "pad1: ".
        lua_pushfstring(L, "%s: %s", fDevice->GetDescriptor().GetInvariantName(), fKeyName ? fKeyName : "");
        lua_setfield(L, -2, "descriptor");
    }
    else
    {
        // Without a device, the descriptor is just the key name, and it is absent when that name
        // is null.
        SetString(L, "descriptor", fKeyName);
    }
    // Phases other than down and up are reported as "unknown" rather than left out.
    SetString(L, "phase", fPhase == kDown ? "down" : (fPhase == kUp ? "up" : "unknown"));
    SetString(L, "keyName", fKeyName);
    SetInteger(L, "nativeKeyCode", fNativeKeyCode);
    SetBoolean(L, "isShiftDown", fIsShiftDown);
    SetBoolean(L, "isAltDown", fIsAltDown);
    SetBoolean(L, "isCtrlDown", fIsCtrlDown);
    SetBoolean(L, "isCommandDown", fIsCommandDown);
    return 1;
}

void KeyEvent::Dispatch(lua_State* L, Runtime&) const
{
    DispatchToRuntime(L, *this, 1);
    // Any truthy return counts as handled; a failed delivery yields nil, and so false.
    fResult = lua_toboolean(L, -1);
    lua_pop(L, 1);
}

} // namespace Kel
