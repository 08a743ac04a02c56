/*
 * Picks the renderer by backend name: only the exact string "nullBackend" gives the null renderer,
 * everything else OpenGL.
 */
#include "Renderer/Backends/RendererFactory.h"

#include "Renderer/GL/GLRenderer.h"
#include "Renderer/Null/NullRenderer.h"

#include <cstring>

namespace Kel {

Renderer* RendererFactory::New(Kel_Allocator* allocator, const char* backend)
{
    if (backend && 0 == strcmp(backend, "nullBackend"))
    {
        return new NullRenderer(allocator);
    }
    return new GLRenderer(allocator);
}

} // namespace Kel
