/*
 * Builds the Lua `audio` library on the runtime's PlatformOpenALPlayer. Sounds and streams load
 * into light-userdata handles, play on channels, and are paused, stopped, faded, sought and
 * queried through the player. Every function first fetches the player through Player or
 * StartedPlayer, which starts the mixer on first use; with no player, a function answers a neutral
 * value such as 0, false or nil. Lua counts channels from 1 and the player from 0, so channel
 * arguments shift down by one on the way in and results shift up by one on the way out. Open also
 * installs a live-count __index metamethod and session constants, then opens `al`.
 */
#include "Audio/LuaLibAudio.h"

#include "Audio/LuaLibAL.h"
#include "Audio/PlatformAudioSessionManager.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <climits>
#include <cstring>

namespace Kel {

namespace {

// The shared platform audio session, whose properties are read and written by type code.
typedef PlatformAudioSessionManager Session;

// The player's code for every channel. Selectors that name no channel fall back to it.
const int kAllChannels = -1;

// The runtime's sound player with its mixer started: every audio function
// reaches the player here, so the mixer starts with the first of them. Null
// without a player, and while another runtime's player runs the mixer.
PlatformOpenALPlayer* StartedPlayer(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    PlatformOpenALPlayer* player = runtime ? runtime->GetAudioPlayer() : nullptr;
    // A failed start that is not refused still hands out the player; only a refusal answers null.
    if (player && !player->StartMixer() && player->IsMixerRefused())
    {
        return nullptr;
    }
    return player;
}

// The player, or null after one warning naming the function.
PlatformOpenALPlayer* Player(lua_State* L, const char* function)
{
    PlatformOpenALPlayer* player = StartedPlayer(L);
    if (!player)
    {
        LuaArgs::Warning(L, "audio.%s() called with no valid audio player (sound is off)", function);
    }
    return player;
}

// Negative counts from the player, such as -1, are reported as 0.
int PushCount(lua_State* L, int32_t count)
{
    lua_pushinteger(L, count > 0 ? count : 0);
    return 1;
}

// The sound handle at index, or a Lua error naming the operation.
ALmixer_Data* CheckHandle(lua_State* L, PlatformOpenALPlayer& player, int index, const char* operation)
{
    // lua_touserdata gives null for a value that is not userdata, so the player's loaded-data
    // check decides for every kind of argument.
    void* p = lua_touserdata(L, index);
    ALmixer_Data* data = static_cast<ALmixer_Data*>(p);
    if (!player.IsLoadedData(data))
    {
        LuaArgs::Raise(L, "Warning: %s: invalid sound object %p (previously disposed?)\n", operation, p);
    }
    return data;
}

// An integer field of the table at index: missing, not a number, NaN or out
// of range gives fallback (fractions are cut).
lua_Integer IntegerField(lua_State* L, int index, const char* field, lua_Integer fallback)
{
    lua_getfield(L, index, field);
    lua_Integer value = fallback;
    // A non-number skips the conversion and keeps the fallback, while a number that cannot fit is
    // reset to it. For example, {loops = 2.7} gives 2 and {loops = "x"} gives the fallback.
    if (LUA_TNUMBER == lua_type(L, -1)
        && LuaArgs::kFine != LuaArgs::ToInteger(L, -1, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction, value))
    {
        value = fallback;
    }
    lua_pop(L, 1);
    return value;
}

// Works like IntegerField for a finite number; NaN or an infinity gives the fallback.
lua_Number NumberField(lua_State* L, int index, const char* field, lua_Number fallback)
{
    lua_getfield(L, index, field);
    lua_Number value = fallback;
    if (LUA_TNUMBER != lua_type(L, -1) || LuaArgs::kFine != LuaArgs::ToNumber(L, -1, LuaArgs::kFinite, value))
    {
        value = fallback;
    }
    lua_pop(L, 1);
    return value;
}

// The player's channel of a selector table: a numeric `source` wins (0 or an
// unknown source: all), then `channel` (from 1), else all.
int32_t SelectorChannel(lua_State* L, PlatformOpenALPlayer& player, int index)
{
    // Presence is tested by type alone, so a source that is not a number, such as a string, falls
    // through to `channel`.
    lua_getfield(L, index, "source");
    const bool hasSource = LUA_TNUMBER == lua_type(L, -1);
    lua_pop(L, 1);
    if (hasSource)
    {
        const lua_Integer source = IntegerField(L, index, "source", 0);
        return source > 0 && source <= UINT_MAX ? player.GetChannel(static_cast<uint32_t>(source)) : kAllChannels;
    }
    const lua_Integer channel = IntegerField(L, index, "channel", 0);
    // Lua's channel 3 becomes the player's 2. A channel of 0, a negative one, or an absent one
    // gives all channels.
    return channel > 0 && channel <= INT_MAX ? static_cast<int32_t>(channel - 1) : kAllChannels;
}

// The player's channel of the channel number at index (from 1, a fraction
// dropped): 0 or below, -inf too, means all channels; a number past the
// channels (inf too) names a channel the player does not have, which it
// refuses. NaN names nothing and is refused.
int32_t ChannelNumber(lua_State* L, int index)
{
    const lua_Number number = LuaArgs::CheckNumber(L, index, LuaArgs::kAnyNumber);
    if (number < 1)
    {
        return kAllChannels;
    }
    // The number is compared before the cast, because converting a double beyond int's range is
    // undefined. For example, 2.9 gives 1, 0.5 gives all channels, and 1e12 gives INT_MAX - 1.
    return number < lua_Number(INT_MAX) ? static_cast<int32_t>(number) - 1 : INT_MAX - 1;
}

// A selector table or a channel number at index; anything else (nothing
// included) means all channels.
int32_t ChannelArgument(lua_State* L, PlatformOpenALPlayer& player, int index)
{
    // Strings, booleans, nil and a missing argument all mean all channels here. StopChannel is
    // stricter with the same inputs.
    switch (lua_type(L, index))
    {
    case LUA_TTABLE:
        return SelectorChannel(L, player, index);
    case LUA_TNUMBER:
        return ChannelNumber(L, index);
    default:
        return kAllChannels;
    }
}

// The file name at index and its optional directory, resolved (a resource
// that does not exist resolves to no path); false when the name is no
// string.
bool ReadPath(lua_State* L, int index, String& path, int& next)
{
    // next is set before any early return, but callers only read it when this returns true.
    next = index + 1;
    if (LUA_TSTRING != lua_type(L, index))
    {
        return false;
    }
    const MPlatform* platform = LuaContext::GetPlatform(L);
    if (!platform)
    {
        return false;
    }
    // next becomes the index after the name and its optional directory, which is where LoadStream
    // looks for its options table.
    next = LuaLibSystem::ReadPathArgs(L, *platform, index, path);
    return true;
}

// ----------------------------------------------------------------------------
// Loading

int LoadSound(lua_State* L)
{
    // Answers a light userdata, a bare pointer that Lua does not collect, so the sound lives until
    // audio.dispose.
    PlatformOpenALPlayer* player = Player(L, "loadSound");
    String path;
    int next = 0;
    if (!player || !ReadPath(L, 1, path, next))
    {
        lua_pushnil(L);
        return 1;
    }
    // A name whose resource does not exist resolves to no path and takes the warning below.
    ALmixer_Data* data = path.GetString() ? player->LoadSound(path.GetString()) : nullptr;
    if (!data)
    {
        // The warning quotes argument 1 as given, not the resolved path.
        LuaArgs::Warning(L, "audio.loadSound() failed to create sound '%s'", lua_tostring(L, 1));
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, data);
    return 1;
}

int LoadStream(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "loadStream");
    String path;
    int next = 0;
    if (!player || !ReadPath(L, 1, path, next))
    {
        lua_pushnil(L);
        return 1;
    }
    // An option that is missing, not positive, or too large stays 0. The four values are passed to
    // LoadStream in kFields order.
    uint32_t sizes[4] = { 0, 0, 0, 0 };
    if (lua_istable(L, next))
    {
        static const char* const kFields[] = { "bufferSize", "maxQueueBuffers", "startupBuffers",
                                               "buffersQueuedPerUpdate" };
        for (int i = 0; i < 4; ++i)
        {
            const lua_Integer value = IntegerField(L, next, kFields[i], 0);
            sizes[i] = value > 0 && value <= INT_MAX ? static_cast<uint32_t>(value) : 0;
        }
    }
    ALmixer_Data* data =
        path.GetString() ? player->LoadStream(path.GetString(), sizes[0], sizes[1], sizes[2], sizes[3]) : nullptr;
    if (!data)
    {
        LuaArgs::Warning(L, "audio.loadStream() failed to create stream '%s'", lua_tostring(L, 1));
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, data);
    return 1;
}

int Dispose(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "dispose");
    // Anything other than a light userdata is ignored without a word. A light userdata that the
    // player does not hold raises through CheckHandle.
    if (player && LUA_TLIGHTUSERDATA == lua_type(L, 1))
    {
        player->Dispose(CheckHandle(L, *player, 1, "audio.dispose"));
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Playing

int Play(lua_State* L)
{
    // Answers the Lua channel (from 1) and its source id, or 0, 0 when there is no player or the
    // play fails.
    PlatformOpenALPlayer* player = Player(L, "play");
    if (!player)
    {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 2;
    }
    // The handle is checked before any option is read, so a bad handle raises before onComplete is
    // ever referenced.
    ALmixer_Data* data = CheckHandle(L, *player, 1, "audio.playChannelTimed");

    int32_t channel = kAllChannels;
    int32_t loops = 0;
    int32_t duration = -1;
    int32_t fade = 0;
    int reference = PlatformOpenALPlayer::kNoCallback;
    if (lua_istable(L, 2))
    {
        channel = SelectorChannel(L, *player, 2);
        loops = static_cast<int32_t>(IntegerField(L, 2, "loops", 0));
        duration = static_cast<int32_t>(IntegerField(L, 2, "duration", -1));
        // fadein is read first, as the fallback, so fadeIn wins when both are set. Each read pops
        // its field, which keeps the table at index 2.
        fade = static_cast<int32_t>(IntegerField(L, 2, "fadeIn", IntegerField(L, 2, "fadein", 0)));
        lua_getfield(L, 2, "onComplete");
        if (lua_isfunction(L, -1))
        {
            // luaL_ref pops the function and keeps it in the registry until its reference is
            // released.
            reference = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        else
        {
            lua_pop(L, 1);
        }
    }

    // A fade below 1 plays without fading in.
    const int32_t played = fade < 1 ? player->PlayChannelTimed(channel, data, loops, duration)
                                    : player->FadeInChannelTimed(channel, data, loops, fade, duration);
    // The channel's previous callback goes; on failure the new one does.
    const int released = player->SwapCompletionReference(played, reference);
    // Only a real reference is released; a negative value means there is none.
    if (released >= 0)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, released);
    }
    if (played < 0)
    {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 2;
    }
    // Shifts the player's channel 0 to Lua's 1.
    lua_pushinteger(L, played + 1);
    lua_pushinteger(L, player->GetSource(played));
    return 2;
}

int Pause(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "pause");
    // Takes any form ChannelArgument reads, so pause() with no argument pauses every channel.
    return PushCount(L, player ? player->PauseChannel(ChannelArgument(L, *player, 1)) : 0);
}

