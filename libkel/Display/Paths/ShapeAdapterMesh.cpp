/*
 * Gives mesh path proxies their Lua methods and reads the data of newMesh and of mesh:update. The
 * data come either from plain number tables or from buffer tables whose `buffer` field is a Zolvin
 * memory object, with optional `count`, `stride` and `offset`. GetBufferValues turns a buffer into
 * a pointer, count and stride that CopyValues copies from. InitializeMesh fills an empty
 * MeshTesselator, and update rewrites an existing one in place without changing its sizes.
 * Vertices are stored centred on their bounds, with the centre kept as the tesselator's vertex
 * offset, and each change marks the path and its observer for rebuilding.
 */
#include "Display/Paths/ShapeAdapterMesh.h"

#include "Core/HandleScope.h"
#include "Core/Rect.h"
#include "Core/StringHash.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/VertexCache.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"
#include "ZolvinPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// CopyValues copies buffer bytes straight into these arrays, which needs exactly these layouts.
static_assert(sizeof(Point) == 2 * sizeof(float), "a mesh point is a pair of floats");
static_assert(sizeof(Geometry::Index) == 2, "mesh indices are 16 bits");

// The enumerators are the positions of the names in kKeys and of the functions in ValueForKey's
// table.
enum Key
{
    kSetVertex = 0,
    kGetVertex,
    kSetUV,
    kGetUV,
    kGetVertexOffset,
    kUpdate,
    kGetLowestIndex,
};

const char* const kKeys[] =
{
    "setVertex", "getVertex", "setUV", "getUV", "getVertexOffset", "update", "getLowestIndex"
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kGetLowestIndex + 1, "one key per enumerator");

// Changes smaller than this are no changes.
const float kEpsilon = 1.1920929e-7f;

// Buffer sizes beyond this are refused: no buffer is that large, and larger
// numbers lose precision as Lua numbers.
const double kMaxBufferNumber = 281474976710656.0; // 2^48

// A vertex change retesselates both fill and stroke.
const uint16_t kGeometryBits = ClosedPath::kFillTesselate | ClosedPath::kStrokeTesselate;
const uint16_t kGeometryInvalidation =
    DisplayObject::kGeometryFlag | DisplayObject::kTransformFlag | DisplayObject::kStageBoundsFlag;

// Both members stay null when argument 1 is no mesh path, and every method then returns nothing.
struct MeshTarget
{
    ShapePath* path = nullptr;
    MeshTesselator* mesh = nullptr;
};

// The mesh of a method: the path of argument 1, which must be a mesh's.
MeshTarget MeshOfMethod(lua_State* L)
{
    MeshTarget t;
    // A mesh adapter's object is a shape path.
    ShapePath* path = static_cast<ShapePath*>(
        static_cast<DisplayPath*>(LuaDisplayArgs::MethodUserdata<ShapeAdapterMesh>(L, "mesh path")));
    TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
    // A path whose tesselator is of another type gives an empty target.
    if (tesselator && Tesselator::kType_Mesh == tesselator->GetType())
    {
        t.path = path;
        t.mesh = static_cast<MeshTesselator*>(tesselator);
    }
    return t;
}

// Paths without an observer get only the path bits.
void Invalidate(ShapePath& path, uint16_t pathBits, uint16_t objectBits)
{
    path.Invalidate(pathBits);
    if (DisplayObject* observer = path.GetObserver())
    {
        observer->Invalidate(objectBits);
    }
}

// Never returns; a positive argIndex reports the error against that argument.
[[noreturn]] void Refuse(lua_State* L, int argIndex, const char* message)
{
    if (argIndex > 0)
    {
        LuaArgs::ArgError(L, argIndex, "%s", message);
    }
    LuaArgs::Raise(L, "%s", message);
}

// The buffer fields judge infinities themselves.
constexpr const LuaArgs::NumberRule& kAnyNumber = LuaArgs::kAnyNumber;

// A byte-count field of the buffer table at index: absent (or not a
// number) as 0 with present false; negative or unrepresentable values (NaN,
// infinities) are refused.
size_t BufferField(lua_State* L, int table, const char* name, int argIndex, bool& present)
{
    lua_getfield(L, table, name);
    // An absent or non-number field reads as 0 with present false, and is never refused.
    present = LUA_TNUMBER == lua_type(L, -1);
    lua_Number value = 0;
    const bool finite = !present || LuaArgs::kFine == LuaArgs::ToNumber(L, -1, kAnyNumber, value);
    lua_pop(L, 1);
    if (finite && value < 0)
    {
        Refuse(L, argIndex, lua_pushfstring(L, "buffer `%s` must not be negative", name));
    }
    // Values that ToNumber refuses and values above 2^48 are reported as too large; an accepted
    // fraction is cut toward zero, so 2.5 gives 2.
    if (!finite || !(value <= kMaxBufferNumber))
    {
        Refuse(L, argIndex, lua_pushfstring(L, "buffer `%s` is too large", name));
    }
    return size_t(value);
}

