/*
 * Exposes OpenAL 1.1 state calls to Lua as a module table of functions plus named integer enums.
 * Each function checks its Lua arguments first, then runs the OpenAL call through ForTheGame with
 * the mixer held, copying any out-value into locals, and only afterwards pushes results to Lua.
 * KindOf decides for each parameter whether its value travels as a boolean, an integer, a float,
 * three or six floats, or text, and both setters and getters switch on that answer. Errors raised
 * by the game's calls are kept in gGameError until GetError reads and clears it; Open clears it
 * too.
 */
#include "Audio/LuaLibAL.h"

#include "Audio/mixer/ALmixer.h"
#include "Lua/LuaArgs.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <AL/al.h>

#include <climits>
#include <string>

namespace Kel {

namespace {

// How a parameter's value is passed and returned.
enum Kind
{
    // kUnhandled marks a parameter that no setter or getter accepts; each answers it with a Lua
    // error.
    kUnhandled,
    kBoolean,
    kInteger,
    kFloat,
    kFloat3,
    kFloat6,
    // kString covers error codes and context strings, and Get reads both through alGetString.
    kString,
};

// Groups parameters by the OpenAL type of their value, not by whether they belong to the listener,
// a source or the context. Listener, GetListener and Get handle kFloat6. Source and GetSource have
// no case for it and fall to their error.
Kind KindOf(ALenum parameter)
{
    switch (parameter)
    {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        return kBoolean;
    case AL_BUFFER:
    case AL_SOURCE_STATE:
    case AL_BUFFERS_QUEUED:
    case AL_BUFFERS_PROCESSED:
    case AL_SOURCE_TYPE:
        return kInteger;
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
    case AL_PITCH:
    case AL_GAIN:
    case AL_MIN_GAIN:
    case AL_MAX_GAIN:
    case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR:
    case AL_CONE_OUTER_GAIN:
    case AL_MAX_DISTANCE:
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
    case AL_BYTE_OFFSET:
    case AL_DOPPLER_FACTOR:
    case AL_DOPPLER_VELOCITY:
    case AL_SPEED_OF_SOUND:
        return kFloat;
    case AL_POSITION:
    case AL_DIRECTION:
    case AL_VELOCITY:
        return kFloat3;
    case AL_ORIENTATION:
        return kFloat6;
    // Error codes sit here so that Get passes them to alGetString, which answers them with their
    // message text.
    case AL_NONE:
    case AL_INVALID_NAME:
    case AL_INVALID_ENUM:
    case AL_INVALID_VALUE:
    case AL_INVALID_OPERATION:
    case AL_OUT_OF_MEMORY:
    case AL_VENDOR:
    case AL_VERSION:
    case AL_RENDERER:
    case AL_EXTENSIONS:
        return kString;
    default:
        return kUnhandled;
    }
}

// Getters raise kGetError and setters raise kSetError when a parameter's kind has no case.
const char kGetError[] = "Unhandled parameter type for alGetSource*";
const char kSetError[] = "Unhandled parameter type for alSource*";

// Enum values must fit an int. Unlike CheckInt, this passes no truncation flag to LuaArgs.
ALenum CheckEnum(lua_State* L, int index)
{
    return static_cast<ALenum>(LuaArgs::CheckInteger(L, index, INT_MIN, INT_MAX));
}

// Used for integer and boolean parameters; a fraction is cut, so 2.7 gives 2.
ALint CheckInt(lua_State* L, int index)
{
    return static_cast<ALint>(LuaArgs::CheckInteger(L, index, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction));
}

ALfloat CheckFloat(lua_State* L, int index)
{
    return static_cast<ALfloat>(LuaArgs::CheckNumber(L, index, LuaArgs::kReal));
}

// Source ids are unsigned, so the range is 0 to UINT_MAX rather than an int's range. Only the
// range is checked, so any source id in it is passed on.
ALuint CheckSource(lua_State* L, int index)
{
    return static_cast<ALuint>(LuaArgs::CheckInteger(L, index, 0, UINT_MAX));
}

// Pushes count floats in order and returns count, which callers return as their Lua result count.
int PushFloats(lua_State* L, const ALfloat* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        lua_pushnumber(L, values[i]);
    }
    return count;
}

// The game's first OpenAL error not yet read by al.GetError. The mixer's
// thread makes its own calls on the same context and reads the context's
// error after them, so each call made for the game runs with the mixer
// held, and the error it raised is taken at once and kept here.
ALenum gGameError = AL_NO_ERROR;

// Runs call (OpenAL calls only, no Lua: nothing may leave it but its end)
// for the game.
template <typename Call>
void ForTheGame(Call call)
{
    // The lambda captures nothing, so it converts to the plain function pointer the mixer takes.
    // The real call reaches it through user, which points at this frame's call and so is only
    // valid while ForTheGame runs.
    ALmixer_CallWithMixerHeld(
        [](void* user) {
            alGetError(); // whatever is pending is not the game's
            (*static_cast<Call*>(user))();
            // Read right after the call and before the mixer is released, so any error found here
            // belongs to call alone.
            const ALenum error = alGetError();
            // Only the first error is kept: a later one is dropped while gGameError still holds an
            // unread code.
            if (AL_NO_ERROR != error && AL_NO_ERROR == gGameError)
            {
                gGameError = error;
            }
        },
        &call);
}

int Enable(lua_State* L)
{
    const ALenum capability = CheckEnum(L, 1);
    ForTheGame([&] { alEnable(capability); });
    return 0;
}

int Disable(lua_State* L)
{
    const ALenum capability = CheckEnum(L, 1);
    ForTheGame([&] { alDisable(capability); });
    return 0;
}

int IsEnabled(lua_State* L)
{
    const ALenum capability = CheckEnum(L, 1);
    ALboolean enabled = AL_FALSE;
    ForTheGame([&] { enabled = alIsEnabled(capability); });
    lua_pushboolean(L, AL_TRUE == enabled);
    return 1;
}

// A context-wide getter. The parameter's kind is fixed before the held call, so an unhandled
// parameter raises its Lua error without touching OpenAL.
int Get(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    const Kind kind = KindOf(parameter);
    if (kUnhandled == kind)
    {
        return luaL_error(L, kGetError);
    }
    ALint integer = 0;
    // Six slots fit the largest case, an orientation's two three-vectors.
    ALfloat values[6] = { 0, 0, 0, 0, 0, 0 };
    // The string is copied inside the held call and pushed only after it, because no Lua call may
    // run while the mixer is held.
    std::string text;
    ForTheGame([&] {
        switch (kind)
        {
        case kBoolean:
            integer = alGetBoolean(parameter);
            break;
        case kInteger:
            integer = alGetInteger(parameter);
            break;
        case kFloat:
            values[0] = alGetFloat(parameter);
            break;
        case kFloat3:
        case kFloat6:
            alGetFloatv(parameter, values);
            break;
        // Only kString reaches here, since kUnhandled returned above. A null answer becomes the
        // empty string.
        default:
        {
            const ALchar* got = alGetString(parameter);
            text = got ? got : "";
        }
        }
    });
    switch (kind)
    {
    case kBoolean:
        lua_pushboolean(L, AL_TRUE == integer);
        return 1;
    case kInteger:
        lua_pushinteger(L, integer);
        return 1;
    case kFloat:
        lua_pushnumber(L, values[0]);
        return 1;
    case kFloat3:
    case kFloat6:
        // Answers three values for a vector and six for an orientation.
        return PushFloats(L, values, kFloat3 == kind ? 3 : 6);
    default:
        lua_pushstring(L, text.c_str());
        return 1;
    }
}

// Answers the kept error and clears it, so a second call answers AL_NO_ERROR until another game
// call fails. No OpenAL call is made here.
int GetError(lua_State* L)
{
    lua_pushinteger(L, gGameError);
    gGameError = AL_NO_ERROR;
    return 1;
}

int IsExtensionPresent(lua_State* L)
{
    // name points into the Lua string at argument 1, which stays on the stack across the held
    // call.
    const char* name = LuaArgs::CheckString(L, 1);
    ALboolean present = AL_FALSE;
    ForTheGame([&] { present = alIsExtensionPresent(name); });
    lua_pushboolean(L, AL_TRUE == present);
    return 1;
}

int GetEnumValue(lua_State* L)
{
    const char* name = LuaArgs::CheckString(L, 1);
    ALenum value = 0;
    ForTheGame([&] { value = alGetEnumValue(name); });
    lua_pushinteger(L, value);
    return 1;
}

// The listener setter. Every argument is checked before ForTheGame, so a bad argument raises its
// Lua error while the mixer is not held.
int Listener(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    switch (KindOf(parameter))
    {
    case kBoolean:
    // A boolean parameter takes a number here and goes through alListeneri like an integer.
    case kInteger:
    {
        const ALint value = CheckInt(L, 2);
        ForTheGame([&] { alListeneri(parameter, value); });
        return 0;
    }
    case kFloat:
    {
        const ALfloat value = CheckFloat(L, 2);
        ForTheGame([&] { alListenerf(parameter, value); });
        return 0;
    }
    case kFloat3:
    {
        const ALfloat x = CheckFloat(L, 2), y = CheckFloat(L, 3), z = CheckFloat(L, 4);
        ForTheGame([&] { alListener3f(parameter, x, y, z); });
        return 0;
    }
    case kFloat6:
    {
        // Arguments 2 to 7 give the six floats in order: the at vector, then the up vector.
        ALfloat values[6];
        for (int i = 0; i < 6; ++i)
        {
            values[i] = CheckFloat(L, 2 + i);
        }
        ForTheGame([&] { alListenerfv(parameter, values); });
        return 0;
    }
    default:
        return luaL_error(L, kSetError);
    }
}

// Unlike Get, this answers a boolean parameter as an integer.
int GetListener(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    const Kind kind = KindOf(parameter);
    ALint integer = 0;
    ALfloat values[6] = { 0, 0, 0, 0, 0, 0 };
    switch (kind)
    {
    case kBoolean:
    case kInteger:
        ForTheGame([&] { alGetListeneri(parameter, &integer); });
        lua_pushinteger(L, integer);
        return 1;
    case kFloat:
        ForTheGame([&] { alGetListenerf(parameter, &values[0]); });
        lua_pushnumber(L, values[0]);
        return 1;
    case kFloat3:
    case kFloat6:
        ForTheGame([&] { alGetListenerfv(parameter, values); });
        return PushFloats(L, values, kFloat3 == kind ? 3 : 6);
    default:
        // Both kUnhandled and kString end here.
        return luaL_error(L, kGetError);
    }
}

int Source(lua_State* L)
{
    const ALuint source = CheckSource(L, 1);
    const ALenum parameter = CheckEnum(L, 2);
    switch (KindOf(parameter))
    {
    case kBoolean:
    case kInteger:
    {
        const ALint value = CheckInt(L, 3);
        // Only the id's range was checked, so this reaches any source id the game names, including
        // the mixer's own.
        ForTheGame([&] { alSourcei(source, parameter, value); });
        return 0;
    }
    case kFloat:
    {
        const ALfloat value = CheckFloat(L, 3);
        ForTheGame([&] { alSourcef(source, parameter, value); });
        return 0;
    }
    case kFloat3:
    {
        const ALfloat x = CheckFloat(L, 3), y = CheckFloat(L, 4), z = CheckFloat(L, 5);
        ForTheGame([&] { alSource3f(source, parameter, x, y, z); });
        return 0;
    }
    default:
        // kFloat6 also ends here, so AL_ORIENTATION cannot be set on a source.
        return luaL_error(L, kSetError);
    }
}

int GetSource(lua_State* L)
{
    const ALuint source = CheckSource(L, 1);
    const ALenum parameter = CheckEnum(L, 2);
    ALint integer = 0;
    // Three slots are enough, since kFloat6 falls to the error below.
    ALfloat values[3] = { 0, 0, 0 };
    switch (KindOf(parameter))
    {
    case kBoolean:
    case kInteger:
        ForTheGame([&] { alGetSourcei(source, parameter, &integer); });
        lua_pushinteger(L, integer);
        return 1;
    case kFloat:
        ForTheGame([&] { alGetSourcef(source, parameter, &values[0]); });
        lua_pushnumber(L, values[0]);
        return 1;
    case kFloat3:
        ForTheGame([&] { alGetSourcefv(source, parameter, values); });
        return PushFloats(L, values, 3);
    default:
        return luaL_error(L, kGetError);
    }
}

int DopplerFactor(lua_State* L)
{
    const ALfloat value = CheckFloat(L, 1);
    ForTheGame([&] { alDopplerFactor(value); });
    return 0;
}

int DopplerVelocity(lua_State* L)
{
    const ALfloat value = CheckFloat(L, 1);
    ForTheGame([&] { alDopplerVelocity(value); });
    return 0;
}

int SpeedOfSound(lua_State* L)
{
    const ALfloat value = CheckFloat(L, 1);
    ForTheGame([&] { alSpeedOfSound(value); });
    return 0;
}

int DistanceModel(lua_State* L)
{
    // Any int is accepted here; OpenAL judges the model, and a refused one shows up through
    // GetError.
    const ALenum model = CheckEnum(L, 1);
    ForTheGame([&] { alDistanceModel(model); });
    return 0;
}
} // namespace

