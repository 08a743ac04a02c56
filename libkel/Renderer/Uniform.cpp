/*
 * Keeps a shader uniform's floats in a heap block sized by its data type and copies values in and
 * out of it. Every read and write goes through Read and Write, which stop at the type's float
 * count or when there is no block, so a short or missing block is never overrun.
 */
#include "Renderer/Uniform.h"

#include <cstdlib>
#include <cstring>

namespace Kel {

Uniform::DataType Uniform::DataTypeForString(const char* name)
{
    // The order matches the DataType enum, so the index found is the enum value: "mat3" sits at
    // index 4, which is kMat3.
    static const char* kNames[kNumDataTypes] = {"scalar", "vec2", "vec3", "vec4", "mat3", "mat4"};

    if (name)
    {
        for (int i = 0; i < kNumDataTypes; i++)
        {
            if (0 == strcmp(name, kNames[i]))
            {
                return (DataType)i;
            }
        }
    }
    return kScalar;
}

uint32_t Uniform::GetNumValues(DataType type)
{
    switch (type)
    {
    case kScalar:
        return 1;
    case kVec2:
        return 2;
    case kVec3:
        return 3;
    case kVec4:
        return 4;
    case kMat3:
        return 9;
    case kMat4:
        return 16;
    default:
        // An out-of-range type holds no values, so GetSizeInBytes gives 0 and Allocate creates no
        // block.
        return 0;
    }
}

Uniform::Uniform(Kel_Allocator* allocator, DataType type)
    : Super(allocator), fDataType(type), fData(nullptr)
{
    Allocate();
}

Uniform::Uniform(DataType type) : Super(nullptr), fDataType(type), fData(nullptr) {}

Uniform::~Uniform()
{
    Deallocate();
}

CPUResource::ResourceType Uniform::GetType() const
{
    return kUniform;
}

void Uniform::Allocate()
{
    uint32_t size = GetSizeInBytes();
    if (!fData && size > 0)
    {
        // Zero-filled, so a fresh uniform reads as all zeros; a mat4 gets 16 x 4 = 64 bytes.
        fData = (float*)calloc(size, 1);
    }
}

void Uniform::Deallocate()
{
    free(fData);
    // Reset to null so a later Allocate makes a new block and a second Deallocate frees nothing.
    fData = nullptr;
}

uint32_t Uniform::GetSizeInBytes() const
{
    return GetNumValues() * sizeof(float);
}

void Uniform::Read(float* out, uint32_t count) const
{
    uint32_t n = GetNumValues();
    for (uint32_t i = 0; i < count && i < n && fData; i++)
    {
        out[i] = fData[i];
    }
}

void Uniform::Write(const float* in, uint32_t count)
{
    uint32_t n = GetNumValues();
    for (uint32_t i = 0; i < count && i < n && fData; i++)
    {
        fData[i] = in[i];
    }
}

void Uniform::GetValue(float& x) const
{
    Read(&x, 1);
}

void Uniform::GetValue(float& x, float& y) const
{
    // Seeded with the caller's values so slots past the type's count come back unchanged: on a
    // scalar uniform GetValue(x, y) sets x and leaves y as it was.
    float v[2] = {x, y};
    Read(v, 2);
    x = v[0];
    y = v[1];
}

void Uniform::GetValue(float& x, float& y, float& z) const
{
    float v[3] = {x, y, z};
    Read(v, 3);
    x = v[0];
    y = v[1];
    z = v[2];
}

void Uniform::GetValue(float& x, float& y, float& z, float& w) const
{
    float v[4] = {x, y, z, w};
    Read(v, 4);
    x = v[0];
    y = v[1];
    z = v[2];
    w = v[3];
}

void Uniform::SetValue(float x)
{
    Write(&x, 1);
}

void Uniform::SetValue(float x, float y)
{
    const float v[2] = {x, y};
    Write(v, 2);
}

void Uniform::SetValue(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    Write(v, 3);
}

void Uniform::SetValue(float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    Write(v, 4);
}

} // namespace Kel
