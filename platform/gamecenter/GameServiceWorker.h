// Kel::GameServiceWorker: the one thread on which the local game service
// does its work, in the order it was asked for. A job asked for from the
// worker's own thread (a completion that starts the next step of a command)
// runs at once, ahead of what waits, so a two-step command keeps its place.
// WaitUntilIdle lets a stepped run wait for the answers already under way.
//
// The thread starts with the first job and stops when the worker goes, after
// the jobs already asked for.
#ifndef KEL_PLATFORM_GAMECENTER_GAMESERVICEWORKER_H
#define KEL_PLATFORM_GAMECENTER_GAMESERVICEWORKER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Kel {

class GameServiceWorker
{
public:
    using Job = std::function<void()>;

    GameServiceWorker();
    ~GameServiceWorker();
    GameServiceWorker(const GameServiceWorker&) = delete;
    GameServiceWorker& operator=(const GameServiceWorker&) = delete;

    // From any thread.
    void Submit(Job job);
    bool IsWorkerThread() const;
    // Until every job asked for so far has run.
    void WaitUntilIdle();

private:
    void Run();

    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fIdle;
    std::deque<Job> fJobs;
    bool fBusy;
    bool fStopping;
    std::atomic<std::thread::id> fWorkerId; // set by the thread itself
    std::thread fThread;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMESERVICEWORKER_H
