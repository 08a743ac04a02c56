#ifndef KEL_RENDERER_UNIFORM_H
#define KEL_RENDERER_UNIFORM_H

#include "Renderer/CPUResource.h"

#include <cstdint>

namespace Kel {

// A typed shader value. It has no GPU half: its values travel inside the
// command stream, and changes are detected on bindings, not here.
class Uniform : public CPUResource
{
public:
    typedef CPUResource Super;

    typedef enum _DataType : int32_t
    {
        kScalar = 0,
        kVec2,
        kVec3,
        kVec4,
        kMat3,
        kMat4,

        kNumDataTypes
    } DataType;

    // Null or unknown names give kScalar.
    static DataType DataTypeForString(const char* name);
    static uint32_t GetNumValues(DataType type);

public:
    Uniform(Kel_Allocator* allocator, DataType type);
    // No storage until Allocate().
    explicit Uniform(DataType type);
    ~Uniform() override;

public:
    ResourceType GetType() const override;
    void Allocate() override;
    void Deallocate() override;

public:
    DataType GetDataType() const { return fDataType; }
    uint32_t GetSizeInBytes() const;
    uint32_t GetNumValues() const { return GetNumValues(fDataType); }

    // Reads and writes touch at most the floats the data type holds, and
    // nothing while there is no storage.
    void GetValue(float& x) const;
    void GetValue(float& x, float& y) const;
    void GetValue(float& x, float& y, float& z) const;
    void GetValue(float& x, float& y, float& z, float& w) const;
    void SetValue(float x);
    void SetValue(float x, float y);
    void SetValue(float x, float y, float z);
    void SetValue(float x, float y, float z, float w);

    // Column-major for matrices, as GL expects them; null without storage.
    float* GetData() { return fData; }
    const float* GetData() const { return fData; }

private:
    void Read(float* out, uint32_t count) const;
    void Write(const float* in, uint32_t count);

private:
    DataType fDataType;
    float* fData;
};

} // namespace Kel

#endif // KEL_RENDERER_UNIFORM_H
