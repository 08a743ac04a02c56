/*
 * Implements the Lua `system` library: each function reads its Lua arguments, asks the platform
 * found through LuaContext or the runtime's system info, and pushes the answer, or does nothing or
 * pushes nil or false when neither exists. Event names map to event types through ToEventType;
 * collision types are switched on the system info, and all other types on the platform device's
 * notification sources. Directory constants are light userdata built from one static base address
 * plus an index, so PushDirectory and every ToDirectory reader must share GetDirectoryTokenBase.
 * Open registers the table, the proxy accessors, the directory constants, the notification
 * metatable with its release function, and a metatable on `system` whose __index serves computed
 * fields.
 */
#include "Platform/LuaLibSystem.h"

#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaProxyConstant.h"
#include "Lua/LuaStackGuard.h"
#include "Platform/LuaLibSystemProxyVTable.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/MEngine.h"
#include "Platform/MPlatformDevice.h"
#include "Platform/MSystemInfo.h"
#include "Input/InputDeviceCollection.h"
#include "Input/PlatformInputDevice.h"
#include "Input/PlatformInputDeviceManager.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

// Metatable of notification userdata; Open gives it ReleaseNotification as its gc function, and
// CancelNotification and ReleaseNotification test arguments against it.
const char LuaLibSystem::kNotificationMetatableName[] = "notification";
// Name of the metatable that Open sets on the `system` table itself.
const char LuaLibSystem::kMetatableName[] = "LuaLibSystem";

namespace {

// Names longer than this are refused by pathForFile (no value at all).
const size_t kMaxFileNameLength = 127;

const char kCredits[] = "Zolvin: the engine, its runtime and its libraries, by the Zolvin developers.";
const char kCopyright[] = "Copyright (c) the Zolvin developers. All rights reserved.";

// Null when no platform is attached to the state; every caller checks for that before using it.
const MPlatform* PlatformOf(lua_State* L)
{
    return LuaContext::GetPlatform(L);
}

// Device getters may answer null; in Lua that reads as nil instead of a string.
void PushStringOrNil(lua_State* L, const char* text)
{
    if (text)
    {
        lua_pushstring(L, text);
    }
    else
    {
        lua_pushnil(L);
    }
}

// The event name of the listener functions: always the last argument, the
// way the Lua-side runtime calls them.
const char* LastArgumentName(lua_State* L)
{
    // The type is checked instead of using lua_isstring, so a number in the last place is not
    // taken as an event name.
    return lua_gettop(L) > 0 && LUA_TSTRING == lua_type(L, -1) ? lua_tostring(L, -1) : nullptr;
}

// What the floors above the platform answer, null without a runtime.
MSystemInfo* SystemInfoOf(lua_State* L)
{
    // The system info belongs to the runtime's engine; the reference is turned into a pointer so
    // that a missing runtime can be answered with null.
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetEngine().GetSystemInfo() : nullptr;
}

bool IsCollisionEvent(int eventType)
{
    // The four physics event types, which the world reports, so they are switched through the
    // system info rather than through a device source.
    switch (eventType)
    {
        case MPlatformDevice::kCollisionEvent:
        case MPlatformDevice::kPreCollisionEvent:
        case MPlatformDevice::kPostCollisionEvent:
        case MPlatformDevice::kParticleCollisionEvent:
            return true;
        default:
            return false;
    }
}

// beginListener and endListener: physics events switch the world's reports,
// every other known event the device's source.
void SwitchEventSource(lua_State* L, bool on)
{
    // Names that do not map to a known event give a negative type, and nothing is switched.
    const int type = LuaLibSystem::ToEventType(LastArgumentName(L));
    if (type < 0)
    {
        return;
    }
    if (IsCollisionEvent(type))
    {
        if (MSystemInfo* info = SystemInfoOf(L))
        {
            // Without a runtime a collision event is dropped without a warning.
            info->SetCollisionReports(type, on);
        }
        return;
    }
    if (const MPlatform* platform = PlatformOf(L))
    {
        MPlatformDevice& device = platform->GetDevice();
        if (on)
        {
            device.BeginNotifications(type);
        }
        else
        {
            device.EndNotifications(type);
        }
    }
}

// Argument 1 as an integer, truncated; NaN reads as 0 and numbers past the
// int range as its ends, so that no value is cast out of range.
int IntegerArgument(lua_State* L, int index)
{
    // lua_tonumber yields 0 for an argument that is not a number, so a missing argument reads as
    // 0; for example 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
    const lua_Number value = lua_tonumber(L, index);
    if (std::isnan(value))
    {
        return 0;
    }
    if (value <= lua_Number(INT_MIN))
    {
        return INT_MIN;
    }
    if (value >= lua_Number(INT_MAX))
    {
        return INT_MAX;
    }
    // The value is known to be inside the int range here, and the conversion truncates toward
    // zero.
    return int(value);
}

// Argument 1 as a float that is not negative: negative values and NaN are 0
// and values past the float's range its largest.
float DistanceArgument(lua_State* L, int index)
{
    const lua_Number value = lua_tonumber(L, index);
    // The negated comparison catches NaN as well as zero and negatives, since every comparison
    // with NaN is false; for example -5 gives 0.
    if (!(value > 0))
    {
        return 0.0f;
    }
    // Converting a double beyond the float range would not be defined, so for example 1e300 is
    // answered with FLT_MAX.
    return value >= lua_Number(FLT_MAX) ? FLT_MAX : float(value);
}

void SetSensorInterval(lua_State* L, const char* function, bool gyroscope)
{
    // Values outside 10 to 100 are clamped with a warning; for example 5 becomes 10, 250 becomes
    // 100, and a missing argument reads as 0 and is raised to 10.
    enum { kMinimum = 10, kMaximum = 100 };
    int frequency = IntegerArgument(L, 1);
    if (frequency < kMinimum)
    {
        LuaArgs::Warning(L, "system.%s() frequency of %d below minimum. Using minimum allowed frequency of %d instead",
                         function, frequency, (int)kMinimum);
        frequency = kMinimum;
    }
    else if (frequency > kMaximum)
    {
        LuaArgs::Warning(L, "system.%s() frequency of %d above maximum. Using maximum allowed frequency of %d instead",
                         function, frequency, (int)kMaximum);
        frequency = kMaximum;
    }
    // The clamping and its warning happen even when no platform is attached.
    if (const MPlatform* platform = PlatformOf(L))
    {
        if (gyroscope)
        {
            // The frequency now lies in 10 to 100, so the conversion to unsigned keeps its value.
            platform->GetDevice().SetGyroscopeInterval((unsigned)frequency);
        }
        else
        {
            platform->GetDevice().SetAccelerometerInterval((unsigned)frequency);
        }
    }
}

// The URL argument of openURL and canOpenURL, or null after the warning.
const char* UrlArgument(lua_State* L, const char* function)
{
    // Only real strings pass; a number is refused here with the warning.
    if (LUA_TSTRING != lua_type(L, 1))
    {
        LuaArgs::Warning(L, "system.%s() expects a string URL as argument #1 (got %s)", function, luaL_typename(L, 1));
        return nullptr;
    }
    const char* url = lua_tostring(L, 1);
    // An empty string is refused separately and warned about with its own message.
    if ('\0' == url[0])
    {
        LuaArgs::Warning(L, "system.%s() called with empty URL", function);
        return nullptr;
    }
    return url;
}

} // anonymous namespace

