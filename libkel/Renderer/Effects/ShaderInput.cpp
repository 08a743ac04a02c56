/*
 * Leaf effect node that hands one of the paint's fill textures to the graph: PrepareTexturePass
 * picks the texture that GetTexture later returns, while preparing, rendering and creating
 * textures do nothing.
 */
#include "Renderer/Effects/ShaderInput.h"

#include "Renderer/RenderData.h"

#include "Core/Log.h"

namespace Kel {

ShaderInput::ShaderInput(uint32_t channel, const char* inputSource)
    : Super(), fChannel(channel), fInputSource(inputSource ? inputSource : ""), fPaintTexture(nullptr)
{
}

Shader* ShaderInput::Clone(Kel_Allocator*) const
{
    return new ShaderInput(fChannel, fInputSource.c_str());
}

void ShaderInput::Prepare(RenderData&, int, int, ShaderResource::ProgramMod)
{
}

void ShaderInput::Log(const char* prefix, bool) const
{
    Kel_Log("%sShaderInput::Log(%p)::(InputSource:%s)\n", prefix ? prefix : "", (const void*)this,
            fInputSource.c_str());
}

void ShaderInput::PrepareTexturePass(const TextureInfo&, RenderData& data)
{
    // Channels above 1 keep whatever texture was picked before, which starts out null.
    if (fChannel > 1)
    {
        return;
    }
    // Only "paint1" selects fill texture 0; any other source, including an empty one, selects fill
    // texture 1.
    fPaintTexture = fInputSource == "paint1" ? data.fFillTexture0 : data.fFillTexture1;
}

void ShaderInput::RenderToTexture(Renderer&, Geometry&) const
{
}

void ShaderInput::EnsureTexture(const TextureInfo&)
{
}

} // namespace Kel
