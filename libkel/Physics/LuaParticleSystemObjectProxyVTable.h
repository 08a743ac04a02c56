// The Lua property table of particle system objects: the particle keys
// (parameters of the system, the particle count and mass, the methods),
// then the display object's table for every other key.
#ifndef KEL_PHYSICS_LUA_PARTICLE_SYSTEM_OBJECT_PROXY_V_TABLE_H
#define KEL_PHYSICS_LUA_PARTICLE_SYSTEM_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaParticleSystemObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaParticleSystemObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaParticleSystemObjectProxyVTable() = default;
};

} // namespace Kel

#endif
