/*
 * Implements one draw's vertex and index store: malloc'd arrays with separate allocated and used
 * counts, a borrowed per-vertex colour array, and an owned extension block of extra vertex slots
 * and per-instance byte arrays. Allocate and Resize replace the arrays; Allocate first frees
 * everything, the extension block too, and zeroes any capacity whose block the heap refused.
 * Append grows through Resize by doubling, and HitTest walks the mode's filled triangles with a
 * barycentric test. Instance arrays exist only after SetExtensionList with a list that has
 * instance-rate data.
 */
#include "Renderer/Geometry.h"

#include "Core/FrameHeap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// Below this a coordinate difference or determinant counts as zero in the hit test.
const float kEpsilon = 1.1920929e-7f;

// Example: 0.5 gives 127.5, truncated to 127; 1.2 gives 255; -0.1 and NaN give 0.
uint8_t ToByte(float channel)
{
    float scaled = channel * 255.f;
    if (!(scaled > 0.f)) // NaN too
    {
        return 0;
    }
    if (scaled >= 255.f)
    {
        return 255;
    }
    return (uint8_t)scaled;
}

// Byte copy for plain element types; a refused padding returns false with dst left empty.
template <typename T>
bool CopyArray(Array<T>& dst, const Array<T>& src)
{
    dst.Empty();
    if (src.Length() > 0)
    {
        T zero;
        memset(&zero, 0, sizeof(zero));
        if (!dst.PadToSize(src.Length(), zero))
        {
            return false;
        }
        memcpy(dst.WriteAccess(), src.ReadAccess(), (size_t)src.Length() * sizeof(T));
    }
    return true;
}

// Solves p - a = s(b - a) + t(c - a) for s and t, and the point hits when s ≥ 0, 0 ≤ t ≤ 1 and s +
// t ≤ 1, edges included. Degenerate triangles never hit. Example: a (0,0), b (1,0), c (0,1) and
// point (0.25,0.25) give d = 1, t = 0.25 and s = 0.25, a hit.
bool HitTriangle(const Geometry::Vertex& a, const Geometry::Vertex& b, const Geometry::Vertex& c,
                 float x, float y)
{
    float dx = x - a.x, dy = y - a.y;
    float bx = b.x - a.x, by = b.y - a.y;
    float cx = c.x - a.x, cy = c.y - a.y;
    float s, t;

    // With b - a vertical, x gives t directly and y then gives s.
    if (fabsf(bx) < kEpsilon)
    {
        if (fabsf(cx) < kEpsilon)
        {
            return false;
        }
        t = dx / cx;
        if (t < 0.f || t > 1.f || fabsf(by) < kEpsilon)
        {
            return false;
        }
        s = (dy - t * cy) / by;
    }
    else
    {
        // Otherwise Cramer's rule solves the 2 × 2 system; a near-zero determinant means a flat
        // triangle.
        float d = bx * cy - cx * by;
        if (fabsf(d) < kEpsilon)
        {
            return false;
        }
        t = (dy * bx - dx * by) / d;
        if (t < 0.f || t > 1.f)
        {
            return false;
        }
        s = (dx - cx * t) / bx;
    }
    return s >= 0.f && s + t <= 1.f;
}

} // anonymous namespace

// ----------------------------------------------------------------------------

void Geometry::Vertex::Zero()
{
    memset(this, 0, sizeof(*this));
}

void Geometry::Vertex::Set(float x_, float y_, float u_, float v_, const uint8_t* color,
                           const float* userData)
{
    x = x_;
    y = y_;
    u = u_;
    v = v_;
    if (color)
    {
        rs = color[0];
        gs = color[1];
        bs = color[2];
        as = color[3];
    }
    if (userData)
    {
        ux = userData[0];
        uy = userData[1];
        uz = userData[2];
        uw = userData[3];
    }
}

void Geometry::Vertex::SetPos(float x_, float y_)
{
    x = x_;
    y = y_;
}

void Geometry::Vertex::SetColor4ub(uint32_t count, Vertex* first, uint8_t r, uint8_t g, uint8_t b,
                                   uint8_t a)
{
    for (uint32_t i = 0; i < count; i++)
    {
        first[i].rs = r;
        first[i].gs = g;
        first[i].bs = b;
        first[i].as = a;
    }
}

void Geometry::Vertex::SetColor(uint32_t count, Vertex* first, float r, float g, float b, float a)
{
    SetColor4ub(count, first, ToByte(r), ToByte(g), ToByte(b), ToByte(a));
}

// Rounds up in 64 bits so sizes near the 32-bit limit do not wrap: 44 bytes take 1 slot, 45 take
// 2, and 0 take none.
uint32_t Geometry::Vertex::SizeInVertices(uint32_t bytes)
{
    return (uint32_t)(((uint64_t)bytes + sizeof(Vertex) - 1) / sizeof(Vertex));
}