int Resume(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "resume");
    return PushCount(L, player ? player->ResumeChannel(ChannelArgument(L, *player, 1)) : 0);
}

// The channel of stop's and stopWithDelay's selector at index: all when
// absent; a refused selector logs and answers false, and results is what
// the function returns then.
bool StopChannel(lua_State* L, PlatformOpenALPlayer& player, int index, const char* zeroMessage,
                 const char* nilMessage, const char* typeMessage, int32_t& channel, int& results)
{
    // Traced cases: no argument gives all channels and true, and a table or number naming a
    // channel gives true. One resolving to all channels, such as audio.stop(0), warns and pushes
    // 0, and nil also warns and pushes 0. Any other type reports an error line and pushes nothing.
    channel = kAllChannels;
    const int type = lua_type(L, index);
    if (LUA_TNONE == type)
    {
        return true;
    }
    if (LUA_TTABLE == type || LUA_TNUMBER == type)
    {
        // Naming every channel on purpose needs the argument left out, so a selector that resolves
        // to kAllChannels counts as refused.
        channel = LUA_TTABLE == type ? SelectorChannel(L, player, index) : ChannelNumber(L, index);
        if (channel >= 0)
        {
            return true;
        }
        LuaArgs::Warning(L, "%s", zeroMessage);
    }
    else if (LUA_TNIL == type)
    {
        LuaArgs::Warning(L, "%s", nilMessage);
    }
    else
    {
        LuaArgs::ErrorLine(L, "%s", typeMessage);
        results = 0;
        return false;
    }
    lua_pushinteger(L, 0);
    results = 1;
    return false;
}

