/*
 * Keeps one process-wide tally of GL object names made and deleted per kind, and of texture and
 * buffer uploads, by running a counter update beside each wrapped GL call. The Gen wrappers add
 * the requested n, while the Delete wrappers count only the non-zero names before GL sees them, so
 * GetLive is generated minus deleted since the last Reset. The tally is a single static struct
 * with no locking, so the wrappers and the readers must all run on one thread.
 */
#include "Renderer/GL/GLObjectCounts.h"

#include "Renderer/GL/GLCapabilities.h"

#include <EGL/egl.h>

namespace Kel {

namespace {

// Zero at static initialisation; Reset brings it back to this state.
GLObjectCounts::Counts sCounts = {};

// Zero names are skipped because glDelete* ignores them, so counting them would push GetLive below
// the true figure; deleting {5, 0} counts one.
void CountDeleted(GLObjectCounts::Kind kind, GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; i++)
    {
        if (names[i])
        {
            ++sCounts.deleted[kind];
        }
    }
}

} // anonymous namespace

const GLObjectCounts::Counts& GLObjectCounts::Get()
{
    return sCounts;
}

void GLObjectCounts::Reset()
{
    sCounts = Counts();
}

int64_t GLObjectCounts::GetLive(Kind kind)
{
    // Both sides are made signed before subtracting, so more deletions than generations (a Reset
    // between a Gen and its Delete) give a negative number instead of wrapping to a huge unsigned
    // value.
    return (int64_t)sCounts.generated[kind] - (int64_t)sCounts.deleted[kind];
}

void GLObjectCounts::GenTextures(GLsizei n, GLuint* names)
{
    glGenTextures(n, names);
    sCounts.generated[kTexture] += (uint64_t)n;
}

void GLObjectCounts::DeleteTextures(GLsizei n, const GLuint* names)
{
    CountDeleted(kTexture, n, names);
    glDeleteTextures(n, names);
}

void GLObjectCounts::GenBuffers(GLsizei n, GLuint* names)
{
    glGenBuffers(n, names);
    sCounts.generated[kBuffer] += (uint64_t)n;
}

void GLObjectCounts::DeleteBuffers(GLsizei n, const GLuint* names)
{
    CountDeleted(kBuffer, n, names);
    glDeleteBuffers(n, names);
}

void GLObjectCounts::GenFramebuffers(GLsizei n, GLuint* names)
{
    glGenFramebuffers(n, names);
    sCounts.generated[kFramebuffer] += (uint64_t)n;
}

void GLObjectCounts::DeleteFramebuffers(GLsizei n, const GLuint* names)
{
    CountDeleted(kFramebuffer, n, names);
    glDeleteFramebuffers(n, names);
}

bool GLObjectCounts::GenVertexArrays(GLsizei n, GLuint* names)
{
    // Null when the extension is absent or forced off.
    PFNGLGENVERTEXARRAYSOESPROC gen = GLCapabilities::GenVertexArrays();
    if (!gen)
    {
        // Zeroed names can be handed to DeleteVertexArrays later without effect, because
        // CountDeleted skips zeros.
        for (GLsizei i = 0; i < n; i++)
        {
            names[i] = 0;
        }
        return false;
    }
    gen(n, names);
    sCounts.generated[kVertexArray] += (uint64_t)n;
    return true;
}

void GLObjectCounts::DeleteVertexArrays(GLsizei n, const GLuint* names)
{
    // Names exist only where the extension made them. A test may force the
    // extension off while such names live; they are still the driver's to
    // delete, so the entry point is looked up here, not through the
    // capabilities.
    static PFNGLDELETEVERTEXARRAYSOESPROC destroy =
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
    CountDeleted(kVertexArray, n, names);
    if (destroy)
    {
        destroy(n, names);
    }
}

void GLObjectCounts::TexImage2D(GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                const void* pixels)
{
    // Each call counts as one storage (re)allocation, so a test can check that a same-size update
    // went through TexSubImage2D and not through here.
    ++sCounts.textureImages;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
}

void GLObjectCounts::TexSubImage2D(GLsizei width, GLsizei height, GLenum format,
                                   const void* pixels)
{
    ++sCounts.textureSubImages;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

void GLObjectCounts::BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++sCounts.bufferData;
    glBufferData(target, size, data, usage);
}

void GLObjectCounts::BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                   const void* data)
{
    ++sCounts.bufferSubData;
    glBufferSubData(target, offset, size, data);
}

} // namespace Kel
