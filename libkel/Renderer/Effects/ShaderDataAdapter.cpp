#include "Renderer/Effects/ShaderDataAdapter.h"

#include "Renderer/Effects/ShaderData.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/Uniform.h"

#include "Core/StringHash.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

#include <cstdio>

namespace Kel {

namespace {

// The callback's error text is the string it left on top, if any. One
// whole log line with the usual "WARNING: " prefix and the Lua position.
void WarnCallbackError(lua_State* L, const char* which, int pushed)
{
    const char* text = (pushed > 0 && lua_type(L, -1) == LUA_TSTRING) ? lua_tostring(L, -1) : nullptr;
    LuaArgs::Warning(L, "Error in '%s'%s%s\n", which, text ? ": " : "", text ? text : "");
}

// A uniform's value as it is written: a number a Real holds, or, for a
// uniform of several values, a table whose elements are (elements that are
// no number read as 0). Otherwise one warning, and false: the parameter
// keeps its value.
bool IsUniformValue(lua_State* L, int valueIndex, const char* key, uint32_t count)
{
    if (!lua_istable(L, valueIndex) || count < 2)
    {
        lua_Number v;
        return LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kReal, v);
    }
    const int length = int(lua_objlen(L, valueIndex));
    for (int i = 1; i <= length; ++i)
    {
        lua_rawgeti(L, valueIndex, i);
        lua_Number v;
        const LuaArgs::Problem problem = LuaArgs::ToNumber(L, -1, LuaArgs::kReal, v);
        if (LuaArgs::kFine != problem && LuaArgs::kWrongType != problem)
        {
            char text[128];
            LuaArgs::Describe(L, -1, problem, "number", &LuaArgs::kReal, true, text, sizeof(text));
            lua_pop(L, 1);
            char element[160];
            snprintf(element, sizeof(element), "element %d: %s", i, text);
            LuaArgs::WarnProperty(L, key, element);
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

ShaderData* DataOf(const LuaUserdataProxy& proxy)
{
    return static_cast<ShaderData*>(proxy.GetObject());
}

} // namespace

const ShaderDataAdapter& ShaderDataAdapter::Constant()
{
    static const ShaderDataAdapter sAdapter;
    return sAdapter;
}

int ShaderDataAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    ShaderData* data = DataOf(proxy);
    SharedPtr<ShaderResource> resource = data ? data->GetResource().Lock() : SharedPtr<ShaderResource>();
    if (!resource)
    {
        return KEL_LUA_RESULTS(0);
    }
    int slot = resource->GetDataIndex(key);
    if (slot < 0)
    {
        return KEL_LUA_RESULTS(0);
    }
    if (slot >= ShaderData::kNumSlots)
    {
        ShaderResource::GetDataCallback get =
            resource->GetDataType() ? resource->GetDataType()->getData : nullptr;
        if (!get)
        {
            return KEL_LUA_RESULTS(0);
        }
        int top = lua_gettop(L);
        int error = 0;
        int pushed = get(L, slot - ShaderData::kNumSlots, data->GetExtraBlock(), &error);
        if (error)
        {
            WarnCallbackError(L, "getData()", pushed);
            lua_settop(L, top);
            return KEL_LUA_RESULTS(0);
        }
        // The results are the pushed values on top; a callback that left
        // values below them, or said more than it pushed, is evened out so
        // that the stack holds exactly its results.
        pushed = pushed > 0 ? pushed : 0;
        for (int extra = lua_gettop(L) - top - pushed; extra > 0; --extra)
        {
            lua_remove(L, top + 1);
        }
        while (lua_gettop(L) < top + pushed)
        {
            lua_pushnil(L);
        }
        return KEL_LUA_RESULTS(pushed);
    }
    if (resource->UsesUniforms())
    {
        return KEL_LUA_RESULTS(data->PushUniform(L, slot));
    }
    lua_pushnumber(L, data->GetVertexData(slot));
    return KEL_LUA_RESULTS(1);
}

bool ShaderDataAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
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
    valueIndex = Lua::Normalize(L, valueIndex);
    if (slot >= ShaderData::kNumSlots)
    {
        ShaderResource::SetDataCallback set =
            resource->GetDataType() ? resource->GetDataType()->setData : nullptr;
        if (!set)
        {
            return false;
        }
        int top = lua_gettop(L);
        int invalidate = 1;
        int error = 0;
        int result = set(L, slot - ShaderData::kNumSlots, valueIndex, data->GetExtraBlock(), &invalidate, &error);
        if (error)
        {
            WarnCallbackError(L, "setData()", lua_gettop(L) - top);
            lua_settop(L, top);
            return false;
        }
        lua_settop(L, top);
        if (invalidate)
        {
            data->InvalidateDisplay();
        }
        return 0 != result;
    }
    if (resource->UsesUniforms())
    {
        const Uniform::DataType type = resource->GetUniformData(key).second;
        if (!IsUniformValue(L, valueIndex, key, Uniform::GetNumValues(type)))
        {
            return true;
        }
        if (!data->GetUniform(slot))
        {
            data->InitializeUniform(nullptr, slot,
                                    resource->GetUniformData(key).second);
        }
        data->SetUniform(L, valueIndex, slot);
    }
    else
    {
        Real value;
        if (LuaArgs::PropertyReal(L, valueIndex, key, value))
        {
            data->SetVertexData(slot, value);
        }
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
    static const StringHash sHash(nullptr, kKeys, 1, 0, 0, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
