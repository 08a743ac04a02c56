#include "Renderer/Effects/ShaderPaintServices.h"

#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/ShaderResource.h"

namespace Kel {

Shader* ShaderPaintServices::DefaultShader(ShaderFactory* factory, bool textured)
{
    if (!factory)
    {
        return nullptr;
    }
    if (textured)
    {
        return factory->GetDefaultShader();
    }
    Shader* color = factory->GetDefaultColorShader();
    return color ? color : factory->GetDefaultShader();
}

void ShaderPaintServices::Prepare(Shader& shader, RenderData& data, int width, int height, bool usesTextureQ)
{
    shader.Prepare(data, width, height, usesTextureQ ? ShaderResource::kTexCoordZ : ShaderResource::kDefault);
}

int ShaderPaintServices::ParameterStorage(const Shader& shader)
{
    if (!shader.GetData())
    {
        return -1;
    }
    return shader.UsesUniforms() ? 1 : 0;
}

void ShaderPaintServices::CopyVertexData(const Shader& shader, float out[4])
{
    if (const ShaderData* data = shader.GetData())
    {
        data->CopyVertexData(out[0], out[1], out[2], out[3]);
    }
    else
    {
        out[0] = out[1] = out[2] = out[3] = 0.f;
    }
}

bool ShaderPaintServices::UserUniforms(const Shader& shader, Uniform* out[4])
{
    const ShaderData* data = shader.GetData();
    if (!data)
    {
        return false;
    }
    for (int i = 0; i < ShaderData::kNumSlots; ++i)
    {
        out[i] = data->GetUniform(i);
    }
    return true;
}

// A graph's passes draw the paint's textures; a single kernel does when
// its text samples them.
bool ShaderPaintServices::ReadsPaintTextures(const Shader& shader)
{
    if (shader.HasInputs())
    {
        return true;
    }
    const ShaderResource* resource = shader.GetResource().Get();
    return resource && resource->ReadsPaintTextures();
}

} // namespace Kel