// A table of the buffer form: its own `buffer` field (read raw) is a memory
// object. When the buffer reader refuses one it has said why; it is not
// read again as a table of numbers.
bool IsBufferTable(lua_State* L, int index)
{
    if (!lua_istable(L, index))
    {
        return false;
    }
    lua_pushliteral(L, "buffer");
    // rawget runs no metamethod, so this check runs no Lua code.
    lua_rawget(L, index);
    ZolvinMemoryAcquireState state;
    // Only the acquire result is used here; the buffer is not read.
    const bool buffer = 0 != ZolvinMemoryAcquireInterface(L, -1, &state);
    lua_pop(L, 1);
    return buffer;
}

// Products and sums of buffer positions that wrap around name no byte of
// any buffer.
bool AddMultiplied(size_t a, size_t b, size_t c, size_t& out)
{
    // Computes a * b + c and answers false on any wrap: with a = 3, b = 8 and c = 4 it gives 28.
    size_t product;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(product, c, &out);
}

bool IsBooleanTrue(lua_State* L, int index, const char* name)
{
    lua_getfield(L, index, name);
    // Only the boolean true counts; 1 or a string does not.
    const bool on = LUA_TBOOLEAN == lua_type(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    return on;
}

bool IsTruthy(lua_State* L, int index, const char* name)
{
    lua_getfield(L, index, name);
    // Any value but nil and false counts.
    const bool on = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return on;
}

// Copies count values of T, stride bytes apart, into out; one block when
// they are packed.
template <typename T>
void CopyValues(const uint8_t* bytes, size_t count, size_t stride, T* out)
{
    // A stride equal to the value size means packed values and one memcpy; a zero stride copies
    // the same value count times.
    if (sizeof(T) == stride)
    {
        memcpy(out, bytes, count * sizeof(T));
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Copying through memcpy reads values at any alignment.
        memcpy(out + i, bytes + i * stride, sizeof(T));
    }
}

template <typename T>
T ValueAt(const uint8_t* bytes, size_t i, size_t stride)
{
    T value;
    memcpy(&value, bytes + i * stride, sizeof(T));
    return value;
}

// Element i of the table at tableIndex must be a number a Real holds
// (update reads with checks).
void CheckElement(lua_State* L, int tableIndex, int i, const char* field, int argIndex)
{
    lua_rawgeti(L, tableIndex, i);
    lua_Number value;
    const LuaArgs::Problem problem = LuaArgs::ToNumber(L, -1, LuaArgs::kReal, value);
    // A value of the wrong type gets its own message naming the type; LuaArgs describes any other
    // problem.
    if (LuaArgs::kWrongType == problem)
    {
        const char* type = luaL_typename(L, -1);
        Refuse(L, argIndex, lua_pushfstring(L, "number expected in `%s`[%d], got %s", field, i, type));
    }
    if (LuaArgs::kFine != problem)
    {
        char text[128];
        LuaArgs::Describe(L, -1, problem, "number", &LuaArgs::kReal, false, text, sizeof(text));
        Refuse(L, argIndex, lua_pushfstring(L, "`%s`[%d]: %s", field, i, text));
    }
    // Popped only on success; both failures raise.
    lua_pop(L, 1);
}

// An element CheckElement accepted.
lua_Number NumberAt(lua_State* L, int tableIndex, int i)
{
    lua_rawgeti(L, tableIndex, i);
    lua_Number value = 0;
    // The problem is not checked again here.
    LuaArgs::ToNumber(L, -1, LuaArgs::kReal, value);
    lua_pop(L, 1);
    return value;
}

// A vertex or texture coordinate pair of a table given to newMesh: elements
// at and at + 1. A pair with a value that is no number is skipped (false);
// NaN and numbers no Real holds are refused.
bool PairAt(lua_State* L, int tableIndex, int at, int argIndex, const char* field, Point& p)
{
    lua_rawgeti(L, tableIndex, at);
    lua_rawgeti(L, tableIndex, at + 1);
    // lua_isnumber also accepts strings that convert to numbers.
    const bool numbers = lua_isnumber(L, -2) && lua_isnumber(L, -1);
    lua_pop(L, 2);
    if (!numbers)
    {
        // A skipped pair leaves no gap: the next accepted pair becomes the next point.
        return false;
    }
    CheckElement(L, tableIndex, at, field, argIndex);
    CheckElement(L, tableIndex, at + 1, field, argIndex);
    p = Point(Real(NumberAt(L, tableIndex, at)), Real(NumberAt(L, tableIndex, at + 1)));
    return true;
}

[[noreturn]] void RefuseIndex(lua_State* L, int argIndex, int position, int vertexCount)
{
    // position is 1-based within `indices`.
    Refuse(L, argIndex, lua_pushfstring(L, "`indices`[%d] is out of range (the mesh has %d vertices)",
                                        position, vertexCount));
}

// Subtracts the centre of the points' bounds from them; answers the centre.
Point Centre(ArrayPoint& points)
{
    Rect bounds;
    for (int32_t i = 0; i < points.Length(); ++i)
    {
        bounds.UnionPoint(points[i]);
    }
    // When the bounds are empty, the points keep their coordinates and the centre is (0, 0).
    if (bounds.IsEmpty())
    {
        return Point(0, 0);
    }
    // Points (0, 0) and (10, 4) have the centre (5, 2) and become (-5, -2) and (5, 2).
    const Point centre = bounds.GetCenter();
    Point* p = points.WriteAccess();
    for (int32_t i = 0; i < points.Length(); ++i)
    {
        p[i].x -= centre.x;
        p[i].y -= centre.y;
    }
    return centre;
}

// What update found in one of its fields.
struct FieldSource
{
    const uint8_t* bytes = nullptr; // a buffer's first value
    size_t count = 0;               // values to write
    size_t stride = 0;
    // isTable marks values that are still to be read from the field's Lua table instead of from
    // bytes.
    bool isTable = false;
};

// The index at stack position index less base; values outside any 16-bit
// index (and non-integral huge numbers) come out as -1.
lua_Integer IndexNumber(lua_State* L, int index, int base)
{
    lua_Number n = 0;
    // Non-finite values give -1.
    if (LuaArgs::kFine != LuaArgs::ToNumber(L, index, LuaArgs::kFinite, n))
    {
        return -1;
    }
    // Outside -65537 to 131072 (both exclusive) the result is -1. Inside, the value is cut toward
    // zero and base is subtracted, so with base 1 the value 1 gives 0 and 0 gives -1.
    if (!(n > -65537.0 && n < 131072.0))
    {
        return -1;
    }
    return lua_Integer(n) - base;
}

bool Differs(float a, float b)
{
    // The test is absolute, the same for large and small coordinates.
    return std::fabs(a - b) >= kEpsilon;
}

// The 1-based index of a vertex or texture coordinate: an integer (taken
// toward zero, as Lua's integer check does) from 1 to count.
lua_Integer CheckIndex(lua_State* L, int arg, int32_t count)
{
    const lua_Integer index = LuaArgs::CheckInteger(L, arg, INT32_MIN, INT32_MAX, LuaArgs::kTruncateFraction);
    if (index < 1 || index > count)
    {
        // With count 0 every index is reported.
        LuaArgs::ArgError(L, arg, "index is out of bounds");
    }
    return index;
}

} // namespace

