#include "platform/ios/kit/KitMemoryPressure.h"

#include "RunLoop/KitRunLoop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Kel {

const char KitMemoryPressure::kFileVariable[] = "ZOLVIN_MEMORY_PRESSURE_FILE";
const char KitMemoryPressure::kKernelFile[] = "/proc/pressure/memory";

KitMemoryPressure::KitMemoryPressure(std::function<void()> onPressure)
:   fOnPressure(std::move(onPressure)),
    fPath(),
    fSource(-1),
    fWake(-1),
    fLive(),
    fThread()
{
}

KitMemoryPressure::~KitMemoryPressure()
{
    Stop();
}

bool KitMemoryPressure::Start()
{
    if (IsWatching())
    {
        return true;
    }
    const char* chosen = getenv(kFileVariable);
    const std::string path = chosen && *chosen ? chosen : kKernelFile;
    struct stat info;
    if (0 != stat(path.c_str(), &info))
    {
        return false;
    }
    const bool fifo = S_ISFIFO(info.st_mode);
    // Only the kernel's own files take a trigger: any other file would
    // have the trigger written into it.
    struct statfs system;
    if (!fifo && (0 != statfs(path.c_str(), &system)
                  || (PROC_SUPER_MAGIC != system.f_type && CGROUP2_SUPER_MAGIC != system.f_type)))
    {
        return false;
    }
    // A FIFO is opened for writing too, so that it never reads as hung up
    // between its writers.
    const int source = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
    {
        return false;
    }
    if (!fifo)
    {
        char trigger[64];
        const int length = snprintf(trigger, sizeof trigger, "some %u %u", kStallMicroseconds, kWindowMicroseconds);
        // The kernel reads the trigger with its terminating zero.
        if (write(source, trigger, (size_t)length + 1) < 0)
        {
            close(source);
            return false;
        }
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
    {
        close(source);
        return false;
    }
    fPath = path;
    fSource = source;
    fWake = wake;
    fLive = std::make_shared<bool>(true);
    fThread = std::thread(&KitMemoryPressure::Watch, this, source, fifo, wake, fLive);
    return true;
}

void KitMemoryPressure::Stop()
{
    if (!IsWatching())
    {
        return;
    }
    *fLive = false;
    const uint64_t one = 1;
    if (write(fWake, &one, sizeof one) < 0)
    {
        // An eventfd write fails only at its counter's limit, when the
        // thread has a wake-up waiting anyway.
    }
    fThread.join();
    close(fSource);
    close(fWake);
    fSource = fWake = -1;
    fLive.reset();
    fPath.clear();
}

void KitMemoryPressure::Watch(int source, bool fifo, int wake, std::shared_ptr<bool> live)
{
    // Termination signals are for the thread that runs the game.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    // The kernel's trigger reports with POLLPRI (its file is always
    // readable); a FIFO with data to read.
    struct pollfd fds[2] = { { source, short(fifo ? POLLIN : POLLPRI), 0 }, { wake, POLLIN, 0 } };
    for (;;)
    {
        if (poll(fds, 2, -1) < 0)
        {
            if (EINTR == errno)
            {
                continue;
            }
            return;
        }
        if (fds[1].revents)
        {
            return;
        }
        const short got = fds[0].revents;
        if (got & (POLLERR | POLLNVAL))
        {
            // The trigger went (its cgroup was removed): no more warnings.
            return;
        }
        if (fifo && (got & POLLIN))
        {
            char buffer[256];
            while (read(source, buffer, sizeof buffer) > 0)
            {
            }
        }
        if (got & (POLLIN | POLLPRI))
        {
            std::function<void()> onPressure = fOnPressure;
            KitRunLoop::Main().PostFromAnyThread([live, onPressure]() {
                if (*live && onPressure)
                {
                    onPressure();
                }
            });
        }
    }
}

} // namespace Kel
