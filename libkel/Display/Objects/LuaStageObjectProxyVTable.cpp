#include "Display/Objects/LuaStageObjectProxyVTable.h"

#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Objects/LuaGroupObjectProxyVTable.h"
#include "Display/Objects/StageObject.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/MPlatformDevice.h"
#include "Core/StringHash.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kSetFocus = 0,

    kKeyCount
};

const char* const kKeys[] = {
    "setFocus",
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

// stage:setFocus(object [, touchId]): without a touch id the stage's one
// focus object; with one, that touch's focus when the device reports
// multitouch, else the one focus again (cleared for a null id). Any value
// that is no table (nil, false, none) clears the stage's one focus; a table
// that is no display object's (an object removed and collected) focuses
// nothing, so it clears the focus it names.
int setFocus(lua_State* L)
{
    DisplayObject* self = LuaDisplayArgs::MethodObject(L, LuaStageObjectProxyVTable::Constant(), "stage");
    if (!self)
    {
        return 0;
    }
    StageObject* stage = static_cast<StageObject*>(self);
    if (!lua_istable(L, 2))
    {
        stage->SetFocus(nullptr);
        return 0;
    }
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, 2, problem);
    if (lua_isnone(L, 3))
    {
        stage->SetFocus(object);
        return 0;
    }
    void* touchId = lua_touserdata(L, 3);
    const MPlatform* platform = LuaContext::GetPlatform(L);
    if (platform && platform->GetDevice().DoesNotify(MPlatformDevice::kMultitouchEvent))
    {
        stage->SetFocus(object, touchId);
    }
    else
    {
        stage->SetFocus(touchId ? object : nullptr);
    }
    return 0;
}

} // namespace

const LuaStageObjectProxyVTable& LuaStageObjectProxyVTable::Constant()
{
    static const LuaStageObjectProxyVTable sTable;
    return sTable;
}

int LuaStageObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (key && kSetFocus == Hash().Lookup(key))
    {
        Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setFocus));
        return KEL_LUA_RESULTS(1);
    }
    const int n = Parent().ValueForKey(L, object, key, dumping);
    if (1 == n && key && 0 == std::strcmp(key, "_properties"))
    {
        return KEL_LUA_RESULTS(
            LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

bool LuaStageObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaStageObjectProxyVTable::Parent() const
{
    return LuaGroupObjectProxyVTable::Constant();
}

} // namespace Kel
