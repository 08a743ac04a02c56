/*
 * Wraps one opened SDL game controller and turns its button, axis and sensor events into calls to
 * the handlers the host sets. The constructor probes the controller once: it counts as extended
 * only with every SDL axis, and it has motion when motion is scripted or its accelerometer could
 * be enabled. HandleSDLEvent dispatches by event type. Accelerometer samples are split into
 * gravity and user acceleration before they reach Motion, which scripted samples call directly.
 */
#include "platform/ios/kit/KitGameController.h"

#include <SDL.h>

#include <algorithm>

namespace Kel {

namespace {

// False for SDL buttons that have no Button, so the caller reports nothing for them.
bool ButtonOf(uint8_t sdlButton, KitGameController::Button& out)
{
    switch (sdlButton)
    {
        case SDL_CONTROLLER_BUTTON_A: out = KitGameController::kButtonA; return true;
        case SDL_CONTROLLER_BUTTON_B: out = KitGameController::kButtonB; return true;
        case SDL_CONTROLLER_BUTTON_X: out = KitGameController::kButtonX; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = KitGameController::kButtonY; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = KitGameController::kLeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = KitGameController::kRightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = KitGameController::kDpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = KitGameController::kDpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = KitGameController::kDpadRight; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = KitGameController::kDpadDown; return true;
        default: return false; // BACK, GUIDE, stick clicks and the rest are not reported
    }
}

} // anonymous namespace

KitGameController::KitGameController(SDL_GameController* controller, int32_t instanceId, bool scriptedMotion)
:   fController(controller),
    fInstanceId(instanceId),
    fExtended(true),
    fHasMotion(scriptedMotion),
    fHasAccelerometer(false),
    fPlayerIndex(-1),
    fTriggerDown{ false, false },
    fGravity{ 0.0, 0.0, 0.0 }
{
    const char* name = controller ? SDL_GameControllerName(controller) : nullptr;
    fName = name ? name : "";
    // One missing axis among SDL's full set, or no controller at all, leaves only the plain
    // profile.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    {
        if (!controller || !SDL_GameControllerHasAxis(controller, (SDL_GameControllerAxis)a))
        {
            fExtended = false;
        }
    }
    // SDL returns 0 when enabling succeeds; only then is the accelerometer used for motion.
    if (controller && SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
        0 == SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE))
    {
        fHasAccelerometer = true;
        fHasMotion = true;
    }
}

KitGameController::~KitGameController()
{
    // The SDL controller is owned here and closed with this object.
    if (fController)
    {
        SDL_GameControllerClose(fController);
    }
}

void KitGameController::SetPlayerIndex(int index)
{
    // The index is kept even when there is no SDL controller to forward it to.
    fPlayerIndex = index;
    if (fController)
    {
        SDL_GameControllerSetPlayerIndex(fController, index);
    }
}

void KitGameController::ClearHandlers()
{
    fButtonHandler = nullptr;
    fAxisHandler = nullptr;
    fPausedHandler = nullptr;
    fMotionHandler = nullptr;
}

void KitGameController::HandleSDLEvent(const SDL_Event& e)
{
    switch (e.type)
    {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            const bool pressed = SDL_CONTROLLERBUTTONDOWN == e.type;
            // START is checked before ButtonOf, which has no case for it.
            if (SDL_CONTROLLER_BUTTON_START == e.cbutton.button)
            {
                // The pause button: only its press counts.
                if (pressed && fPausedHandler)
                {
                    fPausedHandler();
                }
                return;
            }
            Button button;
            if (ButtonOf(e.cbutton.button, button) && fButtonHandler)
            {
                fButtonHandler(button, pressed);
            }
            return;
        }
        case SDL_CONTROLLERAXISMOTION:
        {
            // SDL axes span -32768..32767, so -32768 lands just below -1 until the clamp below.
            const float scaled = (float)e.caxis.value / 32767.f;
            Axis axis;
            float value;
            switch (e.caxis.axis)
            {
                case SDL_CONTROLLER_AXIS_LEFTX: axis = kLeftX; value = scaled; break;
                // SDL's y grows downward; negating it makes up positive, e.g. -32767 becomes 1.
                case SDL_CONTROLLER_AXIS_LEFTY: axis = kLeftY; value = 0.f - scaled; break;
                case SDL_CONTROLLER_AXIS_RIGHTX: axis = kRightX; value = scaled; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: axis = kRightY; value = 0.f - scaled; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = kLeftTriggerValue; value = scaled; break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = kRightTriggerValue; value = scaled; break;
                default: return;
            }
            const bool trigger = kLeftTriggerValue == axis || kRightTriggerValue == axis;
            value = std::min(1.f, std::max(trigger ? 0.f : -1.f, value));
            // Values are clamped even so, but a non-extended pad reports neither axes nor trigger
            // presses.
            if (!fExtended)
            {
                return; // the plain gamepad profile has no axes and no trigger buttons
            }
            if (fAxisHandler)
            {
                fAxisHandler(axis, value);
            }
            if (trigger)
            {
                const int t = kLeftTriggerValue == axis ? 0 : 1;
                // Hysteresis: a released trigger goes down at 0.5, and a pressed one stays down
                // until it falls below 0.4. For example, 0.6 and then 0.45 stays pressed, and 0.39
                // releases it.
                const bool down = fTriggerDown[t] ? value >= kTriggerReleaseThreshold : value >= kTriggerPressThreshold;
                if (down != fTriggerDown[t])
                {
                    fTriggerDown[t] = down;
                    if (fButtonHandler)
                    {
                        fButtonHandler(0 == t ? kLeftTrigger : kRightTrigger, down);
                    }
                }
            }
            return;
        }
        case SDL_CONTROLLERSENSORUPDATE:
            // Sensor updates matter only when the constructor enabled the accelerometer.
            if (fHasAccelerometer && SDL_SENSOR_ACCEL == e.csensor.sensor)
            {
                AccelerometerSample(e.csensor.data);
            }
            return;
        default:
            return;
    }
}

void KitGameController::AccelerometerSample(const float ms2[3])
{
    double user[3];
    for (int i = 0; i < 3; ++i)
    {
        const double raw = ms2[i] / SDL_STANDARD_GRAVITY;
        // Low-pass filter. From rest, a steady 1 g on an axis gives gravity 0.1 and then 0.19, and
        // user acceleration 0.9 and then 0.81.
        fGravity[i] = 0.9 * fGravity[i] + 0.1 * raw;
        user[i] = raw - fGravity[i];
    }
    const double gravity[3] = { fGravity[0], fGravity[1], fGravity[2] };
    Motion(gravity, user);
}

void KitGameController::Motion(const double gravity[3], const double user[3])
{
    // Without motion or a handler, the sample is dropped.
    if (fHasMotion && fMotionHandler)
    {
        fMotionHandler(gravity, user);
    }
}

} // namespace Kel
