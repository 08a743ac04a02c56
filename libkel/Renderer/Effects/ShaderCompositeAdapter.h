// Kel::ShaderCompositeAdapter: the Lua face of a graph effect. Each node is
// a field named after it, giving that node's own parameters
// (paint.effect.horizontal.blurSize); the graph object itself is read-only.
#ifndef KEL_RENDERER_SHADERCOMPOSITEADAPTER_H
#define KEL_RENDERER_SHADERCOMPOSITEADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

namespace Kel {

class ShaderCompositeAdapter : public MLuaUserdataAdapter
{
public:
    static const ShaderCompositeAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash* GetHash(lua_State* L) const override;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERCOMPOSITEADAPTER_H
