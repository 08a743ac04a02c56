/*
 * Implements the media Lua module: event sounds, the platform's audio player, video playback,
 * image and video pickers, saving to the photo library, and audio recorders. The functions are
 * statics of LuaLibMediaFunctions. Open registers them, sets the source constants (light userdata
 * pointing into kSourceBase, plus RemoteSource) and creates the metatables for recorder and event
 * sound userdata. Most functions first fetch the platform and the runtime's Lua state handle, and
 * return quietly when either is missing. Listeners reach the platform objects by stack index, and
 * the pickers run as modal sessions that keep the game running.
 */
#include "Platform/LuaLibMedia.h"

#include "Core/String.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Platform/LuaLibSystem.h"
#include "Platform/PlatformAudioPlayer.h"
#include "Platform/PlatformAudioRecorder.h"
#include "Platform/PlatformEventSound.h"
#include "Platform/PlatformImageProvider.h"
#include "Platform/PlatformVideoPlayer.h"
#include "Platform/PlatformVideoProvider.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cstring>

namespace Kel {

// Userdata are checked against these names by ToEventSound, CheckRecorder and the release
// functions.
const char LuaLibMedia::kEventSoundMetatableName[] = "media.EventSound";
const char LuaLibMedia::kAudioRecorderMetatableName[] = "media.AudioRecorder";

namespace {

// The source constants are the addresses of the characters of this text;
// the source is the offset.
const char kSourceBase[4] = "012";
// RemoteSource marks a name as a URL.
const char kRemoteSource[2] = "R";

// Offsets into kSourceBase. ToSource answers the photo library for any value that is not a source
// constant.
enum { kPhotoLibrary = 0, kCamera = 1, kSavedPhotosAlbum = 2 };

const MPlatform* PlatformOf(lua_State* L)
{
    return LuaContext::GetPlatform(L);
}

Runtime* RuntimeOf(lua_State* L)
{
    return LuaContext::GetRuntime(L);
}

// The handle of the runtime's Lua state, which outlives this call.
const LuaStateHandle* HandleOf(lua_State* L)
{
    Runtime* runtime = RuntimeOf(L);
    // Null when the runtime has no VM context; callers then skip the platform call.
    return (runtime && runtime->GetVMContext()) ? &runtime->GetVMContext()->GetStateHandle() : nullptr;
}

// A listener: a function, or a table that answers "completion".
bool IsCompletionListener(lua_State* L, int index)
{
    return lua_isfunction(L, index) || Lua::IsListener(L, index, "completion");
}

// The "listener" field of the table at index pushed (nil when none).
void PushListenerField(lua_State* L, int index)
{
    if (lua_istable(L, index))
    {
        lua_getfield(L, index, "listener");
    }
    else
    {
        lua_pushnil(L);
    }
}

// The path of the destination table at index ({filename, baseDir}) into
// path; false when there is no table or no path.
bool DestinationPath(lua_State* L, int index, String& path)
{
    if (!lua_istable(L, index))
    {
        return false;
    }
    bool isImage = false;
    // PathForTable answers how many values it pushed. The path, if any, is the top one, and all
    // the pushed values are popped before returning.
    const int pushed = LuaLibSystem::PathForTable(L, index, isImage);
    bool found = false;
    if (pushed > 0 && lua_isstring(L, -1))
    {
        path.Set(lua_tostring(L, -1));
        found = true;
    }
    lua_pop(L, pushed);
    return found;
}

// Starts a modal session of the interaction with the game kept running.
void BeginUnsuspended(PlatformModalInteraction& interaction, lua_State* L)
{
    interaction.SetProperty(PlatformModalInteraction::kDoNotSuspend, true);
    // Without a runtime the property is still set, but no session begins.
    if (Runtime* runtime = RuntimeOf(L))
    {
        interaction.BeginSession(*runtime);
    }
}

// The image picker: listener at listenerIndex, destination table at
// destinationIndex (0: none).
void ShowImagePicker(lua_State* L, int source, int listenerIndex, int destinationIndex)
{
    const MPlatform* platform = PlatformOf(L);
    const LuaStateHandle* handle = HandleOf(L);
    if (!platform || !handle)
    {
        return;
    }
    PlatformModalInteraction* interaction = platform->GetImageProvider(*handle);
    if (!interaction)
    {
        return;
    }
    // The platform's image provider is always a PlatformImageProvider.
    PlatformImageProvider* provider = static_cast<PlatformImageProvider*>(interaction);
    String destination;
    // destinationIndex 0 skips reading. A destination table without a usable path also counts as
    // none, so Show gets null.
    const bool hasDestination = destinationIndex && DestinationPath(L, destinationIndex, destination);
    // A value that is not a listener leaves whatever listener the provider already holds.
    if (IsCompletionListener(L, listenerIndex))
    {
        provider->SetListener(listenerIndex);
    }
    BeginUnsuspended(*provider, L);
    provider->Show(source, hasDestination ? destination.GetString() : nullptr, L);
}

void ShowVideoPicker(lua_State* L, int source, int listenerIndex, int maxDuration, int quality)
{
    const MPlatform* platform = PlatformOf(L);
    const LuaStateHandle* handle = HandleOf(L);
    if (!platform || !handle)
    {
        return;
    }
    PlatformModalInteraction* interaction = platform->GetVideoProvider(*handle);
    if (!interaction)
    {
        return;
    }
    // The platform's video provider is always a PlatformVideoProvider.
    PlatformVideoProvider* provider = static_cast<PlatformVideoProvider*>(interaction);
    if (IsCompletionListener(L, listenerIndex))
    {
        provider->SetListener(listenerIndex);
    }
    BeginUnsuspended(*provider, L);
    // SelectVideo passes -1 and 0 here; CaptureVideo reads them from its options.
    provider->Show(source, L, maxDuration, quality);
}

PlatformAudioRecorder* CheckRecorder(lua_State* L)
{
    // Argument 1 must be a recorder userdata; the methods still test the result for null.
    return static_cast<PlatformAudioRecorder*>(Lua::CheckUserdata(L, 1, LuaLibMedia::kAudioRecorderMetatableName));
}

// The event sound of the userdata at index, or null.
PlatformEventSound* ToEventSound(lua_State* L, int index)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, index, LuaLibMedia::kEventSoundMetatableName));
    // The box holds the sound pointer. ReleaseEventSound nulls it, so a released sound reads as
    // null here.
    return box ? static_cast<PlatformEventSound*>(*box) : nullptr;
}

} // namespace

