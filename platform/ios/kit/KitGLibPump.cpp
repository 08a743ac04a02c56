/*
 * Counts holders of a main-run-loop source that iterates GLib's default context. The first Hold
 * adds the source and the last Release removes it.
 */
#include "platform/ios/kit/KitGLibPump.h"

#include "RunLoop/KitRunLoop.h"

#include <glib.h>

#include <cassert>

namespace Kel {

namespace {

int sHolds = 0;
KitRunLoop::TimerId sSource = 0;

} // namespace

void KitGLibPump::Hold()
{
    if (0 == sHolds++)
    {
        sSource = KitRunLoop::Main().AddSource(&KitGLibPump::Pump);
    }
}

void KitGLibPump::Release()
{
    assert(sHolds > 0);
    if (sHolds > 0 && 0 == --sHolds)
    {
        KitRunLoop::Main().RemoveSource(sSource);
        sSource = 0;
    }
}

bool KitGLibPump::IsHeld()
{
    return sHolds > 0;
}

void KitGLibPump::Pump()
{
    // Non-blocking iterations that stop after 64 or as soon as GLib has nothing ready.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i)
    {
    }
}

} // namespace Kel
