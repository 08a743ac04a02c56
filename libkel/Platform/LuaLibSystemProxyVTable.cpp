/*
 * Answers reads of the `system` table's computed fields through one shared, stateless proxy table.
 * ValueForKey compares the key and pushes the device's current orientation or the launch
 * orientation as a name; it pushes nothing for other keys, a null key, or a missing platform or
 * runtime.
 */
#include "Platform/LuaLibSystemProxyVTable.h"

#include "Core/DeviceOrientation.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/MEngine.h"
#include "Platform/MPlatformDevice.h"
#include "Platform/MSystemInfo.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// A constant table with no state: made once, kept until the process ends.
class SystemTable : public LuaLibSystemProxyVTable
{
};

} // anonymous namespace

const LuaLibSystemProxyVTable& LuaLibSystemProxyVTable::Constant()
{
    // Created on the first call and never deleted, so the returned reference stays valid until the
    // process ends.
    static const SystemTable* sTable = new SystemTable();
    return *sTable;
}

int LuaLibSystemProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable&, const char* key, bool) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    if (0 == strcmp(key, "orientation"))
    {
        const MPlatform* platform = LuaContext::GetPlatform(L);
        if (!platform)
        {
            return KEL_LUA_RESULTS(0);
        }
        // The device answers an int, which is cast to DeviceOrientation::Type to get its name.
        const int orientation = platform->GetDevice().GetOrientation();
        lua_pushstring(L, DeviceOrientation::StringForType(DeviceOrientation::Type(orientation)));
        return KEL_LUA_RESULTS(1);
    }
    if (0 == strcmp(key, "launchOrientation"))
    {
        Runtime* runtime = LuaContext::GetRuntime(L);
        if (!runtime)
        {
            return KEL_LUA_RESULTS(0);
        }
        // Read from the engine's system info rather than the device, so it keeps answering the
        // orientation at launch.
        lua_pushstring(L, DeviceOrientation::StringForType(runtime->GetEngine().GetSystemInfo().GetLaunchOrientation()));
        return KEL_LUA_RESULTS(1);
    }
    return KEL_LUA_RESULTS(0);
}

} // namespace Kel
