#include "Platform/EventSoundCompletionEvent.h"

#include "Platform/PlatformEventSound.h"

namespace Kel {

EventSoundCompletionEvent* EventSoundCompletionEvent::Create(Kel_Allocator* allocator, PlatformEventSound& sound)
{
    return allocator ? new EventSoundCompletionEvent(sound) : nullptr;
}

EventSoundCompletionEvent::~EventSoundCompletionEvent()
{
    if (fSound.IsReleaseWhenComplete())
    {
        delete &fSound;
    }
}

} // namespace Kel