// Registers the functions under the name given as argument 1. luaL_register leaves that table on
// the stack top, and the enums are then set on it as integer fields.
int LuaLibAL::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "Enable", KEL_LUA_CHECKED(Enable) },
        { "Disable", KEL_LUA_CHECKED(Disable) },
        { "IsEnabled", KEL_LUA_CHECKED(IsEnabled) },
        { "Get", KEL_LUA_CHECKED(Get) },
        { "GetError", KEL_LUA_CHECKED(GetError) },
        { "IsExtensionPresent", KEL_LUA_CHECKED(IsExtensionPresent) },
        { "GetEnumValue", KEL_LUA_CHECKED(GetEnumValue) },
        { "Listener", KEL_LUA_CHECKED(Listener) },
        { "GetListener", KEL_LUA_CHECKED(GetListener) },
        { "Source", KEL_LUA_CHECKED(Source) },
        { "GetSource", KEL_LUA_CHECKED(GetSource) },
        { "DopplerFactor", KEL_LUA_CHECKED(DopplerFactor) },
        { "DopplerVelocity", KEL_LUA_CHECKED(DopplerVelocity) },
        { "SpeedOfSound", KEL_LUA_CHECKED(SpeedOfSound) },
        { "DistanceModel", KEL_LUA_CHECKED(DistanceModel) },
        { nullptr, nullptr },
    };
    const char* name = luaL_checkstring(L, 1);
    gGameError = AL_NO_ERROR; // a new game starts with none
    luaL_register(L, name, kFunctions);

    // Besides OpenAL's own names, ILLEGAL_ENUM and ILLEGAL_COMMAND are aliases of INVALID_ENUM and
    // INVALID_OPERATION, and INVALID is -1.
    static const struct
    {
        const char* name;
        ALenum value;
    } kEnums[] = {
        { "INVALID", -1 },
        { "NONE", AL_NONE },
        { "FALSE", AL_FALSE },
        { "TRUE", AL_TRUE },
        { "SOURCE_RELATIVE", AL_SOURCE_RELATIVE },
        { "CONE_INNER_ANGLE", AL_CONE_INNER_ANGLE },
        { "CONE_OUTER_ANGLE", AL_CONE_OUTER_ANGLE },
        { "PITCH", AL_PITCH },
        { "POSITION", AL_POSITION },
        { "DIRECTION", AL_DIRECTION },
        { "VELOCITY", AL_VELOCITY },
        { "LOOPING", AL_LOOPING },
        { "BUFFER", AL_BUFFER },
        { "GAIN", AL_GAIN },
        { "MIN_GAIN", AL_MIN_GAIN },
        { "MAX_GAIN", AL_MAX_GAIN },
        { "ORIENTATION", AL_ORIENTATION },
        { "SOURCE_STATE", AL_SOURCE_STATE },
        { "INITIAL", AL_INITIAL },
        { "PLAYING", AL_PLAYING },
        { "PAUSED", AL_PAUSED },
        { "STOPPED", AL_STOPPED },
        { "BUFFERS_QUEUED", AL_BUFFERS_QUEUED },
        { "BUFFERS_PROCESSED", AL_BUFFERS_PROCESSED },
        { "SEC_OFFSET", AL_SEC_OFFSET },
        { "SAMPLE_OFFSET", AL_SAMPLE_OFFSET },
        { "BYTE_OFFSET", AL_BYTE_OFFSET },
        { "SOURCE_TYPE", AL_SOURCE_TYPE },
        { "STATIC", AL_STATIC },
        { "STREAMING", AL_STREAMING },
        { "UNDETERMINED", AL_UNDETERMINED },
        { "FORMAT_MONO8", AL_FORMAT_MONO8 },
        { "FORMAT_MONO16", AL_FORMAT_MONO16 },
        { "FORMAT_STEREO8", AL_FORMAT_STEREO8 },
        { "FORMAT_STEREO16", AL_FORMAT_STEREO16 },
        { "REFERENCE_DISTANCE", AL_REFERENCE_DISTANCE },
        { "ROLLOFF_FACTOR", AL_ROLLOFF_FACTOR },
        { "CONE_OUTER_GAIN", AL_CONE_OUTER_GAIN },
        { "MAX_DISTANCE", AL_MAX_DISTANCE },
        { "FREQUENCY", AL_FREQUENCY },
        { "BITS", AL_BITS },
        { "CHANNELS", AL_CHANNELS },
        { "SIZE", AL_SIZE },
        { "NO_ERROR", AL_NO_ERROR },
        { "INVALID_NAME", AL_INVALID_NAME },
        { "ILLEGAL_ENUM", AL_INVALID_ENUM },
        { "INVALID_VALUE", AL_INVALID_VALUE },
        { "ILLEGAL_COMMAND", AL_INVALID_OPERATION },
        { "INVALID_OPERATION", AL_INVALID_OPERATION },
        { "OUT_OF_MEMORY", AL_OUT_OF_MEMORY },
        { "VENDOR", AL_VENDOR },
        { "VERSION", AL_VERSION },
        { "RENDERER", AL_RENDERER },
        { "EXTENSIONS", AL_EXTENSIONS },
        { "DOPPLER_FACTOR", AL_DOPPLER_FACTOR },
        { "DOPPLER_VELOCITY", AL_DOPPLER_VELOCITY },
        { "SPEED_OF_SOUND", AL_SPEED_OF_SOUND },
        { "DISTANCE_MODEL", AL_DISTANCE_MODEL },
        { "INVERSE_DISTANCE", AL_INVERSE_DISTANCE },
        { "INVERSE_DISTANCE_CLAMPED", AL_INVERSE_DISTANCE_CLAMPED },
        { "LINEAR_DISTANCE", AL_LINEAR_DISTANCE },
        { "LINEAR_DISTANCE_CLAMPED", AL_LINEAR_DISTANCE_CLAMPED },
        { "EXPONENT_DISTANCE", AL_EXPONENT_DISTANCE },
        { "EXPONENT_DISTANCE_CLAMPED", AL_EXPONENT_DISTANCE_CLAMPED },
    };
    for (const auto& e : kEnums)
    {
        // Once the value is pushed, the module table sits at -2.
        lua_pushinteger(L, e.value);
        lua_setfield(L, -2, e.name);
    }
    // _VERSION is the OpenAL level bound, as a string.
    lua_pushstring(L, "1.1");
    lua_setfield(L, -2, "_VERSION");
    // Pops the module table; the module returns no values.
    lua_pop(L, 1);
    return 0;
}

} // namespace Kel
