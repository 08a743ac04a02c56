#include "Audio/LuaLibAL.h"

#include "LuaArgs.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <AL/al.h>

#include <climits>

namespace Kel {

namespace {

// How a parameter's value is passed and returned.
enum Kind
{
    kUnhandled,
    kBoolean,
    kInteger,
    kFloat,
    kFloat3,
    kFloat6,
    kString,
};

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

const char kGetError[] = "Unhandled parameter type for alGetSource*";
const char kSetError[] = "Unhandled parameter type for alSource*";

ALenum CheckEnum(lua_State* L, int index)
{
    return static_cast<ALenum>(LuaArgs::CheckInteger(L, index, INT_MIN, INT_MAX));
}

ALint CheckInt(lua_State* L, int index)
{
    return static_cast<ALint>(LuaArgs::CheckInteger(L, index, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction));
}

ALfloat CheckFloat(lua_State* L, int index)
{
    return static_cast<ALfloat>(LuaArgs::CheckNumber(L, index, LuaArgs::kReal));
}

ALuint CheckSource(lua_State* L, int index)
{
    return static_cast<ALuint>(LuaArgs::CheckInteger(L, index, 0, UINT_MAX));
}

int PushFloats(lua_State* L, const ALfloat* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        lua_pushnumber(L, values[i]);
    }
    return count;
}

int Enable(lua_State* L)
{
    alEnable(CheckEnum(L, 1));
    return 0;
}

int Disable(lua_State* L)
{
    alDisable(CheckEnum(L, 1));
    return 0;
}

int IsEnabled(lua_State* L)
{
    lua_pushboolean(L, AL_TRUE == alIsEnabled(CheckEnum(L, 1)));
    return 1;
}

int Get(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    switch (KindOf(parameter))
    {
    case kBoolean:
        lua_pushboolean(L, AL_TRUE == alGetBoolean(parameter));
        return 1;
    case kInteger:
        lua_pushinteger(L, alGetInteger(parameter));
        return 1;
    case kFloat:
        lua_pushnumber(L, alGetFloat(parameter));
        return 1;
    case kFloat3:
    case kFloat6:
    {
        ALfloat values[6] = { 0, 0, 0, 0, 0, 0 };
        alGetFloatv(parameter, values);
        return PushFloats(L, values, kFloat3 == KindOf(parameter) ? 3 : 6);
    }
    case kString:
    {
        const ALchar* text = alGetString(parameter);
        lua_pushstring(L, text ? text : "");
        return 1;
    }
    default:
        return luaL_error(L, kGetError);
    }
}

int GetError(lua_State* L)
{
    lua_pushinteger(L, alGetError());
    return 1;
}

int IsExtensionPresent(lua_State* L)
{
    lua_pushboolean(L, AL_TRUE == alIsExtensionPresent(LuaArgs::CheckString(L, 1)));
    return 1;
}

int GetEnumValue(lua_State* L)
{
    lua_pushinteger(L, alGetEnumValue(LuaArgs::CheckString(L, 1)));
    return 1;
}

int Listener(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    switch (KindOf(parameter))
    {
    case kBoolean:
    case kInteger:
        alListeneri(parameter, CheckInt(L, 2));
        return 0;
    case kFloat:
        alListenerf(parameter, CheckFloat(L, 2));
        return 0;
    case kFloat3:
        alListener3f(parameter, CheckFloat(L, 2), CheckFloat(L, 3), CheckFloat(L, 4));
        return 0;
    case kFloat6:
    {
        ALfloat values[6];
        for (int i = 0; i < 6; ++i)
        {
            values[i] = CheckFloat(L, 2 + i);
        }
        alListenerfv(parameter, values);
        return 0;
    }
    default:
        return luaL_error(L, kSetError);
    }
}

int GetListener(lua_State* L)
{
    const ALenum parameter = CheckEnum(L, 1);
    switch (KindOf(parameter))
    {
    case kBoolean:
    case kInteger:
    {
        ALint value = 0;
        alGetListeneri(parameter, &value);
        lua_pushinteger(L, value);
        return 1;
    }
    case kFloat:
    {
        ALfloat value = 0;
        alGetListenerf(parameter, &value);
        lua_pushnumber(L, value);
        return 1;
    }
    case kFloat3:
    case kFloat6:
    {
        ALfloat values[6] = { 0, 0, 0, 0, 0, 0 };
        alGetListenerfv(parameter, values);
        return PushFloats(L, values, kFloat3 == KindOf(parameter) ? 3 : 6);
    }
    default:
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
        alSourcei(source, parameter, CheckInt(L, 3));
        return 0;
    case kFloat:
        alSourcef(source, parameter, CheckFloat(L, 3));
        return 0;
    case kFloat3:
        alSource3f(source, parameter, CheckFloat(L, 3), CheckFloat(L, 4), CheckFloat(L, 5));
        return 0;
    default:
        return luaL_error(L, kSetError);
    }
}

int GetSource(lua_State* L)
{
    const ALuint source = CheckSource(L, 1);
    const ALenum parameter = CheckEnum(L, 2);
    switch (KindOf(parameter))
    {
    case kBoolean:
    case kInteger:
    {
        ALint value = 0;
        alGetSourcei(source, parameter, &value);
        lua_pushinteger(L, value);
        return 1;
    }
    case kFloat:
    {
        ALfloat value = 0;
        alGetSourcef(source, parameter, &value);
        lua_pushnumber(L, value);
        return 1;
    }
    case kFloat3:
    {
        ALfloat values[3] = { 0, 0, 0 };
        alGetSourcefv(source, parameter, values);
        return PushFloats(L, values, 3);
    }
    default:
        return luaL_error(L, kGetError);
    }
}

int DopplerFactor(lua_State* L)
{
    alDopplerFactor(CheckFloat(L, 1));
    return 0;
}

int DopplerVelocity(lua_State* L)
{
    alDopplerVelocity(CheckFloat(L, 1));
    return 0;
}

int SpeedOfSound(lua_State* L)
{
    alSpeedOfSound(CheckFloat(L, 1));
    return 0;
}

int DistanceModel(lua_State* L)
{
    alDistanceModel(CheckEnum(L, 1));
    return 0;
}

} // namespace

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
    luaL_register(L, name, kFunctions);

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
        lua_pushinteger(L, e.value);
        lua_setfield(L, -2, e.name);
    }
    lua_pushstring(L, "1.1");
    lua_setfield(L, -2, "_VERSION");
    lua_pop(L, 1);
    return 0;
}

} // namespace Kel
