// Kel::GLExtraUniforms: finds the named effect uniforms that plugin commands
// write while a command stream replays, in the program version bound last.
// Lookups are cached per program and version (Kel::GLProgramUniformsCache).
#ifndef KEL_GLEXTRAUNIFORMS_H
#define KEL_GLEXTRAUNIFORMS_H

#include "Renderer/GL/GLProgram.h"

#include <cstdint>

namespace Kel {

class GLProgramUniformsCache;

class GLExtraUniforms
{
public:
    // Points at no program (version 5, none).
    GLExtraUniforms();

    // The location of the uniform called name in the bound version, with
    // its array element count and GL type written out; -1 (after a log
    // line) when there is no bound program, no such active uniform, a
    // built-in uniform, or a type other than float, vecN and matN. An array
    // element ("name[2]") counts the elements from there to the end.
    int32_t Find(const char* name, int32_t& outCount, uint32_t& outType) const;

private:
    friend class GLProgram;

    GLProgramUniformsCache** fCache;
    GLProgram::VersionData* fData;
    uint32_t fVersion;
};

} // namespace Kel

#endif // KEL_GLEXTRAUNIFORMS_H
