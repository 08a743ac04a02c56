#include "Runtime/Scheduler.h"

#include "Core/Task.h"
#include "Core/TaskInbox.h"
#include "Runtime/Runtime.h"

namespace Kel {

Scheduler::Scheduler(Runtime& owner)
:   fOwner(owner),
    fInbox(TaskInbox::New()),
    fTasks(owner.GetAllocator()),
    fRunning(false),
    fRunIndex(0),
    fRunningTask(nullptr),
    fRunningTaskRemoved(false)
{
}

Scheduler::~Scheduler()
{
    QueuePending(fInbox->Close());
    fInbox->Release();
    fInbox = nullptr;
    // fTasks deletes the queued tasks, in array order.
}

bool Scheduler::Append(Task* task)
{
    return fInbox->Append(task);
}

Task* Scheduler::TakePending()
{
    return fInbox->TakeAll();
}

void Scheduler::QueuePending(Task* list)
{
    const int first = fTasks.Length();
    for (Task* t = list; t; t = TaskInbox::Next(*t))
    {
        fTasks.Append(t);
    }

    // The inbox is newest first: reverse the batch into append order.
    for (int i = first, j = fTasks.Length() - 1; i < j; ++i, --j)
    {
        Task* t = fTasks[i];
        fTasks[i] = fTasks[j];
        fTasks[j] = t;
    }
}

void Scheduler::Run()
{
    if (fRunning)
    {
        return; // a task drove a frame from inside the queue
    }
    fRunning = true;
    QueuePending(TakePending());

    fRunIndex = 0;
    while (fRunIndex < fTasks.Length())
    {
        Task* task = fTasks[fRunIndex];
        if (task->GetKeep())
        {
            fRunningTask = task;
            fRunningTaskRemoved = false;
            (*task)(*this);
            fRunningTask = nullptr;
            if (fRunningTaskRemoved)
            {
                delete task;
            }
            ++fRunIndex;
        }
        else
        {
            // Out of the array before it runs, so that nothing it does to
            // the queue can reach it.
            fTasks.Remove(fRunIndex, 1, false);
            (*task)(*this);
            delete task;
        }
    }

    fRunIndex = 0;
    fRunning = false;
}

void Scheduler::Remove(Task* task)
{
    for (int i = 0; i < fTasks.Length();)
    {
        if (fTasks[i] != task)
        {
            ++i;
            continue;
        }

        fTasks.Remove(i, 1, false);
        // Keep Run on the task that followed the removed one: an element
        // before its position, or the stay-task it is running, moved out.
        if (fRunning && (i < fRunIndex || (i == fRunIndex && fRunningTask)))
        {
            --fRunIndex;
        }

        if (task == fRunningTask)
        {
            fRunningTaskRemoved = true; // deleted once its run returns
        }
        else
        {
            delete task;
        }
    }
}

} // namespace Kel
