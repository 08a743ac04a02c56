#include "PluginInterface/ZolvinLuaText.h"

namespace Kel {

bool ZolvinLuaText::Read(lua_State* L, int index, std::string& out)
{
    const int type = lua_type(L, index);
    if (LUA_TSTRING != type && LUA_TNUMBER != type)
    {
        return false;
    }
    // A copy first: lua_tolstring turns a number in place into a string.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out.assign(text, length);
    lua_pop(L, 1);
    return true;
}

} // namespace Kel
