// Kel::RendererFactory: the one place that knows every renderer backend. A
// display asks it for a renderer by the backend's name and drives it as a
// Renderer from then on, so nothing above the renderer names a backend.
#ifndef KEL_RENDERER_BACKENDS_RENDERERFACTORY_H
#define KEL_RENDERER_BACKENDS_RENDERERFACTORY_H

struct Kel_Allocator;

namespace Kel {

class Renderer;

class RendererFactory
{
public:
    // "nullBackend" draws nothing (tests, servers); any other name, null
    // included, is the OpenGL ES 2 backend. The caller owns the renderer.
    static Renderer* New(Kel_Allocator* allocator, const char* backend);
};

} // namespace Kel

#endif // KEL_RENDERER_BACKENDS_RENDERERFACTORY_H
