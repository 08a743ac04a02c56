// Kel::ShaderResource: the shared definition of one effect. This is the part
// of it that the renderer and the command stream read when they bind an
// effect's program: its custom vertex format, whether its kernel reads the
// time, its own time transform and the plugin data-type record whose
// program-bound callback runs at every new bind. The effect's parameter
// layouts, defaults, details and shell transform join it with the shader
// factory.
//
// Plugin records are kept as byte copies: the plugin's memory may go away
// once it has registered them.
#ifndef KEL_RENDERER_SHADERRESOURCE_H
#define KEL_RENDERER_SHADERRESOURCE_H

#include "Renderer/FormatExtensionList.h"
#include "Renderer/Program.h"
#include "Renderer/ShaderTypes.h"
#include "Renderer/TimeTransform.h"

#include "SharedPtr.h"

#include <cstdint>
#include <cstring>

namespace Kel {

class ShaderResource
{
public:
    typedef enum _ProgramMod
    {
        kDefault = 0,
        kTexCoordZ, // compiled with "#define TEX_COORD_Z 1"

        kNumProgramMods
    } ProgramMod;

    // The plugin's 96-byte effect data-type record: its size at offset 0,
    // the program-bound callback (renderer handle, user data) at offset 8.
    enum
    {
        kDataTypeCallbacksSize = 96,
        kProgramBoundCallbackOffset = 8,
    };

public:
    ShaderResource(Program* program, ShaderCategory category)
        : fCategory(category), fDataTypeCallbacks(nullptr), fTimeTransform(nullptr),
          fUsesTime(false)
    {
        fPrograms[kDefault] = nullptr;
        fPrograms[kTexCoordZ] = nullptr;
        SetProgram(kDefault, program);
    }

    ~ShaderResource()
    {
        delete fPrograms[kDefault];
        delete fPrograms[kTexCoordZ];
        delete[] fDataTypeCallbacks;
        delete fTimeTransform;
    }

    ShaderResource(const ShaderResource&) = delete;
    ShaderResource& operator=(const ShaderResource&) = delete;

public:
    // Fills an empty slot only, and links the program back.
    void SetProgram(ProgramMod mod, Program* program)
    {
        if (!fPrograms[mod] && program)
        {
            fPrograms[mod] = program;
            program->SetShaderResource(this);
        }
    }
    Program* GetProgram(ProgramMod mod) const { return fPrograms[mod]; }
    ShaderCategory GetCategory() const { return fCategory; }

    // Copies the record, or forgets the current one for null. A record
    // whose size field is wrong is refused (false) and changes nothing.
    bool SetDataTypeCallbacks(const void* record)
    {
        if (record)
        {
            uint64_t size = 0;
            memcpy(&size, record, sizeof(size));
            if (kDataTypeCallbacksSize != size)
            {
                return false;
            }
        }
        delete[] fDataTypeCallbacks;
        fDataTypeCallbacks = nullptr;
        if (record)
        {
            fDataTypeCallbacks = new uint8_t[kDataTypeCallbacksSize];
            memcpy(fDataTypeCallbacks, record, kDataTypeCallbacksSize);
        }
        return true;
    }
    const void* GetDataTypeCallbacks() const { return fDataTypeCallbacks; }

    void SetVertexExtension(const SharedPtr<FormatExtensionList>& list) { fVertexExtension = list; }
    const SharedPtr<FormatExtensionList>& GetVertexExtension() const { return fVertexExtension; }

    // Takes ownership; replaces and deletes the previous transform.
    void SetTimeTransform(TimeTransform* transform)
    {
        if (transform != fTimeTransform)
        {
            delete fTimeTransform;
            fTimeTransform = transform;
        }
    }
    TimeTransform* GetTimeTransform() const { return fTimeTransform; }

    bool UsesTime() const { return fUsesTime; }
    void SetUsesTime(bool value) { fUsesTime = value; }

private:
    Program* fPrograms[kNumProgramMods];
    ShaderCategory fCategory;
    uint8_t* fDataTypeCallbacks;
    SharedPtr<FormatExtensionList> fVertexExtension;
    TimeTransform* fTimeTransform;
    bool fUsesTime;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERRESOURCE_H
