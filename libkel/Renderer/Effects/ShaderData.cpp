/*
 * Holds one effect instance's parameter values: four per-vertex floats or up to four uniforms,
 * plus a zeroed plugin block whose size comes from the resource. Every change is reported to the
 * owning Shader. Lua reaches the values through a userdata proxy, made on first push, whose
 * adapter is ShaderDataAdapter. The proxy is detached before the data goes away, or handed to a
 * paint's queue. Uniforms are deleted by the destructor, or queued on a paint by QueueRelease,
 * which also nulls the slots so the later destructor skips them.
 */
#include "Renderer/Effects/ShaderData.h"

#include "Renderer/CPUResource.h"
#include "Renderer/Effects/MShaderObserver.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderDataAdapter.h"
#include "Renderer/ShaderResource.h"

#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// Maps any index into 0..kNumSlots-1, so -2 reads slot 0 and 9 reads slot 3.
int ClampSlot(int index)
{
    return index < 0 ? 0 : (index > ShaderData::kNumSlots - 1 ? ShaderData::kNumSlots - 1 : index);
}

} // namespace

void ShaderData::Release(MShaderObserver* paint, CPUResource* resource)
{
    // A null resource is a no-op, so callers may pass empty slots.
    if (!resource)
    {
        return;
    }
    if (paint)
    {
        paint->QueueRelease(resource);
    }
    else
    {
        delete resource;
    }
}

ShaderData::ShaderData(const WeakPtr<ShaderResource>& resource)
    : fProxy(nullptr),
      fVertexData{0.f, 0.f, 0.f, 0.f},
      fUniforms{nullptr, nullptr, nullptr, nullptr},
      fResource(resource),
      fExtraBlock(nullptr),
      fExtraSize(0),
      fOwner(nullptr)
{
    // The extra block's size is read from the resource here; if the resource has expired or calloc
    // fails, the data has no block and a size of 0.
    SharedPtr<ShaderResource> alive = fResource.Lock();
    uint32_t size = alive ? alive->GetExtraSpace() : 0;
    if (size > 0)
    {
        fExtraBlock = static_cast<uint8_t*>(calloc(1, size));
        fExtraSize = fExtraBlock ? size : 0;
    }
}

ShaderData::~ShaderData()
{
    // The proxy is detached first, so Lua userdata kept past this point no longer refers to this
    // object.
    DetachProxy();
    for (Uniform*& uniform : fUniforms)
    {
        delete uniform;
        uniform = nullptr;
    }
    free(fExtraBlock);
}

ShaderData* ShaderData::Clone(Kel_Allocator* allocator) const
{
    // The copy gets the same weak resource and, through its constructor, a fresh zeroed extra
    // block, which is replaced below by a byte copy of this one.
    ShaderData* result = new ShaderData(fResource);
    SharedPtr<ShaderResource> alive = fResource.Lock();
    // Only the storage the resource uses is copied; with an expired resource neither the uniforms
    // nor the vertex floats are.
    if (alive)
    {
        if (alive->UsesUniforms())
        {
            for (int i = 0; i < kNumSlots; ++i)
            {
                if (fUniforms[i])
                {
                    // Each copied uniform has the source's data type, so both hold the same byte
                    // size for the memcpy.
                    Uniform* copy = result->InitializeUniform(allocator, i, fUniforms[i]->GetDataType());
                    if (copy && copy->GetData() && fUniforms[i]->GetData())
                    {
                        memcpy(copy->GetData(), fUniforms[i]->GetData(), fUniforms[i]->GetSizeInBytes());
                    }
                }
            }
        }
        else
        {
            memcpy(result->fVertexData, fVertexData, sizeof(fVertexData));
        }
    }
    if (fExtraSize > 0)
    {
        // The block made by the constructor is freed before a copy of this one's size replaces it.
        free(result->fExtraBlock);
        result->fExtraBlock = static_cast<uint8_t*>(malloc(fExtraSize));
        result->fExtraSize = result->fExtraBlock ? fExtraSize : 0;
        if (result->fExtraBlock)
        {
            memcpy(result->fExtraBlock, fExtraBlock, fExtraSize);
        }
    }
    return result;
}

