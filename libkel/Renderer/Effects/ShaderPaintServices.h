// Kel::ShaderPaintServices: connects paints to the effect system. Paints
// reach effects only through their table of hooks (Kel::Paint::Services);
// Install fills the effect entries of that table and leaves the others
// (textures, fallbacks) as they are.
#ifndef KEL_RENDERER_SHADERPAINTSERVICES_H
#define KEL_RENDERER_SHADERPAINTSERVICES_H

namespace Kel {

class ShaderPaintServices
{
public:
    // Idempotent. The default effects come from the shader factory of the
    // display a paint draws on.
    static void Install();
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERPAINTSERVICES_H