// ---------------------------------------------------------------------------
// The adapter

const ShapeAdapterMesh& ShapeAdapterMesh::Constant()
{
    // A single static instance built on first use.
    static const ShapeAdapterMesh sAdapter;
    return sAdapter;
}

ShapeAdapterMesh::ShapeAdapterMesh()
:   ShapeAdapter(kMesh)
{
}

const StringHash* ShapeAdapterMesh::GetHash(lua_State*) const
{
    // Hashes the method names in kKeys order, so Lookup answers a Key.
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 3, 2, __FILE__, __LINE__);
    return &sHash;
}

int ShapeAdapterMesh::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    // In key order.
    static const lua_CFunction kMethods[] =
    {
        KEL_LUA_CHECKED(setVertex), KEL_LUA_CHECKED(getVertex), KEL_LUA_CHECKED(setUV), KEL_LUA_CHECKED(getUV),
        KEL_LUA_CHECKED(getVertexOffset), KEL_LUA_CHECKED(update), KEL_LUA_CHECKED(getLowestIndex)
    };
    static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == sizeof(kKeys) / sizeof(kKeys[0]), "one method per key");
    // Unknown or null keys go to ShapeAdapter, which answers `type`, `textureBounds` and
    // `textureVertices`.
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    if (index < 0)
    {
        return KEL_LUA_RESULTS(ShapeAdapter::ValueForKey(proxy, L, key));
    }
    // The function is pushed, not called; a call as path:setVertex(...) passes the proxy as
    // argument 1, which MeshOfMethod reads.
    Lua::PushCachedFunction(L, kMethods[index]);
    return KEL_LUA_RESULTS(1);
}

// ---------------------------------------------------------------------------
// Readers

Geometry::Mode ShapeAdapterMesh::GetMeshMode(lua_State* L, int index)
{
    static const char* const kNames[] = { "strip", "fan", "triangles", "indexed", "lineLoop", "lines" };
    static const Geometry::Mode kModes[] =
    {
        Geometry::kTriangleStrip, Geometry::kTriangleFan, Geometry::kTriangles,
        Geometry::kIndexedTriangles, Geometry::kLineLoop, Geometry::kLines
    };
    // Triangles are the default: no table, a `mode` that is not a string, or an unknown name all
    // give it.
    Geometry::Mode mode = Geometry::kTriangles;
    if (lua_istable(L, index))
    {
        lua_getfield(L, index, "mode");
        if (LUA_TSTRING == lua_type(L, -1))
        {
            const char* name = lua_tostring(L, -1);
            for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
            {
                if (0 == strcmp(name, kNames[i]))
                {
                    // Names and modes pair up by position.
                    mode = kModes[i];
                    break;
                }
            }
        }
        lua_pop(L, 1);
    }
    return mode;
}

