// The content size changed after a rotation.
#ifndef KEL_RESIZE_EVENT_H
#define KEL_RESIZE_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class ResizeEvent : public EventBase
{
public:
    const char* Name() const override;

    static const char kName[];
};

} // namespace Kel

#endif
