// Kel::ShaderPaintServices: what the effect system answers to paints. A
// paint owns its effect and asks here how the effect keeps its parameters
// and whether it samples the paint's textures; the display asks here for
// the shared default effect of a paint without one.
//
// The effects stand below the paints: this class names no paint. What an
// effect tells its paint goes through Kel::MShaderObserver.
#ifndef KEL_RENDERER_SHADERPAINTSERVICES_H
#define KEL_RENDERER_SHADERPAINTSERVICES_H

namespace Kel {

class Shader;
class ShaderFactory;
class Uniform;
struct RenderData;

class ShaderPaintServices
{
public:
    // The factory's default effect for a paint with a texture; for a plain
    // colour paint its colour-only effect, else the default one. Null
    // without a factory.
    static Shader* DefaultShader(ShaderFactory* factory, bool textured);
    // Picks the effect's program for the render data (with the third
    // texture coordinate when the geometry carries one).
    static void Prepare(Shader& shader, RenderData& data, int width, int height, bool usesTextureQ);
    // -1 when the effect has no parameter record, 0 when it keeps its
    // parameters per vertex, 1 when it keeps them in uniforms.
    static int ParameterStorage(const Shader& shader);
    // The four per-vertex parameters (zero without a record).
    static void CopyVertexData(const Shader& shader, float out[4]);
    // The four user uniforms (null where empty); false without a record.
    static bool UserUniforms(const Shader& shader, Uniform* out[4]);
    // Whether the effect samples the paint's textures.
    static bool ReadsPaintTextures(const Shader& shader);
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERPAINTSERVICES_H
