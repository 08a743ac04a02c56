/*
 * Keeps a geometry's vertices where GL can draw them and points the vertex attributes at them. A
 * geometry not stored on the GPU is drawn from its client memory, or from a stream buffer filled
 * once per execution (BindStream). One stored on the GPU gets a vertex buffer, an index buffer
 * and, where vertex array objects exist, an object holding that set-up; these are rebuilt only
 * when the geometry grows or its slot layout changes. ResolveVertexFormat then points the stock
 * and custom attributes for a format. Instance-rate data is fed through divisors or, without them,
 * as constant values that InstanceAttributes::Apply sets per instance. HoldsVertices and
 * HoldsIndices give the bounds that draws are checked against.
 */
#include "Renderer/GL/GLGeometry.h"

#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLObjectCounts.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstring>

namespace Kel {

namespace {

// One slot is the size of one stock vertex; extension data is stored in slots of the same size, so
// every group offset is a multiple of it.
const uint32_t kSlot = (uint32_t)sizeof(Geometry::Vertex);

// The highest custom array count any format has used in the process; ResolveVertexFormat turns off
// the arrays from a format's own count up to this mark.
uint32_t sCustomArrayMark = 0; // custom arrays enabled at some point, from index 4

void BindVertexArray(GLuint name)
{
    // Without the vertex array extension this does nothing, and the default set-up is used.
    if (PFNGLBINDVERTEXARRAYOESPROC bind = GLCapabilities::BindVertexArray())
    {
        bind(name);
    }
}

GLint MaxVertexAttributes()
{
    // Queried on first use only; the answer, or the fallback, is kept for every later call.
    static GLint sMax = 0;
    if (sMax <= 0)
    {
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &sMax);
        if (sMax <= 0)
        {
            sMax = 8; // the ES 2 minimum
        }
    }
    return sMax;
}

// A CPU address, or with a null base an offset into the bound buffer, as
// glVertexAttribPointer takes both.
const void* Offset(const uint8_t* base, uint64_t offset)
{
    // Example: a null base with offset 28 gives the pointer value 28, which GL reads as a byte
    // offset into the bound buffer.
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + (uintptr_t)offset);
}

} // anonymous namespace

// ---------------------------------------------------------------------------

bool GLGeometry::InstanceAttributes::Apply(uint32_t instance) const
{
    // Every attribute's value is gathered before any is set, so a bounds failure on a later
    // attribute leaves all of them unset.
    float values[kMaxInstanceAttributes][4];
    for (uint32_t a = 0; a < count; a++)
    {
        const InstanceAttribute& attribute = attributes[a];
        // Float components take 4 bytes and byte components 1: a 4-component byte colour is 4
        // bytes.
        uint32_t valueSize = attribute.components * (0 != attribute.type ? 4u : 1u);
        // Divisor 0 is treated as 1. Example: divisor 2, stride 16 and instance 5 read at base + 2
        // * 16 = 32.
        const uint8_t* p = attribute.base +
                           (uint64_t)(instance / (attribute.divisor ? attribute.divisor : 1)) *
                               attribute.stride;
        // end is set only for data in the shadow copy; a value that lies outside it fails the
        // whole instance.
        if (end && (p < attribute.base || p + valueSize > end))
        {
            return false;
        }
        float* v = values[a];
        v[0] = 0.f;
        v[1] = 0.f;
        v[2] = 0.f;
        // Components that are not given default to 0, 0, 0, 1.
        v[3] = 1.f;
        for (uint32_t c = 0; c < attribute.components && c < 4; c++)
        {
            if (0 != attribute.type)
            {
                memcpy(&v[c], p + 4 * c, 4);
            }
            else
            {
                // Normalized bytes map 0..255 onto 0..1; other bytes keep their integer value, so
                // 255 becomes 255.0.
                v[c] = attribute.normalized ? p[c] / 255.f : (float)p[c];
            }
        }
    }
    for (uint32_t a = 0; a < count; a++)
    {
        glVertexAttrib4fv(attributes[a].index, values[a]);
    }
    return true;
}

