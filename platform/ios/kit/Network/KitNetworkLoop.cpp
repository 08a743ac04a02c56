/*
 * Forwards the network's run-loop calls to the function table the kit installs. Before
 * installation, AddSource answers 0, the other calls do nothing, and Now reads the steady clock.
 */
#include "platform/ios/kit/Network/KitNetworkLoop.h"

#include <chrono>

namespace Kel {

namespace {

KitNetworkLoop::Calls sCalls = {};
bool sInstalled = false;

} // namespace

void KitNetworkLoop::Install(const Calls& calls)
{
    // A later Install replaces the earlier table whole.
    sCalls = calls;
    sInstalled = true;
}

bool KitNetworkLoop::IsInstalled()
{
    return sInstalled;
}

uint64_t KitNetworkLoop::AddSource(Function poll)
{
    return sInstalled ? sCalls.addSource(std::move(poll)) : 0;
}

void KitNetworkLoop::RemoveSource(uint64_t id)
{
    // 0 is what AddSource answers without a table, so it is never passed on.
    if (sInstalled && 0 != id)
    {
        sCalls.removeSource(id);
    }
}

void KitNetworkLoop::PerformAfterDelay(const void* target, double seconds, Function f)
{
    if (sInstalled)
    {
        sCalls.performAfterDelay(target, seconds, std::move(f));
    }
}

void KitNetworkLoop::CancelPerforms(const void* target)
{
    if (sInstalled)
    {
        sCalls.cancelPerforms(target);
    }
}

double KitNetworkLoop::Now()
{
    if (sInstalled)
    {
        return sCalls.now();
    }
    using namespace std::chrono;
    // Seconds since the steady clock's own epoch.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Kel