// The functions -----------------------------------------------------------------

class LuaLibMediaFunctions
{
public:
    // Whether the value at arg may become a sound's listener. A table is
    // called through its "completion" function when the sound ends: one
    // without it could never be called, so it is left out with a warning
    // (the sound plays without a listener) rather than failing then.
    static bool IsSoundListener(lua_State* L, int arg, const char* function)
    {
        // Any value that is not a table passes, nil included.
        if (!lua_istable(L, arg))
        {
            return true;
        }
        lua_getfield(L, arg, "completion");
        const bool callable = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!callable)
        {
            LuaArgs::Warning(L, "media.%s() expects a listener as argument #%d (got a table without a "
                                "'completion' function)", function, arg);
        }
        return callable;
    }

    // Makes an event sound of the file arguments at 1; the value after them
    // becomes its listener. Pushes the userdata or nil.
    static void PushNewEventSound(lua_State* L, const char* function)
    {
        // Only a string or number at 1 can name the file; anything else pushes nil without a
        // warning.
        if (LUA_TSTRING != lua_type(L, 1) && LUA_TNUMBER != lua_type(L, 1))
        {
            lua_pushnil(L);
            return;
        }
        const MPlatform* platform = PlatformOf(L);
        const LuaStateHandle* handle = HandleOf(L);
        PlatformEventSound* sound = nullptr;
        if (platform && handle)
        {
            String path;
            // ReadPathArgs answers the index after the path arguments, which is where the listener
            // is read.
            const int next = LuaLibSystem::ReadPathArgs(L, *platform, 1, path);
            if (!path.IsEmpty())
            {
                sound = platform->CreateEventSound(*handle, path.GetString());
            }
            // A table without a completion function gets a warning, and the sound is kept without
            // a listener.
            if (sound && IsSoundListener(L, next, function))
            {
                sound->SetListener(next);
            }
        }
        if (!sound)
        {
            // Also reached when the platform or handle is missing or the path comes back empty.
            LuaArgs::Warning(L, "failed to create event sound '%s'", lua_tostring(L, 1));
            lua_pushnil(L);
            return;
        }
        // The userdata box holds the sound pointer that ToEventSound and ReleaseEventSound read.
        Lua::PushUserdata(L, sound, LuaLibMedia::kEventSoundMetatableName);
    }

    static int NewEventSound(lua_State* L)
    {
        PushNewEventSound(L, "newEventSound");
        return 1;
    }

    static int PlayEventSound(lua_State* L)
    {
        // Argument 1 is either an existing sound userdata or the file arguments for a new one.
        PlatformEventSound* sound = ToEventSound(L, 1);
        if (sound)
        {
            // The previous listener goes whatever argument 2 is.
            if (IsSoundListener(L, 2, "playEventSound"))
            {
                sound->SetListener(2);
            }
            else
            {
                sound->CleanupListener();
            }
            // The sound's own userdata is returned, as in the new-sound path.
            lua_pushvalue(L, 1);
        }
        else
        {
            PushNewEventSound(L, "playEventSound");
            // Null when no sound could be made; nil is then on top and nothing plays.
            sound = ToEventSound(L, -1);
        }
        if (sound)
        {
            if (const MPlatform* platform = PlatformOf(L))
            {
                platform->PlayEventSound(sound);
            }
        }
        return 1;
    }

    static int ReleaseEventSound(lua_State* L)
    {
        void** box = static_cast<void**>(Lua::TestUserdata(L, 1, LuaLibMedia::kEventSoundMetatableName));
        // A box already nulled by an earlier release is skipped, so releasing twice does nothing.
        if (box && *box)
        {
            PlatformEventSound* sound = static_cast<PlatformEventSound*>(*box);
            *box = nullptr;
            if (const MPlatform* platform = PlatformOf(L))
            {
                // Without a platform the sound releases itself.
                platform->ReleaseEventSound(sound);
            }
            else
            {
                sound->Release();
            }
        }
        return 0;
    }

    static PlatformAudioPlayer* Player(lua_State* L)
    {
        const MPlatform* platform = PlatformOf(L);
        const LuaStateHandle* handle = HandleOf(L);
        return (platform && handle) ? platform->GetAudioPlayer(*handle) : nullptr;
    }

    static int PlaySound(lua_State* L)
    {
        PlatformAudioPlayer* player = Player(L);
        if (!player)
        {
            return 0;
        }
        // Without file arguments at 1, the player keeps what it loaded before, and the options
        // start at 2.
        int next = 2;
        const int type1 = lua_type(L, 1);
        if (LUA_TSTRING == type1 || LUA_TNUMBER == type1)
        {
            String path;
            next = LuaLibSystem::ReadPathArgs(L, *PlatformOf(L), 1, path);
            // A file that does not load is reported alike: nothing would play.
            if (path.IsEmpty() || !player->Load(path.GetString()))
            {
                LuaArgs::Warning(L, "media.playSound() could not load sound from path '%s'", lua_tostring(L, 1));
                return 0;
            }
        }
        // A boolean after the path sets looping and removes the listener.
        if (LUA_TBOOLEAN == lua_type(L, next))
        {
            player->CleanupListener();
            player->SetLoops(LuaArgs::Truth(L, next));
        }
        else
        {
            player->SetLoops(false);
            // With a single argument the current listener stays. With more arguments, the value at
            // next replaces it, or clears it for a table without completion.
            if (lua_gettop(L) > 1)
            {
                if (IsSoundListener(L, next, "playSound"))
                {
                    player->SetListener(next);
                }
                else
                {
                    player->CleanupListener();
                }
            }
        }
        player->Play();
        return 0;
    }

    static int PauseSound(lua_State* L)
    {
        if (PlatformAudioPlayer* player = Player(L))
        {
            player->Pause();
        }
        return 0;
    }

    static int StopSound(lua_State* L)
    {
        if (PlatformAudioPlayer* player = Player(L))
        {
            player->Stop();
        }
        return 0;
    }

    static int GetSoundVolume(lua_State* L)
    {
        PlatformAudioPlayer* player = Player(L);
        // 0 when there is no player.
        lua_pushnumber(L, player ? player->GetVolume() : 0.0);
        return 1;
    }

    static int SetSoundVolume(lua_State* L)
    {
        const lua_Number volume = LuaArgs::CheckNumber(L, 1, LuaArgs::NumberRule{ 0.0, 1.0, true });
        if (PlatformAudioPlayer* player = Player(L))
        {
            player->SetVolume(float(volume));
        }
        return 0;
    }

    static int PlayVideo(lua_State* L)
    {
        // A non-string argument 1 raises the argument error before any platform work.
        LuaArgs::CheckString(L, 1, nullptr);
        const MPlatform* platform = PlatformOf(L);
        const LuaStateHandle* handle = HandleOf(L);
        if (!platform || !handle)
        {
            return 0;
        }
        PlatformModalInteraction* interaction = platform->CreateVideoPlayer(*handle);
        if (!interaction)
        {
            return 0;
        }
        // The platform's video player is always a PlatformVideoPlayer.
        PlatformVideoPlayer* player = static_cast<PlatformVideoPlayer*>(interaction);
        // GetMediaPath moves index past the name and any directory or RemoteSource. For example,
        // with a name, RemoteSource, true and a listener, index ends at 3 for the controls flag
        // and 4 for the listener.
        int index = 1;
        String resolved;
        bool isRemote = false;
        const char* path = LuaLibMedia::GetMediaPath(L, index, resolved, isRemote);
        if (!path || !*path)
        {
            LuaArgs::Warning(L, "media.playVideo() could not load video from path '%s'", lua_tostring(L, 1));
            return 0;
        }
        player->Load(path, isRemote);
        player->SetProperty(PlatformVideoPlayer::kShowControls, LuaArgs::Truth(L, index));
        // Set whatever the value at index + 1 is, unlike the pickers, which test for a listener
        // first.
        player->SetListener(index + 1);
        player->SetProperty(PlatformModalInteraction::kDoNotSuspend, true);
        if (Runtime* runtime = RuntimeOf(L))
        {
            player->BeginSession(*runtime);
        }
        player->Play();
        return 0;
    }

    static int Show(lua_State* L)
    {
        const int top = lua_gettop(L);
        const int source = LuaLibMedia::ToSource(L, 1);
        int listener = 2;
        // A table with a completion function is the listener itself. Any other table is an options
        // table, and its listener field is pushed and used instead.
        if (lua_istable(L, 2) && !Lua::IsListener(L, 2, "completion"))
        {
            PushListenerField(L, 2);
            listener = lua_gettop(L);
        }
        // Argument 3 is the destination table.
        ShowImagePicker(L, source, listener, 3);
        // Drops the pushed listener field, if any.
        lua_settop(L, top);
        return 0;
    }

    static int CapturePhoto(lua_State* L)
    {
        const int top = lua_gettop(L);
        // The options are read from the last argument, whatever the count.
        const int options = top;
        PushListenerField(L, options);
        const int listener = lua_gettop(L);
        if (lua_istable(L, options))
        {
            lua_getfield(L, options, "destination");
        }
        else
        {
            lua_pushnil(L);
        }
        // Always the camera. The destination field, or nil, is the top value.
        ShowImagePicker(L, kCamera, listener, lua_gettop(L));
        lua_settop(L, top);
        return 0;
    }

    static int SelectPhoto(lua_State* L)
    {
        const int top = lua_gettop(L);
        int source = kPhotoLibrary;
        if (lua_istable(L, 1))
        {
            lua_getfield(L, 1, "mediaSource");
            // A missing mediaSource keeps the photo library. Any other value that is not a source
            // constant also ends as the photo library through ToSource.
            if (!lua_isnil(L, -1))
            {
                source = LuaLibMedia::ToSource(L, -1);
            }
            lua_pop(L, 1);
        }
        PushListenerField(L, 1);
        const int listener = lua_gettop(L);
        if (lua_istable(L, 1))
        {
            lua_getfield(L, 1, "destination");
        }
        else
        {
            lua_pushnil(L);
        }
        ShowImagePicker(L, source, listener, lua_gettop(L));
        lua_settop(L, top);
        return 0;
    }

    static int CaptureVideo(lua_State* L)
    {
        const int top = lua_gettop(L);
        int maxDuration = -1;
        int quality = 0;
        if (lua_istable(L, 1))
        {
            lua_getfield(L, 1, "preferredMaxDuration");
            if (lua_isnumber(L, -1))
            {
                const lua_Number seconds = lua_tonumber(L, -1);
                // Out of an int's reach (or NaN): no limit.
                maxDuration = (seconds >= -1.0 && seconds <= 2147483647.0) ? int(seconds) : -1;
            }
            lua_pop(L, 1);
            lua_getfield(L, 1, "preferredQuality");
            if (lua_isstring(L, -1))
            {
                const char* name = lua_tostring(L, -1);
                // low is 0, medium 1 and high 2. Other text, or a number, warns and stays low; a
                // value that is neither string nor number stays low without a warning.
                if (0 == std::strcmp(name, "medium"))
                {
                    quality = 1;
                }
                else if (0 == std::strcmp(name, "high"))
                {
                    quality = 2;
                }
                else if (0 != std::strcmp(name, "low"))
                {
                    LuaArgs::Warning(L, "media.captureVideo() quality '%s' is not recognized.  Defaulting to 'low'", name);
                }
            }
            lua_pop(L, 1);
        }
        PushListenerField(L, 1);
        ShowVideoPicker(L, kCamera, lua_gettop(L), maxDuration, quality);
        lua_settop(L, top);
        return 0;
    }

    static int SelectVideo(lua_State* L)
    {
        const int top = lua_gettop(L);
        int source = kPhotoLibrary;
        if (lua_istable(L, 1))
        {
            lua_getfield(L, 1, "mediaSource");
            if (!lua_isnil(L, -1))
            {
                source = LuaLibMedia::ToSource(L, -1);
            }
            lua_pop(L, 1);
        }
        PushListenerField(L, 1);
        // No duration limit and low quality.
        ShowVideoPicker(L, source, lua_gettop(L), -1, 0);
        lua_settop(L, top);
        return 0;
    }

    static int Save(lua_State* L)
    {
        const char* name = LuaArgs::CheckString(L, 1, nullptr);
        const MPlatform* platform = PlatformOf(L);
        if (!platform)
        {
            return 0;
        }
        // Argument 2 gives the directory, the resource directory by default. An empty path
        // afterwards is reported as a missing file.
        const int directory = LuaLibSystem::ToDirectoryOrDefault(L, 2, MPlatform::kResourceDir);
        String path;
        platform->PathForFile(name, directory, MPlatform::kTestFileExists, path);
        if (path.IsEmpty())
        {
            LuaArgs::ErrorLine(L, "media.save() file '%s' does not exist", name);
            return 0;
        }
        platform->SaveImageToPhotoLibrary(path.GetString());
        return 0;
    }

    static int HasSource(lua_State* L)
    {
        const int source = LuaLibMedia::ToSource(L, 1);
        const MPlatform* platform = PlatformOf(L);
        const LuaStateHandle* handle = HandleOf(L);
        PlatformModalInteraction* interaction = (platform && handle) ? platform->GetImageProvider(*handle) : nullptr;
        // Both booleans are false when there is no image provider.
        if (!interaction)
        {
            lua_pushboolean(L, 0);
            lua_pushboolean(L, 0);
            return 2;
        }
        PlatformImageProvider* provider = static_cast<PlatformImageProvider*>(interaction);
        // First whether the source is authorized, then whether it is available. An unrecognised
        // source counts as the photo library.
        lua_pushboolean(L, provider->IsSourceTypeAuthorized(source));
        lua_pushboolean(L, provider->IsSourceTypeAvailable(source));
        return 2;
    }

    // A relative name goes into the documents folder; an absolute path is
    // the platform's to check.
    static int NewRecording(lua_State* L)
    {
        const MPlatform* platform = PlatformOf(L);
        const LuaStateHandle* handle = HandleOf(L);
        const char* given = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
        String path;
        if (given && platform)
        {
            // Only a leading slash counts as absolute. For example, "take.wav" goes to the
            // documents folder.
            if ('/' == given[0])
            {
                path.Set(given);
            }
            else
            {
                platform->PathForFile(given, MPlatform::kDocumentsDir, 0, path);
            }
        }
        PlatformAudioRecorder* recorder = nullptr;
        // With no name at all, a recorder is still created with a null path. A name that resolved
        // to an empty path creates none.
        if (platform && handle && (!given || !path.IsEmpty()))
        {
            recorder = platform->CreateAudioRecorder(*handle, given ? path.GetString() : nullptr);
        }
        if (!recorder)
        {
            LuaArgs::Warning(L, "failed to create audio recorder '%s'", given ? given : "(null)");
            lua_pushnil(L);
            return 1;
        }
        Lua::PushUserdata(L, recorder, LuaLibMedia::kAudioRecorderMetatableName);
        return 1;
    }

    // Recorder methods ---------------------------------------------------------

    static int DeleteRecorder(lua_State* L)
    {
        void** box = static_cast<void**>(Lua::TestUserdata(L, 1, LuaLibMedia::kAudioRecorderMetatableName));
        if (box && *box)
        {
            // This runs as the metatable's __gc. The box is cleared so the recorder cannot be
            // deleted twice.
            delete static_cast<PlatformAudioRecorder*>(*box);
            *box = nullptr;
        }
        return 0;
    }

    static int StartRecording(lua_State* L)
    {
        if (PlatformAudioRecorder* recorder = CheckRecorder(L))
        {
            recorder->Start();
        }
        return 0;
    }

    static int StopRecording(lua_State* L)
    {
        if (PlatformAudioRecorder* recorder = CheckRecorder(L))
        {
            recorder->Stop();
        }
        return 0;
    }

    static int GetSampleRate(lua_State* L)
    {
        PlatformAudioRecorder* recorder = CheckRecorder(L);
        lua_pushnumber(L, recorder ? recorder->GetSampleRate() : 0);
        return 1;
    }

    // A rate outside [1, kMaxSampleRate] (NaN too) warns and the rate stays.
    static int SetSampleRate(lua_State* L)
    {
        PlatformAudioRecorder* recorder = CheckRecorder(L);
        // A non-number is reported as a type error before the recorder is tested.
        if (!lua_isnumber(L, 2))
        {
            LuaArgs::TypeError(L, 2, "number");
        }
        const lua_Number rate = lua_tonumber(L, 2);
        if (!recorder)
        {
            return 0;
        }
        // Written as a negation so that NaN, which fails both comparisons, also ends in the
        // warning.
        if (!(rate >= 1.0 && rate <= double(LuaLibMedia::kMaxSampleRate)))
        {
            LuaArgs::Warning(L, "recorder:setSampleRate() rate %g is outside 1..%d; the rate stays %u", double(rate),
                             int(LuaLibMedia::kMaxSampleRate), unsigned(recorder->GetSampleRate()));
            return 0;
        }
        // Fractions are dropped: 44100.9 becomes 44100.
        recorder->SetSampleRate(uint32_t(rate));
        return 0;
    }

    static int IsRecording(lua_State* L)
    {
        PlatformAudioRecorder* recorder = CheckRecorder(L);
        lua_pushboolean(L, recorder && recorder->IsRecording());
        return 1;
    }

    static int RecorderIndex(lua_State* L)
    {
        // Keys that are neither strings nor numbers find no method.
        const char* key = lua_tostring(L, 2);
        if (!key)
        {
            return 0;
        }
        static const luaL_Reg kMethods[] =
        {
            { "startRecording", KEL_LUA_CHECKED(StartRecording) },
            { "stopRecording", KEL_LUA_CHECKED(StopRecording) },
            { "getSampleRate", KEL_LUA_CHECKED(GetSampleRate) },
            { "setSampleRate", KEL_LUA_CHECKED(SetSampleRate) },
            { "isRecording", KEL_LUA_CHECKED(IsRecording) },
        };
        // A scan of five names. An unknown key pushes nothing, which Lua reads as nil.
        for (const luaL_Reg& method : kMethods)
        {
            if (0 == std::strcmp(key, method.name))
            {
                lua_pushcfunction(L, method.func);
                return 1;
            }
        }
        return 0;
    }
};