// ---------------------------------------------------------------------------

bool GLGeometry::SupportsInstancing()
{
    return GLCapabilities::SupportsInstancing();
}

bool GLGeometry::SupportsDivisors()
{
    return GLCapabilities::SupportsDivisors();
}

const char* GLGeometry::InstanceIDSuffix()
{
    return GLCapabilities::InstanceIDSuffix();
}

void GLGeometry::DrawArraysInstanced(uint32_t mode, int32_t first, int32_t count, int32_t instances)
{
    if (PFNGLDRAWARRAYSINSTANCEDEXTPROC draw = GLCapabilities::DrawArraysInstanced())
    {
        draw(mode, first, count, instances);
    }
}

void GLGeometry::DrawElementsInstanced(uint32_t mode, int32_t count, uint32_t type,
                                       const void* indices, int32_t instances)
{
    if (PFNGLDRAWELEMENTSINSTANCEDEXTPROC draw = GLCapabilities::DrawElementsInstanced())
    {
        draw(mode, count, type, indices, instances);
    }
}

void GLGeometry::VertexAttribDivisor(uint32_t index, uint32_t divisor)
{
    if (PFNGLVERTEXATTRIBDIVISOREXTPROC set = GLCapabilities::VertexAttribDivisor())
    {
        set(index, divisor);
    }
}

uint32_t GLGeometry::GetCustomArrayMark()
{
    return sCustomArrayMark;
}

// ---------------------------------------------------------------------------

GLGeometry::GLGeometry()
    : fClientVertices(nullptr),
      fClientGeometry(nullptr),
      fStreamBuffer(0),
      fStreamCapacity(0),
      fStreamExecution(0),
      fStreamedVertices(0),
      fVertexArray(0),
      fVertexBuffer(0),
      fIndexBuffer(0),
      fInstanceBuffer(0),
      fInstanceBufferBytes(0),
      fVertexCapacity(0),
      fIndexCapacity(0),
      fSlotsPerVertex(1)
{
}

GLGeometry::~GLGeometry()
{
}

void GLGeometry::Create(CPUResource* resource)
{
    Update(resource);
}