Uniform* ShaderData::InitializeUniform(Kel_Allocator* allocator, int slot, Uniform::DataType type)
{
    Uniform* result = nullptr;
    // An occupied slot is left as it is and null is returned; ReadUniformData then fetches the
    // existing uniform with GetUniform.
    if (slot >= 0 && slot < kNumSlots && !fUniforms[slot])
    {
        result = new Uniform(allocator, type);
        fUniforms[slot] = result;
    }
    InvalidatePaint(MShaderObserver::kUniformDataChanged);
    return result;
}

Uniform* ShaderData::GetUniform(int slot) const
{
    return (slot >= 0 && slot < kNumSlots) ? fUniforms[slot] : nullptr;
}

float ShaderData::GetVertexData(int index) const
{
    return fVertexData[ClampSlot(index)];
}

void ShaderData::CopyVertexData(float& x, float& y, float& z, float& w) const
{
    x = fVertexData[0];
    y = fVertexData[1];
    z = fVertexData[2];
    w = fVertexData[3];
}

void ShaderData::SetVertexData(int index, float value)
{
    // Unlike GetVertexData, out-of-range indices are dropped here rather than clamped.
    if (index < 0 || index >= kNumSlots)
    {
        return;
    }
    fVertexData[index] = value;
    InvalidatePaint(MShaderObserver::kVertexDataChanged);
}

int ShaderData::PushUniform(lua_State* L, int slot) const
{
    Uniform* uniform = GetUniform(slot);
    if (!uniform || !uniform->GetData())
    {
        return 0;
    }
    const float* values = uniform->GetData();
    uint32_t count = uniform->GetNumValues();
    // A one-value uniform comes back as a plain number; others come back as a 1-based array, so a
    // three-value uniform pushes {x, y, z}.
    if (count == 1)
    {
        lua_pushnumber(L, values[0]);
        return 1;
    }
    lua_createtable(L, (int)count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

void ShaderData::SetUniform(lua_State* L, int index, int slot)
{
    Uniform* uniform = GetUniform(slot);
    if (!uniform || !uniform->GetData())
    {
        return;
    }
    float* values = uniform->GetData();
    uint32_t count = uniform->GetNumValues();
    if (count == 1)
    {
        // lua_tonumber gives 0 for a non-number, so such a value writes 0.
        values[0] = (float)lua_tonumber(L, index);
    }
    else if (lua_istable(L, index))
    {
        // Example: a four-value uniform given {1, 2} becomes 1, 2, 0, 0.
        int length = (int)lua_objlen(L, index);
        for (uint32_t i = 0; i < count; ++i)
        {
            float value = 0.f;
            if ((int)i < length)
            {
                lua_rawgeti(L, index, (int)i + 1);
                value = (float)lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            values[i] = value;
        }
    }
    else
    {
        float value = (float)lua_tonumber(L, index);
        for (uint32_t i = 0; i < count; ++i)
        {
            values[i] = value;
        }
    }
    // Uniform changes mark the uniform and ask for a redraw; the paint is not invalidated here, as
    // it is for vertex data.
    uniform->Invalidate();
    InvalidateDisplay();
}

void ShaderData::InvalidateDisplay()
{
    if (fOwner)
    {
        fOwner->InvalidateDisplay();
    }
}

void ShaderData::PushProxy(lua_State* L)
{
    if (!fProxy)
    {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(&ShaderDataAdapter::Constant());
    }
    fProxy->Push(L);
}

void ShaderData::DetachProxy()
{
    if (fProxy)
    {
        LuaUserdataProxy* proxy = fProxy;
        // The field is cleared before Detach, so it never names a proxy that is being detached.
        fProxy = nullptr;
        proxy->Detach();
    }
}

void ShaderData::QueueRelease(MShaderObserver* paint)
{
    // Uniform is passed as a CPUResource to Release. After the loop and the proxy step, the slots
    // and proxy field are empty, so a later destructor frees only the extra block.
    for (Uniform*& uniform : fUniforms)
    {
        Release(paint, uniform);
        uniform = nullptr;
    }
    if (fProxy)
    {
        // Lua may keep the userdata: it stays, inert, until collected.
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        if (paint)
        {
            paint->QueueReleaseProxy(proxy);
        }
        else
        {
            proxy->Detach();
        }
    }
}

void ShaderData::SetOwner(Shader* owner)
{
    // Keeps the first non-null owner; passing null while unset leaves it unset.
    if (!fOwner)
    {
        fOwner = owner;
    }
}

void ShaderData::InvalidatePaint(uint8_t changes)
{
    if (fOwner)
    {
        fOwner->InvalidatePaint(changes);
    }
}

} // namespace Kel
