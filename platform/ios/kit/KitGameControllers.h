// Kel::KitGameControllers: the game controllers SDL can map, the
// counterpart of the controller class with its list of controllers and its
// connect and disconnect notifications.
//
// Start opens SDL's game-controller subsystem (also headless: it needs no
// video) and binds the controllers already present; SDL then still queues
// an added event for each of them, which is dropped, so each is announced
// once. Unmapped joysticks are no controllers. SDL's database can be
// extended with the SDL_GAMECONTROLLERCONFIG environment variable.
//
// Events reach the controllers either from the window's event source
// (HandleSDLEvent) or, without a window, from Pump, which the host calls
// once per frame.
//
// Virtual pads stand in for real ones in replayed input: SDL virtual
// joysticks, attached and driven through SDL's joystick calls, so that they
// take the road of a real pad. A virtual pad's trigger axes rest at -32768
// (SDL maps the full range onto a trigger); SDL's virtual pads have no
// sensors, so their motion is handed to the controller directly, on the
// next pump after the input before it.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLERS_H
#define KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLERS_H

#include "platform/ios/kit/KitGameController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_Joystick;

namespace Kel {

class KitGameControllers
{
public:
    using Observer = std::function<void(KitGameController&)>;

    static KitGameControllers& Shared();

    // False (with SDL's reason logged once) when the subsystem cannot start.
    // Binds the controllers present, without telling the observers (also
    // when it had started before).
    bool Start();
    bool IsStarted() const { return fStarted; }

    // The connected controllers, in the order they came.
    std::vector<KitGameController*> Controllers() const;
    bool HasControllers() const { return !fControllers.empty(); }

    // Connect and disconnect observers by owner. A disconnected controller
    // is deleted after its observers ran.
    void AddObserver(const void* owner, Observer connected, Observer disconnected);
    void RemoveObserver(const void* owner);

    // True when the event was a controller's.
    bool HandleSDLEvent(const SDL_Event& event);
    // Without a window: lets SDL look at its devices and handles the
    // controller events queued since the last pump.
    void Pump();

    // Virtual pads by the name replayed input gives them. False with a
    // reason when the pad cannot be made or is unknown.
    bool AttachVirtual(const std::string& id, bool extended, const std::string& name, std::string& error);
    bool DetachVirtual(const std::string& id);
    bool SetVirtualButton(const std::string& id, KitGameController::Button button, bool down);
    // The pause button.
    bool SetVirtualStart(const std::string& id, bool down);
    // Sticks -1..1 with up positive, triggers 0..1.
    bool SetVirtualAxis(const std::string& id, KitGameController::Axis axis, float value);
    bool VirtualMotion(const std::string& id, const double gravity[3], const double user[3]);

    // Detaches the virtual pads, forgets observers and controllers (between
    // tests and at the end of a run).
    void Reset();

private:
    struct VirtualPad
    {
        _SDL_Joystick* joystick;
        bool extended;
        int32_t instanceId;
    };
    struct Watcher
    {
        const void* owner;
        Observer connected;
        Observer disconnected;
    };
    struct PendingMotion
    {
        int32_t instanceId;
        double gravity[3];
        double user[3];
    };

    KitGameControllers();
    void Added(int deviceIndex, bool notify);
    bool Init();
    void BindPresent();
    void Removed(int32_t instanceId);
    KitGameController* Find(int32_t instanceId) const;

    bool fStarted;
    bool fStartFailed;
    std::vector<std::unique_ptr<KitGameController>> fControllers;
    std::vector<Watcher> fWatchers;
    std::map<std::string, VirtualPad> fVirtualPads;
    std::vector<PendingMotion> fPendingMotion;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGAMECONTROLLERS_H