void GLGeometry::Update(CPUResource* resource)
{
    Geometry& geometry = *static_cast<Geometry*>(resource);
    // A client geometry keeps only its pointer, geometry and capacity here; no GL object is made.
    if (!geometry.GetStoredOnGPU())
    {
        // Read in place at every draw: the pooled geometry never moves.
        fClientVertices = reinterpret_cast<const uint8_t*>(geometry.GetVertexData());
        fClientGeometry = &geometry;
        fVertexCapacity = geometry.GetVerticesAllocated();
        fSlotsPerVertex = 1;
        return;
    }

    const FormatExtensionList* list = geometry.GetExtensionList();
    uint32_t vertices = geometry.GetVerticesAllocated();
    uint32_t indices = geometry.GetIndexData() ? geometry.GetIndicesAllocated() : 0;
    uint32_t slots = 1;
    const void* source = geometry.GetVertexData();

    // With vertex-rate data the buffer holds each vertex followed by its
    // extension slots: the vertex goes into the slot in front of its own.
    if (list && list->HasVertexRateData() && vertices > 0)
    {
        // Example: two extra vertex slots give 3 slots per vertex, so vertex i goes to slot 3i and
        // its extensions to slots 3i+1 and 3i+2.
        slots = list->ExtraVertexCount() + 1;
        geometry.EnsureExtension()->UpdateData(true, vertices);
        int32_t length = 0;
        Geometry::Vertex* extended = geometry.GetWritableExtendedVertexData(&length);
        const Geometry::Vertex* plain = geometry.GetVertexData();
        // The extended array must hold vertices * slots slots; otherwise the upload falls back to
        // the plain vertices at 1 slot.
        if (extended && plain && (uint64_t)length >= (uint64_t)vertices * slots)
        {
            for (uint32_t i = 0; i < vertices; i++)
            {
                extended[(uint64_t)i * slots] = plain[i];
            }
            source = extended;
        }
        else
        {
            Kel_Log("WARNING: a geometry's vertex extension data is missing; its custom attributes "
                    "are not uploaded\n");
            slots = 1;
        }
    }

    // Computed in 64 bits and capped at 0x7FFFFFFF bytes, so the later 32-bit casts hold.
    uint64_t bytes = (uint64_t)kSlot * slots * vertices;
    if (bytes > 0x7FFFFFFFu)
    {
        Kel_Log("ERROR: a geometry of %u vertices is too large for a GL buffer; it is not "
                "updated\n",
                vertices);
        return;
    }

    // Buffers are made anew when they are missing, too small for the vertices or indices, or laid
    // out with another slot count. Otherwise the existing storage is overwritten in place, and a
    // smaller geometry keeps the larger buffers.
    bool rebuild = 0 == fVertexBuffer || vertices > fVertexCapacity || indices > fIndexCapacity ||
                   slots != fSlotsPerVertex;
    if (rebuild)
    {
        MakeBuffers((uint32_t)bytes, source, kSlot * slots, geometry);
        fSlotsPerVertex = slots;
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, fVertexBuffer);
        GLObjectCounts::BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, source);
        if (indices > 0)
        {
            // The element binding belongs to whichever vertex array object
            // is bound: touch only the default one's, and put it back.
            BindVertexArray(0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIndexBuffer);
            GLObjectCounts::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                                          (GLsizeiptr)indices * sizeof(Geometry::Index),
                                          geometry.GetIndexData());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    }

    if (list && list->HasInstanceRateData())
    {
        UpdateInstanceData(geometry, *list);
    }
    // Array buffer 0 is left bound, so later glVertexAttribPointer calls take client addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLGeometry::MakeBuffers(uint32_t bytes, const void* vertices, uint32_t stride,
                             const Geometry& geometry)
{
    // The old objects go first; a new vertex array object is bound, so the attribute and element
    // set-up below is recorded in it.
    DeleteBuffers();
    uint32_t indices = geometry.GetIndexData() ? geometry.GetIndicesAllocated() : 0;

    // When no vertex array object is made, this set-up lands in the default object; Bind and
    // ResolveVertexFormat set it up again before drawing.
    if (GLObjectCounts::GenVertexArrays(1, &fVertexArray))
    {
        BindVertexArray(fVertexArray);
    }
    GLObjectCounts::GenBuffers(1, &fVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, fVertexBuffer);
    GLObjectCounts::BufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STATIC_DRAW);
    for (GLuint i = 0; i < kStockAttributeCount; i++)
    {
        glEnableVertexAttribArray(i);
    }
    // The stride is one slot times the slot count, so the stock attributes step over each vertex's
    // extension slots.
    BindStockAttributes(stride, 0);

    if (indices > 0)
    {
        GLObjectCounts::GenBuffers(1, &fIndexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIndexBuffer);
        GLObjectCounts::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                                   (GLsizeiptr)indices * sizeof(Geometry::Index),
                                   geometry.GetIndexData(), GL_STATIC_DRAW);
    }
    if (fVertexArray)
    {
        BindVertexArray(0); // the element binding stays with the array object
    }
    else
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Capacity is the allocated count, not the used count, so later updates within it reuse these
    // buffers.
    fVertexCapacity = geometry.GetVerticesAllocated();
    fIndexCapacity = indices;
    // Clearing the client pointers leaves the geometry drawing from its buffers only.
    fClientVertices = nullptr;
    fClientGeometry = nullptr;
}

