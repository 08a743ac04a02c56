/*
 * Plays a system sound and counts each play until its completion is reported. A sound that Lua
 * releases is deleted only once that count reaches zero. Completed hands each completion to Lua
 * through a scheduled event, or reports it at once when there is no listener, runtime or event.
 */
#include "platform/ios/AppleEventSound.h"

#include "Runtime/LuaContext.h"
#include "Platform/EventSoundCompletionEvent.h"
#include "Runtime/Runtime.h"

namespace Kel {

AppleEventSound::AppleEventSound(const LuaStateHandle& handle)
:   Super(handle),
    fSoundId(0),
    fPlaying(0)
{
}

AppleEventSound::~AppleEventSound()
{
    if (0 != fSoundId)
    {
        KitSystemSound::Shared().Dispose(fSoundId);
    }
}

bool AppleEventSound::Load(const char* filePath)
{
    // A sound loads once; a second Load, or a null path, is refused.
    if (!filePath || 0 != fSoundId)
    {
        return false;
    }
    fSoundId = KitSystemSound::Shared().Create(filePath);
    if (0 == fSoundId)
    {
        return false;
    }
    // Passing this as user data lets the static Completion find the object. The object therefore
    // stays alive while plays are counted, which Release and CompletionReported keep to.
    return KitSystemSound::Shared().AddCompletion(fSoundId, &AppleEventSound::Completion, this);
}

void AppleEventSound::Play()
{
    if (0 == fSoundId)
    {
        return;
    }
    // A play is counted only when the kit reports that it started.
    if (KitSystemSound::Shared().Play(fSoundId))
    {
        ++fPlaying;
    }
}

void AppleEventSound::Release()
{
    // With no play pending the sound is deleted now. Otherwise it is only marked, and
    // CompletionReported deletes it when the count reaches zero.
    if (0 == fPlaying)
    {
        delete this;
    }
    else
    {
        fReleaseWhenComplete = true;
    }
}

void AppleEventSound::Completion(KitSystemSound::Id, void* user)
{
    static_cast<AppleEventSound*>(user)->Completed();
}

void AppleEventSound::Completed()
{
    // Any missing link (no listener, state, runtime or event) ends in reporting the completion at
    // once.
    lua_State* L = HasListener() ? GetLuaState() : nullptr;
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    EventSoundCompletionEvent* event =
        runtime ? EventSoundCompletionEvent::Create(runtime->GetAllocator(), *this) : nullptr;
    if (event)
    {
        // The event reports the end when it is destroyed, maybe at once.
        ScheduleDispatch(event);
    }
    else
    {
        CompletionReported();
    }
}

void AppleEventSound::CompletionReported()
{
    // The guard keeps an extra report from wrapping the unsigned count.
    if (fPlaying > 0)
    {
        --fPlaying;
    }
    if (0 == fPlaying && fReleaseWhenComplete)
    {
        delete this;
    }
}

} // namespace Kel
