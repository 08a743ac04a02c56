// Kel::PlatformInputDevice: an input device as the game sees it: its
// descriptor ("gamepad 1"), names and identifiers, player number,
// connection state and axes (owned), and its Lua face, the userdata
// "InputDevice". The host derives from it and answers the virtual
// operations; the base answers "nothing known".
//
// The Lua userdata is made on first push into a state and reused; its
// garbage collection only forgets it (the device belongs to its manager).
// A device that goes while its state lives leaves the userdata empty: its
// fields then read nil.
#ifndef KEL_INPUT_PLATFORMINPUTDEVICE_H
#define KEL_INPUT_PLATFORMINPUTDEVICE_H

#include "Input/InputAxisCollection.h"
#include "Input/InputDeviceConnectionState.h"
#include "Input/InputDeviceDescriptor.h"
#include "Input/ReadOnlyInputAxisCollection.h"

struct lua_State;

namespace Kel {

class PlatformInputAxis;

class PlatformInputDevice
{
public:
    static const char kMetatableName[]; // "InputDevice"

    explicit PlatformInputDevice(const InputDeviceDescriptor& descriptor);
    virtual ~PlatformInputDevice();
    PlatformInputDevice(const PlatformInputDevice&) = delete;
    PlatformInputDevice& operator=(const PlatformInputDevice&) = delete;

    const InputDeviceDescriptor& GetDescriptor() const { return fDescriptor; }
    const ReadOnlyInputAxisCollection& GetAxes() const { return fReadOnlyAxes; }
    // A new axis numbered one above the last.
    PlatformInputAxis* AddAxis();
    void RemoveAllAxes();

    virtual const char* GetProductName() const { return nullptr; }
    virtual const char* GetDisplayName() const { return nullptr; }
    virtual const char* GetPermanentStringId() const { return nullptr; }
    virtual const char* GetDriverName() const { return nullptr; }
    virtual int GetPlayerNumber() const { return 0; }
    virtual InputDeviceConnectionState GetConnectionState() const { return InputDeviceConnectionState(); }
    virtual bool CanVibrate() const { return false; }
    virtual void Vibrate() {}

    // Pushes the device's "InputDevice" userdata.
    void PushTo(lua_State* L);

protected:
    virtual PlatformInputAxis* CreateAxisUsing(const InputAxisDescriptor& descriptor);
    virtual void DestroyAxis(PlatformInputAxis* axis);
    // The Lua fields: the number of values pushed (0: nil).
    virtual int OnAccessingField(lua_State* L, const char* key);
    virtual bool OnAssigningField(lua_State* L, const char* key, int valueIndex);

private:
    void ForgetUserdata();
    static PlatformInputDevice* CheckDevice(lua_State* L, int index);
    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Collect(lua_State* L);
    static int VibrateFunction(lua_State* L);
    static int GetAxesFunction(lua_State* L);

    InputDeviceDescriptor fDescriptor;
    InputAxisCollection fAxes;
    ReadOnlyInputAxisCollection fReadOnlyAxes;
    int fLuaReference; // -2 while there is no userdata
    lua_State* fLuaState;
};

} // namespace Kel

#endif // KEL_INPUT_PLATFORMINPUTDEVICE_H
