// The lock-free list through which any thread hands tasks to the scheduler.
//
// Threads push with a compare-and-swap on the head; the main thread takes the
// whole list by swapping the head to empty. The list is last-in-first-out;
// the scheduler restores append order when it takes it.
//
// The inbox is reference counted apart from its scheduler so that a thread
// that may still append while the runtime is torn down can hold it: the
// scheduler closes the inbox in its destructor, and a task appended to a
// closed inbox is deleted at once instead of being linked into a list that
// nobody will ever run or free.
#ifndef KEL_TASK_INBOX_H
#define KEL_TASK_INBOX_H

#include <atomic>

namespace Kel {

class Task;

class TaskInbox
{
public:
    // A new, open inbox held by one reference.
    static TaskInbox* New();

    // Thread-safe.
    void Retain();
    void Release();

    // Thread-safe; takes ownership of the task. Answers false, having deleted
    // the task, when the inbox is closed.
    bool Append(Task* task);

    // Detaches the pending list (newest first, linked through Task's next).
    // Main thread.
    Task* TakeAll();

    // Detaches the pending list and refuses every later Append. Main thread.
    Task* Close();

    bool IsClosed() const;

    // Following the links of a taken list.
    static Task* Next(const Task& task);

private:
    TaskInbox();
    ~TaskInbox() = default;
    TaskInbox(const TaskInbox&) = delete;
    TaskInbox& operator=(const TaskInbox&) = delete;

    Task* Swap(Task* replacement);

    std::atomic<Task*> fHead;
    std::atomic<int> fReferences;
};

} // namespace Kel

#endif