// The Lua functions ---------------------------------------------------------

struct LuaLibSystemFunctions
{
    // Index 0 puts the name at argument 1, the directory at 2 and the existence flag at 3.
    static int PathForFile(lua_State* L)
    {
        return LuaLibSystem::PushPathForFile(L, 0);
    }

    static int PathForTable(lua_State* L)
    {
        // Reads the table at argument 1; only the path, or no value, reaches Lua.
        bool isImage = false;
        return LuaLibSystem::PathForTable(L, 1, isImage);
    }

    static int BeginListener(lua_State* L)
    {
        SwitchEventSource(L, true);
        return 0;
    }

    static int EndListener(lua_State* L)
    {
        SwitchEventSource(L, false);
        return 0;
    }

    // False for an unknown name, for a missing platform, or when the device has no such source.
    static int HasEventSource(lua_State* L)
    {
        const int type = LuaLibSystem::ToEventType(LastArgumentName(L));
        const MPlatform* platform = PlatformOf(L);
        lua_pushboolean(L, type >= 0 && platform && platform->GetDevice().HasEventSource(type));
        return 1;
    }

    static int GetInfo(lua_State* L)
    {
        // Numbers are accepted as keys too; the conversion happens on a copy further down.
        const int keyType = lua_type(L, 1);
        if (LUA_TSTRING != keyType && LUA_TNUMBER != keyType)
        {
            // Any other key type gets the error line, and this path pushes no result.
            LuaArgs::ErrorLine(L, "system.getInfo() takes a string as its first parameter");
            return 0;
        }
        const MPlatform* platform = PlatformOf(L);
        if (!platform)
        {
            // Without a platform every key answers nil, including those with fixed answers below.
            lua_pushnil(L);
            return 1;
        }
        // A copy of the key, converted there: argument 1 keeps its type, and
        // the text lives on the stack while it is used.
        lua_pushvalue(L, 1);
        const char* key = lua_tostring(L, -1);
        // The copy's position is kept so that it can be removed from beneath the result at the
        // end.
        const int keyIndex = lua_gettop(L);

        const MPlatformDevice& device = platform->GetDevice();
        Runtime* runtime = LuaContext::GetRuntime(L);
        const MSystemInfo* info = SystemInfoOf(L);
        // Keys are matched exactly, case included.
        const auto is = [key](const char* name) { return 0 == strcmp(key, name); };

        // Each identifier key is answered through one device getter that takes the matching kind.
        static const struct { const char* name; int kind; } kIdentifiers[] =
        {
            { "deviceID", MPlatformDevice::kDeviceIdentifier },
            { "hardwareId", MPlatformDevice::kHardwareIdentifier },
            { "osId", MPlatformDevice::kOSIdentifier },
            { "macId", MPlatformDevice::kMacIdentifier },
            { "udid", MPlatformDevice::kUdidIdentifier },
            { "iosAdvertisingIdentifier", MPlatformDevice::kIOSAdvertisingIdentifier },
            { "iosIdentifierForVendor", MPlatformDevice::kIOSIdentifierForVendor },
        };
        // These names are passed as they are to the system info's GL string query.
        static const char* const kGlStrings[] =
        {
            "GL_VENDOR", "GL_RENDERER", "GL_VERSION", "GL_SHADING_LANGUAGE_VERSION", "GL_EXTENSIONS",
        };

        // The count of results returned; -1 marks that the fallback branch has found no match yet.
        int pushed = 1;
        if (is("name"))
        {
            PushStringOrNil(L, device.GetName());
        }
        else if (is("manufacturer"))
        {
            PushStringOrNil(L, device.GetManufacturer());
        }
        else if (is("model"))
        {
            PushStringOrNil(L, device.GetModel());
        }
        else if (is("environment"))
        {
            static const char* const kEnvironments[] = { "simulator", "device", "browser" };
            const int environment = device.GetEnvironment();
            // An environment outside 0 to 2 gives nil; for example 1 gives "device".
            PushStringOrNil(L, environment >= 0 && environment < 3 ? kEnvironments[environment] : nullptr);
        }
        else if (is("platformName"))
        {
            PushStringOrNil(L, device.GetPlatformName());
        }
        else if (is("platform"))
        {
            PushStringOrNil(L, device.GetPlatform());
        }
        else if (is("platformVersion"))
        {
            PushStringOrNil(L, device.GetPlatformVersion());
        }
        else if (is("graphicsPipelineVersion"))
        {
            // Fixed answers from here on do not depend on the device.
            lua_pushstring(L, "2.0");
        }
        else if (is("graphicsBackend"))
        {
            PushStringOrNil(L, runtime ? runtime->GetBackend() : nullptr);
        }
        else if (is("architectureInfo"))
        {
            PushStringOrNil(L, device.GetArchitectureInfo());
        }
        else if (is("textureMemoryUsed"))
        {
            // 0 without system info.
            lua_pushinteger(L, info ? info->GetTextureMemoryUsed() : 0);
        }
        else if (is("maxTextureSize"))
        {
            // The value is taken as unsigned 32-bit before it becomes a Lua number.
            lua_pushnumber(L, info ? lua_Number((uint32_t)info->GetMaxTextureSize()) : 0);
        }
        else if (is("supportsScreenCapture"))
        {
            // Always false from this library.
            lua_pushboolean(L, 0);
        }
        else if (is("version"))
        {
            lua_pushstring(L, "3.0.0");
        }
        else if (is("build"))
        {
            lua_pushstring(L, "2025.3722");
        }
        else if (is("credits"))
        {
            lua_pushstring(L, kCredits);
        }
        else if (is("copyright"))
        {
            lua_pushstring(L, kCopyright);
        }
        else if (is("gpuSupportsHighPrecisionFragmentShaders"))
        {
            lua_pushboolean(L, info && info->SupportsHighPrecisionFragmentShaders());
        }
        else if (is("gpuSupportsScaledCaptures"))
        {
            lua_pushboolean(L, info && info->SupportsScaledCaptures());
        }
        else if (is("maxUniformVectorsCount"))
        {
            // 0 without system info.
            lua_pushnumber(L, info ? info->GetMaxUniformVectorsCount() : 0);
        }
        else if (is("maxVertexTextureUnits"))
        {
            // Effects either get two vertex textures or none: never one.
            lua_pushnumber(L, info && info->GetMaxVertexTextureUnits() > 2 ? 2 : 0);
        }
        else if (is("maxVertexAttributes"))
        {
            // Without system info a default-constructed value is used; a count that is not
            // positive is reported as 0.
            const MSystemInfo::VertexAttributes support = info ? info->GetVertexAttributes()
                                                               : MSystemInfo::VertexAttributes();
            lua_pushnumber(L, support.maxCount > 0 ? support.maxCount : 0);
        }
        else if (is("instancingSupport"))
        {
            const MSystemInfo::VertexAttributes support = info ? info->GetVertexAttributes()
                                                               : MSystemInfo::VertexAttributes();
            // Without instancing the answer is false; otherwise a table describes the support.
            if (!support.hasInstancing)
            {
                lua_pushboolean(L, 0);
            }
            else
            {
                // For example, with divisors and instance IDs the table is { vertexReplication =
                // "multiInstance", hasInstanceID = true }.
                lua_createtable(L, 0, 2);
                lua_pushstring(L, support.hasDivisors ? "multiInstance" : "singleInstance");
                lua_setfield(L, -2, "vertexReplication");
                lua_pushboolean(L, support.hasInstanceId);
                lua_setfield(L, -2, "hasInstanceID");
            }
        }
        else
        {
            // Fallback order: identifier keys, then GL string names, then whatever the platform
            // answers.
            pushed = -1;
            for (const auto& identifier : kIdentifiers)
            {
                if (is(identifier.name))
                {
                    PushStringOrNil(L, device.GetUniqueIdentifier(identifier.kind));
                    pushed = 1;
                    break;
                }
            }
            // This loop has no break; the check on pushed stops further matches after a hit,
            // including one from the identifier loop.
            for (const char* name : kGlStrings)
            {
                if (pushed < 0 && is(name))
                {
                    PushStringOrNil(L, info ? info->GetGlString(name) : nullptr);
                    pushed = 1;
                }
            }
            if (pushed < 0)
            {
                // The platform answers any other key, and its count of pushed values is returned
                // unchanged.
                pushed = platform->PushSystemInfo(L, key);
            }
        }
        // The key copy sits below the results, which move down by one; the count of results is not
        // changed.
        lua_remove(L, keyIndex);
        return pushed;
    }

