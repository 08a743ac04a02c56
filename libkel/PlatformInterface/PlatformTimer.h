// A repeating timer made by the platform (MPlatform::CreateTimerWithCallback).
// Once started it calls its callback at every tick on the main thread; the
// runtime's frame is that callback.
#ifndef KEL_PLATFORM_TIMER_H
#define KEL_PLATFORM_TIMER_H

#include <cstdint>

namespace Kel {

class MCallback;

class PlatformTimer
{
public:
    explicit PlatformTimer(MCallback& callback) : fCallback(callback) {}
    virtual ~PlatformTimer() = default;

    PlatformTimer(const PlatformTimer&) = delete;
    PlatformTimer& operator=(const PlatformTimer&) = delete;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    // The tick interval in whole milliseconds.
    virtual void SetInterval(uint32_t milliseconds) = 0;
    virtual bool IsRunning() const = 0;

protected:
    MCallback& GetCallback() const { return fCallback; }

private:
    MCallback& fCallback;
};

} // namespace Kel

#endif
