// A display object with a "finalize" listener is going away.
#ifndef KEL_FINALIZE_EVENT_H
#define KEL_FINALIZE_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class FinalizeEvent : public EventBase
{
public:
    const char* Name() const override;

    static const char kName[];
};

} // namespace Kel

#endif
