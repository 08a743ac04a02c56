/*
 * Keeps the screen awake on request. SetKeptAwake(true) asks the session's screen saver service
 * for an inhibition cookie. When the bus call gets no reply and SDL video is up, it uses SDL's
 * screen saver switch instead. SetKeptAwake(false) and the destructor return the cookie or switch
 * SDL back. fHasCookie and fSwitchedSDL record which path took effect, so Release undoes only that
 * one.
 */
#include "platform/ios/kit/KitScreenSaver.h"

#include "platform/ios/kit/KitSessionBus.h"

#include <SDL.h>
#include <gio/gio.h>

namespace Kel {

namespace {

const char kService[] = "org.freedesktop.ScreenSaver";
const char kPath[] = "/org/freedesktop/ScreenSaver";
const char kReason[] = "Playing a game";
// The saver answers at once; a session whose service hangs must not hold
// the game's frame for long.
const int kTimeoutMs = 1000;

} // anonymous namespace

KitScreenSaver::KitScreenSaver(const std::string& applicationName)
:   fApplicationName(applicationName),
    fAwake(false),
    fHasCookie(false),
    fCookie(0),
    fSwitchedSDL(false)
{
}

KitScreenSaver::~KitScreenSaver()
{
    SetKeptAwake(false);
}

void KitScreenSaver::SetKeptAwake(bool awake)
{
    // Repeated calls with the same value do nothing, so a cookie is never requested twice.
    if (awake == fAwake)
    {
        return;
    }
    // Follows the request even when neither the bus nor SDL took effect.
    fAwake = awake;
    if (awake)
    {
        Inhibit();
    }
    else
    {
        Release();
    }
}

void KitScreenSaver::Inhibit()
{
    GVariant* reply = KitSessionBus::Shared().Call(kService, kPath, kService, "Inhibit",
                                                   g_variant_new("(ss)", fApplicationName.c_str(), kReason), "(u)",
                                                   kTimeoutMs);
    if (reply)
    {
        g_variant_get(reply, "(u)", &fCookie);
        g_variant_unref(reply);
        fHasCookie = true;
    }
    else if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_DisableScreenSaver();
        fSwitchedSDL = true;
    }
}

void KitScreenSaver::Release()
{
    if (fHasCookie)
    {
        // Cleared before the call: a failed UnInhibit is not retried.
        fHasCookie = false;
        // A connection that has gone since took the inhibition with it.
        GVariant* reply = KitSessionBus::Shared().Call(kService, kPath, kService, "UnInhibit",
                                                       g_variant_new("(u)", fCookie), nullptr, kTimeoutMs);
        if (reply)
        {
            g_variant_unref(reply);
        }
    }
    if (fSwitchedSDL)
    {
        fSwitchedSDL = false;
        // SDL may have been shut down since; its switch is then left alone.
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            SDL_EnableScreenSaver();
        }
    }
}

} // namespace Kel
