// GL error reporting for callers that want it. The backend does not read the
// GL error state on its own paths (a glGetError per call stalls some
// drivers); tests and debugging code call these.
#ifndef KEL_GLERROR_H
#define KEL_GLERROR_H

namespace Kel {

// Reads glGetError once and logs a non-zero error with the file and line.
void GLCheckError(const char* file, int line);

// Logs format, which takes a string and an int, with the file and the line.
void GLLogError(const char* format, const char* file, int line);

} // namespace Kel

#define KEL_GL_CHECK_ERROR() ::Kel::GLCheckError(__FILE__, __LINE__)

#endif // KEL_GLERROR_H
