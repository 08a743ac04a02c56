/*
 * Completion events for event sounds, which tell their sound on destruction that its completion
 * has been reported.
 */
#include "Platform/EventSoundCompletionEvent.h"

#include "Platform/PlatformEventSound.h"

namespace Kel {

EventSoundCompletionEvent* EventSoundCompletionEvent::Create(Kel_Allocator* allocator, PlatformEventSound& sound)
{
    // The allocator is only tested for null.
    return allocator ? new EventSoundCompletionEvent(sound) : nullptr;
}

EventSoundCompletionEvent::~EventSoundCompletionEvent()
{
    fSound.CompletionReported();
}

} // namespace Kel
