// Kel::AppleInputMFiDeviceListener: binds game controllers to input devices
// and turns their input into engine events: buttons into "key", sticks and
// triggers into "axis", motion into "accelerometer" (while accelerometer
// events are on), connections into "inputDeviceStatus".
//
// Start binds the controllers already present without status events, then
// watches connections. The pause button sends "menu" down at once and up
// one run-loop turn later; Stop cancels a release still waiting, so that it
// never reaches a runtime that is gone, and unhooks every controller.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_APPLEINPUTMFIDEVICELISTENER_H
#define KEL_PLATFORM_IOS_APPLEINPUTMFIDEVICELISTENER_H

namespace Kel {

class AppleGameInputDevice;
class AppleGameInputDeviceManager;
class KitGameController;
class Runtime;

class AppleInputMFiDeviceListener
{
public:
    static constexpr double kShakeInterval = 0.5;

    AppleInputMFiDeviceListener(Runtime* runtime, AppleGameInputDeviceManager* manager);
    ~AppleInputMFiDeviceListener();
    AppleInputMFiDeviceListener(const AppleInputMFiDeviceListener&) = delete;
    AppleInputMFiDeviceListener& operator=(const AppleInputMFiDeviceListener&) = delete;

    void Start();
    void Stop();
    bool IsStarted() const { return fStarted; }
    // Headless: the host's once-per-frame look at the controllers.
    void Poll();

    void ControllerConnected(KitGameController& controller, bool sendEvent);
    void ControllerDisconnected(KitGameController& controller);

private:
    void Dispatch(const class MEvent& event);
    void WireHandlers(KitGameController& controller, AppleGameInputDevice* device);
    void Motion(AppleGameInputDevice* device, const double gravity[3], const double user[3]);

    Runtime* fRuntime;
    AppleGameInputDeviceManager* fManager;
    bool fStarted;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEINPUTMFIDEVICELISTENER_H
