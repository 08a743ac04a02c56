/*
 * Maps the system's application-state numbers to event states; 0 and 1 keep their meaning, every
 * other number becomes background.
 */
#include "IPhoneNotificationEvent.h"

namespace Zolvin {

NotificationEvent::_ApplicationState IPhoneNotificationEvent::ToApplicationState(int systemState)
{
    switch (systemState)
    {
        case kApplicationStateActive: return kActive;
        case kApplicationStateInactive: return kInactive;
        default: return kBackground;
    }
}

} // namespace Zolvin
