/*
 * Starts the streamed player at full volume without looping, and queues a completion event for its
 * end only while a Lua state is attached.
 */
#include "Platform/PlatformAudioPlayer.h"

#include "Events/CompletionEvent.h"

namespace Kel {

PlatformAudioPlayer::PlatformAudioPlayer(const LuaStateHandle& handle)
:   ListenerNotifier(handle, false),
    fVolume(1.0f),
    fLoops(false)
{
}

PlatformAudioPlayer::~PlatformAudioPlayer() = default;

void PlatformAudioPlayer::NotificationCallback()
{
    if (GetLuaState())
    {
        ScheduleDispatch(new CompletionEvent());
    }
}

} // namespace Kel