int Stop(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "stop");
    if (!player)
    {
        return PushCount(L, 0);
    }
    int32_t channel;
    int results;
    if (!StopChannel(L, *player, 1,
                     "audio.stop() called with 0, negative, or no channel/source. To stop all channels, call "
                     "audio.stop() with no parameters",
                     "audio.stop() called with nil. To stop all channels, call audio.stop() with no parameters",
                     "audio.stop() called with unexpected parameter type", channel, results))
    {
        return results;
    }
    // HaltChannel's count is clamped to 0 or more by PushCount.
    return PushCount(L, player->HaltChannel(channel));
}

int StopWithDelay(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "stopWithDelay");
    if (!player)
    {
        return PushCount(L, 0);
    }
    // The delay comes first and is required, which moves the selector to argument 2.
    const int32_t ms = static_cast<int32_t>(LuaArgs::CheckLuaInteger(L, 1, INT_MIN, INT_MAX));
    int32_t channel;
    int results;
    if (!StopChannel(L, *player, 2,
                     "audio.stopWithDelay() called with 0, negative, or no channel/source. To stop all channels, "
                     "call audio.stopWithDelay() with no parameters",
                     "audio.stopWithDelay() called with nil. To stop all channels, call audio.stopWithDelay() with "
                     "no second parameter",
                     "audio.stopWithDelay() called with unexpected second parameter type", channel, results))
    {
        return results;
    }
    return PushCount(L, player->ExpireChannel(channel, ms));
}

