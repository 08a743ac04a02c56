// Kel::GLObjectCounts: the GL objects the backend made and deleted, by kind,
// and how it filled textures and buffers. Every glGen*/glDelete* and every
// texture or buffer upload of the backend's resources goes through these
// wrappers, so the life cycle of GPU objects can be checked over many frames
// (names balance, a same-size update stays a sub-image upload) without a
// GL call tracer. Counting is a few integer additions per call.
//
// Main thread only, like every GL call.
#ifndef KEL_GLOBJECTCOUNTS_H
#define KEL_GLOBJECTCOUNTS_H

#include <GLES2/gl2.h>

#include <cstdint>

namespace Kel {

class GLObjectCounts
{
public:
    typedef enum _Kind
    {
        kTexture = 0,
        kBuffer,
        kFramebuffer,
        kVertexArray,

        kNumKinds
    } Kind;

    struct Counts
    {
        uint64_t generated[kNumKinds];
        uint64_t deleted[kNumKinds]; // non-zero names only
        uint64_t textureImages;      // glTexImage2D: storage (re)allocated
        uint64_t textureSubImages;   // glTexSubImage2D
        uint64_t bufferData;         // glBufferData: storage (re)allocated
        uint64_t bufferSubData;      // glBufferSubData
    };

public:
    static const Counts& Get();
    static void Reset();

    // Names of the kind made and not yet deleted (since the last Reset).
    static int64_t GetLive(Kind kind);

public:
    static void GenTextures(GLsizei n, GLuint* names);
    static void DeleteTextures(GLsizei n, const GLuint* names);
    static void GenBuffers(GLsizei n, GLuint* names);
    static void DeleteBuffers(GLsizei n, const GLuint* names);
    static void GenFramebuffers(GLsizei n, GLuint* names);
    static void DeleteFramebuffers(GLsizei n, const GLuint* names);
    // Through the vertex-array-object extension; false (nothing made) when
    // it is absent or forced off.
    static bool GenVertexArrays(GLsizei n, GLuint* names);
    static void DeleteVertexArrays(GLsizei n, const GLuint* names);

    static void TexImage2D(GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                           const void* pixels);
    static void TexSubImage2D(GLsizei width, GLsizei height, GLenum format, const void* pixels);
    static void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    static void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
};

} // namespace Kel

#endif // KEL_GLOBJECTCOUNTS_H
