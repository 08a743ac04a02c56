// Kel::ShaderData: the parameters of one effect instance. An effect keeps
// its parameters either per vertex (four floats written into every vertex
// of the paint's geometry) or in up to four uniforms, never both; which one
// and which name lives in which slot is the effect's resource's business.
// Indices 0 to 3 are these slots; 4 and above belong to a plugin data type,
// whose zeroed extra block the data carries.
//
// The resource is held weakly: the data lives inside shaders that hold the
// resource strongly, and inside the resource itself (its defaults).
#ifndef KEL_RENDERER_SHADERDATA_H
#define KEL_RENDERER_SHADERDATA_H

#include "Core/WeakPtr.h"
#include "Renderer/Uniform.h"

#include <cstdint>

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class CPUResource;
class LuaUserdataProxy;
class MShaderObserver;
class Shader;
class ShaderResource;

class ShaderData
{
public:
    enum
    {
        kNumSlots = 4
    };

    // The paint takes the resource for a delayed delete (the renderer may
    // still use it this frame); without a paint it goes now.
    static void Release(MShaderObserver* paint, CPUResource* resource);

public:
    explicit ShaderData(const WeakPtr<ShaderResource>& resource);
    ~ShaderData();

    ShaderData(const ShaderData&) = delete;
    ShaderData& operator=(const ShaderData&) = delete;

public:
    ShaderData* Clone(Kel_Allocator* allocator) const;

    // Makes the slot's uniform when the slot is 0 to 3 and still empty;
    // the owning paint is invalidated either way. The new uniform or null.
    Uniform* InitializeUniform(Kel_Allocator* allocator, int slot, Uniform::DataType type);
    Uniform* GetUniform(int slot) const;

    // Indices are clamped to 0..3.
    float GetVertexData(int index) const;
    void CopyVertexData(float& x, float& y, float& z, float& w) const;
    // Ignored outside 0..3.
    void SetVertexData(int index, float value);

    // Pushes the slot's value (a number, or a table of numbers for vectors
    // and matrices); answers 0 and pushes nothing without a uniform.
    int PushUniform(lua_State* L, int slot) const;
    // From the number or table at index: tables fill the values in order
    // (0 past their length), a number fills every value.
    void SetUniform(lua_State* L, int index, int slot);

    // Asks the owning paint's display object for a redraw, dirtying nothing.
    void InvalidateDisplay();

    void PushProxy(lua_State* L);
    void DetachProxy();
    LuaUserdataProxy* GetProxy() const { return fProxy; }

    // Hands the uniforms and the proxy to the paint's release queues (the
    // proxy is only detached without a paint).
    void QueueRelease(MShaderObserver* paint);

    const WeakPtr<ShaderResource>& GetResource() const { return fResource; }
    void* GetExtraBlock() const { return fExtraBlock; }
    uint32_t GetExtraSize() const { return fExtraSize; }

    // Set once; a second owner is ignored.
    void SetOwner(Shader* owner);
    Shader* GetOwner() const { return fOwner; }

private:
    void InvalidatePaint(uint8_t changes);

private:
    LuaUserdataProxy* fProxy;
    float fVertexData[kNumSlots];
    Uniform* fUniforms[kNumSlots];
    WeakPtr<ShaderResource> fResource;
    uint8_t* fExtraBlock;
    uint32_t fExtraSize;
    Shader* fOwner;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERDATA_H
