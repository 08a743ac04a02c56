// Stand-in for the audio services the runtime and the Lua context use: the
// process-wide OpenAL player (retained at launch, suspended and resumed with
// the runtime, halted at teardown) and the `audio` library opener. It plays
// nothing; it keeps the state the runtime reads back. Replaced by the audio
// subsystem's PlatformOpenALPlayer and LuaLibAudio: delete this file and
// include theirs in its place.
#ifndef KEL_STUB_AUDIO_SERVICES_H
#define KEL_STUB_AUDIO_SERVICES_H

struct lua_State;

namespace Kel {

class ListenerNotifier;
class Runtime;

class PlatformOpenALPlayer
{
public:
    static PlatformOpenALPlayer* RetainSharedInstance();
    static void ReleaseSharedInstance();
    static PlatformOpenALPlayer* SharedInstance();

    // Takes ownership of the notifier. The stand-in keeps it only to hand it
    // back to whoever owns notifier deletion (ListenerNotifier is an opaque
    // platform type here), so it does not delete it.
    static void SetNotifier(PlatformOpenALPlayer* player, ListenerNotifier* notifier);
    static void SetAudioPlayFrequency(int frequency);
    static void SetMaxSources(int count);
    static void HaltChannelsWithCallbacks(PlatformOpenALPlayer* player, Runtime* runtime);
    static void SuspendForRuntime(PlatformOpenALPlayer* player);
    static void ResumeForRuntime(PlatformOpenALPlayer* player);
    static bool IsSuspendedForRuntime(PlatformOpenALPlayer* player);
    static void SuspendMixer(PlatformOpenALPlayer* player);
    static void ResumeMixer(PlatformOpenALPlayer* player);
    static bool IsMixerSuspended(PlatformOpenALPlayer* player);

    // Read-back for tests.
    static int GetAudioPlayFrequency();
    static int GetMaxSources();
    ListenerNotifier* GetNotifier() const { return fNotifier; }

private:
    PlatformOpenALPlayer();

    ListenerNotifier* fNotifier;
    bool fSuspendedForRuntime;
    bool fMixerSuspended;
};

class LuaLibAudio
{
public:
    static int Open(lua_State* L);
};

} // namespace Kel

#endif