void GLGeometry::UpdateInstanceData(const Geometry& geometry, const FormatExtensionList& list)
{
    const Geometry::ExtensionBlock* block = geometry.GetExtensionBlock();
    uint32_t instances = block ? block->GetInstanceCount() : 0;

    // Total slots of all instance-rate groups for this instance count; each group's data starts at
    // the running slot offset, as ResolveVertexFormat expects.
    uint64_t slots = 0;
    for (FormatExtensionList::Iterator it = FormatExtensionList::InstancedGroups(&list);
         !it.IsDone(); it.Advance())
    {
        slots += it.GetGroup()->GetVertexCount(instances, *it.GetAttribute());
    }
    uint64_t bytes = slots * kSlot;
    if (bytes > 0x7FFFFFFFu)
    {
        Kel_Log("ERROR: %u instances are too many for a GL buffer; their data is not updated\n",
                instances);
        return;
    }

    // With divisors the data goes into a GL buffer that only grows; without them it goes into a
    // zeroed CPU shadow copy, from which Apply reads values per instance.
    bool divisors = SupportsDivisors();
    if (divisors)
    {
        fInstanceShadow.clear();
        if (0 == fInstanceBuffer || bytes > fInstanceBufferBytes)
        {
            if (fInstanceBuffer)
            {
                GLObjectCounts::DeleteBuffers(1, &fInstanceBuffer);
            }
            GLObjectCounts::GenBuffers(1, &fInstanceBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, fInstanceBuffer);
            // Allocated without data; each group is written next with sub-data calls.
            GLObjectCounts::BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, nullptr,
                                       GL_DYNAMIC_DRAW);
            fInstanceBufferBytes = (uint32_t)bytes;
        }
        glBindBuffer(GL_ARRAY_BUFFER, fInstanceBuffer);
    }
    else
    {
        if (fInstanceBuffer)
        {
            GLObjectCounts::DeleteBuffers(1, &fInstanceBuffer);
            fInstanceBuffer = 0;
            fInstanceBufferBytes = 0;
        }
        fInstanceShadow.assign((size_t)bytes, 0);
    }

    uint64_t offset = 0;
    uint32_t k = 0;
    for (FormatExtensionList::Iterator it = FormatExtensionList::InstancedGroups(&list);
         !it.IsDone(); it.Advance(), k++)
    {
        const FormatExtensionList::Group& group = *it.GetGroup();
        const FormatExtensionList::Attribute& first = *it.GetAttribute();
        const Array<uint8_t>* data = block ? block->GetInstanceData(k) : nullptr;
        uint32_t n = group.GetDataSize(instances, first);
        // Data shorter than the group's size is copied as far as it goes.
        if (data && (uint32_t)data->Length() < n)
        {
            n = (uint32_t)data->Length(); // the rest of the group stays zero
        }
        if (data && n > 0)
        {
            if (divisors)
            {
                GLObjectCounts::BufferSubData(GL_ARRAY_BUFFER, (GLintptr)offset, n,
                                              data->ReadAccess());
            }
            else
            {
                memcpy(fInstanceShadow.data() + offset, data->ReadAccess(), n);
            }
        }
        // Advances by the group's full slot count even when its data was short or missing, keeping
        // later groups at the offsets ResolveVertexFormat uses.
        offset += (uint64_t)kSlot * group.GetVertexCount(instances, first);
    }
}

void GLGeometry::DeleteBuffers()
{
    if (fVertexArray)
    {
        GLObjectCounts::DeleteVertexArrays(1, &fVertexArray);
        fVertexArray = 0;
    }
    if (fVertexBuffer)
    {
        GLObjectCounts::DeleteBuffers(1, &fVertexBuffer);
        fVertexBuffer = 0;
    }
    if (fIndexBuffer)
    {
        GLObjectCounts::DeleteBuffers(1, &fIndexBuffer);
        fIndexBuffer = 0;
    }
}