// ----------------------------------------------------------------------------
// Volumes

float CheckVolume(lua_State* L, int index)
{
    // Only finiteness is checked here; the range is left to the player.
    return static_cast<float>(LuaArgs::CheckNumber(L, index, LuaArgs::kFinite));
}

int SetVolume(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "setVolume");
    if (!player)
    {
        lua_pushboolean(L, false);
        return 1;
    }
    // For example, setVolume(0.5, {channel = 1}) sets the player's channel 0, while setVolume(0.5,
    // 1) or any call with a third argument sets the master volume.
    const float volume = CheckVolume(L, 1);
    // Only a selector table names channels; a bare number is no channel
    // here: the master volume is set.
    const bool ok = 2 == lua_gettop(L) && lua_istable(L, 2)
        ? player->SetVolume(SelectorChannel(L, *player, 2), volume)
        : player->SetMasterVolume(volume);
    lua_pushboolean(L, ok);
    return 1;
}

int GetVolume(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "getVolume");
    if (!player)
    {
        lua_pushnumber(L, 0);
        return 1;
    }
    // Exactly one table argument selects a channel; anything else reads the master volume.
    const float volume = 1 == lua_gettop(L) && lua_istable(L, 1) ? player->GetVolume(SelectorChannel(L, *player, 1))
                                                                 : player->GetMasterVolume();
    lua_pushnumber(L, volume);
    return 1;
}

// Shared by setMaxVolume and setMinVolume through a member pointer. Without a selector table, the
// limit goes to kAllChannels.
int SetLimit(lua_State* L, const char* name, bool (PlatformOpenALPlayer::*set)(int32_t, float))
{
    PlatformOpenALPlayer* player = Player(L, name);
    if (!player)
    {
        lua_pushboolean(L, false);
        return 1;
    }
    const float volume = CheckVolume(L, 1);
    const int32_t channel = lua_istable(L, 2) ? SelectorChannel(L, *player, 2) : kAllChannels;
    lua_pushboolean(L, (player->*set)(channel, volume));
    return 1;
}

// Without a table, the player is asked about kAllChannels.
int GetLimit(lua_State* L, const char* name, float (PlatformOpenALPlayer::*get)(int32_t))
{
    PlatformOpenALPlayer* player = Player(L, name);
    if (!player)
    {
        lua_pushnumber(L, 0);
        return 1;
    }
    const int32_t channel = lua_istable(L, 1) ? SelectorChannel(L, *player, 1) : kAllChannels;
    lua_pushnumber(L, (player->*get)(channel));
    return 1;
}

// Each pairs the Lua name used in warnings with the player method that the shared helper calls.
int SetMaxVolume(lua_State* L) { return SetLimit(L, "setMaxVolume", &PlatformOpenALPlayer::SetMaxVolume); }
int SetMinVolume(lua_State* L) { return SetLimit(L, "setMinVolume", &PlatformOpenALPlayer::SetMinVolume); }
int GetMaxVolume(lua_State* L) { return GetLimit(L, "getMaxVolume", &PlatformOpenALPlayer::GetMaxVolume); }
int GetMinVolume(lua_State* L) { return GetLimit(L, "getMinVolume", &PlatformOpenALPlayer::GetMinVolume); }

int FadeOut(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "fadeOut");
    if (!player)
    {
        return PushCount(L, 0);
    }
    // The defaults are every channel and a time of 1000; a zero or negative time becomes 0.
    int32_t channel = kAllChannels;
    lua_Integer ms = 1000;
    if (lua_istable(L, 1))
    {
        channel = SelectorChannel(L, *player, 1);
        ms = IntegerField(L, 1, "time", 1000);
    }
    return PushCount(L, player->FadeOutChannel(channel, ms > 0 ? static_cast<uint32_t>(ms) : 0));
}

int Fade(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "fade");
    if (!player)
    {
        return PushCount(L, 0);
    }
    int32_t channel = kAllChannels;
    lua_Integer ms = 1000;
    // volume defaults to 0, so fade() with no table fades every channel toward 0 over a time of
    // 1000.
    lua_Number volume = 0;
    if (lua_istable(L, 1))
    {
        channel = SelectorChannel(L, *player, 1);
        ms = IntegerField(L, 1, "time", 1000);
        volume = NumberField(L, 1, "volume", 0);
    }
    return PushCount(L, player->FadeChannel(channel, ms > 0 ? static_cast<uint32_t>(ms) : 0,
                                            static_cast<float>(volume)));
}

