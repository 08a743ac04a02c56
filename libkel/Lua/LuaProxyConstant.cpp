/*
 * Gives Lua a read-only userdata whose string keys are answered by a property table called with
 * one shared placeholder object; its __gc deletes the boxed constant and clears the box, so a
 * second finalization finds null.
 */
#include "Lua/LuaProxyConstant.h"

#include "Lua/Lua.h"
#include "Lua/LuaProxyVTable.h"
#include "Lua/LuaStackGuard.h"
#include "Lua/MLuaProxyable.h"

namespace Kel {

const char LuaProxyConstant::kMetatableName[] = "ProxyConstant";

namespace {

class PlaceholderObject : public MLuaProxyable
{
public:
    void InitProxy(lua_State*) override {}
    LuaProxy* GetProxy() const override { return nullptr; }
    void DetachProxy() override {}
};

} // namespace

LuaProxyConstant::LuaProxyConstant(const LuaProxyVTable& table)
:   fVTable(table)
{
}

LuaProxyConstant::~LuaProxyConstant()
{
}

void LuaProxyConstant::Push(lua_State* L)
{
    Lua::PushUserdata(L, this, kMetatableName);
}

MLuaProxyable& LuaProxyConstant::Placeholder()
{
    // Function-local static: made on the first call and shared by every constant; it has no proxy
    // and ignores proxy calls.
    static PlaceholderObject sPlaceholder;
    return sPlaceholder;
}

void LuaProxyConstant::Initialize(lua_State* L)
{
    static const luaL_Reg kFunctions[] =
    {
        { "__index", KEL_LUA_CHECKED(Index) },
        { "__gc", KEL_LUA_CHECKED(Finalizer) },
        { nullptr, nullptr }
    };
    Lua::InitializeMetatable(L, kMetatableName, kFunctions);
}

int LuaProxyConstant::Index(lua_State* L)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, 1, kMetatableName));
    LuaProxyConstant* constant = box ? static_cast<LuaProxyConstant*>(*box) : nullptr;
    if (!constant)
    {
        return 0;
    }
    // lua_tolstring turns a number key into text in place, so c[1] asks for "1"; any other
    // non-string key reads as nil.
    const char* key = lua_tolstring(L, 2, nullptr);
    if (!key)
    {
        return 0;
    }
    return constant->fVTable.ValueForKey(L, Placeholder(), key, false);
}

int LuaProxyConstant::Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, 1, kMetatableName));
    if (box && *box)
    {
        delete static_cast<LuaProxyConstant*>(*box);
        *box = nullptr;
    }
    return 0;
}

} // namespace Kel
