#include "LinuxPlatform.h"

#include "Core/Allocator.h"
#include "LinuxTimer.h"
#include "Core/Log.h"
#include "Runtime/Runtime.h"
#include "Core/AbsoluteTime.h"

#include <algorithm>
#include <chrono>
#include <thread>


namespace Kel {

LinuxPlatform::LinuxPlatform(const char* resourceDirectory, ClockMode clock)
:   Super(nullptr, resourceDirectory ? resourceDirectory : "."),
    fClockMode(clock),
    fSteppedNow(0),
    fStopRequested(false),
    fTimers(),
    fRuntimeDepth(0),
    fErrorNotifications(0),
    fRaisedErrors(0),
    fSuspends(0),
    fResumes(0)
{
    // The log of this platform is standard output, however the process was
    // started (a launcher, make or a test runner may not look like a shell).
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
}

LinuxPlatform::~LinuxPlatform() = default;

PlatformTimer* LinuxPlatform::CreateTimerWithCallback(MCallback& callback) const
{
    return new LinuxTimer(*this, callback);
}

void LinuxPlatform::AddTimer(LinuxTimer* timer) const
{
    fTimers.push_back(timer);
}

void LinuxPlatform::RemoveTimer(LinuxTimer* timer) const
{
    fTimers.erase(std::remove(fTimers.begin(), fTimers.end(), timer), fTimers.end());
}

void LinuxPlatform::RaiseError(int code, const char* message) const
{
    ++fRaisedErrors;
    Kel_Log("ERROR: The engine could not start (code %d)%s%s\n", code, message ? ": " : "", message ? message : "");
}

void LinuxPlatform::BeginRuntime(const Runtime&) const
{
    ++fRuntimeDepth;
}

void LinuxPlatform::EndRuntime(const Runtime&) const
{
    --fRuntimeDepth;
}

void LinuxPlatform::Suspend() const
{
    ++fSuspends;
}

void LinuxPlatform::Resume() const
{
    ++fResumes;
}

void LinuxPlatform::RuntimeErrorNotification(const char* label, const char* message, const char* trace) const
{
    // There is no window to show an alert in; the error itself is already
    // in the log, once.
    ++fErrorNotifications;
    Super::RuntimeErrorNotification(label, message, trace);
}

uint64_t LinuxPlatform::GetAbsoluteTime() const
{
    return kSteppedClock == fClockMode ? fSteppedNow : Kel_GetAbsoluteTime();
}

void LinuxPlatform::AdvanceClock(uint64_t nanoseconds)
{
    fSteppedNow += UnitsForNanoseconds(nanoseconds);
}

uint64_t LinuxPlatform::UnitsForNanoseconds(uint64_t nanoseconds)
{
    // Calibrated against the engine's own conversion, so the clock units
    // stay those of Kel_GetAbsoluteTime whatever its timebase.
    static const double sUnitsPerMicrosecond =
        1.0e12 / (double)Kel_AbsoluteToMicroseconds(1000000000000ull);
    return (uint64_t)((double)nanoseconds / 1000.0 * sUnitsPerMicrosecond + 0.5);
}

long LinuxPlatform::RunLoop(long maxTicks)
{
    fStopRequested = false;
    long ticks = 0;
    while (!fStopRequested && (maxTicks < 0 || ticks < maxTicks))
    {
        LinuxTimer* next = nullptr;
        for (LinuxTimer* t : fTimers)
        {
            if (t->IsRunning() && (!next || t->GetDueTime() < next->GetDueTime()))
            {
                next = t;
            }
        }
        if (!next)
        {
            break; // nothing can happen any more
        }

        const uint64_t due = next->GetDueTime();
        if (kSteppedClock == fClockMode)
        {
            fSteppedNow = std::max(fSteppedNow, due);
        }
        else
        {
            const uint64_t now = GetAbsoluteTime();
            if (due > now)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(Kel_AbsoluteToMicroseconds(due - now)));
                continue; // sleeping may end early; look again
            }
        }

        next->Fire(GetAbsoluteTime());
        ++ticks;
    }
    return ticks;
}

} // namespace Kel