// ----------------------------------------------------------------------------
// Channels

int ReserveChannels(lua_State* L)
{
    // Calls StartedPlayer directly, so its warning differs and, with no player, it returns no
    // values.
    PlatformOpenALPlayer* player = StartedPlayer(L);
    if (!player)
    {
        LuaArgs::Warning(L, "audio.reserveChannels() called with no valid audio player");
        return 0;
    }
    // A negative count only asks; any other is kept as given, beyond the
    // channels there are too (then none is left unreserved).
    const int32_t count = lua_isnoneornil(L, 1)
        ? -1
        : static_cast<int32_t>(LuaArgs::CheckLuaInteger(L, 1, INT_MIN, INT_MAX));
    return PushCount(L, player->ReserveChannels(count));
}

int FindFreeChannel(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "findFreeChannel");
    if (!player)
    {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 2;
    }
    // With no argument, the search starts just past the reserved channels, which come first. A
    // given Lua channel is shifted down, and the minimum of INT_MIN + 1 keeps the subtraction in
    // range.
    const int32_t start = lua_isnoneornil(L, 1)
        ? player->ReservedChannels()
        : static_cast<int32_t>(LuaArgs::CheckLuaInteger(L, 1, INT_MIN + 1, INT_MAX) - 1);
    // A start below 0 is clamped to the first channel.
    const int32_t channel = player->FindFreeChannel(start < 0 ? 0 : start);
    // Both results are 0 when no free channel is found.
    lua_pushinteger(L, channel >= 0 ? channel + 1 : 0);
    lua_pushinteger(L, channel >= 0 ? player->GetSource(channel) : 0);
    return 2;
}

int GetSourceFromChannel(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "getSourceFromChannel");
    // Lua channel 0, a negative one, or none gives -1 and answers source 0; Player's warning still
    // runs first when there is no player.
    const int32_t channel = lua_isnoneornil(L, 1)
        ? -1
        : static_cast<int32_t>(LuaArgs::CheckLuaInteger(L, 1, INT_MIN + 1, INT_MAX) - 1);
    lua_pushinteger(L, player && channel >= 0 ? player->GetSource(channel) : 0);
    return 1;
}

int GetChannelFromSource(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "getChannelFromSource");
    const lua_Integer source = lua_isnoneornil(L, 1) ? 0 : LuaArgs::CheckLuaInteger(L, 1, 0, UINT_MAX);
    // A source id of 0 skips the lookup, and any negative channel from the player also answers 0.
    const int32_t channel = player && source > 0 ? player->GetChannel(static_cast<uint32_t>(source)) : -1;
    lua_pushinteger(L, channel >= 0 ? channel + 1 : 0);
    return 1;
}

int GetDuration(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "getDuration");
    if (!player)
    {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushinteger(L, player->GetTotalTime(CheckHandle(L, *player, 1, "audio.getDuration")));
    return 1;
}

// The handle a seek or rewind names at index: the value itself, or the
// `handle` field of a selector table; null for neither.
ALmixer_Data* TargetHandle(lua_State* L, PlatformOpenALPlayer& player, int index, const char* operation)
{
    if (LUA_TLIGHTUSERDATA == lua_type(L, index))
    {
        return CheckHandle(L, player, index, operation);
    }
    if (!lua_istable(L, index))
    {
        return nullptr;
    }
    // The handle is read onto the stack top and checked at its absolute index, so the pop below
    // removes just that value.
    lua_getfield(L, index, "handle");
    ALmixer_Data* data = nullptr;
    // A nil handle makes the caller fall back to a channel selector; any other value must be a
    // loaded handle.
    if (!lua_isnil(L, -1))
    {
        data = CheckHandle(L, player, lua_gettop(L), operation);
    }
    lua_pop(L, 1);
    return data;
}

int Seek(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "seek");
    if (!player)
    {
        lua_pushboolean(L, false);
        return 1;
    }
    // Player is fetched before this check, so a call with no player answers false even when it has
    // no arguments.
    if (0 == lua_gettop(L))
    {
        LuaArgs::ErrorLine(L, "audio.seek() requires parameters");
        return 0;
    }
    // The time is at argument 1 and must fit 0 to UINT_MAX.
    const lua_Integer ms = LuaArgs::CheckLuaInteger(L, 1, 0, UINT_MAX);
    // A handle seeks that sound's data. Otherwise the selector at argument 2 is used, and success
    // means the player counted at least one channel.
    if (ALmixer_Data* data = TargetHandle(L, *player, 2, "audio.seek"))
    {
        lua_pushboolean(L, player->SeekData(data, static_cast<uint32_t>(ms)));
        return 1;
    }
    lua_pushboolean(L, player->SeekChannel(ChannelArgument(L, *player, 2), static_cast<uint32_t>(ms)) > 0);
    return 1;
}

