/*
 * Lets Lua read a graph's nodes by name through the composite's proxy. A key resolves through
 * FindNode to a node's proxy, writes are refused, and finalizing the userdata makes the composite
 * forget its proxy.
 */
#include "Renderer/Effects/ShaderCompositeAdapter.h"

#include "Renderer/Effects/ShaderComposite.h"
#include "Renderer/Effects/ShaderData.h"

#include "Lua/LuaUserdataProxy.h"
#include "Lua/Lua.h"
#include "Core/StringHash.h"

namespace Kel {

const ShaderCompositeAdapter& ShaderCompositeAdapter::Constant()
{
    static const ShaderCompositeAdapter sAdapter;
    return sAdapter;
}

int ShaderCompositeAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    // A proxy with no object reads every key as nil.
    ShaderComposite* composite = static_cast<ShaderComposite*>(proxy.GetObject());
    Shader* node = composite ? composite->FindNode(key) : nullptr;
    if (!node)
    {
        return KEL_LUA_RESULTS(0);
    }
    // Nodes without parameters (the paint inputs) push nothing: nil.
    int top = lua_gettop(L);
    // The output node is in the map under its own name; its data's proxy is pushed directly, since
    // the composite's PushProxy would push this same graph proxy again.
    if (composite->IsOwnNode(node))
    {
        if (node->GetData())
        {
            node->GetData()->PushProxy(L);
        }
    }
    else
    {
        node->PushProxy(L);
        // Only a node with no paint along its chain is rooted at the composite.
        if (!node->GetPaint())
        {
            // Parameter changes made through the node find the paint along
            // the root chain.
            node->SetRoot(composite);
        }
    }
    // Returns however many values were pushed, so a node that pushes nothing yields no value.
    return KEL_LUA_RESULTS(lua_gettop(L) - top);
}

bool ShaderCompositeAdapter::SetValueForKey(LuaUserdataProxy&, lua_State* L, const char*, int) const
{
    // The nodes are read, never replaced.
    KEL_LUA_ENTRY(L);
    return false;
}

void ShaderCompositeAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (ShaderComposite* composite = static_cast<ShaderComposite*>(proxy.GetObject()))
    {
        // The composite forgets the proxy, so a later read from Lua creates a new one.
        composite->DetachProxy();
    }
}

const StringHash* ShaderCompositeAdapter::GetHash(lua_State*) const
{
    static const char* const kKeys[] = {""};
    static const StringHash sHash(nullptr, kKeys, 1, 0, 0, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
