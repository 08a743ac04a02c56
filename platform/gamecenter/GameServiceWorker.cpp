/*
 * Runs jobs one at a time, in the order they were submitted, on a single thread that starts with
 * the first job queued from another thread. fMutex guards the queue, the busy flag and the stop
 * flag. Run sleeps on fWake, runs each job with the lock released, and signals fIdle when the
 * queue drains. The destructor sets the stop flag, wakes the thread and joins it once the queue is
 * empty.
 */
#include "platform/gamecenter/GameServiceWorker.h"

namespace Kel {

GameServiceWorker::GameServiceWorker()
:   fBusy(false),
    fStopping(false),
    fWorkerId(std::thread::id())
{
}

GameServiceWorker::~GameServiceWorker()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
    {
        fThread.join();
    }
}

bool GameServiceWorker::IsWorkerThread() const
{
    return std::this_thread::get_id() == fWorkerId.load();
}

void GameServiceWorker::Submit(Job job)
{
    // A job submitted from inside a running job runs inline, so it comes before anything already
    // waiting in the queue.
    if (IsWorkerThread())
    {
        job();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fJobs.push_back(std::move(job));
        if (!fThread.joinable())
        {
            fThread = std::thread([this]() { Run(); });
        }
    }
    fWake.notify_one();
}

void GameServiceWorker::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(fMutex);
    fIdle.wait(lock, [this]() { return fJobs.empty() && !fBusy; });
}

void GameServiceWorker::Run()
{
    fWorkerId = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;)
    {
        fWake.wait(lock, [this]() { return fStopping || !fJobs.empty(); });
        // An empty queue after waking can only mean stopping, so queued jobs still run before the
        // thread ends.
        if (fJobs.empty())
        {
            return; // stopping, with nothing left to do
        }
        Job job = std::move(fJobs.front());
        fJobs.pop_front();
        fBusy = true;
        lock.unlock();
        job();
        job = nullptr; // what it holds goes on this thread, before idle is told
        lock.lock();
        fBusy = false;
        if (fJobs.empty())
        {
            fIdle.notify_all();
        }
    }
}

} // namespace Kel
