/*
 * Holds one effect's definition. It owns the programs per mod, and each program is linked back to
 * it. It maps parameter names to vertex-data or uniform slots, and keeps malloc copies of the
 * plugin's data-type and shell-transform records. It also owns the default shader data through a
 * stored deleter, the time transform and paired detail strings. The destructor releases all of
 * these.
 */
#include "Renderer/ShaderResource.h"

#include "Renderer/Program.h"
#include "Renderer/TimeTransform.h"

#include <cstdlib>
#include <cstring>

namespace Kel {

ShaderResource::ShaderResource(Program* program, ShaderCategory category)
    : ShaderResource(program, category, nullptr)
{
}

ShaderResource::ShaderResource(Program* program, ShaderCategory category, const char* name)
    : fPrograms{nullptr, nullptr},
      fCategory(category),
      fName(name ? name : ""),
      fDefaultData(nullptr),
      fDefaultDataDeleter(nullptr),
      fDataTypeCallbacks(nullptr),
      fShellTransform(nullptr),
      fTimeTransform(nullptr),
      fUsesUniforms(false),
      fUsesTime(false),
      fReadsPaintTextures(true)
{
    // Goes through SetProgram so the program is linked back; a null program leaves the default
    // slot empty.
    SetProgram(kDefault, program);
}

ShaderResource::~ShaderResource()
{
    // Every program held is deleted, and its slot is cleared.
    for (Program*& program : fPrograms)
    {
        delete program;
        program = nullptr;
    }
    // Runs the stored deleter on the current defaults through the same path that replaces them.
    AdoptDefaultData(nullptr, nullptr);
    delete fTimeTransform;
    // The plugin records are malloc copies, so they are released with free.
    free(fDataTypeCallbacks);
    free(fShellTransform);
}

void ShaderResource::SetProgram(ProgramMod mod, Program* program)
{
    // An out-of-range mod, an occupied slot or a null program is ignored, so the first program set
    // for a mod stays and a refused one is not taken.
    if (mod < 0 || mod >= kNumProgramMods || fPrograms[mod] || !program)
    {
        return;
    }
    fPrograms[mod] = program;
    program->SetShaderResource(this);
}

Program* ShaderResource::GetProgram(ProgramMod mod) const
{
    return (mod >= 0 && mod < kNumProgramMods) ? fPrograms[mod] : nullptr;
}

void ShaderResource::SetVertexDataIndex(const char* name, int32_t slot)
{
    if (name)
    {
        // operator[] inserts or overwrites, so the last slot given for a name wins.
        fVertexDataLayout[name] = slot;
    }
}

void ShaderResource::SetUniformDataIndex(const char* name, int32_t slot, Uniform::DataType type)
{
    if (name)
    {
        fUniformDataLayout[name] = UniformDataIndex(slot, type);
    }
}

// The effect's own parameters come first, from the layout its data lives in;
// only names it does not know go to the plugin data type, whose indices sit
// above the engine's four slots.
int32_t ShaderResource::GetDataIndex(const char* name) const
{
    if (name)
    {
        if (fUsesUniforms)
        {
            auto found = fUniformDataLayout.find(name);
            if (found != fUniformDataLayout.end())
            {
                return found->second.first;
            }
        }
        else
        {
            auto found = fVertexDataLayout.find(name);
            if (found != fVertexDataLayout.end())
            {
                return found->second;
            }
        }
    }
    if (fDataTypeCallbacks)
    {
        DataIndexCallback callback = fDataTypeCallbacks->dataIndex;
        if (callback)
        {
            // The callback is also asked for a null name and for names the layout lacks. A
            // non-negative index is shifted up by 4, so plugin index 0 becomes slot 4; negative
            // results pass through unchanged.
            int index = callback(name);
            return index < 0 ? index : index + 4;
        }
    }
    return -1;
}

ShaderResource::UniformDataIndex ShaderResource::GetUniformData(const char* name) const
{
    if (fUsesUniforms && name)
    {
        auto found = fUniformDataLayout.find(name);
        if (found != fUniformDataLayout.end())
        {
            return found->second;
        }
    }
    // Slot -1 marks "no uniform"; the kScalar type means nothing then.
    return UniformDataIndex(-1, Uniform::kScalar);
}

bool ShaderResource::SetDataTypeCallbacks(const void* record)
{
    if (record)
    {
        // The record begins with a 64-bit size; memcpy reads it without relying on the record's
        // alignment. A size other than sizeof(ZolvinEffectDataType) refuses the record before the
        // current one is touched.
        uint64_t size = 0;
        memcpy(&size, record, sizeof(size));
        if (size != sizeof(ZolvinEffectDataType))
        {
            return false;
        }
    }
    // The old copy is freed only after the new record passed the size check; null just clears it.
    free(fDataTypeCallbacks);
    fDataTypeCallbacks = nullptr;
    if (record)
    {
        fDataTypeCallbacks = static_cast<ZolvinEffectDataType*>(malloc(sizeof(ZolvinEffectDataType)));
        memcpy(fDataTypeCallbacks, record, sizeof(ZolvinEffectDataType));
    }
    return true;
}

bool ShaderResource::SetShellTransform(const ZolvinShellTransform* record)
{
    // Same rule as the data-type record: a wrong size leaves the current copy in place.
    if (record && record->size != sizeof(ZolvinShellTransform))
    {
        return false;
    }
    free(fShellTransform);
    fShellTransform = nullptr;
    if (record)
    {
        fShellTransform = static_cast<ZolvinShellTransform*>(malloc(sizeof(ZolvinShellTransform)));
        memcpy(fShellTransform, record, sizeof(ZolvinShellTransform));
    }
    return true;
}

bool ShaderResource::GetSkipFlag() const
{
    return fDataTypeCallbacks && 0 != fDataTypeCallbacks->skip;
}

uint32_t ShaderResource::GetExtraSpace() const
{
    return fDataTypeCallbacks ? fDataTypeCallbacks->extraSpace : 0;
}

void ShaderResource::AdoptDefaultData(ShaderData* data, void (*deleter)(ShaderData*))
{
    if (data != fDefaultData)
    {
        // Without a deleter the old defaults are forgotten, not deleted; passing the current
        // pointer again keeps both data and deleter.
        if (fDefaultData && fDefaultDataDeleter)
        {
            fDefaultDataDeleter(fDefaultData);
        }
        fDefaultData = data;
        fDefaultDataDeleter = deleter;
    }
}

void ShaderResource::AddEffectDetail(const char* name, const char* value)
{
    // Names and values are pushed in pairs, so one index addresses a detail in both vectors; null
    // becomes an empty string.
    fDetailNames.emplace_back(name ? name : "");
    fDetailValues.emplace_back(value ? value : "");
}

bool ShaderResource::GetEffectDetail(int index, EffectDetail& out) const
{
    if (index < 0 || index >= (int)fDetailNames.size())
    {
        return false;
    }
    out.name = fDetailNames[index].c_str();
    out.value = fDetailValues[index].c_str();
    return true;
}

void ShaderResource::SetTimeTransform(TimeTransform* transform)
{
    // Setting the current pointer again is a no-op, so it is not deleted out from under itself.
    if (transform != fTimeTransform)
    {
        delete fTimeTransform;
        fTimeTransform = transform;
    }
}

} // namespace Kel
