#ifndef KEL_RENDERER_RENDERDATA_H
#define KEL_RENDERER_RENDERDATA_H

#include "Renderer/BlendMode.h"
#include "Renderer/RenderTypes.h"

namespace Kel {

class Geometry;
class Program;
class Texture;
class Uniform;

// What a display object hands the renderer for one draw. It owns nothing:
// every pointer is borrowed from the object, paint or shader that fills it.
struct RenderData
{
    RenderData();

    // Writes a description through the engine log, one call per line.
    void Log(const char* name) const;

    Geometry* fGeometry;
    Program* fProgram;
    Texture* fFillTexture0;
    Texture* fFillTexture1;
    Texture* fMaskTexture;
    Uniform* fMaskUniform;
    Uniform* fUserUniform0;
    Uniform* fUserUniform1;
    Uniform* fUserUniform2;
    Uniform* fUserUniform3;
    BlendMode fBlendMode;
    RenderTypes::BlendEquation fBlendEquation;
};

} // namespace Kel

#endif // KEL_RENDERER_RENDERDATA_H