// ----------------------------------------------------------------------------

Geometry::ExtensionBlock::ExtensionBlock(Kel_Allocator* allocator)
    : fAllocator(allocator),
      fList(),
      fExtendedVertexData(allocator),
      fInstanceData(nullptr),
      fInstanceGroupCount(0),
      fInstanceCount(0),
      fProxy(nullptr)
{
}

// Copies the vertex slots, the list and the instance count but not the proxy; SetExtensionList
// rebuilds the instance arrays, which are then filled from the source group by group.
Geometry::ExtensionBlock::ExtensionBlock(const ExtensionBlock& other)
    : fAllocator(other.fAllocator),
      fList(),
      fExtendedVertexData(other.fAllocator),
      fInstanceData(nullptr),
      fInstanceGroupCount(0),
      fInstanceCount(other.fInstanceCount),
      fProxy(nullptr)
{
    CopyArray(fExtendedVertexData, other.fExtendedVertexData);
    if (other.fList.NotNull())
    {
        SetExtensionList(other.fList);
    }
    if (other.fInstanceData)
    {
        for (uint32_t g = 0; g < fInstanceGroupCount && g < other.fInstanceGroupCount; g++)
        {
            CopyArray(*fInstanceData[g], *other.fInstanceData[g]);
        }
    }
}

Geometry::ExtensionBlock::~ExtensionBlock()
{
    ReleaseInstanceData();
}

// Frees each group's array and the table of them; nulling the pointer lets it run again
// harmlessly, as both SetExtensionList and the destructor call it.
void Geometry::ExtensionBlock::ReleaseInstanceData()
{
    if (fInstanceData)
    {
        for (uint32_t g = 0; g < fInstanceGroupCount; g++)
        {
            delete fInstanceData[g];
        }
        delete[] fInstanceData;
        fInstanceData = nullptr;
    }
    fInstanceGroupCount = 0;
}

void Geometry::ExtensionBlock::SetExtensionList(const SharedPtr<FormatExtensionList>& list)
{
    // Owners attach a list once; a second one replaces the first cleanly
    // rather than leaking the instance arrays sized for it.
    ReleaseInstanceData();
    fList = list;

    const FormatExtensionList* l = list.Get();
    // Without instance-rate data no arrays are made, so HasInstanceData stays false.
    if (l && l->HasInstanceRateData())
    {
        uint32_t count = l->InstanceGroupCount();
        fInstanceData = new Array<uint8_t>*[count];
        for (uint32_t g = 0; g < count; g++)
        {
            fInstanceData[g] = new Array<uint8_t>(fAllocator);
        }
        fInstanceGroupCount = count;
    }
}

void Geometry::ExtensionBlock::UpdateData(bool storedOnGPU, uint32_t vertexCount)
{
    if (0 == vertexCount)
    {
        return;
    }
    // Extra vertex bytes are counted in whole 44-byte slots, truncated, plus one slot for the copy
    // kept for GPU-stored geometry. Example: 88 extra bytes, stored on the GPU, with 10 vertices
    // gives (2 + 1) × 10 = 30 slots.
    uint64_t slotsPerVertex =
        (uint64_t)FormatExtensionList::GetExtraVertexSize(fList.Get()) / sizeof(Vertex) +
        (storedOnGPU ? 1 : 0);
    uint64_t slots = slotsPerVertex * vertexCount;
    // PadToSize takes an int32 length, so larger requests are ignored; a smaller request leaves
    // the array as it is.
    if (slots > (uint64_t)fExtendedVertexData.Length() && slots <= 0x7FFFFFFF)
    {
        Vertex zero;
        zero.Zero();
        fExtendedVertexData.PadToSize((int32_t)slots, zero);
    }
}

Array<uint8_t>* Geometry::ExtensionBlock::GetInstanceData(uint32_t group) const
{
    return (fInstanceData && group < fInstanceGroupCount) ? fInstanceData[group] : nullptr;
}

// ----------------------------------------------------------------------------

bool Geometry::UsesInstancing(const ExtensionBlock* block, const FormatExtensionList* list)
{
    if (!block)
    {
        return false;
    }
    return block->HasInstanceData() ||
           (list && list->IsInstancedByID() && !list->HasInstanceRateData());
}

Geometry::Geometry(Kel_Allocator* allocator, Mode mode, uint32_t vertexCapacity,
                   uint32_t indexCapacity, bool storedOnGPU)
    : Super(allocator),
      fMode(mode),
      fVerticesAllocated(vertexCapacity),
      fIndicesAllocated(indexCapacity),
      fStoredOnGPU(storedOnGPU),
      fPerVertexColors(nullptr),
      fVertexData(nullptr),
      fIndexData(nullptr),
      fVerticesUsed(0),
      fIndicesUsed(0),
      fExtension(nullptr)
{
    // A refused block leaves its capacity at 0, so callers read the capacities back rather than
    // trust the arguments.
    Allocate();
}