const uint8_t* ShapeAdapterMesh::GetBufferValues(lua_State* L, size_t elementSize, size_t firstElement,
                                                 size_t& count, size_t& stride, size_t maxCount, int argIndex)
{
    // Reads the value on top of the stack, which is either a memory object or a buffer table; the
    // stack height on return is the one on entry.
    count = 0;
    stride = elementSize;

    ZolvinMemoryAcquireState state;
    size_t givenCount = 0;
    size_t givenStride = 0;
    size_t offset = 0;
    bool hasStride = false;
    // The memory object of a buffer table sits on top of it while it is
    // read: the table's fields may be metamethods that drop it from the
    // table and collect garbage. The bytes found then take the table's
    // place, so that the caller's slot keeps them alive.
    bool anchored = false;
    const auto done = [L, &anchored](const uint8_t* result) {
        if (anchored)
        {
            if (result)
            {
                // lua_replace puts the memory object into the table's slot and pops it; on failure
                // it is only popped and the table stays.
                lua_replace(L, -2);
            }
            else
            {
                lua_pop(L, 1);
            }
        }
        return result;
    };
    // A bare memory object has no count, stride or offset: its values start at firstElement and
    // run as far as the bytes allow.
    if (!ZolvinMemoryAcquireInterface(L, -1, &state))
    {
        if (!lua_istable(L, -1))
        {
            // Neither form: null with count 0 and no warning.
            return nullptr;
        }
        const int table = lua_gettop(L);
        lua_getfield(L, table, "buffer");
        if (!ZolvinMemoryAcquireInterface(L, -1, &state))
        {
            lua_pop(L, 1);
            return nullptr;
        }
        anchored = true;
        bool present;
        givenCount = BufferField(L, table, "count", argIndex, present);
        givenStride = BufferField(L, table, "stride", argIndex, hasStride);
        offset = BufferField(L, table, "offset", argIndex, present);
        // A count above kMaxValues is refused outright, before any bytes are read.
        if (givenCount > kMaxValues)
        {
            Refuse(L, argIndex, "buffer `count` is too large");
        }
    }

    const uint8_t* bytes = state.getReadableBytes(&state);
    if (!bytes)
    {
        // No readable bytes gives null without a warning.
        return done(nullptr);
    }
    const size_t size = state.getByteCount(&state);

    // These problems only warn and yield null with count 0.
    const char* problem = nullptr;
    if (kNoMaximum != maxCount && givenCount > maxCount)
    {
        problem = "Too many values to fit in output";
    }
    else if (hasStride && 0 != givenStride && givenStride < elementSize)
    {
        problem = "`stride` is too low";
    }
    else if (hasStride && 0 == givenStride && 0 == givenCount)
    {
        problem = "Explicit zero `stride` expects `count`";
    }
    if (problem)
    {
        LuaArgs::Warning(L, "%s", problem);
        return done(nullptr);
    }

    if (hasStride)
    {
        stride = givenStride;
    }
    size_t start;
    // The first byte lies firstElement strides plus offset in: element 2, stride 8 and offset 4
    // start at byte 20.
    if (!AddMultiplied(firstElement, stride, offset, start))
    {
        Refuse(L, argIndex, "buffer `stride` and `offset` reach beyond any buffer");
    }

    if (0 != stride)
    {
        // The last value needs only its own bytes, not a whole stride.
        const size_t fit = (start < size && size - start >= elementSize)
            ? (size - start - elementSize) / stride + 1 : 0;
        if (0 == fit)
        {
            problem = "Buffer not large enough to supply any values";
        }
        else if (fit < givenCount)
        {
            problem = "Buffer not large enough to supply `count` values";
        }
        else
        {
            // Without a given count, all fitting values are taken, at most maxCount.
            count = 0 != givenCount ? givenCount : std::min(fit, maxCount);
            if (count > kMaxValues)
            {
                Refuse(L, argIndex, "buffer holds too many values");
            }
        }
    }
    else if (start >= size || size - start < elementSize)
    {
        problem = "Buffer not large enough to supply (repeated) value";
    }
    else
    {
        count = givenCount;
    }
    if (problem)
    {
        count = 0;
        LuaArgs::Warning(L, "%s", problem);
        return done(nullptr);
    }
    return done(bytes + start);
}

