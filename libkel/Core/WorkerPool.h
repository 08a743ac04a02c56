// The engine's worker threads: one process-wide pool that runs the numbered
// tasks of one call on the workers and the calling thread. A caller splits
// its work into tasks, each writing only its own output (the particle
// solver's pair searches, the display walks over large groups), and joins
// the outputs in task order: the results are the same whatever the number
// of threads. Workers that are slow to wake leave their tasks to the caller.
#ifndef KEL_WORKER_POOL_H
#define KEL_WORKER_POOL_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Kel {

class WorkerPool
{
public:
    // Up to 4 threads, the caller's included (fewer on smaller machines).
    static WorkerPool& Shared();

    explicit WorkerPool(int threads);
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // task(0) .. task(count - 1), each once; returns when all are done.
    // Not reentrant: one call at a time (the main thread's).
    void Run(int count, const std::function<void(int)>& task);

    // 1: the calling thread alone.
    void SetThreadCount(int threads);
    int GetThreadCount() const { return int(fThreads.size()) + 1; }

private:
    void Work();
    void Start(int threads);
    void Stop();
    void Drain();

    std::vector<std::thread> fThreads;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fDone;
    const std::function<void(int)>* fTask = nullptr;
    std::atomic<int> fCount{ 0 };
    std::atomic<int> fNext{ 0 };
    int fUnfinished = 0; // tasks not yet done
    int fBusy = 0;       // workers inside the current call
    unsigned fGeneration = 0;
    bool fStopping = false;
};

} // namespace Kel

#endif
