/*
 * Creates a frame buffer with a power-of-two RGBA texture as its colour attachment, sized from a
 * parent surface, and frees both on destruction; SetCurrent later binds that frame buffer for
 * drawing.
 */
#include "Platform/OffscreenGPUSurface.h"

#include <GLES2/gl2.h>

namespace Kel
{

// Answers the smallest power of two not below side: 600 gives 1024, 1024 stays 1024, and side 0 or
// less gives 1.
int OffscreenGPUSurface::TextureSide(int side)
{
    int p = 1;
    while (p < side)
    {
        p <<= 1;
    }
    return p;
}

OffscreenGPUSurface::OffscreenGPUSurface(const PlatformSurface& parent)
:   fWidth(parent.Width()),
    fHeight(parent.Height()),
    fFrameBuffer(0),
    fTexture(0)
{
    // Out-of-range sides leave both names 0, so IsValid is false and SetCurrent binds the default
    // frame buffer.
    if (fWidth > kMaxSide || fHeight > kMaxSide || fWidth < 1 || fHeight < 1)
    {
        return;
    }

    // The caller's binding is saved and restored at the end, so making the surface does not change
    // where later drawing goes.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    fFrameBuffer = frameBuffer;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    fTexture = texture;
    if (0 != texture)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Without mipmaps the default minification filter would leave the
        // texture incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureSide(fWidth), TextureSide(fHeight), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
}

OffscreenGPUSurface::~OffscreenGPUSurface()
{
    // Only nonzero names are deleted.
    if (0 != fTexture)
    {
        GLuint texture = fTexture;
        glDeleteTextures(1, &texture);
    }
    if (0 != fFrameBuffer)
    {
        GLuint frameBuffer = fFrameBuffer;
        glDeleteFramebuffers(1, &frameBuffer);
    }
}

void OffscreenGPUSurface::SetCurrent()
{
    glBindFramebuffer(GL_FRAMEBUFFER, fFrameBuffer);
}

void OffscreenGPUSurface::Flush()
{
}

} // namespace Kel