int Rewind(lua_State* L)
{
    PlatformOpenALPlayer* player = Player(L, "rewind");
    if (!player)
    {
        lua_pushboolean(L, false);
        return 1;
    }
    const int type = lua_type(L, 1);
    // Allowed forms are nothing, a selector table, a channel number, or a handle; two or more
    // arguments are refused.
    if (lua_gettop(L) > 1
        || (LUA_TNONE != type && LUA_TTABLE != type && LUA_TNUMBER != type && LUA_TLIGHTUSERDATA != type))
    {
        LuaArgs::ErrorLine(L, "audio.rewind() called with unexpected parameter type");
        return 0;
    }
    if (ALmixer_Data* data = TargetHandle(L, *player, 1, "audio.rewind"))
    {
        lua_pushboolean(L, player->RewindData(data));
        return 1;
    }
    // With no argument, every channel is rewound.
    lua_pushboolean(L, player->RewindChannel(ChannelArgument(L, *player, 1)) > 0);
    return 1;
}

int ChannelQuery(lua_State* L, const char* name, int32_t (PlatformOpenALPlayer::*query)(int32_t))
{
    PlatformOpenALPlayer* player = Player(L, name);
    const lua_Integer channel = LuaArgs::CheckLuaInteger(L, 1, INT_MIN, INT_MAX);
    // A channel outside 1 to kChannelCount answers false without asking the player. Only a result
    // of exactly 1 counts as true.
    lua_pushboolean(L, player && channel >= 1 && channel <= PlatformOpenALPlayer::kChannelCount
                           && 1 == (player->*query)(static_cast<int32_t>(channel - 1)));
    return 1;
}

int SourceQuery(lua_State* L, const char* name, int32_t (PlatformOpenALPlayer::*query)(uint32_t))
{
    PlatformOpenALPlayer* player = Player(L, name);
    // The full integer range is accepted, so an id out of a source's range answers false instead
    // of raising.
    const lua_Integer source = LuaArgs::CheckLuaInteger(L, 1, LLONG_MIN, LLONG_MAX);
    lua_pushboolean(L, player && source > 0 && source <= UINT_MAX
                           && 1 == (player->*query)(static_cast<uint32_t>(source)));
    return 1;
}

int IsChannelActive(lua_State* L) { return ChannelQuery(L, "isChannelActive", &PlatformOpenALPlayer::IsActiveChannel); }
int IsChannelPlaying(lua_State* L) { return ChannelQuery(L, "isChannelPlaying", &PlatformOpenALPlayer::IsPlayingChannel); }
int IsChannelPaused(lua_State* L) { return ChannelQuery(L, "isChannelPaused", &PlatformOpenALPlayer::IsPausedChannel); }
int IsSourceActive(lua_State* L) { return SourceQuery(L, "isSourceActive", &PlatformOpenALPlayer::IsActiveSource); }
int IsSourcePlaying(lua_State* L) { return SourceQuery(L, "isSourcePlaying", &PlatformOpenALPlayer::IsPlayingSource); }
int IsSourcePaused(lua_State* L) { return SourceQuery(L, "isSourcePaused", &PlatformOpenALPlayer::IsPausedSource); }

int Count(lua_State* L, const char* name, int32_t (PlatformOpenALPlayer::*count)())
{
    PlatformOpenALPlayer* player = Player(L, name);
    // name also serves as the function name in Player's warning.
    return PushCount(L, player ? (player->*count)() : 0);
}

int CountFreeChannels(lua_State* L)
{
    return Count(L, "countFreeChannels", &PlatformOpenALPlayer::CountAllFreeChannels);
}
int CountUnreservedFreeChannels(lua_State* L)
{
    return Count(L, "countUnreservedFreeChannels", &PlatformOpenALPlayer::CountUnreservedFreeChannels);
}
int CountUsedChannels(lua_State* L)
{
    return Count(L, "countUsedChannels", &PlatformOpenALPlayer::CountAllUsedChannels);
}
int CountUnreservedUsedChannels(lua_State* L)
{
    return Count(L, "countUnreservedUsedChannels", &PlatformOpenALPlayer::CountUnreservedUsedChannels);
}
int CountTotalChannels(lua_State* L)
{
    return Count(L, "countTotalChannels", &PlatformOpenALPlayer::TotalChannels);
}
int CountReservedChannels(lua_State* L)
{
    return Count(L, "countReservedChannels", &PlatformOpenALPlayer::ReservedChannels);
}

// ----------------------------------------------------------------------------
// The audio session

uint32_t CheckProperty(lua_State* L, int index)
{
    return static_cast<uint32_t>(LuaArgs::CheckLuaInteger(L, index, 0, UINT_MAX));
}

