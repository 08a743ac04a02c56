// The system is short of memory; a full collection follows.
#ifndef KEL_MEMORY_WARNING_EVENT_H
#define KEL_MEMORY_WARNING_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class MemoryWarningEvent : public EventBase
{
public:
    const char* Name() const override;

    static const char kName[];
};

} // namespace Kel

#endif