Geometry::Geometry(const Geometry& other)
    : Super(other.GetAllocator()),
      fMode(other.fMode),
      fVerticesAllocated(other.fVerticesAllocated),
      fIndicesAllocated(other.fIndicesAllocated),
      fStoredOnGPU(other.fStoredOnGPU),
      fPerVertexColors(nullptr),
      fVertexData(nullptr),
      fIndexData(nullptr),
      fVerticesUsed(other.fVerticesUsed),
      fIndicesUsed(other.fIndicesUsed),
      fExtension(nullptr)
{
    // Allocate sizes both arrays from the source's capacities, and the copy takes them whole,
    // unused slots included; a block the heap refused is skipped with its counts zeroed.
    Allocate();
    if (fVertexData && other.fVertexData)
    {
        memcpy(fVertexData, other.fVertexData, (size_t)fVerticesAllocated * sizeof(Vertex));
    }
    if (fIndexData && other.fIndexData)
    {
        memcpy(fIndexData, other.fIndexData, (size_t)fIndicesAllocated * sizeof(Index));
    }
    if (other.fExtension)
    {
        fExtension = new ExtensionBlock(*other.fExtension);
    }
}

Geometry::~Geometry()
{
    Deallocate();
}

CPUResource::ResourceType Geometry::GetType() const
{
    return kGeometry;
}

void Geometry::Allocate()
{
    // Freeing first means a second call drops the current contents and the extension block; the
    // new arrays are uninitialised.
    Deallocate();

    fVertexData = fVerticesAllocated > 0
                      ? (Vertex*)malloc((size_t)fVerticesAllocated * sizeof(Vertex))
                      : nullptr;
    fIndexData =
        fIndicesAllocated > 0 ? (Index*)malloc((size_t)fIndicesAllocated * sizeof(Index)) : nullptr;

    // Capacities describe what exists: a refused block leaves none.
    if (!fVertexData)
    {
        fVerticesAllocated = 0;
        fVerticesUsed = 0;
    }
    if (!fIndexData)
    {
        fIndicesAllocated = 0;
        fIndicesUsed = 0;
    }
}

// Capacities, counts and the borrowed colour array are left untouched.
void Geometry::Deallocate()
{
    free(fVertexData);
    fVertexData = nullptr;
    free(fIndexData);
    fIndexData = nullptr;
    delete fExtension;
    fExtension = nullptr;
}

bool Geometry::RequiresCopy() const
{
    return true;
}

bool Geometry::Resize(uint32_t vertexCapacity, uint32_t indexCapacity, bool keep)
{
    // Both arrays are obtained before anything changes, so a refusal returns false with the old
    // arrays, counts and capacities intact.
    Vertex* vertices = nullptr;
    Index* indices = nullptr;
    if (vertexCapacity > 0)
    {
        vertices = (Vertex*)malloc((size_t)vertexCapacity * sizeof(Vertex));
    }
    if (indexCapacity > 0)
    {
        indices = (Index*)malloc((size_t)indexCapacity * sizeof(Index));
    }
    if ((vertexCapacity > 0 && !vertices) || (indexCapacity > 0 && !indices))
    {
        free(vertices);
        free(indices);
        return false;
    }
    // A frame's walk gives many new objects their vertices at once.
    FrameHeap::Watch();

    fVerticesAllocated = vertexCapacity;
    fIndicesAllocated = indexCapacity;
    // Clamping before the copies bounds them by the new capacity: 10 used vertices resized to 6
    // with keep keep the first 6.
    if (fVerticesUsed > vertexCapacity)
    {
        fVerticesUsed = vertexCapacity;
    }
    if (fIndicesUsed > indexCapacity)
    {
        fIndicesUsed = indexCapacity;
    }

    if (fVertexData)
    {
        // A new capacity of 0 leaves no array to copy into; the old one is freed all the same.
        if (keep && vertices)
        {
            memcpy(vertices, fVertexData, (size_t)fVerticesUsed * sizeof(Vertex));
        }
        free(fVertexData);
    }
    fVertexData = vertices;

    if (fIndexData)
    {
        if (keep && indices)
        {
            memcpy(indices, fIndexData, (size_t)fIndicesUsed * sizeof(Index));
        }
        free(fIndexData);
    }
    fIndexData = indices;

    // Limited to the int32 lengths the colour array takes.
    if (fPerVertexColors && vertexCapacity > 0 && vertexCapacity <= 0x7FFFFFFF)
    {
        fPerVertexColors->PadToSize((int32_t)vertexCapacity, ColorWhite());
    }
    return true;
}

