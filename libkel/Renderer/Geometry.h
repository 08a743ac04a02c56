#ifndef KEL_RENDERER_GEOMETRY_H
#define KEL_RENDERER_GEOMETRY_H

// The CPU-side vertex and index store of one draw. The renderer either copies
// its vertices into the frame's shared vertex stream or, for geometry stored
// on the GPU, keeps a GPU buffer of its own for it.
//
// Beside the fixed 44-byte vertices a geometry can carry an extension block:
// the extra per-vertex attributes and per-instance data of a custom vertex
// format (FormatExtensionList), stored in vertex-sized slots.
//
// Ownership: the geometry owns its vertex and index arrays and its extension
// block; the per-vertex colour array belongs to the path that attached it.
// Once a geometry has grown to the size it needs, filling it again frame
// after frame allocates nothing.

#include "Renderer/CPUResource.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/RGBA.h"

#include "Core/Array.h"
#include "Core/ObjectPool.h"
#include "Core/SharedPtr.h"

#include <cstddef>
#include <cstdint>

namespace Kel {

class LuaUserdataProxy;

class Geometry : public CPUResource
{
public:
    KEL_POOLED_OBJECT

    typedef CPUResource Super;

    typedef enum _Mode : int32_t
    {
        kTriangleStrip = 0,
        kTriangleFan,
        kTriangles,
        kIndexedTriangles,
        kLineLoop,
        kLines,

        kNumModes
    } Mode;

    typedef uint16_t Index;

    // The engine's one vertex format, uploaded to the GPU byte for byte.
    struct Vertex
    {
        float x, y, z;
        float u, v, q;          // q: the texture-coordinate-z programs sample at (u / q, v / q)
        uint8_t rs, gs, bs, as; // colour scale (tint)
        float ux, uy, uz, uw;   // an effect's per-vertex parameters

        void Zero();

        // Colour bytes and user floats are copied only when given; z and q
        // keep their values.
        void Set(float x, float y, float u, float v, const uint8_t* color, const float* userData);
        void SetPos(float x, float y);

        static void SetColor4ub(uint32_t count, Vertex* first, uint8_t r, uint8_t g, uint8_t b,
                                uint8_t a);

        // Each channel times 255, clamped to 0..255 (NaN gives 0), truncated.
        static void SetColor(uint32_t count, Vertex* first, float r, float g, float b, float a);

        // Whole 44-byte slots that hold bytes.
        static uint32_t SizeInVertices(uint32_t bytes);
    };

    // The custom vertex data of one geometry.
    class ExtensionBlock
    {
    public:
        explicit ExtensionBlock(Kel_Allocator* allocator);
        ExtensionBlock(const ExtensionBlock& other);
        ~ExtensionBlock();

        ExtensionBlock& operator=(const ExtensionBlock&) = delete;

    public:
        // Shares the list and gives every instance-rate group of it a fresh
        // empty byte array.
        void SetExtensionList(const SharedPtr<FormatExtensionList>& list);
        const SharedPtr<FormatExtensionList>& GetExtensionList() const { return fList; }

        // Grows the extended vertex data to hold vertexCount vertices (with
        // their copies for geometry stored on the GPU); never shrinks.
        void UpdateData(bool storedOnGPU, uint32_t vertexCount);

        Array<Vertex>& GetVertexData() { return fExtendedVertexData; }
        const Array<Vertex>& GetVertexData() const { return fExtendedVertexData; }

        bool HasInstanceData() const { return nullptr != fInstanceData; }
        uint32_t GetInstanceGroupCount() const { return fInstanceGroupCount; }
        Array<uint8_t>* GetInstanceData(uint32_t group) const;

        uint32_t GetInstanceCount() const { return fInstanceCount; }
        void SetInstanceCount(uint32_t count) { fInstanceCount = count; }

        // The Lua object through which scripts edit this data, if any; the
        // path that owns the geometry releases it when it dies.
        LuaUserdataProxy* GetProxy() const { return fProxy; }
        void SetProxy(LuaUserdataProxy* proxy) { fProxy = proxy; }

    private:
        void ReleaseInstanceData();