    static int GetTimer(lua_State* L)
    {
        Runtime* runtime = LuaContext::GetRuntime(L);
        // 0 when no runtime is attached.
        lua_pushnumber(L, runtime ? runtime->GetElapsedMS() : 0.0);
        return 1;
    }

    static int OpenURL(lua_State* L)
    {
        // A null URL has already been warned about, and false is pushed.
        const char* url = UrlArgument(L, "openURL");
        const MPlatform* platform = PlatformOf(L);
        bool opened = false;
        if (url && platform)
        {
            // A failed open is warned about with the URL and answers false.
            opened = platform->OpenUrl(url);
            if (!opened)
            {
                LuaArgs::Warning(L, "system.openURL() failed to open URL: %s", url);
            }
        }
        lua_pushboolean(L, opened);
        return 1;
    }

    static int CanOpenURL(lua_State* L)
    {
        const char* url = UrlArgument(L, "canOpenURL");
        const MPlatform* platform = PlatformOf(L);
        // -1 stands for no URL or no platform; the platform also answers a negative value when it
        // cannot tell, and that case becomes nil, while 0 or above becomes a boolean.
        const int answer = url && platform ? platform->CanOpenUrl(url) : -1;
        if (answer < 0)
        {
            lua_pushnil(L); // the platform cannot tell
        }
        else
        {
            lua_pushboolean(L, answer);
        }
        return 1;
    }

