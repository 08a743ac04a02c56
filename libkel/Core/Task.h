// A unit of work handed to the main thread through the scheduler. A task runs
// once at the start of the next frame and is then deleted, unless it is marked
// to stay: then it runs every frame until it is removed or the scheduler goes.
#ifndef KEL_CORE_TASK_H
#define KEL_CORE_TASK_H

namespace Kel {

class Scheduler;

class Task
{
public:
    explicit Task(bool keep = false) : fKeep(keep), fNext(nullptr) {}
    virtual ~Task() = default;

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // The work; runs on the main thread inside the runtime guard.
    virtual void operator()(Scheduler& scheduler) = 0;

    bool GetKeep() const { return fKeep; }
    void SetKeep(bool keep) { fKeep = keep; }

private:
    bool fKeep;
    // Link of the pending list; only the inbox touches it.
    Task* fNext;

    friend class TaskInbox;
};

} // namespace Kel

#endif
