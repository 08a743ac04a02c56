/*
 * Turns the GL error state into log lines that name the caller's file and line.
 */
#include "Renderer/GL/GLError.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>

namespace Kel {

void GLCheckError(const char* file, int line)
{
    // One error is read per call; any further errors GL holds stay for later calls.
    GLenum error = glGetError();
    switch (error)
    {
        case GL_NO_ERROR: break;
        case GL_INVALID_ENUM: GLLogError("GL_INVALID_ENUM (%s:%d)\n", file, line); break;
        case GL_INVALID_VALUE: GLLogError("GL_INVALID_VALUE (%s:%d)\n", file, line); break;
        case GL_INVALID_OPERATION: GLLogError("GL_INVALID_OPERATION (%s:%d)\n", file, line); break;
        case GL_OUT_OF_MEMORY: GLLogError("GL_OUT_OF_MEMORY (%s:%d)\n", file, line); break;
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            GLLogError("GL_INVALID_FRAMEBUFFER_OPERATION (%s:%d)\n", file, line);
            break;
        default: GLLogError("Unknown OpenGL error (%s:%d)\n", file, line); break;
    }
}

void GLLogError(const char* format, const char* file, int line)
{
    // The format is the caller's: -Wformat-nonliteral does not apply here.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // A null file is logged as an empty string.
    Kel_Log(format, file ? file : "", line);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

} // namespace Kel