    static int Vibrate(lua_State* L)
    {
        // Only strings name a type or style; numbers are not converted.
        const char* type = LUA_TSTRING == lua_type(L, 1) ? lua_tostring(L, 1) : nullptr;
        const char* style = LUA_TSTRING == lua_type(L, 2) ? lua_tostring(L, 2) : nullptr;
        if (const MPlatform* platform = PlatformOf(L))
        {
            // A missing or non-string type or style is passed as null.
            platform->GetDevice().Vibrate(type, style);
        }
        return 0;
    }

    static int SetIdleTimer(lua_State* L)
    {
        if (const MPlatform* platform = PlatformOf(L))
        {
            // Argument 1 is read through LuaArgs::Truth.
            platform->SetIdleTimer(LuaArgs::Truth(L, 1));
        }
        return 0;
    }

    static int GetIdleTimer(lua_State* L)
    {
        const MPlatform* platform = PlatformOf(L);
        // False without a platform.
        lua_pushboolean(L, platform && platform->GetIdleTimer());
        return 1;
    }

    static int ScheduleNotification(lua_State* L)
    {
        LuaArgs::Warning(L, "system.scheduleNotification: This function has been deprecated, use "
                            "'plugin.notifications' instead.");
        const MPlatform* platform = PlatformOf(L);
        // The platform reads its options from argument 1 on; a null handle makes the result nil.
        NotificationRef notification = platform ? platform->ScheduleNotification(L, 1) : nullptr;
        if (notification)
        {
            // The userdata boxes the handle; collecting it calls ReleaseNotification.
            Lua::PushUserdata(L, notification, LuaLibSystem::kNotificationMetatableName);
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    }

    static int CancelNotification(lua_State* L)
    {
        LuaArgs::Warning(L, "system.cancelNotification: This function has been deprecated, use "
                            "'plugin.notifications' instead.");
        const MPlatform* platform = PlatformOf(L);
        const int type = lua_type(L, 1);
        // Called with no argument, every notification is cancelled.
        if (LUA_TNONE == type)
        {
            if (platform)
            {
                platform->CancelNotification(nullptr); // all of them
            }
        }
        else if (LUA_TUSERDATA == type || LUA_TNIL == type)
        {
            // Raises the argument error for nil and for other userdata.
            NotificationRef notification = Lua::CheckUserdata(L, 1, LuaLibSystem::kNotificationMetatableName);
            // Arguments of any other type, such as strings or tables, are ignored without a
            // message.
            if (platform)
            {
                platform->CancelNotification(notification);
            }
        }
        return 0;
    }

    static int ReleaseNotification(lua_State* L)
    {
        // TestUserdata answers null for anything that is not a notification userdata; the box
        // holds the handle pointer.
        void** box = static_cast<void**>(Lua::TestUserdata(L, 1, LuaLibSystem::kNotificationMetatableName));
        const MPlatform* platform = PlatformOf(L);
        if (box && *box && platform)
        {
            // The box is cleared afterwards, so a later call for the same userdata, such as its
            // collection, releases nothing again.
            platform->ReleaseNotification(*box);
            *box = nullptr;
        }
        return 0;
    }

    static int Request(lua_State* L)
    {
        const char* action = nullptr;
        if (0 == lua_gettop(L))
        {
            LuaArgs::ErrorLine(L, "system.request() expects at least one parameter (action name)");
        }
        if (LUA_TSTRING != lua_type(L, 1))
        {
            LuaArgs::ErrorLine(L, "system.request() expects a string as parameter #1 (got %s)", luaL_typename(L, 1));
        }
        else
        {
            action = lua_tostring(L, 1);
        }
        // Options are passed only when argument 2 is a table; index 0 tells the platform that
        // there are none.
        const int optionsIndex = lua_istable(L, 2) ? 2 : 0;
        const MPlatform* platform = PlatformOf(L);
        lua_pushboolean(L, platform && platform->RequestSystem(L, action, optionsIndex));
        return 1;
    }

    static int SetAccelerometerInterval(lua_State* L)
    {
        // false selects the accelerometer; SetGyroscopeInterval passes true.
        SetSensorInterval(L, "setAccelerometerInterval", false);
        return 0;
    }

    static int SetGyroscopeInterval(lua_State* L)
    {
        SetSensorInterval(L, "setGyroscopeInterval", true);
        return 0;
    }

    static int SetLocationAccuracy(lua_State* L)
    {
        if (const MPlatform* platform = PlatformOf(L))
        {
            // A negative value or NaN becomes 0 before it reaches the device.
            platform->GetDevice().SetLocationAccuracy(DistanceArgument(L, 1));
        }
        return 0;
    }

    static int SetLocationThreshold(lua_State* L)
    {
        if (const MPlatform* platform = PlatformOf(L))
        {
            platform->GetDevice().SetLocationThreshold(DistanceArgument(L, 1));
        }
        return 0;
    }

    static int SetTapDelay(lua_State* L)
    {
        if (const MPlatform* platform = PlatformOf(L))
        {
            // The tap delay uses the same non-negative conversion as the distances.
            platform->SetTapDelay(DistanceArgument(L, 1));
        }
        return 0;
    }

    // activate and deactivate: the device may handle the feature itself;
    // otherwise the name switches an event source.
    static void ActivateOrDeactivate(lua_State* L, bool on)
    {
        const char* name = LastArgumentName(L);
        const MPlatform* platform = PlatformOf(L);
        if (name && platform)
        {
            // Only one feature name is known; every other name passes kUnknownFeature, and the
            // device's answer decides whether the event fallback runs.
            const int feature = 0 == strcmp(name, "controllerUserInteraction") ? MPlatformDevice::kControllerUserInteraction
                                                                              : MPlatformDevice::kUnknownFeature;
            const MPlatformDevice& device = platform->GetDevice();
            // A true answer means the device handled the call; otherwise the name is treated as an
            // event.
            if (on ? device.Activate(feature) : device.Deactivate(feature))
            {
                return;
            }
        }
        // Also reached without a name or a platform; collision events still switch through the
        // runtime then.
        SwitchEventSource(L, on);
    }

    // The connected devices of the device's manager, in its order.
    static int GetInputDevices(lua_State* L)
    {
        const MPlatform* platform = PlatformOf(L);
        if (!platform)
        {
            // Without a platform the answer is an empty table.
            lua_newtable(L);
            return 1;
        }
        PlatformInputDeviceManager& manager = platform->GetDevice().GetInputDeviceManager();
        // The collection uses the manager's allocator and is filled with the connected devices
        // only.
        InputDeviceCollection connected(manager.GetAllocator());
        manager.GetDevices().AddConnectedTo(connected);
        // The array part is sized for the count up front.
        lua_createtable(L, connected.GetCount(), 0);
        for (int i = 0; i < connected.GetCount(); ++i)
        {
            connected.GetByIndex(i)->PushTo(L);
            // Lua arrays start at 1, so device i lands at i + 1.
            lua_rawseti(L, -2, i + 1);
        }
        return 1;
    }

    static int Activate(lua_State* L)
    {
        ActivateOrDeactivate(L, true);
        return 0;
    }

    static int Deactivate(lua_State* L)
    {
        ActivateOrDeactivate(L, false);
        return 0;
    }
};

// The library -----------------------------------------------------------------

int LuaLibSystem::Open(lua_State* L)
{
    // Every entry is wrapped by KEL_LUA_CHECKED, and so are the accessors installed below.
    typedef LuaLibSystemFunctions F;
    static const luaL_Reg kFunctions[] =
    {
        { "__proxyindex", KEL_LUA_CHECKED(LuaProxy::ProxyIndex) },
        { "__proxynewindex", KEL_LUA_CHECKED(LuaProxy::ProxyNewIndex) },
        { "__proxyregister", KEL_LUA_CHECKED(LuaProxy::ProxyRegister) },
        { "pathForFile", KEL_LUA_CHECKED(F::PathForFile) },
        { "pathForTable", KEL_LUA_CHECKED(F::PathForTable) },
        { "beginListener", KEL_LUA_CHECKED(F::BeginListener) },
        { "endListener", KEL_LUA_CHECKED(F::EndListener) },
        { "hasEventSource", KEL_LUA_CHECKED(F::HasEventSource) },
        { "getInfo", KEL_LUA_CHECKED(F::GetInfo) },
        { "getTimer", KEL_LUA_CHECKED(F::GetTimer) },
        { "openURL", KEL_LUA_CHECKED(F::OpenURL) },
        { "canOpenURL", KEL_LUA_CHECKED(F::CanOpenURL) },
        { "vibrate", KEL_LUA_CHECKED(F::Vibrate) },
        { "setIdleTimer", KEL_LUA_CHECKED(F::SetIdleTimer) },
        { "getIdleTimer", KEL_LUA_CHECKED(F::GetIdleTimer) },
        { "getPreference", KEL_LUA_CHECKED(GetPreference) },
        { "setPreference", KEL_LUA_CHECKED(SetPreference) },
        { "setPreferences", KEL_LUA_CHECKED(SetPreferences) },
        { "deletePreference", KEL_LUA_CHECKED(DeletePreference) },
        { "deletePreferences", KEL_LUA_CHECKED(DeletePreferences) },
        { "scheduleNotification", KEL_LUA_CHECKED(F::ScheduleNotification) },
        { "cancelNotification", KEL_LUA_CHECKED(F::CancelNotification) },
        { "request", KEL_LUA_CHECKED(F::Request) },
        { "setAccelerometerInterval", KEL_LUA_CHECKED(F::SetAccelerometerInterval) },
        { "setGyroscopeInterval", KEL_LUA_CHECKED(F::SetGyroscopeInterval) },
        { "setLocationAccuracy", KEL_LUA_CHECKED(F::SetLocationAccuracy) },
        { "setLocationThreshold", KEL_LUA_CHECKED(F::SetLocationThreshold) },
        { "setTapDelay", KEL_LUA_CHECKED(F::SetTapDelay) },
        { "getInputDevices", KEL_LUA_CHECKED(F::GetInputDevices) },
        { "activate", KEL_LUA_CHECKED(F::Activate) },
        { "deactivate", KEL_LUA_CHECKED(F::Deactivate) },
        { nullptr, nullptr }
    };
    // luaL_register leaves the `system` table on the top of the stack; the field sets below target
    // it at -2.
    luaL_register(L, "system", kFunctions);
    // The property accessors of every display object: closures that keep
    // what they look up on each access.
    LuaProxy::PushAccessor(L, KEL_LUA_CHECKED(LuaProxy::ProxyIndex));
    // Replaces the plain entry registered above with the accessor closure.
    lua_setfield(L, -2, "__proxyindex");
    LuaProxy::PushAccessor(L, KEL_LUA_CHECKED(LuaProxy::ProxyNewIndex));
    lua_setfield(L, -2, "__proxynewindex");
    // Display objects' most used properties are read and written without a
    // call of the accessors.
    LuaProxy::EnableFastAccess(L, KEL_LUA_CHECKED(LuaProxy::ProxyIndex), KEL_LUA_CHECKED(LuaProxy::ProxyNewIndex));

    // Each name becomes a light-userdata constant on the `system` table.
    static const struct { const char* name; int directory; } kDirectories[] =
    {
        { "DocumentsDirectory", MPlatform::kDocumentsDir },
        { "TemporaryDirectory", MPlatform::kTmpDir },
        { "ResourceDirectory", MPlatform::kResourceDir },
        { "CachesDirectory", MPlatform::kCachesDir },
        { "SystemCachesDirectory", MPlatform::kSystemCachesDir },
        { "PluginsDirectory", MPlatform::kPluginsDir },
        { "VirtualTexturesDirectory", MPlatform::kVirtualTexturesDir },
        { "ApplicationSupportDirectory", MPlatform::kApplicationSupportDir },
    };
    for (const auto& d : kDirectories)
    {
        // Each constant is the token made from the shared base and the directory index.
        PushDirectory(L, d.directory);
        lua_setfield(L, -2, d.name);
    }

    // Notification userdata get ReleaseNotification as their gc function.
    Lua::InitializeGCMetatable(L, kNotificationMetatableName, KEL_LUA_CHECKED(F::ReleaseNotification));

    // Fields computed on every read (orientation) come from the metatable.
    luaL_newmetatable(L, kMetatableName);
    (new LuaProxyConstant(LuaLibSystemProxyVTable::Constant()))->Push(L);
    lua_setfield(L, -2, "__index");
    // The metatable is popped and set on the `system` table below it.
    lua_setmetatable(L, -2);
    // Pops the `system` table, so Open leaves the stack as it found it and returns no results.
    lua_pop(L, 1);
    return 0;
}

// Directories and paths -------------------------------------------------------

const void* LuaLibSystem::GetDirectoryTokenBase()
{
    // Only the addresses base + i matter; nothing is read through them.
    static const char kBase[] = "01234567";
    // Each directory constant is this base plus its index, so the tokens are distinct addresses
    // for every index below the count.
    return kBase;
}

void LuaLibSystem::PushDirectory(lua_State* L, int directory)
{
    // LuaConstant::Make combines the base and the index into the pushed light userdata.
    lua_pushlightuserdata(L, LuaConstant::Make(GetDirectoryTokenBase(), directory));
}

int LuaLibSystem::ToDirectory(lua_State* L, int index)
{
    // Values that are not valid directory tokens read as the resource directory.
    return ToDirectoryOrDefault(L, index, MPlatform::kResourceDir);
}

int LuaLibSystem::ToDirectoryOrDefault(lua_State* L, int index, int defaultDirectory)
{
    // A value that is not a token from this base, or whose index is not below kDirectoryCount,
    // gives the default.
    return LuaConstant::ToIndex(L, index, GetDirectoryTokenBase(), kDirectoryCount, defaultDirectory);
}

bool LuaLibSystem::IsWritableDirectory(int directory)
{
    // Only these four directories count as writable; every other directory, the resource directory
    // among them, does not.
    return MPlatform::kDocumentsDir == directory || MPlatform::kTmpDir == directory
           || MPlatform::kCachesDir == directory || MPlatform::kApplicationSupportDir == directory;
}

const char* LuaLibSystem::ToFileName(lua_State* L, int& index, int& directory)
{
    // Set first, so that a caller sees the resource directory even when null is returned.
    directory = MPlatform::kResourceDir;
    const int type = lua_type(L, index);
    if (LUA_TSTRING != type && LUA_TNUMBER != type)
    {
        return nullptr;
    }
    const char* name = lua_tostring(L, index);
    // The index moves past the name, and past a directory only when light userdata follows; for
    // example ("a.txt", system.DocumentsDirectory) at index 1 leaves index at 3.
    ++index;
    if (LUA_TLIGHTUSERDATA == lua_type(L, index))
    {
        directory = ToDirectory(L, index);
        ++index;
    }
    return name;
}

int LuaLibSystem::ReadPathArgs(lua_State* L, const MPlatform& platform, int index, String& path)
{
    // The name is not type-checked; a value that is neither a string nor a number gives null.
    const char* fileName = lua_tolstring(L, index, nullptr);
    int directory = MPlatform::kResourceDir;
    int next = index + 1;
    if (LUA_TLIGHTUSERDATA == lua_type(L, index + 1))
    {
        directory = ToDirectory(L, index + 1);
        next = index + 2;
    }
    // Flags 0: no test that the file exists; the returned index points past the arguments
    // consumed.
    platform.PathForFile(fileName, directory, 0, path);
    return next;
}

int LuaLibSystem::PushPathForFile(lua_State* L, int index)
{
    KEL_LUA_ENTRY(L);
    const MPlatform* platform = PlatformOf(L);
    const int nameIndex = index + 1;
    const int directoryIndex = index + 2;
    const int flagIndex = index + 3;

    const char* name = nullptr;
    size_t length = 0;
    const int nameType = lua_type(L, nameIndex);
    if (LUA_TSTRING == nameType || LUA_TNUMBER == nameType)
    {
        name = lua_tolstring(L, nameIndex, &length);
        // A name that is too long gives no result at all, while an empty path below gives nil.
        if (length > kMaxFileNameLength)
        {
            return KEL_LUA_RESULTS(0);
        }
    }

    // A directory of another type is warned about, and the resource directory is used.
    int directory = MPlatform::kResourceDir;
    const int directoryType = lua_type(L, directoryIndex);
    if (LUA_TLIGHTUSERDATA == directoryType)
    {
        directory = ToDirectory(L, directoryIndex);
    }
    else if (LUA_TNONE != directoryType && LUA_TNIL != directoryType)
    {
        LuaArgs::Warning(L, "system.pathForFile: invalid base directory (expected constant got a %s)",
                         luaL_typename(L, directoryIndex));
    }

    // A true flag argument asks the platform to test that the file exists; a missing flag means 0.
    const unsigned flags = !lua_isnone(L, flagIndex) && LuaArgs::Truth(L, flagIndex) ? MPlatform::kTestFileExists : 0;
    if (!platform)
    {
        lua_pushnil(L);
        return KEL_LUA_RESULTS(1);
    }
    String path(platform->GetAllocator());
    // The name is null when argument 1 is neither a string nor a number; the platform receives it
    // that way.
    platform->PathForFile(name, directory, flags, path);
    // An empty path, such as one for a file that fails the existence test, is pushed as nil.
    PushStringOrNil(L, path.IsEmpty() ? nullptr : path.GetString());
    return KEL_LUA_RESULTS(1);
}

int LuaLibSystem::PathForTable(lua_State* L, int index, bool& isImage)
{
    KEL_LUA_ENTRY(L);
    // Reset first, so that every early return reports false.
    isImage = false;
    if (!lua_istable(L, index))
    {
        return KEL_LUA_RESULTS(0);
    }
    // Normalized so the index still points at the table after the fields are pushed.
    index = Lua::Normalize(L, index);
    const MPlatform* platform = PlatformOf(L);
    // The stack top is saved so every exit can restore it.
    const int top = lua_gettop(L);

    lua_getfield(L, index, "filename");
    const int nameType = lua_type(L, -1);
    lua_getfield(L, index, "baseDir");
    // Both fields must have the right types; a baseDir that is light userdata but no directory
    // token reads as the resource directory.
    if ((LUA_TSTRING != nameType && LUA_TNUMBER != nameType) || LUA_TLIGHTUSERDATA != lua_type(L, -1) || !platform)
    {
        lua_settop(L, top);
        return KEL_LUA_RESULTS(0);
    }
    size_t length = 0;
    // The filename sits at -2 because baseDir was pushed on top of it.
    const char* name = lua_tolstring(L, -2, &length);
    if (length > kMaxFileNameLength)
    {
        lua_settop(L, top);
        return KEL_LUA_RESULTS(0);
    }
    String path(platform->GetAllocator());
    platform->PathForFile(name, ToDirectory(L, -1), 0, path);

    lua_getfield(L, index, "type");
    // Compared without regard to case, so "Image" also sets the flag.
    isImage = LUA_TSTRING == lua_type(L, -1) && 0 == strcasecmp(lua_tostring(L, -1), "image");
    // Restores the stack before pushing the single result.
    lua_settop(L, top);
    PushStringOrNil(L, path.IsEmpty() ? nullptr : path.GetString());
    return KEL_LUA_RESULTS(1);
}

int LuaLibSystem::ToEventType(const char* name)
{
    // Event names are matched exactly; the list includes the four collision types that
    // SwitchEventSource sends to the system info.
    static const struct { const char* name; int type; } kTypes[] =
    {
        { "orientation", MPlatformDevice::kOrientationEvent },
        { "accelerometer", MPlatformDevice::kAccelerometerEvent },
        { "gyroscope", MPlatformDevice::kGyroscopeEvent },
        { "location", MPlatformDevice::kLocationEvent },
        { "heading", MPlatformDevice::kHeadingEvent },
        { "multitouch", MPlatformDevice::kMultitouchEvent },
        { "collision", MPlatformDevice::kCollisionEvent },
        { "preCollision", MPlatformDevice::kPreCollisionEvent },
        { "postCollision", MPlatformDevice::kPostCollisionEvent },
        { "particleCollision", MPlatformDevice::kParticleCollisionEvent },
        { "key", MPlatformDevice::kKeyEvent },
        { "inputDeviceStatus", MPlatformDevice::kInputDeviceStatusEvent },
        { "mouse", MPlatformDevice::kMouseEvent },
    };
    // LastArgumentName gives null when the last argument is not a string.
    if (!name)
    {
        return MPlatformDevice::kUnknownEvent;
    }
    for (const auto& t : kTypes)
    {
        if (0 == strcmp(name, t.name))
        {
            return t.type;
        }
    }
    return MPlatformDevice::kUnknownEvent;
}

} // namespace Kel
