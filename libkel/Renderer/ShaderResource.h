// Kel::ShaderResource: the shared definition of one effect. It owns the
// effect's programs (each links back to it), knows the effect's category and
// name, which parameter names live in which vertex-data or uniform slot, and
// keeps the plugin extensions the definition named (data type, shell
// transform, vertex extension), the effect's own time transform and its
// free-form details. The shader factory builds one per effect; program
// source assembly and the command stream read it.
//
// Plugin records are kept as byte copies: the plugin's own memory may go
// away once it has registered them.
//
// The parameter defaults of an effect (its default shader data) join this
// class with the shader data they are made of.
#ifndef KEL_RENDERER_SHADERRESOURCE_H
#define KEL_RENDERER_SHADERRESOURCE_H

#include "Renderer/FormatExtensionList.h"
#include "Renderer/ShaderTypes.h"
#include "Renderer/Uniform.h"
#include "ZolvinShellTransform.h"
#include "SharedPtr.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace Kel {

class Program;
class ShaderData;
struct TimeTransform;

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
    // then the callbacks at these offsets, the skip flag (32-bit) at 32 and
    // the size of the extra block (32-bit) at 80.
    enum
    {
        kDataTypeCallbacksSize = 96,
        kShaderBindCallbackOffset = 8,
        kDetachCallbackOffset = 16,
        kPrepareCallbackOffset = 24,
        kSkipFlagOffset = 32,
        kBeforeDrawCallbackOffset = 40,
        kAfterDrawCallbackOffset = 48,
        kDataIndexCallbackOffset = 56,
        kGetDataCallbackOffset = 64,
        kSetDataCallbackOffset = 72,
        kExtraSpaceOffset = 80,
    };
    typedef int (*DataIndexCallback)(const char* name);
    typedef void (*DetachCallback)(uintptr_t shader, void* extra);
    typedef void (*PrepareCallback)(uintptr_t shader, void* extra, uintptr_t renderData, int width,
                                    int height, int mod);
    typedef void (*DrawCallback)(uintptr_t shader, void* extra, uintptr_t renderer,
                                 uintptr_t renderData);
    typedef int (*GetDataCallback)(lua_State* L, int index, void* extra, int* error);
    typedef int (*SetDataCallback)(lua_State* L, int index, int valueIndex, void* extra,
                                   int* invalidate, int* error);

    struct EffectDetail
    {
        const char* name;
        const char* value;
    };

    typedef std::pair<int32_t, Uniform::DataType> UniformDataIndex;

public:
    ShaderResource(Program* program, ShaderCategory category);
    ShaderResource(Program* program, ShaderCategory category, const char* name);
    ~ShaderResource();

    ShaderResource(const ShaderResource&) = delete;
    ShaderResource& operator=(const ShaderResource&) = delete;

public:
    // Fills an empty slot only, and links the program back.
    void SetProgram(ProgramMod mod, Program* program);
    Program* GetProgram(ProgramMod mod) const;

    ShaderCategory GetCategory() const { return fCategory; }
    const char* GetName() const { return fName.c_str(); }

    // Parameter layouts. A later entry for a name replaces the earlier one.
    void SetVertexDataIndex(const char* name, int32_t slot);
    void SetUniformDataIndex(const char* name, int32_t slot, Uniform::DataType type);

    // The slot of a parameter name (see the layout rules in the .cpp); 4 and
    // above are the plugin data type's own indices; -1 when unknown.
    int32_t GetDataIndex(const char* name) const;

    // The uniform slot and type of a parameter when the effect uses
    // uniforms; otherwise slot -1 with kScalar.
    UniformDataIndex GetUniformData(const char* name) const;

    // Copies the record, or forgets the current one for null. Records whose
    // size field is wrong are refused (false) and change nothing.
    bool SetDataTypeCallbacks(const void* record);
    const void* GetDataTypeCallbacks() const { return fDataTypeCallbacks; }
    // A callback of the data-type record (null without one) and its fields.
    template <typename T>
    T GetDataTypeCallback(int offset) const
    {
        T callback = nullptr;
        if (fDataTypeCallbacks)
        {
            memcpy(&callback, fDataTypeCallbacks + offset, sizeof(callback));
        }
        return callback;
    }
    bool GetSkipFlag() const;
    uint32_t GetExtraSpace() const;

    // Replaces and deletes the previous defaults unless they are the same.
    void SetDefaultData(ShaderData* data);
    ShaderData* GetDefaultData() const { return fDefaultData; }
    bool SetShellTransform(const ZolvinShellTransform* record);
    const ZolvinShellTransform* GetShellTransform() const { return fShellTransform; }

    void SetVertexExtension(const SharedPtr<FormatExtensionList>& list) { fVertexExtension = list; }
    const SharedPtr<FormatExtensionList>& GetVertexExtension() const { return fVertexExtension; }

    void AddEffectDetail(const char* name, const char* value);
    // Fills out for an index from 0 to the count minus 1; false otherwise.
    bool GetEffectDetail(int index, EffectDetail& out) const;
    int GetEffectDetailCount() const { return (int)fDetailNames.size(); }

    // Takes ownership; replaces and deletes the previous transform.
    void SetTimeTransform(TimeTransform* transform);
    TimeTransform* GetTimeTransform() const { return fTimeTransform; }

    bool UsesUniforms() const { return fUsesUniforms; }
    void SetUsesUniforms(bool value) { fUsesUniforms = value; }
    bool UsesTime() const { return fUsesTime; }
    void SetUsesTime(bool value) { fUsesTime = value; }
    // Whether the fragment kernel samples the paint's textures. A colour
    // paint hands its colour to such an effect as a picture; an effect that
    // never samples them (a generator, a tint-only kernel) sees the colour
    // as the tint instead. True unless the factory found otherwise.
    bool ReadsPaintTextures() const { return fReadsPaintTextures; }
    void SetReadsPaintTextures(bool value) { fReadsPaintTextures = value; }

private:
    Program* fPrograms[kNumProgramMods];
    ShaderCategory fCategory;
    std::string fName;
    std::map<std::string, int32_t> fVertexDataLayout;
    std::map<std::string, UniformDataIndex> fUniformDataLayout;
    ShaderData* fDefaultData;
    std::uint8_t* fDataTypeCallbacks;
    ZolvinShellTransform* fShellTransform;
    SharedPtr<FormatExtensionList> fVertexExtension;
    std::vector<std::string> fDetailNames;
    std::vector<std::string> fDetailValues;
    TimeTransform* fTimeTransform;
    bool fUsesUniforms;
    bool fUsesTime;
    bool fReadsPaintTextures;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERRESOURCE_H
