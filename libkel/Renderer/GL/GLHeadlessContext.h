// Kel::GLHeadlessContext: an OpenGL ES 2 context that draws into an
// off-screen target of a given size, for headless runs and tests.
//
// EGL on Mesa's surfaceless platform (no window system, no display server):
// the context is made current without a surface and draws into a frame
// buffer object whose colour attachment is an RGBA texture (RGBA 8-bit
// render buffers are not ES 2.0 core; an RGBA/UNSIGNED_BYTE texture is),
// with a packed depth-stencil render buffer when the driver offers one.
// That frame buffer object is bound whenever the context is made current,
// so the renderer takes it as its default frame buffer.
//
// Mesa answers a request for ES 2 with a later ES version; the context does
// not hide that, and the engine keeps ES 2's rules itself (see
// GLCapabilities).
//
// One EGL display connection is shared by every headless context of the
// process and terminated with the last one. Main thread only.
#ifndef KEL_GLHEADLESSCONTEXT_H
#define KEL_GLHEADLESSCONTEXT_H

#include "Core/OperationResult.h"

#include <cstdint>
#include <vector>

namespace Kel {

class GLHeadlessContext
{
public:
    GLHeadlessContext();
    ~GLHeadlessContext();

    GLHeadlessContext(const GLHeadlessContext&) = delete;
    GLHeadlessContext& operator=(const GLHeadlessContext&) = delete;

    // Makes the context and a width x height target and leaves them
    // current. Fails with a message saying what is missing (no EGL, no
    // surfaceless platform, no ES 2 context, incomplete target) and leaves
    // nothing behind. A context that exists already is destroyed first.
    OperationResult Create(int width, int height);
    void Destroy();

    bool IsValid() const { return fContext != nullptr; }

    // Makes this context current and binds its target. False when it has
    // none or EGL refuses.
    bool MakeCurrent();

    // Reallocates the target (its content is lost). Sizes must be positive
    // and within GL_MAX_TEXTURE_SIZE.
    OperationResult Resize(int width, int height);

    int GetWidth() const { return fWidth; }
    int GetHeight() const { return fHeight; }

    // GL names of the target's frame buffer object and colour texture.
    unsigned GetFramebuffer() const { return fFramebuffer; }
    unsigned GetColorTexture() const { return fColorTexture; }
    bool HasDepthStencil() const { return fDepthStencil != 0; }

    // Waits for the GL work issued so far.
    void Finish();

    // RGBA bytes of the rectangle in GL's frame buffer coordinates (origin
    // at the bottom left, rows bottom to top), read from this context's
    // target. out receives width * height * 4 bytes. False when the
    // rectangle leaves the target or the context is not valid.
    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* out);

    // The whole target as an image: RGBA rows from the top to the bottom.
    std::vector<std::uint8_t> ReadImage();

    // The pixel at (x, y) in image coordinates (origin at the top left) as
    // 0xRRGGBBAA; 0 when outside the target.
    std::uint32_t ReadPixel(int x, int y);

private:
    OperationResult MakeTarget(int width, int height);
    void DeleteTarget();

    void* fDisplay;
    void* fConfig;
    void* fContext;
    void* fSurface; // a 1x1 pbuffer when the driver cannot go surfaceless
    unsigned fFramebuffer;
    unsigned fColorTexture;
    unsigned fDepthStencil;
    int fWidth;
    int fHeight;
};

} // namespace Kel

#endif
