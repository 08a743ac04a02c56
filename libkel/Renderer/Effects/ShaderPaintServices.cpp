/*
 * Supplies the effect entries of the paint hook table: Install writes pointers to the local
 * functions below into a copy of the current table and stores it back, so paints reach shaders
 * only through these wrappers. Most wrappers forward to a single Shader call; the others choose a
 * default effect or turn missing shader data into a neutral answer.
 */
#include "Renderer/Effects/ShaderPaintServices.h"

#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/ShaderResource.h"

#include "Display/Display.h"
#include "Display/Paint.h"

namespace Kel {

namespace {

Shader* DefaultShader(const Display* display, const Paint& paint)
{
    // No display or no factory means no default effect; among the factory's defaults, untextured
    // paints prefer the color shader and fall back to the general one.
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    if (!factory)
    {
        return nullptr;
    }
    if (paint.IsTextured())
    {
        return factory->GetDefaultShader();
    }
    Shader* color = factory->GetDefaultColorShader();
    return color ? color : factory->GetDefaultShader();
}

void PrepareShader(Shader& shader, RenderData& data, int width, int height, bool usesTextureQ)
{
    shader.Prepare(data, width, height, usesTextureQ ? ShaderResource::kTexCoordZ : ShaderResource::kDefault);
}

void DrawShader(Shader& shader, Renderer& renderer, const RenderData& data)
{
    shader.Draw(renderer, data);
}

void DeleteShader(Shader* shader)
{
    delete shader;
}

void AdoptShader(Shader& shader, Paint* paint)
{
    shader.SetPaint(paint);
}

int ParameterStorage(const Shader& shader)
{
    // Three-way result: -1 when the shader has no data, 1 when it uses uniforms, 0 otherwise.
    if (!shader.GetData())
    {
        return -1;
    }
    return shader.UsesUniforms() ? 1 : 0;
}

void CopyVertexData(const Shader& shader, float out[4])
{
    if (const ShaderData* data = shader.GetData())
    {
        data->CopyVertexData(out[0], out[1], out[2], out[3]);
    }
    else
    {
        // Without shader data the four vertex values are zeroed rather than left as they were.
        out[0] = out[1] = out[2] = out[3] = 0.f;
    }
}

bool UserUniforms(const Shader& shader, Uniform* out[4])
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
bool ReadsPaintTextures(const Shader& shader)
{
    if (shader.HasInputs())
    {
        return true;
    }
    const ShaderResource* resource = shader.GetResource().Get();
    return resource && resource->ReadsPaintTextures();
}

} // namespace

void ShaderPaintServices::Install()
{
    // Starting from the current table keeps the entries Install does not own, and writing the same
    // pointers a second time leaves the table unchanged.
    Paint::Services services = Paint::GetServices();
    services.defaultShader = &DefaultShader;
    services.prepareShader = &PrepareShader;
    services.drawShader = &DrawShader;
    services.deleteShader = &DeleteShader;
    services.adoptShader = &AdoptShader;
    services.parameterStorage = &ParameterStorage;
    services.copyVertexData = &CopyVertexData;
    services.userUniforms = &UserUniforms;
    services.readsPaintTextures = &ReadsPaintTextures;
    Paint::SetServices(services);
}

} // namespace Kel
