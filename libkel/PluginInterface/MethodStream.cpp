/*
 * Packs a plugin's linked list of method parameter blocks into one Lua userdata and reads entries
 * back out of it. Build walks the list under a node cap, drops id 0, sorts by id, refuses unknown
 * or repeated ids, and then lays out the count, the ids and fixed-size entries, tagged with the
 * shared metatable. PushChecked gets a stream back from a registry reference by comparing that
 * metatable. Find locates an entry by id, and CopyEntry copies its block out using the size that
 * BlockSize gives.
 */
#include "PluginInterface/MethodStream.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

const char MethodStream::kMetatableName[] = "ZolvinObjectsStream";

namespace {

const size_t kHeaderSize = sizeof(ZolvinObjectParamsHeader);

} // namespace

// Ids with their own parameter type get that type's size. Every other id from 1 to
// kZolvinObjectMethodCount shares the basic block, and 0 or a larger id gives 0.
size_t MethodStream::BlockSize(unsigned method)
{
    switch (method)
    {
        case kZolvinObjectMethodCanCull:
        case kZolvinObjectMethodCanHitTest:
        case kZolvinObjectMethodHitTest:
        case kZolvinObjectMethodUpdateTransform:
            return sizeof(ZolvinObjectBooleanParams);
        case kZolvinObjectMethodSetValue:
        case kZolvinObjectMethodValue:
            return sizeof(ZolvinObjectPropertyParams);
        case kZolvinObjectMethodOnMessage:
            return sizeof(ZolvinObjectMessageParams);
        case kZolvinObjectMethodOnFinalize:
        case kZolvinObjectMethodOnCreate:
            return sizeof(ZolvinObjectCallbackParams);
        default:
            return (method >= 1 && method <= kZolvinObjectMethodCount) ? sizeof(ZolvinObjectBasicParams) : 0;
    }
}

bool MethodStream::Build(lua_State* L, const ZolvinObjectParamsHeader* list)
{
    if (!list)
    {
        Kel_Log("ERROR: NULL method list\n");
        return false;
    }
    // The plugin's memory is read once, bounded: a loop or an overlong list
    // never ends the walk by itself.
    const ZolvinObjectParamsHeader* nodes[ZOLVIN_OBJECTS_MAX_NODES];
    size_t count = 0;
    size_t walked = 0;
    // walked counts every node, id 0 included, so the cap bounds the walk itself while count holds
    // only the kept nodes.
    for (const ZolvinObjectParamsHeader* node = list; node; node = node->next)
    {
        if (++walked > ZOLVIN_OBJECTS_MAX_NODES)
        {
            Kel_Log("ERROR: Invalid methods supplied\n");
            return false;
        }
        if (0 != node->method)
        {
            nodes[count++] = node;
        }
    }
    if (0 == count)
    {
        Kel_Log("ERROR: No method conversions supplied\n");
        return false;
    }
    std::stable_sort(nodes, nodes + count, [](const ZolvinObjectParamsHeader* a, const ZolvinObjectParamsHeader* b) {
        return a->method < b->method;
    });
    // Sorting first puts the largest id last, so one comparison checks every id against the limit,
    // and any duplicates end up as neighbours.
    if (nodes[count - 1]->method > kZolvinObjectMethodCount)
    {
        Kel_Log("ERROR: Invalid methods supplied\n");
        return false;
    }
    for (size_t i = 1; i < count; i++)
    {
        if (nodes[i]->method == nodes[i - 1]->method)
        {
            Kel_Log("ERROR: Method `%u` was supplied more than once\n", (unsigned)nodes[i]->method);
            return false;
        }
    }

    // At most 23 distinct ids remain.
    const size_t size = 1 + (1 + ZOLVIN_OBJECTS_ENTRY_SIZE) * count;
    // Example: three methods need 1 + 33 * 3 = 100 bytes, with the count at 0, the ids at 1 to 3
    // and the entries at 4, 36 and 68.
    uint8_t* bytes = static_cast<uint8_t*>(lua_newuserdata(L, size));
    // Zeroing leaves each entry's bytes past its block's size at 0.
    memset(bytes, 0, size);
    luaL_newmetatable(L, kMetatableName); // the existing one after the first build
    lua_setmetatable(L, -2);
    bytes[0] = (uint8_t)count;
    for (size_t i = 0; i < count; i++)
    {
        const unsigned method = nodes[i]->method;
        bytes[1 + i] = (uint8_t)method;
        memcpy(bytes + 1 + count + ZOLVIN_OBJECTS_ENTRY_SIZE * i,
               reinterpret_cast<const uint8_t*>(nodes[i]) + kHeaderSize, BlockSize(method));
    }
    return true;
}

bool MethodStream::PushChecked(lua_State* L, int reference)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (!lua_getmetatable(L, -1))
    {
        Kel_Log("ERROR: Invalid method stream\n");
        lua_pop(L, 1);
        return false;
    }
    luaL_getmetatable(L, kMetatableName);
    const bool same = lua_rawequal(L, -1, -2) && lua_isuserdata(L, -3);
    lua_pop(L, 2);
    return same;
}

const uint8_t* MethodStream::Find(const uint8_t* stream, unsigned method)
{
    if (!stream)
    {
        return nullptr;
    }
    const unsigned n = stream[0];
    // Ids are distinct, at least 1 and ascending, so id m sits no later than index m - 1, and
    // scanning min(n, m) ids never misses it.
    const unsigned scan = std::min(n, method);
    for (unsigned i = 0; i < scan; i++)
    {
        if (stream[1 + i] == method)
        {
            return stream + 1 + n + ZOLVIN_OBJECTS_ENTRY_SIZE * i;
        }
    }
    return nullptr;
}

void MethodStream::CopyEntry(const uint8_t* entry, unsigned method, void* block)
{
    memcpy(block, entry, BlockSize(method));
}

} // namespace Kel
