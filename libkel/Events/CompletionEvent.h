// A native alert or modal interaction completed; the raiser adds its own
// fields after the push.
#ifndef KEL_COMPLETION_EVENT_H
#define KEL_COMPLETION_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class CompletionEvent : public EventBase
{
public:
    const char* Name() const override;

    static const char kName[];
};

} // namespace Kel

#endif
