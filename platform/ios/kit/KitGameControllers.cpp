/*
 * Keeps the process-wide list of opened SDL game controllers and routes SDL controller events to
 * them by instance id. Start, or the first AttachVirtual, opens SDL's subsystem through Init,
 * which remembers a failure. BindPresent then opens each mapped joystick already present without
 * notifying anyone. Added and Removed keep fControllers up to date and notify watchers from a copy
 * of the watcher list. Virtual pads are SDL virtual joysticks keyed by a string id; their buttons
 * and axes go through SDL, while their motion is queued and delivered on the next Pump.
 */
#include "platform/ios/kit/KitGameControllers.h"

#include "Core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Kel {

namespace {

// The buttons a virtual pad has, in SDL's order: SDL numbers a virtual
// pad's buttons by the set bits of its mask.
const uint32_t kVirtualButtonMask =
    (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B) | (1u << SDL_CONTROLLER_BUTTON_X) |
    (1u << SDL_CONTROLLER_BUTTON_Y) | (1u << SDL_CONTROLLER_BUTTON_START) |
    (1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER) | (1u << SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) |
    (1u << SDL_CONTROLLER_BUTTON_DPAD_UP) | (1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN) |
    (1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT) | (1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// Gives the position of an SDL button among the set bits of the mask, or -1 for a button the mask
// lacks. START has A, B, X and Y below it in the mask (BACK and GUIDE are not in it), so its index
// is 4.
int VirtualButtonIndex(int sdlButton)
{
    if (!(kVirtualButtonMask & (1u << sdlButton)))
    {
        return -1;
    }
    int index = 0;
    for (int b = 0; b < sdlButton; ++b)
    {
        if (kVirtualButtonMask & (1u << b))
        {
            ++index;
        }
    }
    return index;
}

// Maps a Button back to SDL's button number. It gives -1 for the triggers, which SetVirtualButton
// sends as axes.
int SDLButtonOf(KitGameController::Button button)
{
    switch (button)
    {
        case KitGameController::kButtonA: return SDL_CONTROLLER_BUTTON_A;
        case KitGameController::kButtonB: return SDL_CONTROLLER_BUTTON_B;
        case KitGameController::kButtonX: return SDL_CONTROLLER_BUTTON_X;
        case KitGameController::kButtonY: return SDL_CONTROLLER_BUTTON_Y;
        case KitGameController::kLeftShoulder: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case KitGameController::kRightShoulder: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case KitGameController::kDpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case KitGameController::kDpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case KitGameController::kDpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        case KitGameController::kDpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        default: return -1; // the triggers are axes
    }
}

// The device index SDL gives a joystick now (indices shift as pads come
// and go).
int DeviceIndexOf(int32_t instanceId)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId)
        {
            return i;
        }
    }
    return -1;
}

} // anonymous namespace

KitGameControllers& KitGameControllers::Shared()
{
    static KitGameControllers shared;
    return shared;
}

KitGameControllers::KitGameControllers()
:   fStarted(false),
    fStartFailed(false)
{
}

bool KitGameControllers::Start()
{
    if (!Init())
    {
        return false;
    }
    BindPresent();
    return true;
}

bool KitGameControllers::Init()
{
    // Init succeeds or fails once; later calls return the remembered outcome without retrying SDL.
    if (fStarted)
    {
        return true;
    }
    if (fStartFailed)
    {
        return false;
    }
    if (0 != SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER))
    {
        fStartFailed = true;
        Kel_Log("WARNING: game controllers are not available: %s\n", SDL_GetError());
        return false;
    }
    fStarted = true;
    return true;
}

void KitGameControllers::BindPresent()
{
    // The controllers present now are bound without telling the observers;
    // SDL's added events for them come later and find them bound.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        // False skips the connected observers. Added also skips devices that are already bound.
        Added(i, false);
    }
}

std::vector<KitGameController*> KitGameControllers::Controllers() const
{
    std::vector<KitGameController*> out;
    for (const auto& c : fControllers)
    {
        // The pointers stay owned here and are deleted on removal or Reset.
        out.push_back(c.get());
    }
    return out;
}

void KitGameControllers::AddObserver(const void* owner, Observer connected, Observer disconnected)
{
    // Replaces any earlier pair of the same owner, so each owner has at most one watcher.
    RemoveObserver(owner);
    fWatchers.push_back(Watcher{ owner, std::move(connected), std::move(disconnected) });
}

void KitGameControllers::RemoveObserver(const void* owner)
{
    fWatchers.erase(std::remove_if(fWatchers.begin(), fWatchers.end(),
                                   [owner](const Watcher& w) { return w.owner == owner; }),
                    fWatchers.end());
}