// The library -------------------------------------------------------------------

int LuaLibMedia::Open(lua_State* L)
{
    typedef LuaLibMediaFunctions F;
    static const luaL_Reg kFunctions[] =
    {
        { "newEventSound", KEL_LUA_CHECKED(F::NewEventSound) },
        { "playEventSound", KEL_LUA_CHECKED(F::PlayEventSound) },
        { "playSound", KEL_LUA_CHECKED(F::PlaySound) },
        { "pauseSound", KEL_LUA_CHECKED(F::PauseSound) },
        { "stopSound", KEL_LUA_CHECKED(F::StopSound) },
        { "getSoundVolume", KEL_LUA_CHECKED(F::GetSoundVolume) },
        { "setSoundVolume", KEL_LUA_CHECKED(F::SetSoundVolume) },
        { "playVideo", KEL_LUA_CHECKED(F::PlayVideo) },
        { "show", KEL_LUA_CHECKED(F::Show) },
        { "save", KEL_LUA_CHECKED(F::Save) },
        { "hasSource", KEL_LUA_CHECKED(F::HasSource) },
        { "capturePhoto", KEL_LUA_CHECKED(F::CapturePhoto) },
        { "captureVideo", KEL_LUA_CHECKED(F::CaptureVideo) },
        { "selectPhoto", KEL_LUA_CHECKED(F::SelectPhoto) },
        { "selectVideo", KEL_LUA_CHECKED(F::SelectVideo) },
        { "newRecording", KEL_LUA_CHECKED(F::NewRecording) },
        { nullptr, nullptr }
    };
    // luaL_register leaves the media table on the stack for the constants below.
    luaL_register(L, "media", kFunctions);

    static const struct { const char* name; int source; } kSources[] =
    {
        { "PhotoLibrary", kPhotoLibrary },
        { "Camera", kCamera },
        { "SavedPhotosAlbum", kSavedPhotosAlbum },
    };
    for (const auto& s : kSources)
    {
        // Each source constant is the address of its character in kSourceBase, so ToSource maps it
        // back by offset.
        lua_pushlightuserdata(L, const_cast<char*>(kSourceBase + s.source));
        lua_setfield(L, -2, s.name);
    }
    // RemoteSource lies outside kSourceBase, so ToSource reads it as the photo library; only
    // GetMediaPath recognises it.
    lua_pushlightuserdata(L, const_cast<char*>(kRemoteSource));
    lua_setfield(L, -2, "RemoteSource");
    // Pops the media table; Open answers 0 values.
    lua_pop(L, 1);

    luaL_newmetatable(L, kAudioRecorderMetatableName);
    lua_pushcfunction(L, KEL_LUA_CHECKED(F::DeleteRecorder));
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, KEL_LUA_CHECKED(F::RecorderIndex));
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);

    // Event sound userdata are released through ReleaseEventSound by this metatable.
    Lua::InitializeGCMetatable(L, kEventSoundMetatableName, KEL_LUA_CHECKED(F::ReleaseEventSound));
    return 0;
}

