/*
 * Runs the numbered tasks of one call on worker threads plus the caller. Run publishes the task
 * and count under the mutex and bumps a generation, which wakes the workers. Every participant
 * claims indices from an atomic counter in Drain. Run returns only when no task is unfinished and
 * no worker is busy, so the task is not used after it returns.
 */
#include "Core/WorkerPool.h"

#include <algorithm>

namespace Kel {

WorkerPool& WorkerPool::Shared()
{
    // For example, 8 hardware threads give 4 (three workers); a reported 0 gives 1, meaning no
    // workers.
    static WorkerPool sWorkers(int(std::min(4u, std::max(1u, std::thread::hardware_concurrency()))));
    return sWorkers;
}

WorkerPool::WorkerPool(int threads)
{
    Start(threads);
}

WorkerPool::~WorkerPool()
{
    Stop();
}

void WorkerPool::Start(int threads)
{
    fStopping = false;
    for (int i = 1; i < threads; ++i)
    {
        fThreads.emplace_back([this] { Work(); });
    }
}

void WorkerPool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStopping = true;
    }
    fWake.notify_all();
    for (std::thread& t : fThreads)
    {
        t.join();
    }
    fThreads.clear();
}

void WorkerPool::SetThreadCount(int threads)
{
    // Clamped to 1..16, so asking for 20 gives 16: 15 workers and the caller.
    threads = std::max(1, std::min(threads, 16));
    if (threads == GetThreadCount())
    {
        return;
    }
    Stop();
    Start(threads);
}

void WorkerPool::Drain()
{
    // Each index comes from one fetch_add, so each task runs once; a claim at or past the count
    // ends the loop.
    for (int i = fNext.fetch_add(1); i < fCount; i = fNext.fetch_add(1))
    {
        (*fTask)(i);
        std::lock_guard<std::mutex> lock(fMutex);
        if (0 == --fUnfinished)
        {
            fDone.notify_all();
        }
    }
}

void WorkerPool::Work()
{
    unsigned seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fWake.wait(lock, [&] { return fStopping || fGeneration != seen; });
            if (fStopping)
            {
                return;
            }
            seen = fGeneration;
            ++fBusy;
        }
        Drain();
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (0 == --fBusy)
            {
                fDone.notify_all();
            }
        }
    }
}

void WorkerPool::Run(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
    {
        return;
    }
    // With no workers or a single task, the tasks run inline, in order.
    if (fThreads.empty() || 1 == count)
    {
        for (int i = 0; i < count; ++i)
        {
            task(i);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fTask = &task;
        fCount.store(count);
        fUnfinished = count;
        fNext.store(0);
        ++fGeneration;
    }
    fWake.notify_all();
    Drain();
    // Every task done, and no worker still inside this call.
    std::unique_lock<std::mutex> lock(fMutex);
    fDone.wait(lock, [&] { return 0 == fUnfinished && 0 == fBusy; });
    fTask = nullptr;
    fCount.store(0);
}

} // namespace Kel
