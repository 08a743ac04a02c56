#include "Platform/ListenerNotifierTask.h"

#include "Events/MEvent.h"
#include "Platform/ListenerNotifier.h"

namespace Kel {

ListenerNotifierTask::ListenerNotifierTask(ListenerNotifier& notifier, MEvent* event, int oneTimeListener)
:   Task(false),
    fNotifier(notifier),
    fEvent(event),
    fOneTimeListener(oneTimeListener)
{
}

ListenerNotifierTask::~ListenerNotifierTask()
{
    delete fEvent;
}

void ListenerNotifierTask::operator()(Scheduler&)
{
    if (!fEvent)
    {
        return;
    }
    if (ListenerNotifier::kNoListener != fOneTimeListener)
    {
        // The one-time listener stands in for the call only; the notifier's
        // own listener is back in place afterwards. A non-persistent notifier
        // frees the one-time reference itself when it calls it.
        const int own = fNotifier.fListener;
        fNotifier.fListener = fOneTimeListener;
        fOneTimeListener = ListenerNotifier::kNoListener;
        fNotifier.CallListener(fEvent->Name(), *fEvent);
        fNotifier.fListener = own;
    }
    else
    {
        fNotifier.CallListener(fEvent->Name(), *fEvent);
    }
}

} // namespace Kel
