// Kel::GLGeometry: the GPU half of a Kel::Geometry.
//
// Geometry stored on the GPU gets a vertex buffer (44-byte vertices, each
// followed by its extension slots when its format has vertex-rate data), an
// index buffer when it has indices, and a vertex array object holding the
// attribute set-up where GL_OES_vertex_array_object is available. Buffers
// only grow: they are made again when the geometry's capacity outgrows
// them, and otherwise refilled in place.
//
// Geometry in client memory (the renderer's pooled batch geometry) has no
// GL objects: draws read its vertices straight from the CPU array.
//
// Per-instance data: with attribute divisors (GL_EXT_instanced_arrays) it
// lives in an instance buffer read by instanced draws. Without divisors an
// attribute array would be read once per vertex instead of once per
// instance, so per-instance attributes are never bound as arrays; the data
// stays in CPU memory and the command buffer draws the instances one by one,
// each with its values as constant attributes (InstanceAttributes).
//
// Everything here runs on the thread of the GL context.
#ifndef KEL_GLGEOMETRY_H
#define KEL_GLGEOMETRY_H

#include "Renderer/FormatExtensionList.h"
#include "Renderer/GPUResource.h"
#include "Renderer/Geometry.h"

#include <cstdint>
#include <vector>

namespace Kel {

class GLGeometry : public GPUResource
{
public:
    typedef GPUResource Super;

    // The stock attributes (position, texture coordinate, colour scale,
    // user data) take indices 0 to 3; custom attributes follow.
    enum
    {
        kStockAttributeCount = 4,
        kMaxInstanceAttributes = FormatExtensionList::kMaxReconciled,
    };

    // Per-instance attributes that the command buffer sets, instance by
    // instance, when they cannot be arrays with a divisor.
    struct InstanceAttribute
    {
        const uint8_t* base; // value 0 of the attribute
        uint32_t stride;     // bytes between values
        uint32_t divisor;    // instances per value
        uint32_t index;      // GL attribute index
        uint16_t type;       // FormatExtensionList::Attribute type
        uint16_t components;
        bool normalized;
    };

    struct InstanceAttributes
    {
        InstanceAttribute attributes[kMaxInstanceAttributes];
        uint32_t count;
        const uint8_t* end; // past the data the attributes read; null: not known

        // Writes the values of instance i into the constant attributes;
        // false (nothing written) when a value would lie past the data.
        bool Apply(uint32_t instance) const;
    };

public:
    // Instancing and divisors as the capabilities report them.
    static bool SupportsInstancing();
    static bool SupportsDivisors();
    static const char* InstanceIDSuffix();

    // The extensions' entry points; callers ask for support first.
    static void DrawArraysInstanced(uint32_t mode, int32_t first, int32_t count, int32_t instances);
    static void DrawElementsInstanced(uint32_t mode, int32_t count, uint32_t type,
                                      const void* indices, int32_t instances);
    static void VertexAttribDivisor(uint32_t index, uint32_t divisor);

    // Custom attribute arrays (from index 4) that any format has enabled
    // since the process started; formats disable what they do not use up
    // to this mark.
    static uint32_t GetCustomArrayMark();

public:
    GLGeometry();
    ~GLGeometry() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;

    // Makes the geometry's vertices and indices current. Attribute pointers
    // follow from ResolveVertexFormat.
    void Bind();

    // The four stock attributes with the given stride, starting byteOffset
    // bytes into the vertices.
    void BindStockAttributes(uint32_t stride, uint32_t byteOffset);
    // The same for vertices at base, a CPU address, or with a null base at
    // byteOffset into the buffer bound to GL_ARRAY_BUFFER.
    static void PointStockAttributes(const uint8_t* base, uint32_t stride, uint32_t byteOffset);

    // A geometry in client memory keeps a copy of its vertices in a GL
    // buffer as well, filled at most once per execution of a command
    // buffer (numbered by the caller): with the vertices used so far, and at
    // least the first upTo. Binds that buffer to GL_ARRAY_BUFFER; false
    // (nothing bound) for a geometry in GL buffers.
    bool BindStream(uint32_t execution, uint32_t upTo);

    // Points every attribute at the geometry's data: the stock ones and
    // those of the list (null: none), for vertices of stride bytes starting
    // at vertex slot firstVertex of client memory; a geometry in its own
    // buffer is read from its start, with the stock attributes as its
    // buffer was filled (kept by its vertex array object where there is
    // one). Per-instance attributes read instanceData
    // (client memory; null: the geometry's own) for instanceCount
    // instances; without divisors they are described in perInstance
    // instead of bound.
    void ResolveVertexFormat(const FormatExtensionList* list, uint32_t stride, uint32_t firstVertex,
                             const Geometry::Vertex* instanceData, uint32_t instanceCount,
                             InstanceAttributes& perInstance);

    // Whether a draw of count vertices from first, for vertices of stride
    // bytes starting at vertex slot firstVertex (of client memory, as in
    // ResolveVertexFormat), stays inside the vertices.
    bool HoldsVertices(uint32_t firstVertex, uint32_t stride, uint32_t first, uint32_t count) const;
    // Whether an indexed draw of count indices stays inside the indices.
    bool HoldsIndices(uint32_t count) const;

public:
    bool IsInClientMemory() const { return 0 == fVertexBuffer; }
    uint32_t GetVertexArray() const { return fVertexArray; }
    uint32_t GetVertexBuffer() const { return fVertexBuffer; }
    uint32_t GetIndexBuffer() const { return fIndexBuffer; }
    uint32_t GetInstanceBuffer() const { return fInstanceBuffer; }
    uint32_t GetVertexCapacity() const { return fVertexCapacity; }
    uint32_t GetIndexCapacity() const { return fIndexCapacity; }
    // The vertices a draw reads from client memory; null for a geometry in
    // GL buffers.
    const uint8_t* GetClientVertices() const { return fVertexBuffer ? nullptr : fClientVertices; }

private:
    void MakeBuffers(uint32_t bytes, const void* vertices, uint32_t stride, const Geometry& geometry);
    void DeleteBuffers();
    void UpdateInstanceData(const Geometry& geometry, const FormatExtensionList& list);

private:
    const uint8_t* fClientVertices; // geometry in client memory; null otherwise
    const Geometry* fClientGeometry; // the same geometry, for its vertices used
    uint32_t fStreamBuffer;          // the copy BindStream fills (0: not made)
    uint32_t fStreamCapacity;        // vertices its storage holds
    uint32_t fStreamExecution;       // the execution that filled it last
    uint32_t fStreamedVertices;      // vertices it holds from then
    uint32_t fVertexArray;
    uint32_t fVertexBuffer;
    uint32_t fIndexBuffer;
    uint32_t fInstanceBuffer;
    uint32_t fInstanceBufferBytes;
    uint32_t fVertexCapacity; // vertices the buffers were made for
    uint32_t fIndexCapacity;
    uint32_t fSlotsPerVertex; // 44-byte slots of one vertex in the vertex buffer
    std::vector<uint8_t> fInstanceShadow; // per-instance data without divisors
};

} // namespace Kel

#endif // KEL_GLGEOMETRY_H
