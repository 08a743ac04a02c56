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
#include "ZolvinEffectDataType.h"
#include "ZolvinShellTransform.h"
#include "Core/SharedPtr.h"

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

    // The plugin's effect data-type record (ZolvinEffectDataType) and its
    // callbacks.
    typedef ZolvinEffectDataIndex DataIndexCallback;
    typedef ZolvinEffectDetach DetachCallback;
    typedef ZolvinEffectPrepare PrepareCallback;
    typedef ZolvinEffectDraw DrawCallback;
    typedef ZolvinEffectGetData GetDataCallback;
    typedef ZolvinEffectSetData SetDataCallback;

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
    // The record itself, null without one.
    const ZolvinEffectDataType* GetDataType() const { return fDataTypeCallbacks; }
    bool GetSkipFlag() const;
    uint32_t GetExtraSpace() const;

    // Replaces and deletes the previous defaults unless they are the same.
    // The shader data belongs to the effects wing above this floor: the
    // deleter is made where the caller sees the whole class, and the
    // resource keeps it with the data.
    template <typename T>
    void SetDefaultData(T* data)
    {
        AdoptDefaultData(data, [](ShaderData* d) { delete static_cast<T*>(d); });
    }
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
    // Whether the fragment kernel samples the paint's textures. A paint of
    // one picture hands such an effect that picture in both fill textures;
    // an effect that never samples them (a generator, a tint-only kernel)
    // needs none. True unless the factory found otherwise.
    bool ReadsPaintTextures() const { return fReadsPaintTextures; }
    void SetReadsPaintTextures(bool value) { fReadsPaintTextures = value; }

private:
    Program* fPrograms[kNumProgramMods];
    ShaderCategory fCategory;
    std::string fName;
    std::map<std::string, int32_t> fVertexDataLayout;
    std::map<std::string, UniformDataIndex> fUniformDataLayout;
    void AdoptDefaultData(ShaderData* data, void (*deleter)(ShaderData*));

    ShaderData* fDefaultData;
    void (*fDefaultDataDeleter)(ShaderData*);
    ZolvinEffectDataType* fDataTypeCallbacks;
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