bool ShapeAdapterMesh::InitializeMesh(lua_State* L, int index, MeshTesselator& tesselator, bool hasZ)
{
    // A non-table gives false without a message.
    if (!lua_istable(L, index))
    {
        return false;
    }
    // Made absolute because the fields read below are pushed on top.
    index = Lua::Normalize(L, index);
    // Indices are 1-based unless `zeroBasedIndices` is exactly true.
    const bool oneBased = !IsBooleanTrue(L, index, "zeroBasedIndices");
    const bool narrow = IsTruthy(L, index, "narrowIndexedRanges");

    // Indices.
    ArrayIndex& indices = tesselator.GetIndices();
    indices.Empty();
    int badPosition = 0;
    lua_getfield(L, index, "indices");
    size_t count = 0;
    size_t stride = 0;
    // Buffer indices are copied as stored, without the 1-based shift, which applies to table
    // indices only.
    if (const uint8_t* bytes = GetBufferValues(L, sizeof(Geometry::Index), 0, count, stride, kNoMaximum, index))
    {
        // When PadToSize fails, no indices are kept.
        if (count > 0 && indices.PadToSize(int32_t(count), 0))
        {
            CopyValues(bytes, count, stride, indices.WriteAccess());
        }
    }
    else if (lua_istable(L, -1))
    {
        const int n = int(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            // Non-number elements are skipped.
            if (lua_isnumber(L, -1))
            {
                const lua_Integer value = IndexNumber(L, -1, oneBased ? 1 : 0);
                if ((value < 0 || value > 0xFFFF) && 0 == badPosition)
                {
                    // An out-of-range value is still appended; the first such position is refused
                    // only after the vertices are read.
                    badPosition = i;
                }
                indices.Append(Geometry::Index(value));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    // With no indices these stay unused.
    uint32_t minIndex = 0xFFFF;
    uint32_t maxIndex = 0;
    for (int32_t i = 0; i < indices.Length(); ++i)
    {
        minIndex = std::min<uint32_t>(minIndex, indices[i]);
        maxIndex = std::max<uint32_t>(maxIndex, indices[i]);
    }

    // The index range: with narrowed ranges only the indexed vertices are
    // read and the indices count from the lowest.
    size_t first = 0;
    size_t limit = 0;
    if (indices.Length() > 0)
    {
        // Without indices, the lowest index keeps its earlier value.
        tesselator.SetLowestIndex(Geometry::Index(minIndex));
        if (narrow)
        {
            if (0 != minIndex)
            {
                Geometry::Index* p = indices.WriteAccess();
                for (int32_t i = 0; i < indices.Length(); ++i)
                {
                    p[i] = Geometry::Index(p[i] - minIndex);
                }
            }
            first = minIndex;
            // Indices {5, 6, 9} become {0, 1, 4}, reading starts at vertex 5, and 5 vertices are
            // read.
            limit = maxIndex - minIndex + 1;
        }
    }

    // Vertices.
    ArrayPoint& mesh = tesselator.GetMesh();
    mesh.Empty();
    lua_getfield(L, index, "vertices");
    if (const uint8_t* bytes = GetBufferValues(L, sizeof(Point), first, count, stride, kNoMaximum, index))
    {
        // A narrowed range never reads past what the buffer holds.
        const size_t n = 0 != limit ? std::min(limit, count) : count;
        if (n > 0 && mesh.PadToSize(int32_t(n), Point()))
        {
            CopyValues(bytes, n, stride, mesh.WriteAccess());
        }
    }
    else if (lua_istable(L, -1))
    {
        const int e = hasZ ? 3 : 2;
        // Tables with depths hold triples, of which only x and y are read here. n is the narrowed
        // count or the number of whole pairs or triples: 7 numbers in pairs give 3 vertices.
        const size_t n = 0 != limit ? limit : size_t(lua_objlen(L, -1)) / e;
        const int table = lua_gettop(L);
        for (size_t i = 0; i < n; ++i)
        {
            Point p;
            // Element positions are 1-based: vertex i starts at e * (first + i) + 1.
            if (PairAt(L, table, int(e * (first + i)) + 1, index, "vertices", p))
            {
                mesh.Append(p);
            }
        }
    }
    lua_pop(L, 1);
    tesselator.SetVertexOffset(Centre(mesh));

    // Texture coordinates.
    ArrayPoint& uv = tesselator.GetUV();
    uv.Empty();
    lua_getfield(L, index, "uvs");
    if (const uint8_t* bytes = GetBufferValues(L, sizeof(Point), first, count, stride, kNoMaximum, index))
    {
        const size_t n = 0 != limit ? std::min(limit, count) : count;
        if (n > 0 && uv.PadToSize(int32_t(n), Point()))
        {
            CopyValues(bytes, n, stride, uv.WriteAccess());
        }
    }
    else if (lua_istable(L, -1))
    {
        const size_t n = 0 != limit ? limit : size_t(lua_objlen(L, -1)) / 2;
        // Table texture coordinates are taken only when their pair count equals the vertex count;
        // otherwise the list stays empty.
        if (n == size_t(mesh.Length()))
        {
            const int table = lua_gettop(L);
            for (size_t i = 0; i < n; ++i)
            {
                Point p;
                if (PairAt(L, table, int(2 * (first + i)) + 1, index, "uvs", p))
                {
                    uv.Append(p);
                }
            }
        }
    }
    lua_pop(L, 1);

    if (mesh.Length() < 3)
    {
        LuaArgs::ErrorLine(L, "display.newMesh() at least 3 pairs of (x;y) coordinates must be provided in 'vertices' parameter");
        return false;
    }

    // An index that names no vertex would make the renderer read past the
    // vertex data.
    if (0 == badPosition)
    {
        for (int32_t i = 0; i < indices.Length(); ++i)
        {
            // Each index must name a stored vertex; the first that does not is reported by its
            // 1-based position.
            if (indices[i] >= uint32_t(mesh.Length()))
            {
                badPosition = i + 1;
                break;
            }
        }
    }
    if (0 != badPosition)
    {
        RefuseIndex(L, index, badPosition, mesh.Length());
    }

    tesselator.Invalidate();
    Rect bounds;
    tesselator.GetSelfBounds(bounds); // bounds and default texture coordinates
    return true;
}

// ---------------------------------------------------------------------------
// Mesh methods

int ShapeAdapterMesh::setVertex(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    ArrayPoint& mesh = t.mesh->GetMesh();
    const lua_Integer index = CheckIndex(L, 2, mesh.Length());
    const Real x = LuaArgs::CheckReal(L, 3);
    const Real y = LuaArgs::CheckReal(L, 4);
    const int32_t i = int32_t(index - 1);

    bool zChanged = false;
    Array<float>* z = t.path->GetFillCache().FindFloatArray(VertexCache::ZValuesKey);
    // A depth is set only when the path has a depth array, argument 5 is a number and the vertex
    // has a depth.
    if (z && LUA_TNUMBER == lua_type(L, 5) && i < z->Length())
    {
        const float value = LuaArgs::CheckReal(L, 5);
        if (Differs(value, (*z)[i]))
        {
            (*z)[i] = value;
            zChanged = true;
        }
    }

    const Point& offset = t.mesh->GetVertexOffset();
    // The game gives uncentred coordinates; the stored vertex is that less the vertex offset.
    const Point p(x - offset.x, y - offset.y);
    Point& old = mesh[i];
    if (!Differs(p.x, old.x) && !Differs(p.y, old.y) && !zChanged)
    {
        // When nothing changed by kEpsilon or more, nothing is invalidated.
        return 0;
    }
    // The offset is not recomputed, so the stored points need not stay centred on their bounds.
    old = p;
    t.mesh->Invalidate();
    Invalidate(*t.path, kGeometryBits, kGeometryInvalidation);
    return 0;
}

int ShapeAdapterMesh::getVertex(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    const ArrayPoint& mesh = t.mesh->GetMesh();
    const lua_Integer index = LuaArgs::CheckInteger(L, 2, INT32_MIN, INT32_MAX, LuaArgs::kTruncateFraction);
    // An index out of range only warns and returns nothing, where setVertex reports an argument
    // error.
    if (index < 1 || index > mesh.Length())
    {
        LuaArgs::Warning(L, "mesh:getVertex() index is out of bounds");
        return 0;
    }
    const int32_t i = int32_t(index - 1);
    const Point& offset = t.mesh->GetVertexOffset();
    // The offset is added back, so the game reads the coordinates it gave.
    lua_pushnumber(L, mesh[i].x + offset.x);
    lua_pushnumber(L, mesh[i].y + offset.y);
    if (const Array<float>* z = t.path->GetFillCache().FindFloatArray(VertexCache::ZValuesKey))
    {
        // A vertex beyond the depth array reads depth 0.
        lua_pushnumber(L, i < z->Length() ? (*z)[i] : 0.f);
        return 3;
    }
    return 2;
}

int ShapeAdapterMesh::setUV(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    ArrayPoint& uv = t.mesh->GetUV();
    const lua_Integer index = CheckIndex(L, 2, uv.Length());
    const Real u = LuaArgs::CheckReal(L, 3);
    const Real v = LuaArgs::CheckReal(L, 4);
    // Texture coordinates are stored as given, with no offset.
    Point& old = uv[int32_t(index - 1)];
    if (Differs(u, old.x) || Differs(v, old.y))
    {
        old = Point(u, v);
        // Only the fill's texture is redone; the stroke and the bounds are untouched.
        Invalidate(*t.path, ClosedPath::kFillTexture, DisplayObject::kGeometryFlag);
    }
    return 0;
}

int ShapeAdapterMesh::getUV(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    const ArrayPoint& uv = t.mesh->GetUV();
    const lua_Integer index = LuaArgs::CheckInteger(L, 2, INT32_MIN, INT32_MAX, LuaArgs::kTruncateFraction);
    if (index < 1 || index > uv.Length())
    {
        LuaArgs::Warning(L, "mesh:getUV() index is out of bounds");
        return 0;
    }
    const Point& p = uv[int32_t(index - 1)];
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int ShapeAdapterMesh::getVertexOffset(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    const Point& offset = t.mesh->GetVertexOffset();
    lua_pushnumber(L, offset.x);
    lua_pushnumber(L, offset.y);
    return 2;
}

int ShapeAdapterMesh::getLowestIndex(lua_State* L)
{
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    // Pushes the stored smallest index, as set by newMesh or by the last update that changed
    // indices.
    lua_pushinteger(L, lua_Integer(t.mesh->GetLowestIndex()));
    return 1;
}

// Everything that can raise is checked before anything is written, so a
// refused update leaves the mesh as it was. The four fields stay on the
// stack until the end: the buffers read are theirs.
int ShapeAdapterMesh::update(lua_State* L)
{
    // Metamethods of the table and of its buffer tables run Lua, which may
    // remove the mesh and collect garbage: while the scope is open removed
    // objects are not deleted, so the mesh stays whole until the update is
    // done (a removed mesh takes it along).
    HandleScope keepObjects;
    keepObjects.OpenSlot();
    const MeshTarget t = MeshOfMethod(L);
    if (!t.mesh)
    {
        return 0;
    }
    LuaArgs::CheckTable(L, 2);
    const int kArg = 2;
    // The fields go on top of what the call was given, in this order.
    const int base = lua_gettop(L);
    MeshTesselator& tesselator = *t.mesh;
    ShapePath& path = *t.path;

    // zeroBasedIndices and narrowIndexedRanges are read as in InitializeMesh.
    const bool oneBased = !IsBooleanTrue(L, kArg, "zeroBasedIndices");
    const bool narrow = IsTruthy(L, kArg, "narrowIndexedRanges");
    lua_Integer lowest = 0;
    lua_getfield(L, kArg, "lowestIndex");
    if (lua_isnumber(L, -1))
    {
        // A non-number `lowestIndex` stays 0; it counts only when no indices are given.
        lowest = IndexNumber(L, -1, 0);
    }
    lua_pop(L, 1);
    if (lowest < 0 || lowest > 0xFFFF)
    {
        Refuse(L, kArg, "`lowestIndex` is out of range");
    }

    ArrayPoint& mesh = tesselator.GetMesh();
    ArrayPoint& uv = tesselator.GetUV();
    ArrayIndex& indices = tesselator.GetIndices();
    // Sizes are fixed: update rewrites stored values in place and never adds or drops one.
    const int32_t vertexCount = mesh.Length();
    const int32_t indexCount = indices.Length();

    // Indices: numbers, within 16 bits, and naming a vertex once narrowed.
    const int indicesSlot = base + 1;
    lua_getfield(L, kArg, "indices");
    FieldSource ix;
    // maxCount is the stored index count, so a buffer claiming more only warns; one with fewer
    // rewrites only the leading indices.
    ix.bytes = GetBufferValues(L, sizeof(Geometry::Index), 0, ix.count, ix.stride, size_t(indexCount), kArg);
    if (!ix.bytes && lua_istable(L, indicesSlot) && !IsBufferTable(L, indicesSlot))
    {
        // A table must hold exactly as many indices as are stored; otherwise it only warns and the
        // indices stay.
        if (int(lua_objlen(L, indicesSlot)) != indexCount)
        {
            LuaArgs::Warning(L, "Indices not updated: the amount of Indices in the mesh is not equal to the amount in the table");
        }
        else
        {
            ix.isTable = true;
            ix.count = size_t(indexCount);
        }
    }
    // Buffer indices come as stored, and table indices go through IndexNumber with the 1-based
    // shift. Each call reads the element again.
    auto indexAt = [&](size_t i) -> lua_Integer
    {
        if (ix.bytes)
        {
            return lua_Integer(ValueAt<Geometry::Index>(ix.bytes, i, ix.stride));
        }
        lua_rawgeti(L, indicesSlot, int(i + 1));
        const lua_Integer value = IndexNumber(L, -1, oneBased ? 1 : 0);
        lua_pop(L, 1);
        return value;
    };
    lua_Integer minIndex = 0xFFFF;
    lua_Integer maxIndex = 0;
    // The first pass raises on a table element that is no number or is out of range, before
    // anything is written, and finds the smallest and largest index.
    for (size_t i = 0; i < ix.count; ++i)
    {
        if (ix.isTable)
        {
            CheckElement(L, indicesSlot, int(i + 1), "indices", kArg);
        }
        const lua_Integer value = indexAt(i);
        if (value < 0 || value > 0xFFFF)
        {
            RefuseIndex(L, kArg, int(i + 1), vertexCount);
        }
        minIndex = std::min(minIndex, value);
        maxIndex = std::max(maxIndex, value);
    }
    const lua_Integer reduce = narrow ? minIndex : 0;
    bool indicesChanged = false;
    // In the second pass, each index less reduce must name a stored vertex. With narrowing, {5, 6,
    // 9} over 5 vertices gives {0, 1, 4}, while 10 would give 5 and be refused.
    for (size_t i = 0; i < ix.count; ++i)
    {
        const lua_Integer value = indexAt(i) - reduce;
        if (value >= vertexCount)
        {
            RefuseIndex(L, kArg, int(i + 1), vertexCount);
        }
        indicesChanged = indicesChanged || indices[int32_t(i)] != Geometry::Index(value);
    }
    // Where the given vertex data starts.
    size_t first = size_t(lowest);
    // With indices given, vertex data start at reduce when the indices changed and at element 0
    // when they did not; without indices, they start at `lowestIndex`.
    if (ix.count > 0)
    {
        first = indicesChanged ? size_t(reduce) : 0;
    }

    // Vertices.
    const int verticesSlot = base + 2;
    lua_getfield(L, kArg, "vertices");
    FieldSource vx;
    // A buffer may supply fewer vertices than are stored; only that many leading ones are
    // replaced.
    vx.bytes = GetBufferValues(L, sizeof(Point), first, vx.count, vx.stride, size_t(vertexCount), kArg);
    if (!vx.bytes && lua_istable(L, verticesSlot) && !IsBufferTable(L, verticesSlot))
    {
        // The table's length halved and rounded down must equal the vertex count; its elements are
        // then checked from pair first onwards.
        if (int(lua_objlen(L, verticesSlot)) / 2 != vertexCount)
        {
            LuaArgs::Warning(L, "Vertices not updated: the amount of vertices in the mesh is not equal to the amount in the table");
        }
        else
        {
            for (int32_t i = 0; i < 2 * vertexCount; ++i)
            {
                CheckElement(L, verticesSlot, int(2 * first) + i + 1, "vertices", kArg);
            }
            vx.isTable = true;
            vx.count = size_t(vertexCount);
        }
    }

    // Texture coordinates.
    const int uvsSlot = base + 3;
    lua_getfield(L, kArg, "uvs");
    FieldSource tx;
    tx.bytes = GetBufferValues(L, sizeof(Point), first, tx.count, tx.stride, size_t(vertexCount), kArg);
    if (tx.bytes)
    {
        // Clamped to the stored count of texture coordinates.
        tx.count = std::min(tx.count, size_t(uv.Length()));
    }
    else if (lua_istable(L, uvsSlot) && !IsBufferTable(L, uvsSlot))
    {
        const int pairs = int(lua_objlen(L, uvsSlot)) / 2;
        // A table may hold fewer pairs than are stored, which rewrites the leading ones; more only
        // warns.
        if (pairs > uv.Length())
        {
            LuaArgs::Warning(L, "UVS not updated: the amount of UVS in the mesh is less than the amount in the table");
        }
        else
        {
            for (int i = 0; i < 2 * pairs; ++i)
            {
                CheckElement(L, uvsSlot, int(2 * first) + i + 1, "uvs", kArg);
            }
            tx.isTable = true;
            tx.count = size_t(pairs);
        }
    }

    // Per-vertex fill colours: packed RGBA, from a buffer only.
    lua_getfield(L, kArg, "fillVertexColors");
    FieldSource cx;
    // Colours come from a buffer only; a table here is ignored.
    cx.bytes = GetBufferValues(L, sizeof(Color), first, cx.count, cx.stride, size_t(vertexCount), kArg);

    // Everything checked: write.
    uint16_t pathBits = 0;
    uint16_t objectBits = 0;
    if (indicesChanged)
    {
        Geometry::Index* out = indices.WriteAccess();
        for (size_t i = 0; i < ix.count; ++i)
        {
            // Written from the same source that was checked, with reduce subtracted.
            out[i] = Geometry::Index(indexAt(i) - reduce);
        }
        // The stored lowest index is the smallest given one, even without narrowing.
        tesselator.SetLowestIndex(Geometry::Index(minIndex));
        pathBits |= ClosedPath::kFillIndicesRegenerate;
        objectBits |= kGeometryInvalidation;
    }
    if (vx.count > 0)
    {
        // The kept vertices go back to the coordinates the game gave, so
        // that the new centre is that of the whole mesh.
        const Point offset = tesselator.GetVertexOffset();
        Point* p = mesh.WriteAccess();
        for (int32_t i = 0; i < vertexCount; ++i)
        {
            p[i].x += offset.x;
            p[i].y += offset.y;
        }
        if (vx.bytes)
        {
            // A buffer with fewer values leaves the rest at their restored game coordinates, which
            // then take part in the new centring.
            CopyValues(vx.bytes, vx.count, vx.stride, p);
        }
        else
        {
            for (int32_t i = 0; i < vertexCount; ++i)
            {
                const int at = int(2 * first) + 2 * i;
                p[i] = Point(Real(NumberAt(L, verticesSlot, at + 1)), Real(NumberAt(L, verticesSlot, at + 2)));
            }
        }
        // The new centre becomes the offset that the methods add back.
        tesselator.SetVertexOffset(Centre(mesh));
        pathBits |= kGeometryBits;
        objectBits |= kGeometryInvalidation;
    }
    if (tx.count > 0)
    {
        Point* p = uv.WriteAccess();
        if (tx.bytes)
        {
            CopyValues(tx.bytes, tx.count, tx.stride, p);
        }
        else
        {
            for (size_t i = 0; i < tx.count; ++i)
            {
                const int at = int(2 * first + 2 * i);
                p[i] = Point(Real(NumberAt(L, uvsSlot, at + 1)), Real(NumberAt(L, uvsSlot, at + 2)));
            }
        }
        pathBits |= ClosedPath::kFillTexture;
        objectBits |= DisplayObject::kGeometryFlag;
    }
    if (cx.bytes)
    {
        Color* colors = path.GetWriteableFillVertexColors();
        // At most as many colours as the fill cache holds are written.
        const size_t n = std::min(cx.count, size_t(path.GetFillCache().Colors().Length()));
        if (colors && n > 0)
        {
            CopyValues(cx.bytes, n, cx.stride, colors);
            // The colours reach the vertices when the object's colour is
            // brought up to date.
            objectBits |= DisplayObject::kColorFlag;
        }
    }
    // Drops the four fields; no buffer bytes are read after this.
    lua_settop(L, base);

    // The bounds and default texture coordinates are brought up to date before the path and
    // observer are marked.
    if (pathBits & (kGeometryBits | ClosedPath::kFillIndicesRegenerate))
    {
        tesselator.Invalidate();
        Rect bounds;
        tesselator.GetSelfBounds(bounds);
    }
    // An update that changed nothing marks nothing.
    if (0 != (pathBits | objectBits))
    {
        Invalidate(path, pathBits, objectBits);
    }
    return 0;
}

} // namespace Kel
