/*
 * Binds each game controller to an input device in the manager and installs per-controller
 * handlers that turn its buttons, pause press, sticks and motion into engine events sent through
 * Dispatch to the runtime. Start must succeed before anything else acts: it binds the controllers
 * already present with sendEvent false, then registers connect and disconnect callbacks that pass
 * sendEvent true. The handlers capture this and the device as raw pointers, so Stop, which the
 * destructor also calls, clears them and cancels the delayed menu release. Poll only pumps the
 * shared controller list while started.
 */
#include "platform/ios/AppleInputMFiDeviceListener.h"

#include "platform/ios/AppleGameInputDevice.h"
#include "platform/ios/AppleGameInputDeviceManager.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Events/AccelerometerEvent.h"
#include "Events/AxisEvent.h"
#include "Events/InputDeviceStatusEvent.h"
#include "Events/KeyEvent.h"
#include "Input/InputAxisType.h"
#include "Input/InputDeviceType.h"
#include "Input/PlatformInputAxis.h"
#include "Platform/MPlatformDevice.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <memory>

namespace Kel {

namespace {

// The key name and key code sent for one controller button.
struct ButtonKey
{
    const char* name;
    int code;
};

// By KitGameController::Button.
const ButtonKey kButtonKeys[KitGameController::kButtonCount] = {
    { "buttonA", 2 },
    { "buttonB", 3 },
    { "buttonX", 4 },
    { "buttonY", 5 },
    { "leftShoulderButton1", 6 },
    { "leftShoulderButton2", 7 },
    { "rightShoulderButton1", 8 },
    { "rightShoulderButton2", 9 },
    { "left", 10 },
    { "up", 11 },
    { "right", 12 },
    { "down", 13 },
};

const char kMenuKey[] = "menu";
const int kMenuCode = 1;

// By KitGameController::Axis: the axis numbers 1 to 6.
const InputAxisType::Value kAxisTypes[KitGameController::kAxisCount] = {
    InputAxisType::kLeftX, InputAxisType::kLeftY, InputAxisType::kRightX,
    InputAxisType::kRightY, InputAxisType::kLeftTrigger, InputAxisType::kRightTrigger,
};

// The motion state of one binding: no sample and no shake yet.
struct MotionState
{
    bool hasSample = false;
    double lastTime = 0.0;
    // Shakes are spaced more than kShakeInterval apart; the first shake has no earlier time to
    // compare with.
    bool hasShaken = false;
    double lastShakeTime = 0.0;
};

} // anonymous namespace

AppleInputMFiDeviceListener::AppleInputMFiDeviceListener(Runtime* runtime, AppleGameInputDeviceManager* manager)
:   fRuntime(runtime),
    fManager(manager),
    fStarted(false)
{
}

AppleInputMFiDeviceListener::~AppleInputMFiDeviceListener()
{
    Stop();
}

void AppleInputMFiDeviceListener::Start()
{
    // Without a manager there is nowhere to put devices; a second Start does nothing.
    if (fStarted || !fManager)
    {
        return;
    }
    KitGameControllers& controllers = KitGameControllers::Shared();
    if (!controllers.Start())
    {
        // fStarted stays false here, so Stop and Poll do nothing afterwards.
        return; // no controller support: remotes' presses go through the view
    }
    fStarted = true;
    controllers.AddObserver(this, [this](KitGameController& c) { ControllerConnected(c, true); },
                            [this](KitGameController& c) { ControllerDisconnected(c); });
    // Controllers present before Start get devices silently; only later connections send status
    // events.
    for (KitGameController* c : controllers.Controllers())
    {
        ControllerConnected(*c, false);
    }
}

void AppleInputMFiDeviceListener::Stop()
{
    if (!fStarted)
    {
        return;
    }
    fStarted = false;
    // Drops a menu release still waiting, whose lambda holds this.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    KitGameControllers& controllers = KitGameControllers::Shared();
    controllers.RemoveObserver(this);
    // Clearing every listed controller's handlers keeps lambdas that capture this and device
    // pointers from firing after Stop.
    for (KitGameController* c : controllers.Controllers())
    {
        c->ClearHandlers();
    }
}

void AppleInputMFiDeviceListener::Poll()
{
    if (fStarted)
    {
        KitGameControllers::Shared().Pump();
    }
}

void AppleInputMFiDeviceListener::Dispatch(const MEvent& event)
{
    // With no runtime the event is dropped.
    if (fRuntime)
    {
        fRuntime->DispatchEvent(event);
    }
}

void AppleInputMFiDeviceListener::ControllerConnected(KitGameController& controller, bool sendEvent)
{
    AppleGameInputDevice* device = fManager->FindByController(controller);
    bool reconfigured = false;
    // Three cases: a found device on a non-HID driver is reused as it is; a found HID device is
    // switched to the MFi driver with a fresh player index; otherwise a new gamepad device is
    // added.
    if (device && AppleGameInputDevice::kHIDDriver != device->GetDriverKind())
    {
        // A returning controller keeps its device and player.
    }
    else if (device)
    {
        device->SetDriverKind(AppleGameInputDevice::kMFiDriver);
        device->SetPlayerIndex(fManager->NextPlayerIndex());
        reconfigured = true;
    }
    else
    {
        fManager->SetPendingDriverKind(AppleGameInputDevice::kMFiDriver);
        // If Add does not yield an AppleGameInputDevice, the controller stays unbound and no event
        // is sent.
        device = dynamic_cast<AppleGameInputDevice*>(fManager->Add(InputDeviceType::kTypeGamepad));
        if (!device)
        {
            return;
        }
        device->SetPlayerIndex(fManager->NextPlayerIndex());
    }

    // The controller shows the device's player index, so a reused device keeps its number.
    controller.SetPlayerIndex(device->GetPlayerIndex());
    device->Bind(&controller);
    device->SetPermanentId(std::string()); // controllers have no persistent identifier here
    device->SetConnectionState(InputDeviceConnectionState::FromIntegerValue(InputDeviceConnectionState::kConnected));
    device->SetName(controller.GetName().empty() ? "MFi Controller" : controller.GetName());
    // WireHandlers adds all axes again for extended gamepads, so old ones are removed first; a
    // reconnect would otherwise double them.
    device->RemoveAllAxes();
    WireHandlers(controller, device);

    if (sendEvent)
    {
        // The two flags are opposite: a device taken over from the HID driver sends (false, true),
        // a new or returning one (true, false).
        InputDeviceStatusEvent event(device, !reconfigured, reconfigured);
        Dispatch(event);
    }
}

void AppleInputMFiDeviceListener::ControllerDisconnected(KitGameController& controller)
{
    AppleGameInputDevice* device = fManager->FindByController(controller);
    if (!device)
    {
        return;
    }
    device->SetConnectionState(InputDeviceConnectionState::FromIntegerValue(InputDeviceConnectionState::kDisconnected));
    // The device stays in the manager, marked disconnected and unbound from the controller.
    device->Bind(nullptr);
    InputDeviceStatusEvent event(device, true, false);
    Dispatch(event);
}

void AppleInputMFiDeviceListener::WireHandlers(KitGameController& controller, AppleGameInputDevice* device)
{
    // Handlers left from an earlier binding are dropped before new ones are set.
    controller.ClearHandlers();
    controller.SetPausedHandler([this, device]() {
        KeyEvent down(device, KeyEvent::kDown, kMenuKey, kMenuCode, false, false, false, false);
        Dispatch(down);
        // The release follows one run-loop turn later; Stop cancels it.
        KitRunLoop::Main().PerformAfterDelay(this, 0.0, [this, device]() {
            KeyEvent up(device, KeyEvent::kUp, kMenuKey, kMenuCode, false, false, false, false);
            Dispatch(up);
        });
    });

    // Only extended gamepads report triggers and axes; the profile name records which kind was
    // bound.
    const bool extended = controller.HasExtendedGamepad();
    device->SetProfileName(extended ? "extendedGamepad" : "gamepad");
    controller.SetButtonHandler([this, device, extended](KitGameController::Button button, bool pressed) {
        // On a plain gamepad, trigger presses are dropped.
        if (!extended && (KitGameController::kLeftTrigger == button || KitGameController::kRightTrigger == button))
        {
            return;
        }
        // The button value indexes kButtonKeys directly, so the table order must follow
        // KitGameController::Button; e.g. button value 0 sends "buttonA" with code 2.
        const ButtonKey& key = kButtonKeys[button];
        KeyEvent event(device, pressed ? KeyEvent::kDown : KeyEvent::kUp, key.name, key.code, false, false, false, false);
        Dispatch(event);
    });
    if (extended)
    {
        // Axes are added in kAxisTypes order, so the axis for Axis value a has number a + 1; e.g.
        // value 0 is axis 1, of type kLeftX.
        for (int a = 0; a < KitGameController::kAxisCount; ++a)
        {
            PlatformInputAxis* axis = device->AddAxis();
            axis->SetType(InputAxisType::Of(kAxisTypes[a]));
        }
        controller.SetAxisHandler([this, device](KitGameController::Axis a, float value) {
            PlatformInputAxis* axis = device->GetAxes().GetByAxisNumber((int)a + 1);
            AxisEvent event(device, axis, value);
            Dispatch(event);
        });
    }
    if (controller.HasMotion())
    {
        // Each binding gets its own state, kept alive by the handler that captures it; rewiring
        // starts again with no sample.
        auto state = std::make_shared<MotionState>();
        controller.SetMotionHandler([this, device, state](const double gravity[3], const double user[3]) {
            // Motion is read only while the platform device notifies accelerometer events.
            if (!fRuntime || !fRuntime->GetPlatform().GetDevice().DoesNotify(MPlatformDevice::kAccelerometerEvent))
            {
                return;
            }
            double raw[3];
            for (int i = 0; i < 3; ++i)
            {
                // raw is the total acceleration: gravity plus the user's own.
                raw[i] = gravity[i] + user[i];
            }
            const double now = KitClock::Now();
            // The squared length of the user acceleration is compared with 4.0, so a shake needs a
            // length of at least 2; e.g. (1.5, 1.5, 0) gives 4.5 and counts if more than 0.5 s has
            // passed since the last shake.
            const double magnitude2 = user[0] * user[0] + user[1] * user[1] + user[2] * user[2];
            bool isShake = false;
            if (magnitude2 >= 4.0 && (!state->hasShaken || now > state->lastShakeTime + kShakeInterval))
            {
                isShake = true;
                state->hasShaken = true;
                state->lastShakeTime = now;
            }
            // The first sample sends no event and only sets the time, since there is no interval
            // yet.
            if (!state->hasSample)
            {
                state->hasSample = true;
                state->lastTime = now;
                return;
            }
            // The interval is the time since the previous sample; e.g. samples at 10.00 and 10.02
            // give 0.02.
            AccelerometerEvent event(gravity, user, raw, isShake, now - state->lastTime, device);
            state->lastTime = now;
            Dispatch(event);
        });
    }
}

} // namespace Kel