void GLGeometry::Destroy()
{
    DeleteBuffers();
    // Also frees the instance and stream buffers, which DeleteBuffers leaves, and resets every
    // count so a later Update starts afresh.
    if (fInstanceBuffer)
    {
        GLObjectCounts::DeleteBuffers(1, &fInstanceBuffer);
        fInstanceBuffer = 0;
        fInstanceBufferBytes = 0;
    }
    if (fStreamBuffer)
    {
        GLObjectCounts::DeleteBuffers(1, &fStreamBuffer);
        fStreamBuffer = 0;
    }
    fStreamCapacity = 0;
    fStreamExecution = 0;
    fStreamedVertices = 0;
    fInstanceShadow.clear();
    fClientVertices = nullptr;
    fClientGeometry = nullptr;
    fVertexCapacity = 0;
    fIndexCapacity = 0;
}

bool GLGeometry::BindStream(uint32_t execution, uint32_t upTo)
{
    // Only a client-memory geometry streams; false means there is no stream to draw from.
    if (fVertexBuffer || !fClientVertices)
    {
        return false;
    }
    if (0 == fStreamBuffer)
    {
        GLObjectCounts::GenBuffers(1, &fStreamBuffer);
    }
    glBindBuffer(GL_ARRAY_BUFFER, fStreamBuffer);
    // Already filled in this execution with at least upTo vertices: the buffer is bound and
    // nothing is copied.
    if (execution == fStreamExecution && upTo <= fStreamedVertices)
    {
        return true;
    }
    // Copies the larger of the used count and upTo, capped at capacity. Example: 100 used, upTo
    // 120 and capacity 256 copy 120 vertices.
    uint32_t used = fClientGeometry ? fClientGeometry->GetVerticesUsed() : 0;
    used = used < upTo ? upTo : used;
    used = used > fVertexCapacity ? fVertexCapacity : used;
    if (fStreamCapacity < fVertexCapacity)
    {
        // Storage for the whole geometry, made once: later fills write
        // into it (the geometry is drawn again two frames later at the
        // soonest, when the driver is long done with the last fill).
        GLObjectCounts::BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)fVertexCapacity * kSlot, nullptr,
                                   GL_STREAM_DRAW);
        fStreamCapacity = fVertexCapacity;
    }
    // The stream buffer stays bound to GL_ARRAY_BUFFER on return.
    GLObjectCounts::BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)used * kSlot, fClientVertices);
    fStreamExecution = execution;
    fStreamedVertices = used;
    return true;
}

void GLGeometry::Bind()
{
    // A vertex array object carries the buffers and the attribute set-up. Without one, only the
    // buffers are bound here, and the attribute pointers come from ResolveVertexFormat.
    if (fVertexArray)
    {
        BindVertexArray(fVertexArray);
        return;
    }
    BindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, fVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIndexBuffer);
}

void GLGeometry::BindStockAttributes(uint32_t stride, uint32_t byteOffset)
{
    // Client memory: pointers into the CPU vertices; a buffer: offsets into
    // the one bound to GL_ARRAY_BUFFER.
    const uint8_t* base = fVertexBuffer ? nullptr : fClientVertices;
    if (!fVertexBuffer && !base)
    {
        return;
    }
    PointStockAttributes(base, stride, byteOffset);
}

void GLGeometry::PointStockAttributes(const uint8_t* base, uint32_t stride, uint32_t byteOffset)
{
    // The stock layout of each vertex: 3 floats at byte 0, 3 floats at 12, 4 normalized bytes at
    // 24 and 4 floats at 28, all at the given stride.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, Offset(base, byteOffset + 0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, Offset(base, byteOffset + 12));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride,
                          Offset(base, byteOffset + 24));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, (GLsizei)stride, Offset(base, byteOffset + 28));
}

