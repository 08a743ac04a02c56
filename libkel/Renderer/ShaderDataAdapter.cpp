/*
 * Connects Lua property reads and writes on a shader-data proxy to the ShaderData behind it and
 * that data's ShaderResource. Each access locks the data's weak resource and asks it for the key's
 * slot. Slots at or above ShaderData::kNumSlots go to the plugin data type's get or set callbacks,
 * along with the data's extra block. Lower slots go to uniforms or to vertex data, depending on
 * the resource. One shared adapter comes from Constant(), and WillFinalize detaches the data from
 * its proxy.
 */
#include "Renderer/ShaderDataAdapter.h"

#include "Renderer/ShaderData.h"
#include "Renderer/ShaderResource.h"

#include "Lua.h"
#include "LuaUserdataProxy.h"
#include "StringHash.h"
#include "ZolvinPlugin.h"

namespace Kel {

namespace {

// The callback's error text is the string it left on top, if any. One
// whole log line with the usual "WARNING: " prefix and the Lua position.
void WarnCallbackError(lua_State* L, const char* which, int pushed)
{
    // Only a string on top counts as the message; with nothing pushed or a non-string value the
    // line ends after the quoted name, e.g. "Error in 'getData()'".
    const char* text = (pushed > 0 && lua_type(L, -1) == LUA_TSTRING) ? lua_tostring(L, -1) : nullptr;
    ZolvinLuaWarning(L, "Error in '%s'%s%s\n", which, text ? ": " : "", text ? text : "");
}

// The proxy keeps the ShaderData as an untyped object; callers treat a null result as having no
// value.
ShaderData* DataOf(const LuaUserdataProxy& proxy)
{
    return static_cast<ShaderData*>(proxy.GetObject());
}

} // namespace

// One stateless adapter, built on first use and shared by every shader-data proxy.
const ShaderDataAdapter& ShaderDataAdapter::Constant()
{
    static const ShaderDataAdapter sAdapter;
    return sAdapter;
}

int ShaderDataAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShaderData* data = DataOf(proxy);
    // The data holds only a weak reference; locking keeps the resource alive for this call, and a
    // missing or expired resource reads as no value (0 results).
    SharedPtr<ShaderResource> resource = data ? data->GetResource().Lock() : SharedPtr<ShaderResource>();
    if (!resource)
    {
        return 0;
    }
    int slot = resource->GetDataIndex(key);
    if (slot < 0)
    {
        return 0;
    }
    // Plugin indices are relative to the first plugin slot, so slot kNumSlots + 2 reaches the
    // callback as index 2.
    if (slot >= ShaderData::kNumSlots)
    {
        ShaderResource::GetDataCallback get =
            resource->GetDataTypeCallback<ShaderResource::GetDataCallback>(ShaderResource::kGetDataCallbackOffset);
        if (!get)
        {
            return 0;
        }
        // The saved top lets a failed callback's leftovers be dropped, so nothing it pushed
        // reaches the Lua caller.
        int top = lua_gettop(L);
        int error = 0;
        int pushed = get(L, slot - ShaderData::kNumSlots, data->GetExtraBlock(), &error);
        if (error)
        {
            WarnCallbackError(L, "getData()", pushed);
            lua_settop(L, top);
            return 0;
        }
        return pushed;
    }
    // Engine slots hold either a uniform, which reports how many values it pushed, or one float of
    // vertex data pushed as a single number.
    if (resource->UsesUniforms())
    {
        return data->PushUniform(L, slot);
    }
    lua_pushnumber(L, data->GetVertexData(slot));
    return 1;
}

bool ShaderDataAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    ShaderData* data = DataOf(proxy);
    SharedPtr<ShaderResource> resource = data ? data->GetResource().Lock() : SharedPtr<ShaderResource>();
    if (!resource)
    {
        return false;
    }
    int slot = resource->GetDataIndex(key);
    if (slot < 0)
    {
        return false;
    }
    // Normalized before anything is pushed, so the index still names the assigned value after the
    // callback or pushes move the stack top.
    valueIndex = Lua::Normalize(L, valueIndex);
    if (slot >= ShaderData::kNumSlots)
    {
        ShaderResource::SetDataCallback set =
            resource->GetDataTypeCallback<ShaderResource::SetDataCallback>(ShaderResource::kSetDataCallbackOffset);
        if (!set)
        {
            return false;
        }
        int top = lua_gettop(L);
        // Starts at 1 so a callback that leaves it alone still causes a redraw; the callback
        // clears it when its change needs none.
        int invalidate = 1;
        int error = 0;
        int result = set(L, slot - ShaderData::kNumSlots, valueIndex, data->GetExtraBlock(), &invalidate, &error);
        if (error)
        {
            // No count comes back on error, so the pushed values are measured as the stack growth
            // since top.
            WarnCallbackError(L, "setData()", lua_gettop(L) - top);
            lua_settop(L, top);
            return false;
        }
        // On success the stack is restored as well; the callback's result only decides true or
        // false.
        lua_settop(L, top);
        if (invalidate)
        {
            data->InvalidateDisplay();
        }
        return 0 != result;
    }
    if (resource->UsesUniforms())
    {
        // A uniform is created on first assignment, with the type the resource's layout records
        // for this key, before the value is stored.
        if (!data->GetUniform(slot))
        {
            data->InitializeUniform(nullptr, slot,
                                    resource->GetUniformData(key).second);
        }
        data->SetUniform(L, valueIndex, slot);
    }
    else
    {
        // lua_tonumber gives 0 for a value that is not a number, so such an assignment stores 0.
        data->SetVertexData(slot, (float)lua_tonumber(L, valueIndex));
    }
    return true;
}

void ShaderDataAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (ShaderData* data = DataOf(proxy))
    {
        data->DetachProxy();
    }
}

const StringHash* ShaderDataAdapter::GetHash(lua_State*) const
{
    // Parameter names belong to each effect; there are no fixed keys.
    static const char* const kKeys[] = {""};
    // Built once on the first call and shared by every Lua state; the state argument is not used.
    static const StringHash sHash(nullptr, kKeys, 1, 0, 0, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
