// Kel::KitScreenSaver: keeps the screen awake while a game wants it, the
// counterpart of the application's idle timer switch.
//
// The desktop's screen saver is asked through the session's D-Bus
// (org.freedesktop.ScreenSaver Inhibit, with the game's name); it keeps the
// screen on until the cookie it gave back is returned (UnInhibit), or until
// our connection ends. Where no such service answers and the game has a
// window, SDL's switch does it instead (the X server's own saver, a Wayland
// compositor's idle inhibitor). Where neither exists nothing happens: the
// game keeps its answer and the screen sleeps as it would.
//
// The destructor lets the screen sleep again.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITSCREENSAVER_H
#define KEL_PLATFORM_IOS_KIT_KITSCREENSAVER_H

#include <cstdint>
#include <string>

namespace Kel {

class KitScreenSaver
{
public:
    explicit KitScreenSaver(const std::string& applicationName);
    ~KitScreenSaver();
    KitScreenSaver(const KitScreenSaver&) = delete;
    KitScreenSaver& operator=(const KitScreenSaver&) = delete;

    void SetKeptAwake(bool awake);
    bool IsKeptAwake() const { return fAwake; }

private:
    void Inhibit();
    void Release();

    std::string fApplicationName;
    bool fAwake;
    bool fHasCookie;
    uint32_t fCookie;
    bool fSwitchedSDL;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSCREENSAVER_H
