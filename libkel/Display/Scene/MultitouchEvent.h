// Several touches of one callback in multitouch mode. Each record is
// delivered as its own touch: to the object holding that touch's focus (and
// its ancestors) when there is one, which loses the focus when the touch
// ends or is cancelled; otherwise by the full hit dispatch of the record.
// The records are borrowed from the raiser and all share one phase.
#ifndef KEL_DISPLAY_MULTITOUCH_EVENT_H
#define KEL_DISPLAY_MULTITOUCH_EVENT_H

#include "Events/EventBase.h"

#include <cstdint>

namespace Kel
{

class TouchEvent;

class MultitouchEvent : public EventBase
{
public:
    MultitouchEvent(const TouchEvent* touches, int32_t count);

    const char* Name() const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    int32_t GetCount() const { return fCount; }

private:
    const TouchEvent* fTouches;
    int32_t fCount;
};

} // namespace Kel

#endif
