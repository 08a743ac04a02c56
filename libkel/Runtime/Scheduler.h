// The runtime's task queue. Any thread may append a task; the runtime runs
// the queue on the main thread at the start of every frame.
//
// Appended tasks wait in a lock-free inbox until the next Run takes them into
// the task array, in append order. One-shot tasks leave the array before they
// run and are deleted after; tasks marked to stay run every frame until
// removed. The array is touched only on the main thread.
#ifndef KEL_SCHEDULER_H
#define KEL_SCHEDULER_H

#include "Core/PtrArray.h"

namespace Kel {

class Runtime;
class Task;
class TaskInbox;

class Scheduler
{
public:
    explicit Scheduler(Runtime& owner);
    // Deletes every task, pending or queued, without running it, and closes
    // the inbox: later appends delete their task at once.
    ~Scheduler();

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Thread-safe; takes ownership. The task runs at the next Run. Answers
    // false (the task is then already deleted) once the scheduler is gone.
    bool Append(Task* task);

    // Runs the queue once. Main thread.
    void Run();

    // Deletes a queued task. A task that removes itself while it runs is
    // deleted when its run returns; one still pending is not found.
    void Remove(Task* task);

    // Detaches the whole pending list (newest first).
    Task* TakePending();

    // For threads that may append while the runtime is being torn down:
    // they retain the inbox and append through it.
    TaskInbox& GetInbox() const { return *fInbox; }

    Runtime& GetOwner() const { return fOwner; }
    bool IsRunning() const { return fRunning; }
    int GetQueuedCount() const { return fTasks.Length(); }

private:
    void QueuePending(Task* list);

    Runtime& fOwner;
    TaskInbox* fInbox;
    PtrArray<Task> fTasks;
    bool fRunning;
    // While Run executes: the index it is at, and the stay-task it is
    // running, which Remove must not delete under its feet.
    int fRunIndex;
    Task* fRunningTask;
    bool fRunningTaskRemoved;
};

} // namespace Kel

#endif
