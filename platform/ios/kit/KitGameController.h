// Kel::KitGameController: one game controller that SDL can map, the
// counterpart of a controller object with its gamepad profiles, player
// index and input handlers.
//
// What SDL reports is turned into what the handlers see:
//   - buttons A, B, X, Y, the shoulders and the d-pad as pressed-changed;
//     START is the pause button: its press calls the paused handler, its
//     release nothing; BACK, GUIDE and stick clicks are not reported;
//   - sticks as value / 32767 clamped to [-1, 1], y negated so that up is
//     positive; triggers as value / 32767 in [0, 1], and as buttons that go
//     down at 0.5 and up below 0.4 (so a trigger resting near the middle
//     does not chatter);
//   - motion, when the controller has an accelerometer: raw = its m/s^2 /
//     standard gravity; gravity follows raw through the 0.9/0.1 low-pass
//     filter and the user's acceleration is raw - gravity (SDL does not
//     split them).
// The extended profile needs all six axes; every mapped controller has the
// plain gamepad profile.
//
// Main thread only. Made and deleted by KitGameControllers.
#ifndef KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLER_H
#define KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLER_H

#include <cstdint>
#include <functional>
#include <string>

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace Kel {

class KitGameController
{
public:
    enum Button
    {
        kButtonA = 0,
        kButtonB,
        kButtonX,
        kButtonY,
        kLeftShoulder,
        kLeftTrigger,
        kRightShoulder,
        kRightTrigger,
        kDpadLeft,
        kDpadUp,
        kDpadRight,
        kDpadDown,

        kButtonCount
    };
    enum Axis
    {
        kLeftX = 0,
        kLeftY,
        kRightX,
        kRightY,
        kLeftTriggerValue,
        kRightTriggerValue,

        kAxisCount
    };

    static constexpr float kTriggerPressThreshold = 0.5f;
    static constexpr float kTriggerReleaseThreshold = 0.4f;

    using ButtonHandler = std::function<void(Button, bool pressed)>;
    using AxisHandler = std::function<void(Axis, float value)>;
    using PausedHandler = std::function<void()>;
    // Gravity and the user's acceleration, in g.
    using MotionHandler = std::function<void(const double gravity[3], const double user[3])>;

    KitGameController(SDL_GameController* controller, int32_t instanceId, bool scriptedMotion);
    ~KitGameController();
    KitGameController(const KitGameController&) = delete;
    KitGameController& operator=(const KitGameController&) = delete;

    int32_t GetInstanceId() const { return fInstanceId; }
    // SDL's name of the controller ("" when it has none).
    const std::string& GetName() const { return fName; }
    bool HasExtendedGamepad() const { return fExtended; }
    bool HasGamepad() const { return true; }
    bool HasMotion() const { return fHasMotion; }

    int GetPlayerIndex() const { return fPlayerIndex; }
    void SetPlayerIndex(int index);

    void SetButtonHandler(ButtonHandler h) { fButtonHandler = std::move(h); }
    void SetAxisHandler(AxisHandler h) { fAxisHandler = std::move(h); }
    void SetPausedHandler(PausedHandler h) { fPausedHandler = std::move(h); }
    void SetMotionHandler(MotionHandler h) { fMotionHandler = std::move(h); }
    void ClearHandlers();

    // An SDL controller event of this controller.
    void HandleSDLEvent(const SDL_Event& event);
    // A motion sample in g (scripted motion, or SDL's accelerometer).
    void Motion(const double gravity[3], const double user[3]);

private:
    void AccelerometerSample(const float metersPerSecondSquared[3]);

    SDL_GameController* fController;
    int32_t fInstanceId;
    std::string fName;
    bool fExtended;
    bool fHasMotion;
    bool fHasAccelerometer;
    int fPlayerIndex;
    bool fTriggerDown[2];
    double fGravity[3];
    ButtonHandler fButtonHandler;
    AxisHandler fAxisHandler;
    PausedHandler fPausedHandler;
    MotionHandler fMotionHandler;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLER_H
