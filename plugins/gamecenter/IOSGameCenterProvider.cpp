#include "IOSGameCenterProvider.h"

#include "IPhoneGameCenter.h"

#include "Lua/LuaStackGuard.h"
#include "ZolvinPlugin.h"

ZOLVIN_API int luaopen_ZolvinProvider_gameNetwork_gamecenter(lua_State* L)
{
    return Zolvin::IOSGameCenterProvider::Open(L);
}

namespace Zolvin {

const char IOSGameCenterProvider::kName[] = "ZolvinProvider.gameNetwork.gamecenter";

IOSGameCenterProvider::IOSGameCenterProvider(void* runtime, lua_State* L)
:   fGameCenter(new Kel::IPhoneGameCenter(runtime, L))
{
}

IOSGameCenterProvider::~IOSGameCenterProvider()
{
    delete fGameCenter;
}

IOSGameCenterProvider* IOSGameCenterProvider::GetSelf(lua_State* L)
{
    return static_cast<IOSGameCenterProvider*>(ZolvinLuaToUserdata(L, lua_upvalueindex(1)));
}

int IOSGameCenterProvider::Open(lua_State* L)
{
    void* runtime = ZolvinLuaGetContext(L);
    // A zero result means that no provider table was made, so the provider is never allocated and
    // nothing is registered.
    const int results = ZolvinLibraryProviderNew(L, "gameNetwork", lua_tostring(L, 1), "com.zolvinworks");
    if (0 == results)
    {
        return 0;
    }
    ZolvinLuaInitializeGCMetatable(L, kName, Finalizer);
    // Events go to the state's main thread, whatever coroutine opened us.
    lua_State* main = ZolvinLuaGetZolvinThread(L);
    // If the state has no main thread, the provider falls back to the state that opened it.
    ZolvinLuaPushUserdata(L, new IOSGameCenterProvider(runtime, main ? main : L), kName);
    const luaL_Reg functions[] = {
        { "init", KEL_LUA_CHECKED(Init) },
        { "show", KEL_LUA_CHECKED(Show) },
        { "request", KEL_LUA_CHECKED(Request) },
        { nullptr, nullptr },
    };
    // On each pass, the box is copied and the copy is closed over as upvalue 1, leaving the
    // closure at -1 and the provider table at -3 for lua_setfield.
    for (const luaL_Reg* f = functions; f->name; ++f)
    {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, -3, f->name);
    }
    // This pops the box itself, so only the results from ZolvinLibraryProviderNew remain.
    lua_pop(L, 1);
    return results;
}

int IOSGameCenterProvider::Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    if (box && *box)
    {
        IOSGameCenterProvider* provider = static_cast<IOSGameCenterProvider*>(*box);
        *box = nullptr;
        delete provider;
    }
    return 0;
}

int IOSGameCenterProvider::Init(lua_State* L)
{
    IOSGameCenterProvider* self = GetSelf(L);
    // The options of init start at argument 2, because argument 1 is the name given to the
    // provider.
    lua_pushboolean(L, self && self->fGameCenter->Init(L, 2));
    return 1;
}

int IOSGameCenterProvider::Show(lua_State* L)
{
    IOSGameCenterProvider* self = GetSelf(L);
    // A return of 0 from Show becomes false in Lua, and any other value becomes true.
    lua_pushboolean(L, self && self->fGameCenter->Show(L));
    return 1;
}

int IOSGameCenterProvider::Request(lua_State* L)
{
    if (IOSGameCenterProvider* self = GetSelf(L))
    {
        self->fGameCenter->Request(L);
    }
    // request returns nothing to Lua; its results reach Lua only through events.
    return 0;
}

} // namespace Zolvin