int SetSessionProperty(lua_State* L)
{
    // With two arguments, the property's own type is used; a third argument names the type.
    const int count = lua_gettop(L);
    if (2 != count && 3 != count)
    {
        LuaArgs::Warning(L, "audio.setSessionProperty() called with incorrect number of arguments");
        return 0;
    }
    const uint32_t property = CheckProperty(L, 1);
    Session* session = Session::SharedInstance();
    uint32_t type;
    if (3 == count && LUA_TSTRING == lua_type(L, 3))
    {
        const char* name = lua_tostring(L, 3);
        // "Float32" gives 'f', "Float64" gives 'd', "bool" gives 'B', and any other string gives
        // 'I', which takes the integer path below.
        type = 0 == strcmp(name, "Float32") ? 'f' : 0 == strcmp(name, "Float64") ? 'd' : 0 == strcmp(name, "bool") ? 'B' : 'I';
    }
    else
    {
        type = session->GetPropertyType(property);
    }
    switch (type)
    {
    case 'B':
        // Takes a Lua boolean, or a number that is true when nonzero after its fraction is cut, so
        // 0.5 gives false.
        session->SetPropertyBool(property, lua_isboolean(L, 2) ? LuaArgs::Truth(L, 2)
                                                                : 0 != LuaArgs::CheckInteger(L, 2, LLONG_MIN, LLONG_MAX,
                                                                                             LuaArgs::kTruncateFraction));
        break;
    case 'd':
        session->SetPropertyFloat64(property, LuaArgs::CheckNumber(L, 2, LuaArgs::kFinite));
        break;
    case 'f':
        session->SetPropertyFloat32(property, static_cast<float>(LuaArgs::CheckNumber(L, 2, LuaArgs::kFinite)));
        break;
    default:
        // Values down to INT_MIN are accepted and wrap on the unsigned cast, so -1 gives
        // 4294967295.
        session->SetPropertyUInt32(property, static_cast<uint32_t>(LuaArgs::CheckInteger(
                                                 L, 2, INT_MIN, UINT_MAX, LuaArgs::kTruncateFraction)));
        break;
    }
    return 0;
}

int GetSessionProperty(lua_State* L)
{
    const uint32_t property = CheckProperty(L, 1);
    Session* session = Session::SharedInstance();
    // The property's own type decides how it is returned; any type not listed reads as a 32-bit
    // unsigned value.
    switch (session->GetPropertyType(property))
    {
    case 'B':
        lua_pushboolean(L, session->GetPropertyBool(property));
        break;
    case 'd':
        lua_pushnumber(L, session->GetPropertyFloat64(property));
        break;
    case 'f':
        lua_pushnumber(L, session->GetPropertyFloat32(property));
        break;
    default:
        lua_pushnumber(L, session->GetPropertyUInt32(property));
        break;
    }
    return 1;
}

// ----------------------------------------------------------------------------
// The library table

// audio.freeChannels and its kin read the player live.
int Index(lua_State* L)
{
    // Runs as the audio table's __index, so only keys the table lacks reach it.
    static const struct
    {
        const char* key;
        int32_t (PlatformOpenALPlayer::*count)();
    } kCounts[] = {
        { "freeChannels", &PlatformOpenALPlayer::CountAllFreeChannels },
        { "unreservedFreeChannels", &PlatformOpenALPlayer::CountUnreservedFreeChannels },
        { "usedChannels", &PlatformOpenALPlayer::CountAllUsedChannels },
        { "unreservedUsedChannels", &PlatformOpenALPlayer::CountUnreservedUsedChannels },
        { "totalChannels", &PlatformOpenALPlayer::TotalChannels },
        { "reservedChannels", &PlatformOpenALPlayer::ReservedChannels },
    };
    // lua_tostring also converts a number key to its text in place. A key of any other type gives
    // null, and the lookup answers nil.
    const char* key = lua_tostring(L, 2);
    if (!key)
    {
        return 0;
    }
    for (const auto& entry : kCounts)
    {
        if (0 == strcmp(key, entry.key))
        {
            // The key doubles as the function name in Player's warning; with no player, the answer
            // is 0.
            return Count(L, key, entry.count);
        }
    }
    if (0 == strcmp(key, "supportsSessionProperty"))
    {
        lua_pushboolean(L, true);
        return 1;
    }
    // Any other key is reported through ErrorLine instead of quietly answering nil.
    LuaArgs::ErrorLine(L, "Unsupported key: %s in audio library", key);
    return 0;
}

} // namespace

