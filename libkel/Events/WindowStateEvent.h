// The window went to the foreground or the background.
#ifndef KEL_WINDOW_STATE_EVENT_H
#define KEL_WINDOW_STATE_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class WindowStateEvent : public EventBase
{
public:
    explicit WindowStateEvent(bool foreground);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    bool fForeground;
};

} // namespace Kel

#endif
