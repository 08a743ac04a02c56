// Kel::LuaLibSystemProxyVTable: the fields of `system` computed on every
// read, answered through the metatable of the `system` table: "orientation"
// (the device's orientation now) and "launchOrientation" (the display's
// orientation at launch), as orientation names. Any other key is nil.
#ifndef KEL_PLATFORM_LUALIBSYSTEMPROXYVTABLE_H
#define KEL_PLATFORM_LUALIBSYSTEMPROXYVTABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaLibSystemProxyVTable : public LuaProxyVTable
{
public:
    // The one table, made on first use and never destroyed.
    static const LuaLibSystemProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;

protected:
    LuaLibSystemProxyVTable() = default;
    ~LuaLibSystemProxyVTable() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_LUALIBSYSTEMPROXYVTABLE_H
