#ifndef KEL_RENDERER_PROGRAM_H
#define KEL_RENDERER_PROGRAM_H

#include "Renderer/CPUResource.h"

#include <cstdint>

namespace Kel {

class ProgramHeader;
class ShaderResource;

// The CPU half of a shader program: full vertex and fragment sources (shell
// followed by kernel), the header put in front of both at compile time, and
// the shell line counts that let compile errors point at the effect author's
// own kernel lines.
class Program : public CPUResource
{
public:
    typedef CPUResource Super;

    // Versions 0 to 3 support that many active masks.
    typedef enum _Version : int32_t
    {
        kMaskCount0 = 0,
        kMaskCount1,
        kMaskCount2,
        kMaskCount3,
        kWireframe,

        kNumVersions
    } Version;

    typedef enum _Language : int32_t
    {
        kOpenGLES = 0, // precision qualifiers in use
        kGLSL110,
        kGLSL450,

        kNumLanguages
    } Language;

    // Newline characters in text; 0 for null.
    static uint32_t CountLines(const char* text);

    // Writes into one process-wide 256-byte buffer and returns it; every
    // call overwrites the previous result, so callers copy it.
    static const char* HeaderForLanguage(Language language, const ProgramHeader& header);

public:
    explicit Program(Kel_Allocator* allocator);
    ~Program() override;

public:
    ResourceType GetType() const override;
    void Allocate() override;
    void Deallocate() override;

public:
    // A null text keeps the current one; otherwise the program keeps a copy.
    void SetVertexShaderSource(const char* source);
    void SetFragmentShaderSource(const char* source);
    void SetHeaderSource(const char* source);

    const char* GetVertexShaderSource() const { return fVertexShaderSource; }
    const char* GetFragmentShaderSource() const { return fFragmentShaderSource; }
    const char* GetHeaderSource() const { return fHeaderSource; }

    uint32_t GetVertexKernelLine() const { return fVertexKernelLine; }
    void SetVertexKernelLine(uint32_t line) { fVertexKernelLine = line; }
    uint32_t GetFragmentKernelLine() const { return fFragmentKernelLine; }
    void SetFragmentKernelLine(uint32_t line) { fFragmentKernelLine = line; }

    ShaderResource* GetShaderResource() const { return fShaderResource; }
    void SetShaderResource(ShaderResource* resource) { fShaderResource = resource; }

    // Set on the built-in programs whose every fragment has the alpha of
    // the vertex colour times that of fill texture 0's texel, and so is
    // opaque wherever both are (the default kernel, the plain colour
    // filter): backends may then draw such fragments without blending
    // where the blend would leave the source colour itself.
    bool IsOpaqueWithFill() const { return 0 != fOpaqueWithFill; }
    void SetOpaqueWithFill(bool value) { fOpaqueWithFill = value ? 1 : 0; }

    bool IsCompilerVerbose() const { return 0 != fCompilerVerbose; }
    void SetCompilerVerbose(bool value) { fCompilerVerbose = value ? 1 : 0; }

private:
    char* fVertexShaderSource;
    char* fFragmentShaderSource;
    char* fHeaderSource;
    uint32_t fVertexKernelLine;
    uint32_t fFragmentKernelLine;
    ShaderResource* fShaderResource;
    uint8_t fCompilerVerbose;
    uint8_t fOpaqueWithFill;
};

} // namespace Kel

#endif // KEL_RENDERER_PROGRAM_H