int LuaLibMedia::ToSource(lua_State* L, int index)
{
    const char* p = static_cast<const char*>(lua_touserdata(L, index));
    // The type test keeps full userdata out even when their pointer falls in range. For example,
    // kSourceBase + 1 answers 1, the camera.
    if (LUA_TLIGHTUSERDATA == lua_type(L, index) && p >= kSourceBase && p < kSourceBase + 3)
    {
        return int(p - kSourceBase);
    }
    // Anything else, nil included, is the photo library.
    return 0;
}

const char* LuaLibMedia::GetMediaPath(lua_State* L, int& index, String& out, bool& isRemote)
{
    isRemote = false;
    const char* name = lua_tostring(L, index);
    // index moves past the name first. A following directory constant moves it once more, so a
    // name plus a directory leaves index at 3.
    ++index;
    int directory = MPlatform::kResourceDir;
    if (LUA_TLIGHTUSERDATA == lua_type(L, index))
    {
        // RemoteSource answers the name unresolved, as a URL, before the platform is consulted and
        // even when the name is null.
        if (kRemoteSource == lua_touserdata(L, index))
        {
            ++index;
            isRemote = true;
            return name;
        }
        // Any other light userdata is read as a directory constant.
        directory = LuaLibSystem::ToDirectory(L, index);
        ++index;
    }
    const MPlatform* platform = PlatformOf(L);
    if (!name || !platform)
    {
        return nullptr;
    }
    // Unlike media.save, no existence test is requested here.
    platform->PathForFile(name, directory, 0, out);
    return out.GetString();
}

} // namespace Kel