int LuaLibAudio::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "loadSound", KEL_LUA_CHECKED(LoadSound) },
        { "loadStream", KEL_LUA_CHECKED(LoadStream) },
        { "dispose", KEL_LUA_CHECKED(Dispose) },
        { "play", KEL_LUA_CHECKED(Play) },
        { "pause", KEL_LUA_CHECKED(Pause) },
        { "resume", KEL_LUA_CHECKED(Resume) },
        { "stop", KEL_LUA_CHECKED(Stop) },
        { "stopWithDelay", KEL_LUA_CHECKED(StopWithDelay) },
        { "setVolume", KEL_LUA_CHECKED(SetVolume) },
        { "getVolume", KEL_LUA_CHECKED(GetVolume) },
        { "setMaxVolume", KEL_LUA_CHECKED(SetMaxVolume) },
        { "setMinVolume", KEL_LUA_CHECKED(SetMinVolume) },
        { "getMaxVolume", KEL_LUA_CHECKED(GetMaxVolume) },
        { "getMinVolume", KEL_LUA_CHECKED(GetMinVolume) },
        { "fadeOut", KEL_LUA_CHECKED(FadeOut) },
        { "fade", KEL_LUA_CHECKED(Fade) },
        { "reserveChannels", KEL_LUA_CHECKED(ReserveChannels) },
        { "findFreeChannel", KEL_LUA_CHECKED(FindFreeChannel) },
        { "getSourceFromChannel", KEL_LUA_CHECKED(GetSourceFromChannel) },
        { "getChannelFromSource", KEL_LUA_CHECKED(GetChannelFromSource) },
        { "getDuration", KEL_LUA_CHECKED(GetDuration) },
        { "seek", KEL_LUA_CHECKED(Seek) },
        { "rewind", KEL_LUA_CHECKED(Rewind) },
        { "isChannelActive", KEL_LUA_CHECKED(IsChannelActive) },
        { "isChannelPlaying", KEL_LUA_CHECKED(IsChannelPlaying) },
        { "isChannelPaused", KEL_LUA_CHECKED(IsChannelPaused) },
        { "isSourceActive", KEL_LUA_CHECKED(IsSourceActive) },
        { "isSourcePlaying", KEL_LUA_CHECKED(IsSourcePlaying) },
        { "isSourcePaused", KEL_LUA_CHECKED(IsSourcePaused) },
        { "countFreeChannels", KEL_LUA_CHECKED(CountFreeChannels) },
        { "countUnreservedFreeChannels", KEL_LUA_CHECKED(CountUnreservedFreeChannels) },
        { "countUsedChannels", KEL_LUA_CHECKED(CountUsedChannels) },
        { "countUnreservedUsedChannels", KEL_LUA_CHECKED(CountUnreservedUsedChannels) },
        { "countTotalChannels", KEL_LUA_CHECKED(CountTotalChannels) },
        { "countReservedChannels", KEL_LUA_CHECKED(CountReservedChannels) },
        { "setSessionProperty", KEL_LUA_CHECKED(SetSessionProperty) },
        { "getSessionProperty", KEL_LUA_CHECKED(GetSessionProperty) },
        { nullptr, nullptr },
    };
    // luaL_register leaves the audio table on the stack top. The metatable registered next lands
    // above it, which puts the audio table at -2.
    luaL_register(L, "audio", kFunctions);

    static const luaL_Reg kMeta[] = {
        { "__index", KEL_LUA_CHECKED(Index) },
        { nullptr, nullptr },
    };
    luaL_register(L, "metatable.audio", kMeta);
    lua_setmetatable(L, -2);

    // Each session code is built from a four-character string and stored as a number field of the
    // audio table.
    static const struct
    {
        const char* name;
        uint32_t code;
    } kConstants[] = {
        { "ActiveMode", Session::Code("wxyz") },
        { "MixMode", Session::Code("acat") },
        { "OverrideMixWithOthers", Session::Code("cmix") },
        { "OtherAudioIsPlaying", Session::Code("othr") },
        { "OtherMixableAudioShouldDuck", Session::Code("duck") },
        { "AmbientMixMode", Session::Code("ambi") },
        { "SoloAmbientMixMode", Session::Code("solo") },
        { "MediaPlaybackMixMode", Session::Code("medi") },
        { "RecordAudioMixMode", Session::Code("reca") },
        { "PlayAndRecordMixMode", Session::Code("plar") },
        { "AudioProcessingMixMode", Session::Code("proc") },
    };
    for (const auto& constant : kConstants)
    {
        lua_pushnumber(L, constant.code);
        lua_setfield(L, -2, constant.name);
    }
    // Pops the audio table before the `al` module opens.
    lua_pop(L, 1);

    // LuaLibAL::Open is called as a Lua function, so it reads its name "al" as argument 1 of its
    // own stack frame rather than this one's.
    lua_pushcfunction(L, LuaLibAL::Open);
    lua_pushstring(L, "al");
    lua_call(L, 1, 0);
    return 0;
}

} // namespace Kel
