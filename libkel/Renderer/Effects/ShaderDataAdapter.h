// Kel::ShaderDataAdapter: how Lua reads and writes an effect's parameters
// (paint.effect.intensity = 0.5). Names resolve through the effect's
// layout to a vertex-data or uniform slot, or to a plugin data type's own
// index.
#ifndef KEL_RENDERER_SHADERDATAADAPTER_H
#define KEL_RENDERER_SHADERDATAADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

namespace Kel {

class ShaderDataAdapter : public MLuaUserdataAdapter
{
public:
    static const ShaderDataAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash* GetHash(lua_State* L) const override;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERDATAADAPTER_H
