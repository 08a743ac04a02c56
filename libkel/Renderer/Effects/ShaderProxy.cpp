/*
 * Forwards each graph-node call to a shared target shader; without a target it acts as an empty
 * node that logs only its own line, prepares and renders nothing, has a null texture and reports
 * no inputs.
 */
#include "Renderer/Effects/ShaderProxy.h"

#include "Core/Log.h"

namespace Kel {

ShaderProxy::ShaderProxy() : Super(), fTarget()
{
}

void ShaderProxy::Log(const char* prefix, bool last) const
{
    Kel_Log("%sShaderProxy::Log(%p)\n", prefix ? prefix : "", (const void*)this);
    if (fTarget)
    {
        fTarget->Log(prefix, last);
    }
}

void ShaderProxy::PrepareTexturePass(const TextureInfo& info, RenderData& data)
{
    if (fTarget)
    {
        fTarget->PrepareTexturePass(info, data);
    }
}

Texture* ShaderProxy::GetTexture() const
{
    return fTarget ? fTarget->GetTexture() : nullptr;
}

void ShaderProxy::RenderToTexture(Renderer& renderer, Geometry& geometry) const
{
    if (fTarget)
    {
        fTarget->RenderToTexture(renderer, geometry);
    }
}

void ShaderProxy::EnsureTexture(const TextureInfo& info)
{
    if (fTarget)
    {
        fTarget->EnsureTexture(info);
    }
}

bool ShaderProxy::HasInputs() const
{
    return fTarget && fTarget->HasInputs();
}

void ShaderProxy::ArmPasses() const
{
    if (fTarget)
    {
        fTarget->ArmPasses();
    }
}

void ShaderProxy::SetTarget(uint32_t, const SharedPtr<Shader>& target)
{
    // The channel is ignored, so both setters replace the same single target.
    fTarget = target;
}

} // namespace Kel
