// Kel::GLProgram: the GPU half of a Kel::Program in the OpenGL ES backend.
// One GL program object per program version (mask count 0 to 3, wireframe),
// made when that version is first bound while a command stream replays, and
// compiled from the strings Kel::GLProgramSource composes.
//
// Uniforms reach a version by slot (the numbering of the command stream).
// The recorder keeps, per version and slot, the stamp of the binding it last
// sent, so unchanged values are not sent again; the values sent at replay
// are also remembered here, because relinking a program object resets every
// uniform to zero: after a relink the remembered values are sent again at
// once and the stamps are cleared, so nothing recorded before or after the
// relink draws with lost uniforms.
//
// A program of the default category whose fragment text knows the macro
// FILL_IS_WHITE also gets, per version and on first use, a white-fill
// variant: the same program compiled with that macro, drawn while the fill
// texture is known to be opaque white. It is the same uniforms' consumer as
// its version: values sent to the version while the variant was not in use
// are sent to it again when it is next used.
//
// Everything here runs on the thread of the GL context.
#ifndef KEL_GLPROGRAM_H
#define KEL_GLPROGRAM_H

#include "Renderer/GPUResource.h"
#include "Renderer/Program.h"
#include "Renderer/Uniform.h"
#include "ZolvinShellTransform.h"

#include <cstdint>

namespace Kel {

class FormatExtensionList;
class GLExtraUniforms;
class GLProgramSource;
class GLProgramUniformsCache;

class GLProgram : public GPUResource
{
public:
    typedef GPUResource Super;

    // Uniform slots of the command stream.
    enum
    {
        kViewProjectionMatrix = 0,
        kMaskMatrix0,
        kMaskMatrix1,
        kMaskMatrix2,
        kTotalTime,
        kDeltaTime,
        kTexelSize,
        kContentScale,
        kUnusedSlot, // never located
        kUserData0,
        kUserData1,
        kUserData2,
        kUserData3,

        kNumUniformSlots
    };

    // The GLSL name of a slot; null for the unused slot and outside the table.
    static const char* UniformNameForSlot(int slot);

    struct VersionData
    {
        uint32_t program;
        uint32_t vertexShader;
        uint32_t fragmentShader;
        int32_t uniformLocations[kNumUniformSlots]; // -1 = absent
        uint32_t uniformStamps[kNumUniformSlots];   // 0 = nothing sent yet
        uint32_t headerNumLines;
        int32_t instanceIndexLocation; // u_InstanceIndex; -1 = absent
        bool linked; // a version whose link failed binds no program

        // The white-fill variant (see above); 0 until first used.
        uint32_t whiteProgram;
        uint32_t whiteVertexShader;
        uint32_t whiteFragmentShader;
        int32_t whiteLocations[kNumUniformSlots];
        bool whiteLinked;
        bool whiteCurrent; // holds every value sent to the version

        void Reset();
        void ResetWhiteFill();
    };

public:
    GLProgram();
    ~GLProgram() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;

    // Makes the version's program object on first use, then uses it. A
    // version outside 0 to 4 is logged and binds nothing.
    virtual void Bind(Program::Version version);

    // Whether the program has a white-fill variant for the version.
    bool HasWhiteFillVariant(Program::Version version) const;

    // Uses the version's white-fill variant in place of the version (made
    // on first use) with the uniforms the version holds; false, with the
    // version still in use, when there is none or it failed to link.
    // UseVersion puts the version itself back in use.
    bool UseWhiteFill(Program::Version version);
    void UseVersion(Program::Version version);

    // Points the finder of named effect uniforms at this program's version.
    void GetExtraUniformsInfo(Program::Version version, GLExtraUniforms& finder);

public:
    Program* GetProgram() const { return fProgram; }

    // Whether the version's program object exists.
    bool IsCreated(Program::Version version) const;
    const VersionData& GetVersionData(Program::Version version) const;

    // Location of a slot's uniform in a version; -1 when absent.
    int32_t GetUniformLocation(int slot, Program::Version version) const;

    // Location of u_InstanceIndex, the instance number of programs whose
    // instances are drawn one by one; -1 when the version has none.
    int32_t GetInstanceIndexLocation(Program::Version version) const;

    // Whether programs of this effect read the instance number from
    // u_InstanceIndex on this GPU: instanced drawing is missing, or the
    // effect has per-instance data and attribute divisors are missing.
    static bool UsesInstanceIndexUniform(const FormatExtensionList* format);

    // The recorder's bookkeeping of what a version last received.
    uint32_t GetUniformStamp(int slot, Program::Version version) const;
    void SetUniformStamp(int slot, Program::Version version, uint32_t stamp);

    // Sends values (the floats of type) to the slot's uniform of the version
    // (which must be in use) and remembers them for a relink. Slots the
    // version does not use are ignored.
    void SendUniform(int slot, Program::Version version, Uniform::DataType type, const float* values);

private:
    void CreateVersion(Program::Version version, VersionData& data);
    void UpdateVersion(Program::Version version, VersionData& data);
    void UpdateShaderSource(Program* program, Program::Version version, VersionData& data,
                            GLProgramSource& source);
    void ResendUniforms(Program::Version version, const VersionData& data);
    void ResendUniforms(Program::Version version, const int32_t* locations);
    void DeleteWhiteFill(VersionData& data);
    void ReadWhiteFill();
    void DeleteUniformsCache();

private:
    // The values last sent per version and slot (up to 16 floats each);
    // made on the first send of a version.
    struct SentValues
    {
        uint8_t types[kNumUniformSlots]; // Uniform::DataType, or 0xff when none was sent
        float values[kNumUniformSlots][16];
    };

    VersionData fData[Program::kNumVersions];
    SentValues* fSent[Program::kNumVersions];
    Program* fProgram;
    ZolvinShellTransformCleanup fCleanupShellTransform;
    GLProgramUniformsCache* fUniformsCache;
    bool fWhiteFill; // the program has white-fill variants (read from its sources)
};

} // namespace Kel

#endif // KEL_GLPROGRAM_H
