// Kel::KitGLibPump: runs GLib's default main context from the kit's main run
// loop, for what lives on it (GTK's windows and dialogs, WebKit's pages,
// their timeouts and replies). While anything holds the pump, every turn of
// the run loop starts with a bounded number of GLib dispatches, so that a
// busy page or dialog cannot hold the game's frame; with no holder nothing
// is pumped and GLib costs the frame nothing.
//
// One pump serves every holder (web views, the file chooser): GLib's
// context is run once a turn however many need it. Holders release the
// pump before the run loop is reset.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITGLIBPUMP_H
#define KEL_PLATFORM_IOS_KIT_KITGLIBPUMP_H

namespace Kel {

class KitGLibPump
{
public:
    // Each Hold is matched by one Release.
    static void Hold();
    static void Release();
    static bool IsHeld();

private:
    // Runs what GLib's context has ready (at most a turn's share).
    static void Pump();
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGLIBPUMP_H
