// The "completion" event of a native alert: which button closed it (from 1)
// and whether it was clicked or cancelled.
#ifndef KEL_NATIVE_ALERT_COMPLETION_EVENT_H
#define KEL_NATIVE_ALERT_COMPLETION_EVENT_H

#include "Events/CompletionEvent.h"

namespace Kel {

class AlertCompletionEvent : public CompletionEvent
{
public:
    AlertCompletionEvent(int index, bool cancelled) : fIndex(index), fCancelled(cancelled) {}

    int Push(lua_State* L) const override;

private:
    int fIndex;
    bool fCancelled;
};

} // namespace Kel

#endif