    private:
        Kel_Allocator* fAllocator;
        SharedPtr<FormatExtensionList> fList;
        Array<Vertex> fExtendedVertexData;
        Array<uint8_t>** fInstanceData;
        uint32_t fInstanceGroupCount; // entries of fInstanceData
        uint32_t fInstanceCount;
        LuaUserdataProxy* fProxy; // not owned; not copied
    };

public:
    // False without a block; otherwise whether the block carries instance
    // data or the list asks for instances by ID alone.
    static bool UsesInstancing(const ExtensionBlock* block, const FormatExtensionList* list);

public:
    Geometry(Kel_Allocator* allocator, Mode mode, uint32_t vertexCapacity, uint32_t indexCapacity,
             bool storedOnGPU);

    // Copies arrays (at full capacity), counts and the extension block; the
    // copy has no per-vertex colours.
    Geometry(const Geometry& other);
    ~Geometry() override;

    Geometry& operator=(const Geometry&) = delete;

public:
    ResourceType GetType() const override;
    void Allocate() override;
    void Deallocate() override;
    virtual bool RequiresCopy() const;

public:
    void SetPrimitiveType(Mode mode) { fMode = mode; }
    Mode GetPrimitiveType() const { return fMode; }
    uint32_t GetVerticesAllocated() const { return fVerticesAllocated; }
    uint32_t GetIndicesAllocated() const { return fIndicesAllocated; }
    bool GetStoredOnGPU() const { return fStoredOnGPU; }

    // Not clamped: callers fill the storage first, then mark it used.
    uint32_t GetVerticesUsed() const { return fVerticesUsed; }
    void SetVerticesUsed(uint32_t count) { fVerticesUsed = count; }
    uint32_t GetIndicesUsed() const { return fIndicesUsed; }
    void SetIndicesUsed(uint32_t count) { fIndicesUsed = count; }

    Vertex* GetVertexData() { return fVertexData; }
    const Vertex* GetVertexData() const { return fVertexData; }
    Index* GetIndexData() { return fIndexData; }
    const Index* GetIndexData() const { return fIndexData; }

    // Used counts are clamped to the new capacities; with keep, the used
    // vertices and indices survive. The two-argument form drops all indices.
    // An attached colour array grows (white) to the vertex capacity. False,
    // with nothing changed, when the heap refuses the new arrays.
    bool Resize(uint32_t vertexCapacity, uint32_t indexCapacity, bool keep);
    bool Resize(uint32_t vertexCapacity, bool keep);

    // Doubles the capacity when full (to at least 4 vertices); false when the
    // heap refuses, with the vertex dropped.
    bool Append(const Vertex& vertex);

    // Whether the point lies in one of the filled primitives (x and y only;
    // points on an edge hit).
    bool HitTest(float x, float y) const;

    // The first attach grows the array to count entries (new ones white);
    // later calls only switch the link.
    void AttachPerVertexColors(Array<Color>* colors, uint32_t count);
    const Color* GetPerVertexColorData() const;
    Color* GetWriteablePerVertexColorData();
    Array<Color>* GetPerVertexColors() const { return fPerVertexColors; }

    // True when the stored colour changed; false without colours or past
    // their end.
    bool SetVertexColor(uint32_t index, Color color);

    FormatExtensionList* GetExtensionList() const;
    ExtensionBlock* GetExtensionBlock() const { return fExtension; }
    const Vertex* GetExtendedVertexData() const;
    Vertex* GetWritableExtendedVertexData(int32_t* length);
    ExtensionBlock* EnsureExtension();

private:
    Mode fMode;
    uint32_t fVerticesAllocated;
    uint32_t fIndicesAllocated;
    bool fStoredOnGPU;
    Array<Color>* fPerVertexColors;
    Vertex* fVertexData;
    Index* fIndexData;
    uint32_t fVerticesUsed;
    uint32_t fIndicesUsed;
    ExtensionBlock* fExtension;
};

static_assert(sizeof(Geometry::Vertex) == 44, "vertices are 44 bytes on the GPU");
static_assert(offsetof(Geometry::Vertex, u) == 12, "texture coordinates at 12");
static_assert(offsetof(Geometry::Vertex, rs) == 24, "colour bytes at 24");
static_assert(offsetof(Geometry::Vertex, ux) == 28, "user data at 28");

} // namespace Kel

#endif // KEL_RENDERER_GEOMETRY_H
