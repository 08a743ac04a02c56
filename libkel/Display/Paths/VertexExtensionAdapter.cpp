/*
 * Exposes the per-vertex and per-instance extension data of a display object's fill or stroke
 * geometry to Lua as a userdata proxy. PushExtension creates at most one proxy per extension block
 * and stores it there. The proxy carries the object's address tagged with the fill flag, and every
 * access untags it and walks object, geometry, block and format list afresh through TargetOf.
 * ValueForKey hands out the two methods and the instance count, and SetValueForKey accepts only
 * the instance count. WillFinalize detaches the proxy from its block when Lua collects it.
 */
#include "Display/Paths/VertexExtensionAdapter.h"

#include "Core/StringHash.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/Geometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel
{

namespace
{

// The userdata's object is the display object's address with the fill flag
// in bit 0; display objects are at least pointer-aligned.
void* Tag(DisplayObject& object, bool fill)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&object) | (fill ? 1u : 0u));
}

DisplayObject* Untag(const LuaUserdataProxy& proxy, bool& fill)
{
    // Reverses Tag: bit 0 gives the fill flag and the remaining bits give the object's address.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(proxy.GetObject());
    fill = 0 != (bits & 1u);
    return reinterpret_cast<DisplayObject*>(bits & ~uintptr_t(1));
}

struct Target
{
    DisplayObject* object = nullptr;
    Geometry* geometry = nullptr;
    Geometry::ExtensionBlock* block = nullptr;
    const FormatExtensionList* list = nullptr;
};

// Each link is looked up only when the one before it exists, so once a field is null, every later
// field is null too.
Target TargetOf(const LuaUserdataProxy* proxy)
{
    Target t;
    if (!proxy)
    {
        return t;
    }
    bool fill;
    t.object = Untag(*proxy, fill);
    t.geometry = t.object ? GetFillOrStrokeGeometry(*t.object, fill) : nullptr;
    t.block = t.geometry ? t.geometry->GetExtensionBlock() : nullptr;
    t.list = t.block ? t.block->GetExtensionList().Get() : nullptr;
    return t;
}

// The data of a method: the proxy of argument 1, which must be vertex data.
Target TargetOfMethod(lua_State* L)
{
    return TargetOf(LuaDisplayArgs::MethodProxy<VertexExtensionAdapter>(L, "vertex extension data"));
}

// The keys, in list order.
enum Key
{
    kGetAttributeDetails = 0,
    kInstances,
    kSetAttributeValue,

    kKeyCount
};

// The hash returns positions in this array, so the strings must stay in enum order. The assertion
// checks only their number.
const char* const kKeys[] = {"getAttributeDetails", "instances", "setAttributeValue"};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

const char kNoAttribute[] = "No attribute named %s.";

int GetAttributeDetails(lua_State* L)
{
    const Target t = TargetOfMethod(L);
    const char* name = LuaArgs::CheckString(L, 2);
    if (!t.list)
    {
        LuaArgs::Warning(L, "No extension bound.");
        lua_pushnil(L);
        return 1;
    }
    // name is tested before use, so a missing string reports no attribute instead of being
    // searched for.
    const int32_t index = name ? t.list->FindName(name) : -1;
    const FormatExtensionList::Attribute* attribute = index >= 0 ? t.list->GetAttribute(index) : nullptr;
    if (!attribute)
    {
        LuaArgs::Warning(L, kNoAttribute, name);
        lua_pushnil(L);
        return 1;
    }
    // Room for the four fields: type, components, offset and, when set, normalized.
    lua_createtable(L, 0, 4);
    // The stored type: a normalized byte attribute is bytes, though the
    // shader reads it as floats.
    lua_pushstring(L, FormatExtensionList::Attribute::kByteType == attribute->type ? "byte" : "float");
    lua_setfield(L, -2, "type");
    lua_pushinteger(L, (lua_Integer)attribute->GetComponentCount());
    lua_setfield(L, -2, "components");
    lua_pushinteger(L, (lua_Integer)attribute->GetOffset());
    lua_setfield(L, -2, "offset");
    if (attribute->IsNormalized())
    {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, "normalized");
    }
    return 1;
}

// Reads the attribute's components from the Lua values at 4, 5 and 6 into
// values; missing values are 0, and what is there must be a number a Real
// holds.
void ReadValues(lua_State* L, const FormatExtensionList::Attribute& attribute, float values[4])
{
    const uint32_t components = attribute.GetComponentCount();
    // At most three components are read, from Lua arguments 4 to 6; a fourth keeps the 0 the
    // caller set.
    for (uint32_t i = 0; i < components && i < 3; ++i)
    {
        const int at = 4 + (int)i;
        values[i] = lua_isnoneornil(L, at) ? 0.0f : LuaArgs::CheckReal(L, at);
    }
}