bool Geometry::Resize(uint32_t vertexCapacity, bool keep)
{
    return Resize(vertexCapacity, 0, keep);
}

bool Geometry::Append(const Vertex& vertex)
{
    if (fVerticesUsed >= fVerticesAllocated)
    {
        // A geometry made with no room still has to take its first vertex.
        uint64_t grown = fVerticesUsed > 0 ? (uint64_t)fVerticesUsed * 2 : 4;
        // Growth doubles the used count, not the capacity: 0 used gives 4 and 4 gives 8. Indices
        // keep their capacity and used contents.
        if (grown > 0xFFFFFFFF || !Resize((uint32_t)grown, fIndicesAllocated, true))
        {
            return false;
        }
    }
    fVertexData[fVerticesUsed++] = vertex;
    return true;
}

bool Geometry::HitTest(float x, float y) const
{
    const Vertex* v = fVertexData;
    // The used count is unclamped (SetVerticesUsed), so it is bounded by the capacity before any
    // read.
    const uint32_t used = fVerticesUsed <= fVerticesAllocated ? fVerticesUsed : fVerticesAllocated;
    if (!v)
    {
        return false;
    }

    switch (fMode)
    {
    case kTriangles:
        for (uint32_t i = 0; i + 2 < used; i += 3)
        {
            if (HitTriangle(v[i], v[i + 1], v[i + 2], x, y))
            {
                return true;
            }
        }
        return false;
    case kIndexedTriangles: {
        const uint32_t count = fIndicesUsed <= fIndicesAllocated ? fIndicesUsed : fIndicesAllocated;
        if (!fIndexData)
        {
            return false;
        }
        for (uint32_t i = 0; i + 2 < count; i += 3)
        {
            // Triangles naming a vertex past the used ones are skipped rather than read.
            Index a = fIndexData[i], b = fIndexData[i + 1], c = fIndexData[i + 2];
            if (a >= used || b >= used || c >= used)
            {
                continue;
            }
            if (HitTriangle(v[a], v[b], v[c], x, y))
            {
                return true;
            }
        }
        return false;
    }
    case kTriangleFan:
        // Fan triangles share vertex 0: five vertices test (0,1,2), (0,2,3) and (0,3,4).
        for (uint32_t i = 1; used >= 2 && i + 1 < used; i++)
        {
            if (HitTriangle(v[0], v[i], v[i + 1], x, y))
            {
                return true;
            }
        }
        return false;
    // Strips and every other mode, the line modes included, test each run of three consecutive
    // vertices; winding does not matter to the test.
    default:
        for (uint32_t i = 0; i + 2 < used; i++)
        {
            if (HitTriangle(v[i], v[i + 1], v[i + 2], x, y))
            {
                return true;
            }
        }
        return false;
    }
}

void Geometry::AttachPerVertexColors(Array<Color>* colors, uint32_t count)
{
    // Only the first attach pads the array; attaching null makes the next attach a first one
    // again.
    bool first = !fPerVertexColors;
    fPerVertexColors = colors;
    if (first && colors && count <= 0x7FFFFFFF)
    {
        colors->PadToSize((int32_t)count, ColorWhite());
    }
}

const Color* Geometry::GetPerVertexColorData() const
{
    return fPerVertexColors ? fPerVertexColors->ReadAccess() : nullptr;
}

Color* Geometry::GetWriteablePerVertexColorData()
{
    return fPerVertexColors ? fPerVertexColors->WriteAccess() : nullptr;
}

bool Geometry::SetVertexColor(uint32_t index, Color color)
{
    // The bound is the colour array's length, which may differ from the vertex count.
    if (!fPerVertexColors || index >= (uint32_t)fPerVertexColors->Length())
    {
        return false;
    }
    Color& slot = fPerVertexColors->WriteAccess()[index];
    bool changed = slot != color;
    slot = color;
    return changed;
}

FormatExtensionList* Geometry::GetExtensionList() const
{
    return fExtension ? fExtension->GetExtensionList().Get() : nullptr;
}

const Geometry::Vertex* Geometry::GetExtendedVertexData() const
{
    return fExtension ? fExtension->GetVertexData().ReadAccess() : nullptr;
}

Geometry::Vertex* Geometry::GetWritableExtendedVertexData(int32_t* length)
{
    if (!fExtension)
    {
        return nullptr;
    }
    // The length is written only when a block exists.
    if (length)
    {
        *length = fExtension->GetVertexData().Length();
    }
    return fExtension->GetVertexData().WriteAccess();
}

Geometry::ExtensionBlock* Geometry::EnsureExtension()
{
    // The block is made lazily with the geometry's allocator, and Deallocate deletes it.
    if (!fExtension)
    {
        fExtension = new ExtensionBlock(GetAllocator());
    }
    return fExtension;
}

} // namespace Kel
