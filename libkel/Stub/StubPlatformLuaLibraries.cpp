#include "Stub/StubPlatformLuaLibraries.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

int LuaLibMedia::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "media");
    return 0;
}

} // namespace Kel
