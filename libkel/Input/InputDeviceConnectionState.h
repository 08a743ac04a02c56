// Kel::InputDeviceConnectionState: whether an input device is there.
// "disconnected" (the default), "connected", "connecting", "disconnecting".
// Look-ups from anything unknown give "disconnected".
#ifndef KEL_INPUT_INPUTDEVICECONNECTIONSTATE_H
#define KEL_INPUT_INPUTDEVICECONNECTIONSTATE_H

namespace Kel {

class InputDeviceConnectionState
{
public:
    enum Value
    {
        kDisconnected = 0,
        kConnected,
        kConnecting,
        kDisconnecting,
    };

    InputDeviceConnectionState() : fValue(kDisconnected) {}

    static InputDeviceConnectionState FromIntegerValue(int value);
    static InputDeviceConnectionState FromName(const char* name);

    int GetIntegerValue() const { return fValue; }
    const char* GetName() const;
    bool IsConnected() const { return kConnected == fValue; }

    bool operator==(const InputDeviceConnectionState& other) const { return fValue == other.fValue; }
    bool operator!=(const InputDeviceConnectionState& other) const { return fValue != other.fValue; }

private:
    explicit InputDeviceConnectionState(Value value) : fValue(value) {}

    Value fValue;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTDEVICECONNECTIONSTATE_H
