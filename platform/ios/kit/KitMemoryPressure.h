// Kel::KitMemoryPressure: tells the application when the system runs short
// of memory, the counterpart of the system's memory warnings.
//
// The kernel's pressure stall information says it: a trigger armed on
// /proc/pressure/memory fires when tasks waited for memory for more than
// kStallMicroseconds within a window of kWindowMicroseconds (at most once a
// window). A thread of its own sleeps in poll() on the trigger and on a
// wake-up descriptor, so nothing is polled while there is no pressure; each
// firing is handed to the main run loop, where onPressure runs.
//
// A machine without pressure information, or where the trigger may not be
// armed, gets no warnings, and no error.
//
// kFileVariable, when set, names the file watched instead: the kernel's
// trigger cannot be fired at will, so tests point the watcher at a FIFO,
// where each write stands for one firing. A pressure file of the kernel's
// (a cgroup's memory.pressure) is armed as /proc/pressure/memory is; any
// other file is not watched.
//
// Start, Stop and the destructor on the main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITMEMORYPRESSURE_H
#define KEL_PLATFORM_IOS_KIT_KITMEMORYPRESSURE_H

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Kel {

class KitMemoryPressure
{
public:
    static const char kFileVariable[];
    static const char kKernelFile[];
    // Some task stalled on memory for 10% of a 2 s window: the system
    // reclaims hard enough to slow programs down, which is when a game
    // should let go of what it can rebuild. Two seconds is the shortest
    // window the kernel lets unprivileged users watch.
    static const unsigned kStallMicroseconds = 200000;
    static const unsigned kWindowMicroseconds = 2000000;

    explicit KitMemoryPressure(std::function<void()> onPressure);
    ~KitMemoryPressure();
    KitMemoryPressure(const KitMemoryPressure&) = delete;
    KitMemoryPressure& operator=(const KitMemoryPressure&) = delete;

    // Starts watching; false when there is nothing to watch here.
    bool Start();
    // Stops; a firing not yet delivered is dropped.
    void Stop();
    bool IsWatching() const { return fThread.joinable(); }
    // The file watched (empty when none).
    const std::string& GetPath() const { return fPath; }

private:
    void Watch(int source, bool fifo, int wake, std::shared_ptr<bool> live);

    std::function<void()> fOnPressure;
    std::string fPath;
    int fSource;
    int fWake;
    std::shared_ptr<bool> fLive; // read and cleared on the main thread only
    std::thread fThread;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMEMORYPRESSURE_H