KitGameController* KitGameControllers::Find(int32_t instanceId) const
{
    // Linear search by instance id. Null for an unknown id, which callers treat as an event of an
    // unbound device.
    for (const auto& c : fControllers)
    {
        if (c->GetInstanceId() == instanceId)
        {
            return c.get();
        }
    }
    return nullptr;
}

void KitGameControllers::Added(int deviceIndex, bool notify)
{
    if (!SDL_IsGameController(deviceIndex))
    {
        return; // an unmapped joystick is no controller
    }
    const int32_t instanceId = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id is SDL's error value. An id already bound is the added event of a controller
    // that BindPresent took, and it is dropped here.
    if (instanceId < 0 || Find(instanceId))
    {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
    {
        Kel_Log("WARNING: a game controller could not be opened: %s\n", SDL_GetError());
        return;
    }
    // A virtual pad's controller has motion, since its samples come through VirtualMotion rather
    // than a sensor.
    bool scripted = false;
    for (const auto& pad : fVirtualPads)
    {
        scripted = scripted || pad.second.instanceId == instanceId;
    }
    fControllers.emplace_back(new KitGameController(controller, instanceId, scripted));
    KitGameController& added = *fControllers.back();
    if (!notify)
    {
        return;
    }
    // Observers run on a copy, so one may add or remove observers while it is being called.
    const std::vector<Watcher> watchers = fWatchers;
    for (const Watcher& w : watchers)
    {
        if (w.connected)
        {
            w.connected(added);
        }
    }
}

void KitGameControllers::Removed(int32_t instanceId)
{
    auto it = std::find_if(fControllers.begin(), fControllers.end(),
                           [instanceId](const std::unique_ptr<KitGameController>& c) { return c->GetInstanceId() == instanceId; });
    if (it == fControllers.end())
    {
        return;
    }
    // The controller is out of the list before observers run, so Find and Controllers no longer
    // see it. It is deleted when gone leaves scope.
    std::unique_ptr<KitGameController> gone = std::move(*it);
    fControllers.erase(it);
    gone->ClearHandlers();
    const std::vector<Watcher> watchers = fWatchers;
    for (const Watcher& w : watchers)
    {
        if (w.disconnected)
        {
            w.disconnected(*gone);
        }
    }
}

bool KitGameControllers::HandleSDLEvent(const SDL_Event& e)
{
    switch (e.type)
    {
        case SDL_CONTROLLERDEVICEADDED:
            // Before Start the added event is still claimed but binds nothing.
            if (fStarted)
            {
                Added(e.cdevice.which, true); // a device index
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Removed(e.cdevice.which); // an instance id
            return true;
        case SDL_CONTROLLERDEVICEREMAPPED:
            // A remapped controller keeps its binding; the event is only claimed.
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (KitGameController* c = Find(e.cbutton.which))
            {
                c->HandleSDLEvent(e);
            }
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (KitGameController* c = Find(e.caxis.which))
            {
                c->HandleSDLEvent(e);
            }
            return true;
        case SDL_CONTROLLERSENSORUPDATE:
            if (KitGameController* c = Find(e.csensor.which))
            {
                c->HandleSDLEvent(e);
            }
            return true;
        default:
            return false;
    }
}

void KitGameControllers::Pump()
{
    if (!fStarted)
    {
        return;
    }
    // When SDL video is up, the window's event source pumps SDL; without it, this call lets SDL
    // see device changes.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_PumpEvents();
    }
    SDL_Event e;
    // Takes each queued event in SDL's controller range, from axis motion to sensor updates, one
    // at a time.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0)
    {
        HandleSDLEvent(e);
    }
    // Nothing here reads the raw joystick events.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
    // Swapped out first, so motion queued while handlers run waits for the next pump.
    std::vector<PendingMotion> motion;
    motion.swap(fPendingMotion);
    for (const PendingMotion& m : motion)
    {
        if (KitGameController* c = Find(m.instanceId))
        {
            c->Motion(m.gravity, m.user);
        }
    }
}

bool KitGameControllers::AttachVirtual(const std::string& id, bool extended, const std::string& name, std::string& error)
{
    if (!Init())
    {
        error = "game controllers are not available";
        return false;
    }
    // Each id names at most one pad at a time.
    if (fVirtualPads.count(id))
    {
        error = "controller " + id + " is attached already";
        return false;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Eleven buttons, the number of bits in kVirtualButtonMask. An extended pad gets all six axes
    // (mask 0x3f) and a plain one none, which makes its controller non-extended.
    desc.nbuttons = 11;
    desc.button_mask = kVirtualButtonMask;
    desc.naxes = extended ? 6 : 0;
    desc.axis_mask = extended ? 0x3f : 0;
    // An empty name leaves naming the pad to SDL.
    desc.name = name.empty() ? nullptr : name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick)
    {
        error = std::string("no virtual pad: ") + SDL_GetError();
        // A pad that attached but could not be opened is detached again, so the failed call leaves
        // no pad behind.
        if (index >= 0)
        {
            SDL_JoystickDetachVirtual(index);
        }
        return false;
    }
    if (extended)
    {
        // Triggers start at rest: -32768 is the value SetVirtualAxis gives for 0.
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    // The instance id ties the pad to its KitGameController for Added and VirtualMotion.
    fVirtualPads[id] = VirtualPad{ joystick, extended, SDL_JoystickInstanceID(joystick) };
    return true;
}

bool KitGameControllers::DetachVirtual(const std::string& id)
{
    auto it = fVirtualPads.find(id);
    if (it == fVirtualPads.end())
    {
        return false;
    }
    const int32_t instanceId = it->second.instanceId;
    SDL_JoystickClose(it->second.joystick);
    // Detaching needs the current device index, looked up by instance id. A pad SDL no longer
    // lists is only forgotten.
    const int index = DeviceIndexOf(instanceId);
    if (index >= 0)
    {
        SDL_JoystickDetachVirtual(index);
    }
    fVirtualPads.erase(it);
    return true;
}

bool KitGameControllers::SetVirtualButton(const std::string& id, KitGameController::Button button, bool down)
{
    auto it = fVirtualPads.find(id);
    if (it == fVirtualPads.end())
    {
        return false;
    }
    // On the virtual pad the triggers are axes, so a press is full travel and a release is rest.
    if (KitGameController::kLeftTrigger == button || KitGameController::kRightTrigger == button)
    {
        return SetVirtualAxis(id, KitGameController::kLeftTrigger == button ? KitGameController::kLeftTriggerValue
                                                                            : KitGameController::kRightTriggerValue,
                              down ? 1.f : 0.f);
    }
    const int sdlButton = SDLButtonOf(button);
    // False when SDL refuses the change.
    return sdlButton >= 0 && 0 == SDL_JoystickSetVirtualButton(it->second.joystick, VirtualButtonIndex(sdlButton), down ? 1 : 0);
}

bool KitGameControllers::SetVirtualStart(const std::string& id, bool down)
{
    auto it = fVirtualPads.find(id);
    return it != fVirtualPads.end() &&
           0 == SDL_JoystickSetVirtualButton(it->second.joystick, VirtualButtonIndex(SDL_CONTROLLER_BUTTON_START), down ? 1 : 0);
}

bool KitGameControllers::SetVirtualAxis(const std::string& id, KitGameController::Axis axis, float value)
{
    auto it = fVirtualPads.find(id);
    // Plain pads have no axes. NaN and infinities are refused before the rounding below.
    if (it == fVirtualPads.end() || !it->second.extended || !std::isfinite(value))
    {
        return false;
    }
    int raw;
    switch (axis)
    {
        case KitGameController::kLeftY:
        case KitGameController::kRightY:
            // Y is negated to SDL's downward axis: 1 (up) gives -32767.
            raw = (int)std::lround(-std::min(1.f, std::max(-1.f, value)) * 32767.f);
            break;
        case KitGameController::kLeftTriggerValue:
        case KitGameController::kRightTriggerValue:
            // Triggers span SDL's full range: 0 gives -32768 and 1 gives 32767.
            raw = (int)std::lround(-32768.0 + std::min(1.f, std::max(0.f, value)) * 65535.0);
            break;
        default:
            raw = (int)std::lround(std::min(1.f, std::max(-1.f, value)) * 32767.f);
            break;
    }
    static const int kSDLAxis[] = { SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                                    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                    SDL_CONTROLLER_AXIS_TRIGGERRIGHT };
    // kSDLAxis is indexed by Axis, whose order matches SDL's axis order.
    return 0 == SDL_JoystickSetVirtualAxis(it->second.joystick, kSDLAxis[axis], (Sint16)raw);
}

bool KitGameControllers::VirtualMotion(const std::string& id, const double gravity[3], const double user[3])
{
    auto it = fVirtualPads.find(id);
    if (it == fVirtualPads.end())
    {
        return false;
    }
    // Queued rather than delivered, so the motion reaches the controller on the next Pump, after
    // the input sent before it.
    PendingMotion m;
    m.instanceId = it->second.instanceId;
    std::copy(gravity, gravity + 3, m.gravity);
    std::copy(user, user + 3, m.user);
    fPendingMotion.push_back(m);
    return true;
}

void KitGameControllers::Reset()
{
    fWatchers.clear();
    fPendingMotion.clear();
    // DetachVirtual erases each pad from the map, so the loop ends once every pad is detached.
    while (!fVirtualPads.empty())
    {
        DetachVirtual(fVirtualPads.begin()->first);
    }
    // Controllers are deleted here without disconnect notifications, and each closes its SDL
    // controller.
    fControllers.clear();
    if (fStarted)
    {
        // Drops the joystick and controller events still queued, so none of them reaches a later
        // Start.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
        fStarted = false;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

} // namespace Kel
