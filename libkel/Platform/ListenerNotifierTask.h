// Kel::ListenerNotifierTask: one queued report of a ListenerNotifier. Runs
// once on the runtime's thread; deleting it deletes the event.
#ifndef KEL_PLATFORM_LISTENERNOTIFIERTASK_H
#define KEL_PLATFORM_LISTENERNOTIFIERTASK_H

#include "Core/Task.h"

namespace Kel {

class ListenerNotifier;
class MEvent;

class ListenerNotifierTask : public Task
{
public:
    // Takes ownership of the event; oneTimeListener -2 means the notifier's
    // own listener.
    ListenerNotifierTask(ListenerNotifier& notifier, MEvent* event, int oneTimeListener);
    ~ListenerNotifierTask() override;

    void operator()(Scheduler& scheduler) override;

private:
    ListenerNotifier& fNotifier;
    MEvent* fEvent;
    int fOneTimeListener;
};

} // namespace Kel

#endif // KEL_PLATFORM_LISTENERNOTIFIERTASK_H