void GLGeometry::ResolveVertexFormat(const FormatExtensionList* list, uint32_t stride,
                                     uint32_t firstVertex, const Geometry::Vertex* instanceData,
                                     uint32_t instanceCount, InstanceAttributes& perInstance)
{
    // perInstance is filled only with instance-rate attributes drawn as constants; end stays null
    // unless those attributes read the shadow copy.
    perInstance.count = 0;
    perInstance.end = nullptr;
    // A stride below one slot is raised to one slot.
    if (stride < kSlot)
    {
        stride = kSlot;
    }

    const bool client = 0 == fVertexBuffer;
    const bool divisors = SupportsDivisors();
    // Custom attributes take the GL indices after the stock ones; with 8 attributes and 4 stock
    // ones, 4 custom attributes fit.
    const uint32_t maxCustom = (uint32_t)MaxVertexAttributes() - kStockAttributeCount;
    // The first vertex slot places a draw inside the batch's client memory.
    // A geometry in its own buffer is drawn from its start, whatever slot
    // the last format of the batch named.
    const uint32_t firstByte = client ? kSlot * firstVertex : 0;

    if (client)
    {
        for (GLuint i = 0; i < kStockAttributeCount; i++)
        {
            glEnableVertexAttribArray(i);
        }
        // Example: firstVertex 10 points the stock attributes 10 slots into client memory.
        BindStockAttributes(stride, firstByte);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, fVertexBuffer);
        if (!fVertexArray)
        {
            // The layout the buffer was filled with; a vertex array object
            // keeps the same set-up from the buffer's creation.
            for (GLuint i = 0; i < kStockAttributeCount; i++)
            {
                glEnableVertexAttribArray(i);
            }
            BindStockAttributes(kSlot * fSlotsPerVertex, 0);
        }
    }

    uint32_t used = 0; // custom arrays this format needs
    const uint8_t* clientInstances = reinterpret_cast<const uint8_t*>(instanceData);
    uint64_t instanceSlots = 0; // offset of the next instance group in the geometry's data
    for (FormatExtensionList::Iterator it = FormatExtensionList::AllGroups(list); !it.IsDone();
         it.Advance())
    {
        const FormatExtensionList::Group& group = *it.GetGroup();
        const int32_t firstIndex = it.GetAttributeIndex();
        const FormatExtensionList::Attribute& first = *list->GetAttribute(firstIndex);

        // Where value 0 of the group lies, and whether it is in a buffer
        // (base is then an offset) or in CPU memory.
        const uint8_t* base = nullptr;
        uint32_t groupStride = stride;
        bool inBuffer = false;
        bool available = true;
        if (group.IsInstanceRate())
        {
            groupStride = group.IsWindow() ? first.GetSize() : group.size;
            uint32_t slots = group.GetVertexCount(instanceCount, first);
            // A client geometry, or instance data given by the caller, reads instance values from
            // that data; each group in turn uses up its own slot count of it.
            if (client || clientInstances)
            {
                base = clientInstances;
                available = nullptr != clientInstances;
                if (clientInstances)
                {
                    clientInstances += (uint64_t)kSlot * slots;
                }
            }
            else if (divisors && fInstanceBuffer)
            {
                inBuffer = true;
                glBindBuffer(GL_ARRAY_BUFFER, fInstanceBuffer);
                // Groups lie one after another in the instance buffer, at the slot offset counted
                // so far.
                base = static_cast<const uint8_t*>(Offset(nullptr, (uint64_t)kSlot * instanceSlots));
            }
            else if (!fInstanceShadow.empty())
            {
                base = fInstanceShadow.data() + (uint64_t)kSlot * instanceSlots;
                perInstance.end = fInstanceShadow.data() + fInstanceShadow.size();
            }
            else
            {
                // With no data anywhere, the attributes are disabled and keep whatever constant
                // value GL holds.
                available = false;
            }
            instanceSlots += slots;
        }
        else
        {
            inBuffer = !client;
            if (inBuffer)
            {
                glBindBuffer(GL_ARRAY_BUFFER, fVertexBuffer);
            }
            base = static_cast<const uint8_t*>(
                Offset(inBuffer ? nullptr : fClientVertices, (uint64_t)firstByte + kSlot));
            available = inBuffer || fClientVertices;
        }

        for (uint32_t j = 0; j < group.count; j++)
        {
            const FormatExtensionList::Attribute* attribute = list->GetAttribute(firstIndex + (int32_t)j);
            uint32_t custom = (uint32_t)firstIndex + j;
            // Attributes missing from the list or past the GL attribute limit get no pointer.
            if (!attribute || custom >= maxCustom)
            {
                continue;
            }
            GLuint index = kStockAttributeCount + custom;
            used = custom + 1 > used ? custom + 1 : used;
            const uint8_t* at = static_cast<const uint8_t*>(Offset(base, attribute->GetOffset()));
            // Without divisors an instance-rate array would advance per vertex, so its values are
            // drawn as constants instead.
            bool perInstanceValue = group.IsInstanceRate() && !divisors;

            if (!available || perInstanceValue)
            {
                // Never an array read per vertex: constant values, set per
                // instance by the draw when the data is there.
                glDisableVertexAttribArray(index);
                // Only client or shadow data can be read per instance, and at most
                // kMaxInstanceAttributes of them; further ones stay disabled and get no values.
                if (available && perInstance.count < kMaxInstanceAttributes && !inBuffer)
                {
                    InstanceAttribute& value = perInstance.attributes[perInstance.count++];
                    value.base = at;
                    value.stride = groupStride;
                    value.divisor = group.divisor;
                    value.index = index;
                    value.type = attribute->type;
                    value.components = (uint16_t)attribute->GetComponentCount();
                    value.normalized = attribute->IsNormalized();
                }
                continue;
            }
            glEnableVertexAttribArray(index);
            if (divisors)
            {
                // Vertex-rate arrays get divisor 0, because the index may still carry a divisor
                // from an earlier format.
                VertexAttribDivisor(index, group.IsInstanceRate() ? group.divisor : 0);
            }
            glVertexAttribPointer(index, (GLint)attribute->GetComponentCount(),
                                  0 != attribute->type ? GL_FLOAT : GL_UNSIGNED_BYTE,
                                  attribute->IsNormalized() ? GL_TRUE : GL_FALSE,
                                  (GLsizei)groupStride, at);
        }
    }

    // Arrays a previous format enabled stay off: in this vertex array
    // object, or in the default one, whichever is bound.
    for (uint32_t custom = used; custom < sCustomArrayMark; custom++)
    {
        glDisableVertexAttribArray(kStockAttributeCount + custom);
        if (divisors)
        {
            VertexAttribDivisor(kStockAttributeCount + custom, 0);
        }
    }
    // The mark only grows.
    if (used > sCustomArrayMark)
    {
        sCustomArrayMark = used;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLGeometry::HoldsVertices(uint32_t firstVertex, uint32_t stride, uint32_t first,
                               uint32_t count) const
{
    if (0 == count)
    {
        return true;
    }
    if (!fVertexBuffer && !fClientVertices)
    {
        return false;
    }
    // Client memory counts its capacity in plain slots, a buffer in slots times its slot layout.
    // Example: a buffer of 100 vertices at 3 slots, with a stride of 3 slots, holds first + count
    // up to 100.
    uint64_t slots = (uint64_t)fVertexCapacity * (fVertexBuffer ? fSlotsPerVertex : 1);
    uint64_t start = fVertexBuffer ? 0 : (uint64_t)kSlot * firstVertex; // as ResolveVertexFormat
    uint64_t end = start + ((uint64_t)first + count) * stride;
    return end <= slots * kSlot;
}

bool GLGeometry::HoldsIndices(uint32_t count) const
{
    // Zero indices always fit; otherwise an index buffer must exist and hold count indices,
    // counted from its start.
    return 0 == count || (0 != fIndexBuffer && count <= fIndexCapacity);
}

} // namespace Kel