// Writes values into the attribute's bytes. Byte attributes keep each value
// as an integer byte, normalized ones too (the shader reads those as
// floats, byte / 255, but they are stored one byte each).
void WriteValues(const FormatExtensionList::Attribute& attribute, const float values[4], uint8_t* out)
{
    const uint32_t components = attribute.GetComponentCount();
    if (FormatExtensionList::Attribute::kByteType != attribute.type)
    {
        // Float attributes are copied as raw floats, one per component.
        memcpy(out, values, components * sizeof(float));
    }
    else
    {
        for (uint32_t i = 0; i < components; ++i)
        {
            // Wrapped as an integer's low byte; the value fits a float, not
            // always an int.
            out[i] = uint8_t(int64_t(std::fmod(std::trunc(double(values[i])), 256.0)) & 0xFF);
        }
    }
}

int SetAttributeValue(lua_State* L)
{
    const Target t = TargetOfMethod(L);
    if (!t.list)
    {
        LuaArgs::Warning(L, "No extension bound.");
        return 0;
    }
    // Lua indices start at 1. Fractions are cut toward zero first, so 2.9 names element 2.
    const lua_Integer index = LuaArgs::CheckInteger(L, 2, INT32_MIN, INT32_MAX, LuaArgs::kTruncateFraction);
    if (index < 1)
    {
        LuaArgs::Warning(L, "Index is non-positive");
        return 0;
    }
    const char* name = LuaArgs::CheckString(L, 3);
    const int32_t attributeIndex = name ? t.list->FindName(name) : -1;
    const FormatExtensionList::Attribute* attribute =
        attributeIndex >= 0 ? t.list->GetAttribute(attributeIndex) : nullptr;
    if (!attribute)
    {
        LuaArgs::Warning(L, kNoAttribute, name);
        return 0;
    }

    const int32_t groupIndex = t.list->FindGroup(attributeIndex);
    const FormatExtensionList::Group* group = t.list->GetGroup(groupIndex);
    const uint64_t size = attribute->GetSize();
    uint8_t* destination = nullptr;
    if (group && group->IsInstanceRate())
    {
        // Instance arrays are numbered without the vertex-rate group, so the index is one less
        // when the list has vertex-rate data.
        const int32_t instanceGroup = groupIndex - (t.list->HasVertexRateData() ? 1 : 0);
        Array<uint8_t>* bytes = t.block->GetInstanceData((uint32_t)instanceGroup);
        // A group size of 0 means the attribute sits alone, so the stride is the attribute's own
        // size.
        const uint64_t stride = group->size ? group->size : size;
        // Example: index 3, stride 12 and offset 4 write at byte 2 * 12 + 4 = 28.
        const uint64_t position = (uint64_t)(index - 1) * stride + attribute->GetOffset();
        // The write must fit both the size the group expects for the current instance count and
        // the bytes the array actually holds.
        if (!bytes || group->GetDataSize(t.block->GetInstanceCount(), *attribute) < position + size
            || (uint64_t)bytes->Length() < position + size)
        {
            LuaArgs::Warning(L, "Index is out of bounds");
            return 0;
        }
        destination = bytes->WriteAccess() + position;
    }
    else
    {
        const uint64_t extra = FormatExtensionList::GetExtraVertexSize(t.list);
        const uint64_t slot = sizeof(Geometry::Vertex);
        // In the GPU layout, each vertex slot of S bytes is followed by its E extra bytes, so
        // element n starts at S + offset + (E + S)(n - 1). Otherwise the extra data is packed
        // alone at offset + E(n - 1). With S 32, E 16, offset 4 and index 2, these give 84 and 20.
        const uint64_t position = t.geometry->GetStoredOnGPU()
            ? slot + attribute->GetOffset() + (extra + slot) * (uint64_t)(index - 1)
            : attribute->GetOffset() + extra * (uint64_t)(index - 1);
        Array<Geometry::Vertex>& data = t.block->GetVertexData();
        // The vertex array's length counts whole Vertex slots, so its size in bytes is that length
        // times S.
        if ((uint64_t)data.Length() * slot < position + size)
        {
            LuaArgs::Warning(L, "Index %i is out of bounds.", (int)index);
            return 0;
        }
        destination = reinterpret_cast<uint8_t*>(data.WriteAccess()) + position;
    }
    float values[4] = {0, 0, 0, 0};
    ReadValues(L, *attribute, values);
    // Staging through a zeroed 16-byte buffer, with room for four floats, limits the copy into the
    // geometry to exactly the attribute's size.
    uint8_t staged[16] = {};
    WriteValues(*attribute, values, staged);
    memcpy(destination, staged, (size_t)size);
    t.object->Invalidate(DisplayObject::kGeometryFlag);
    return 0;
}

