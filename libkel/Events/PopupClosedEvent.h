// A native popup closed, by the user's choice or cancelled.
#ifndef KEL_POPUP_CLOSED_EVENT_H
#define KEL_POPUP_CLOSED_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PopupClosedEvent : public EventBase
{
public:
    PopupClosedEvent(const char* popupType, bool cancelled);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    const char* fType;
    bool fCancelled;
};

} // namespace Kel

#endif
