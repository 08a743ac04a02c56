// Kel::EventSoundCompletionEvent: "completion" of an event sound. It owns
// the sound's last moments: the sound counts as playing until this event is
// destroyed, and a sound released meanwhile is deleted with it.
#ifndef KEL_PLATFORM_EVENTSOUNDCOMPLETIONEVENT_H
#define KEL_PLATFORM_EVENTSOUNDCOMPLETIONEVENT_H

#include "Events/CompletionEvent.h"

struct Kel_Allocator;

namespace Kel {

class PlatformEventSound;

class EventSoundCompletionEvent : public CompletionEvent
{
public:
    // Null without an allocator.
    static EventSoundCompletionEvent* Create(Kel_Allocator* allocator, PlatformEventSound& sound);

    explicit EventSoundCompletionEvent(PlatformEventSound& sound) : fSound(sound) {}
    ~EventSoundCompletionEvent() override;

private:
    PlatformEventSound& fSound;
};

} // namespace Kel

#endif // KEL_PLATFORM_EVENTSOUNDCOMPLETIONEVENT_H