bool SetInstances(lua_State* L, const Target& t, int valueIndex)
{
    // A block without a format is what an object gets before an effect
    // binds one: there is still nothing to assign.
    if (!t.block || !t.list)
    {
        LuaArgs::Warning(L, "Unable to assign instances without extension.");
        return false;
    }
    // A count: its integer, taken toward zero; what no count holds is
    // refused.
    lua_Integer n = 0;
    // The range reaches UINT32_MAX so any unsigned count passes. It starts at INT32_MIN so that a
    // negative value reaches its own warning below.
    if (!LuaArgs::PropertyInteger(L, valueIndex, "instances", INT32_MIN, UINT32_MAX, LuaArgs::kTruncateFraction, n))
    {
        return false;
    }
    if (t.block->HasInstanceData())
    {
        if (n < 0)
        {
            LuaArgs::Warning(L, "Negative instance count");
            return false;
        }
        // The count is stored before the arrays grow; a group that cannot grow is skipped, but the
        // count stays.
        t.block->SetInstanceCount((uint32_t)n);
        uint32_t instanceGroup = 0;
        for (FormatExtensionList::Iterator it = FormatExtensionList::InstancedGroups(t.list); !it.IsDone();
             it.Advance(), ++instanceGroup)
        {
            Array<uint8_t>* bytes = t.block->GetInstanceData(instanceGroup);
            const FormatExtensionList::Attribute* first = t.list->GetAttribute(it.GetAttributeIndex());
            if (!bytes || !first)
            {
                continue;
            }
            // Each instance group's array is padded with 0 to sizeof(Vertex) bytes per vertex the
            // group needs for n instances, as measured through its first attribute.
            const uint64_t wanted = (uint64_t)sizeof(Geometry::Vertex)
                * it.GetGroup()->GetVertexCount((uint32_t)n, *first);
            // PadToSize takes an int32_t, so a larger byte count is refused for this group only
            // and the loop moves on.
            if (wanted > (uint64_t)INT32_MAX)
            {
                LuaArgs::Warning(L, "Instance count %lld is too large", (long long)n);
                continue;
            }
            bytes->PadToSize((int32_t)wanted, 0);
        }
        t.object->Invalidate(DisplayObject::kGeometryFlag);
        return true;
    }
    // Instancing by ID keeps no per-instance data, so only the count is stored.
    if (t.list->IsInstancedByID())
    {
        if (n < 0)
        {
            LuaArgs::Warning(L, "Negative instance count");
            return false;
        }
        t.block->SetInstanceCount((uint32_t)n);
        return true;
    }
    LuaArgs::Warning(L, "Extension has no instance-rate members.");
    return false;
}

} // namespace

Geometry* GetFillOrStrokeGeometry(const DisplayObject& object, bool fill)
{
    return object.GetFillOrStrokeGeometry(fill);
}

const VertexExtensionAdapter& VertexExtensionAdapter::Constant()
{
    // One shared adapter serves every proxy; each call takes its data from the proxy's tagged
    // object.
    static const VertexExtensionAdapter sAdapter;
    return sAdapter;
}

void VertexExtensionAdapter::PushExtension(lua_State* L, DisplayObject& object, bool fill)
{
    Geometry* geometry = GetFillOrStrokeGeometry(object, fill);
    Geometry::ExtensionBlock* block = geometry ? geometry->EnsureExtension() : nullptr;
    if (!block)
    {
        lua_pushnil(L);
        return;
    }
    // Reusing the stored proxy gives Lua the same userdata each time for this block.
    if (!block->GetProxy())
    {
        LuaUserdataProxy* proxy = LuaUserdataProxy::New(L, Tag(object, fill));
        proxy->SetAdapter(&Constant());
        block->SetProxy(proxy);
    }
    block->GetProxy()->Push(L);
}

int VertexExtensionAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    switch (key ? GetHash(L)->Lookup(key) : -1)
    {
        case kGetAttributeDetails:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(GetAttributeDetails));
            return KEL_LUA_RESULTS(1);
        case kSetAttributeValue:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(SetAttributeValue));
            return KEL_LUA_RESULTS(1);
        case kInstances:
        {
            const Target t = TargetOf(&proxy);
            // Reads as 0 whenever the geometry does not use instancing, including when there is no
            // block or no format.
            const bool instanced = Geometry::UsesInstancing(t.block, t.list);
            lua_pushinteger(L, instanced ? (lua_Integer)t.block->GetInstanceCount() : 0);
            return KEL_LUA_RESULTS(1);
        }
        default:
            return KEL_LUA_RESULTS(0);
    }
}

bool VertexExtensionAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
                                            int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    // instances is the only writable key; for any other key the result is false.
    if (!key || kInstances != GetHash(L)->Lookup(key))
    {
        return false;
    }
    return SetInstances(L, TargetOf(&proxy), valueIndex);
}

void VertexExtensionAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    const Target t = TargetOf(&proxy);
    // The block's pointer is cleared only if it still points at this proxy, so the block does not
    // keep pointing at a collected userdata and the next PushExtension makes a new one.
    if (t.block && t.block->GetProxy() == &proxy)
    {
        t.block->SetProxy(nullptr);
    }
}

const StringHash* VertexExtensionAdapter::GetHash(lua_State*) const
{
    // Built once, on first use, from kKeys.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 0, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
