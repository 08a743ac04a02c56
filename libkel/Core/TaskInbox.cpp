/*
 * Keeps the pending tasks behind one atomic head that is null, the newest task, or the closed
 * marker. Appends push with a compare-and-swap, and taking or closing swaps the whole list out at
 * once. Once the inbox is closed, every later swap answers null and every append deletes its task.
 */
#include "Core/TaskInbox.h"

#include "Core/Task.h"

#include <cstdint>

namespace Kel {

// Marks a closed inbox in place of a list head; never dereferenced.
static Task* const kClosed = reinterpret_cast<Task*>(uintptr_t(1));

TaskInbox* TaskInbox::New()
{
    return new TaskInbox();
}

TaskInbox::TaskInbox() : fHead(nullptr), fReferences(1)
{
}

void TaskInbox::Retain()
{
    fReferences.fetch_add(1, std::memory_order_relaxed);
}

void TaskInbox::Release()
{
    // The last reference frees any tasks appended after the last take; Close answers null if the
    // scheduler already closed the inbox.
    if (1 == fReferences.fetch_sub(1, std::memory_order_acq_rel))
    {
        // Whatever was appended after the last take belongs to nobody else.
        Task* list = Close();
        while (list)
        {
            Task* next = list->fNext;
            delete list;
            list = next;
        }
        delete this;
    }
}

bool TaskInbox::Append(Task* task)
{
    if (!task)
    {
        return false;
    }
    Task* head = fHead.load();
    do
    {
        // A failed exchange reloads head, so the closed check and the link are redone against the
        // current head.
        if (kClosed == head)
        {
            delete task;
            return false;
        }
        task->fNext = head;
    }
    while (!fHead.compare_exchange_weak(head, task));
    return true;
}

Task* TaskInbox::Swap(Task* replacement)
{
    Task* head = fHead.load();
    do
    {
        if (kClosed == head)
        {
            return nullptr;
        }
    }
    while (!fHead.compare_exchange_weak(head, replacement));
    return head;
}

Task* TaskInbox::TakeAll()
{
    return Swap(nullptr);
}

Task* TaskInbox::Close()
{
    return Swap(kClosed);
}

bool TaskInbox::IsClosed() const
{
    return kClosed == fHead.load();
}

Task* TaskInbox::Next(const Task& task)
{
    return task.fNext;
}

} // namespace Kel
