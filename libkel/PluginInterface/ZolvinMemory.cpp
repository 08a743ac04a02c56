// The memory interface: a plugin wraps a byte source in a Lua value (a
// memory proxy, described by a record of callbacks), and a reader acquires
// for any Lua value that offers one a uniform set of functions over those
// bytes.
//
// A memory proxy is a full userdata (its own storage, zero-filled, or none)
// whose environment table E holds E[1] the userdata it keeps (when asked
// to), E[2] a userdata with a copy of the callbacks record, E[3] the
// integer 0 and E[4] the identity tag: a light userdata with the address of
// the registry table "DummyMemoryMetatable". A Lua value offers its bytes
// through a `__memory` metafield that is a proxy, by being a string (one
// shared proxy serves every string), or as a lookup encoding: a light
// userdata that names a proxy bound to one of 4,095 lookup slots, with a
// context value the reader receives.
//
// An acquisition holds no Lua reference: it is valid while the value and its
// proxy are alive, and it never touches the Lua stack after it returns.
#include "ZolvinPlugin.h"

#include "Core/Log.h"
#include "Lua/Lua.h"
#include "PluginInterface/PluginEntry.h"

#include <cstring>

using Kel::Lua;
using Kel::PluginCallback;
using Kel::PluginEntry;

namespace {

const char kTagMetatable[] = "DummyMemoryMetatable";
const char kSlotsKey[] = "MemoryBindLookupSlots";
const char kStringProxyKey[] = "MemoryStringProxy";

enum
{
    kKeptIndex = 1,
    kInterfaceIndex = 2,
    kIntegerIndex = 3,
    kTagIndex = 4,
};

// The lookup encoding: bit 0 set, bit 1 clear, the slot id in bits 2 to 13,
// bit 14 clear, bit 15 set, the context from bit 16 up. Bits 0 and 15 set
// make it an odd value no aligned object can have.
const uintptr_t kEncodingMask = 0xC003;
const uintptr_t kEncodingBits = 0x8001;
const int kContextShift = 16;
// The widest context a pointer-sized value carries whole.
const uint64_t kMaxContext = (sizeof(uintptr_t) >= 8) ? 0xFFFFFFFFull : 0xFFFFull;

void PushTag(lua_State* L)
{
    luaL_newmetatable(L, kTagMetatable); // made on first use, else the existing one
    const void* address = lua_topointer(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, const_cast<void*>(address));
}

// Whether the value at index is a memory proxy. The stack is unchanged.
bool IsMemoryProxy(lua_State* L, int index)
{
    index = Lua::Normalize(L, index);
    if (LUA_TUSERDATA != lua_type(L, index))
    {
        return false;
    }
    lua_getfenv(L, index);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, kTagIndex);
    PushTag(L);
    bool tagged = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    // The interface copy must be there too before anything reads it.
    lua_rawgeti(L, -1, kInterfaceIndex);
    tagged = tagged && LUA_TUSERDATA == lua_type(L, -1) && lua_objlen(L, -1) == sizeof(ZolvinMemoryInterface);
    lua_pop(L, 2);
    return tagged;
}

bool CheckInterface(lua_State* L, const ZolvinMemoryInterface* callbacks)
{
    if (!callbacks || (!callbacks->getReadableBytes && !callbacks->getWriteableBytes))
    {
        Kel_Log("WARNING: Interface must have either `getReadableBytes()` or `getWriteableBytes()` callback (or both)\n");
        return false;
    }
    if (!callbacks->getByteCount)
    {
        Kel_Log("WARNING: Interface must have `getByteCount()` callback\n");
        return false;
    }
    if (!callbacks->getObject)
    {
        Kel_Log("WARNING: Interface must have `getObject()`\n");
        return false;
    }
    if (callbacks->dataSize < 0 && !lua_isuserdata(L, -1))
    {
        Kel_Log("WARNING: `dataSize` < 0 but item on top of stack is not a userdata\n");
        return false;
    }
    return true;
}

// Builds the proxy of a checked record and leaves it on the stack (in place
// of the kept userdata when dataSize is below 0).
void PushProxy(lua_State* L, const ZolvinMemoryInterface* callbacks)
{
    const bool keeps = callbacks->dataSize < 0;
    lua_createtable(L, 4, 0);
    if (keeps)
    {
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, kKeptIndex);
    }
    void* copy = lua_newuserdata(L, sizeof(ZolvinMemoryInterface));
    memcpy(copy, callbacks, sizeof(ZolvinMemoryInterface));
    lua_rawseti(L, -2, kInterfaceIndex);
    lua_pushinteger(L, 0);
    lua_rawseti(L, -2, kIntegerIndex);
    PushTag(L);
    lua_rawseti(L, -2, kTagIndex);

    const size_t size = callbacks->dataSize > 0 ? static_cast<size_t>(callbacks->dataSize) : 0;
    void* storage = lua_newuserdata(L, size);
    if (size > 0)
    {
        // A reader sees the storage before the provider writes it.
        memset(storage, 0, size);
    }
    lua_insert(L, -2);
    lua_setfenv(L, -2);
    if (keeps)
    {
        lua_replace(L, -2);
    }
}

// Pushes the slots table, made on first use when create is set; nil when
// there is none.
void PushSlots(lua_State* L, bool create)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kSlotsKey);
    if (create && !lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kSlotsKey);
    }
}

// Pushes the proxy bound to slot id; false (nothing pushed) when unbound.
bool PushBoundProxy(lua_State* L, uintptr_t id)
{
    if (id >= ZOLVIN_MEMORY_LOOKUP_SLOTS)
    {
        return false;
    }
    PushSlots(L, false);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, static_cast<int>(id) + 1);
    lua_remove(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// The shared proxy of every Lua string: the string's bytes and length, read
// only.
const unsigned char* StringBytes(ZolvinMemoryCallbackInfo* info)
{
    return reinterpret_cast<const unsigned char*>(info->words[0]);
}

size_t StringByteCount(ZolvinMemoryCallbackInfo* info)
{
    return static_cast<size_t>(info->words[1]);
}

int StringGetObject(lua_State* L, int index, ZolvinMemoryCallbackInfo* info)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    info->words[0] = reinterpret_cast<uintptr_t>(text);
    info->words[1] = length;
    return text ? 1 : 0;
}

void PushStringProxy(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kStringProxyKey);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        static const ZolvinMemoryInterface kStringInterface = {
            StringBytes, nullptr, StringByteCount, nullptr, nullptr, nullptr, nullptr, StringGetObject, 0
        };
        PushProxy(L, &kStringInterface);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kStringProxyKey);
    }
}

// ----------------------------------------------------------------------------
// The reader's functions: each forwards to the provider's callback with the
// record's info block. A provider callback that throws counts as failing.

const ZolvinMemoryInterface& Callbacks(ZolvinMemoryAcquireState* s)
{
    return *s->callbacks;
}

const unsigned char* ReadableBytes(ZolvinMemoryAcquireState* s)
{
    return PluginCallback<const unsigned char*>("getReadableBytes", nullptr,
                                                [&] { return Callbacks(s).getReadableBytes(&s->info); });
}

unsigned char* WriteableBytes(ZolvinMemoryAcquireState* s)
{
    return PluginCallback<unsigned char*>("getWriteableBytes", nullptr,
                                          [&] { return Callbacks(s).getWriteableBytes(&s->info); });
}

size_t ByteCount(ZolvinMemoryAcquireState* s)
{
    return PluginCallback<size_t>("getByteCount", 0, [&] { return Callbacks(s).getByteCount(&s->info); });
}

int Resize(ZolvinMemoryAcquireState* s, size_t size, int writeable)
{
    return PluginCallback("resize", 0, [&] { return Callbacks(s).resize(&s->info, size, writeable); });
}

// Makes at least size bytes available, through the provider's resize when
// it has fewer.
bool Reserve(ZolvinMemoryAcquireState* s, size_t size, int writeable)
{
    return ByteCount(s) >= size || (Callbacks(s).resize && 0 != Resize(s, size, writeable));
}

const unsigned char* ReadableBytesOfSize(ZolvinMemoryAcquireState* s, size_t size)
{
    return Reserve(s, size, 0) ? ReadableBytes(s) : nullptr;
}

unsigned char* WriteableBytesOfSize(ZolvinMemoryAcquireState* s, size_t size)
{
    return Reserve(s, size, 1) ? WriteableBytes(s) : nullptr;
}

void CopyBytesTo(ZolvinMemoryAcquireState* s, void* destination, size_t size, int noZeroFill)
{
    if (!destination)
    {
        return;
    }
    size_t count = ByteCount(s);
    const unsigned char* bytes = count > 0 ? ReadableBytes(s) : nullptr;
    size_t copied = bytes ? (count < size ? count : size) : 0; // no bytes to read: an empty source
    if (copied > 0)
    {
        memcpy(destination, bytes, copied);
    }
    if (copied < size && !noZeroFill)
    {
        memset(static_cast<unsigned char*>(destination) + copied, 0, size - copied);
    }
}

uintptr_t AuxiliaryA(ZolvinMemoryAcquireState* s, uintptr_t a)
{
    return PluginCallback<uintptr_t>("auxiliaryA", 0, [&] { return Callbacks(s).auxiliaryA(&s->info, a); });
}

int AuxiliaryB(ZolvinMemoryAcquireState* s, uintptr_t a, uintptr_t b)
{
    return PluginCallback("auxiliaryB", 0, [&] { return Callbacks(s).auxiliaryB(&s->info, a, b); });
}

int AuxiliaryC(ZolvinMemoryAcquireState* s, uintptr_t a, uintptr_t b)
{
    return PluginCallback("auxiliaryC", 0, [&] { return Callbacks(s).auxiliaryC(&s->info, a, b); });
}

// The stubs of a failed acquisition and of missing provider callbacks.
const unsigned char* NoReadableBytes(ZolvinMemoryAcquireState*) { return nullptr; }
const unsigned char* NoReadableBytesOfSize(ZolvinMemoryAcquireState*, size_t) { return nullptr; }
void NoCopy(ZolvinMemoryAcquireState*, void*, size_t, int) {}
unsigned char* NoWriteableBytes(ZolvinMemoryAcquireState*) { return nullptr; }
unsigned char* NoWriteableBytesOfSize(ZolvinMemoryAcquireState*, size_t) { return nullptr; }
int NoResize(ZolvinMemoryAcquireState*, size_t, int) { return 0; }
size_t NoByteCount(ZolvinMemoryAcquireState*) { return 0; }
uintptr_t NoAuxiliaryA(ZolvinMemoryAcquireState*, uintptr_t) { return 0; }
int NoAuxiliaryBC(ZolvinMemoryAcquireState*, uintptr_t, uintptr_t) { return 0; }

void FillStubs(ZolvinMemoryAcquireState* s)
{
    s->getReadableBytes = NoReadableBytes;
    s->getReadableBytesOfSize = NoReadableBytesOfSize;
    s->copyBytesTo = NoCopy;
    s->getWriteableBytes = NoWriteableBytes;
    s->getWriteableBytesOfSize = NoWriteableBytesOfSize;
    s->resize = NoResize;
    s->getByteCount = NoByteCount;
    s->auxiliaryA = NoAuxiliaryA;
    s->auxiliaryB = NoAuxiliaryBC;
    s->auxiliaryC = NoAuxiliaryBC;
}

void FillFunctions(ZolvinMemoryAcquireState* s)
{
    const ZolvinMemoryInterface& c = *s->callbacks;
    FillStubs(s);
    if (c.getReadableBytes)
    {
        s->getReadableBytes = ReadableBytes;
        s->getReadableBytesOfSize = ReadableBytesOfSize;
        s->copyBytesTo = CopyBytesTo;
    }
    if (c.getWriteableBytes)
    {
        s->getWriteableBytes = WriteableBytes;
        s->getWriteableBytesOfSize = WriteableBytesOfSize;
    }
    if (c.resize)
    {
        s->resize = Resize;
    }
    s->getByteCount = ByteCount; // required of every interface
    if (c.auxiliaryA)
    {
        s->auxiliaryA = AuxiliaryA;
    }
    if (c.auxiliaryB)
    {
        s->auxiliaryB = AuxiliaryB;
    }
    if (c.auxiliaryC)
    {
        s->auxiliaryC = AuxiliaryC;
    }
}

// Pushes the proxy that serves the value at index and notes in the info
// block how it was found; false (nothing pushed) when none does.
bool PushSourceProxy(lua_State* L, int index, ZolvinMemoryCallbackInfo& info)
{
    switch (lua_type(L, index))
    {
        case LUA_TLIGHTUSERDATA:
        {
            const uintptr_t value = reinterpret_cast<uintptr_t>(lua_touserdata(L, index));
            const uint64_t context = static_cast<uint64_t>(value) >> kContextShift;
            if ((value & kEncodingMask) != kEncodingBits || context > kMaxContext)
            {
                return false;
            }
            const uintptr_t id = (value >> 2) & 0xFFF;
            if (!PushBoundProxy(L, id))
            {
                return false;
            }
            info.words[0] = 1;
            info.words[1] = id;
            info.words[2] = static_cast<uintptr_t>(context);
            return true;
        }
        case LUA_TSTRING:
            PushStringProxy(L);
            return true;
        default:
            if (!luaL_getmetafield(L, index, "__memory"))
            {
                return false;
            }
            if (!IsMemoryProxy(L, -1))
            {
                lua_pop(L, 1);
                return false;
            }
            info.words[0] = 0;
            return true;
    }
}

} // namespace

int ZolvinMemoryCreateInterface(lua_State* L, const ZolvinMemoryInterface* callbacks)
{
    return PluginEntry(__func__, 0, [&] {
        if (!CheckInterface(L, callbacks))
        {
            return 0;
        }
        PushProxy(L, callbacks);
        return 1;
    });
}

int ZolvinMemoryBindLookupSlot(lua_State* L, uint16_t* id)
{
    return PluginEntry(__func__, 0, [&] {
        if (!IsMemoryProxy(L, -1))
        {
            return 0;
        }
        PushSlots(L, true);
        // A border of the array part is free (the entry after it is nil);
        // when the border is the last slot, freed slots below it are used.
        int slot = static_cast<int>(lua_objlen(L, -1)) + 1;
        if (slot > ZOLVIN_MEMORY_LOOKUP_SLOTS)
        {
            slot = 0;
            for (int i = 1; i <= ZOLVIN_MEMORY_LOOKUP_SLOTS && 0 == slot; ++i)
            {
                lua_rawgeti(L, -1, i);
                if (lua_isnil(L, -1))
                {
                    slot = i;
                }
                lua_pop(L, 1);
            }
        }
        if (0 == slot)
        {
            lua_pop(L, 2);
            Kel_Log("WARNING: Lookup slots all bound\n");
            return 0;
        }
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, slot);
        lua_pop(L, 2);
        if (id)
        {
            *id = static_cast<uint16_t>(slot - 1);
        }
        return 1;
    });
}

int ZolvinMemoryReleaseLookupSlot(lua_State* L, uint16_t id)
{
    return PluginEntry(__func__, 0, [&] {
        bool bound = false;
        if (id < ZOLVIN_MEMORY_LOOKUP_SLOTS)
        {
            PushSlots(L, false);
            if (lua_istable(L, -1))
            {
                lua_rawgeti(L, -1, id + 1);
                bound = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (bound)
                {
                    lua_pushnil(L);
                    lua_rawseti(L, -2, id + 1);
                }
            }
            lua_pop(L, 1);
        }
        if (!bound)
        {
            Kel_Log("WARNING: Attempt to release lookup slot %u, but not bound\n", static_cast<unsigned>(id));
            return 0;
        }
        return 1;
    });
}

int ZolvinMemoryPushLookupEncoding(lua_State* L, uint16_t id, uint32_t context)
{
    return PluginEntry(__func__, 0, [&] {
        if (!PushBoundProxy(L, id))
        {
            Kel_Log("WARNING: Attempt to push lookup encoding (context = %u), but id = %u not bound\n",
                    static_cast<unsigned>(context), static_cast<unsigned>(id));
            return 0;
        }
        lua_pop(L, 1);
        if (context > kMaxContext)
        {
            // Cut down, it would reach the reader as another context.
            Kel_Log("WARNING: Attempt to push lookup encoding (context = %u), but a context above %u does not fit\n",
                    static_cast<unsigned>(context), static_cast<unsigned>(kMaxContext));
            return 0;
        }
        const uintptr_t value = (static_cast<uintptr_t>(context) << kContextShift)
            | (static_cast<uintptr_t>(id) << 2) | kEncodingBits;
        lua_pushlightuserdata(L, reinterpret_cast<void*>(value));
        return 1;
    });
}

int ZolvinMemoryAcquireInterface(lua_State* L, int index, ZolvinMemoryAcquireState* state)
{
    if (!state)
    {
        return 0;
    }
    FillStubs(state);
    state->callbacks = nullptr;
    memset(&state->info, 0, sizeof(state->info));
    return PluginEntry(__func__, 0, [&] {
        const int top = lua_gettop(L);
        index = Lua::Normalize(L, index);
        ZolvinMemoryCallbackInfo& info = state->info;
        if (!PushSourceProxy(L, index, info))
        {
            return 0;
        }
        const int proxy = lua_gettop(L);
        lua_getfenv(L, proxy);
        lua_rawgeti(L, -1, kInterfaceIndex);
        const ZolvinMemoryInterface* callbacks = static_cast<const ZolvinMemoryInterface*>(lua_touserdata(L, -1));
        lua_rawgeti(L, -2, kIntegerIndex);
        info.extra = static_cast<int>(lua_tointeger(L, -1));
        const size_t ownSize = lua_objlen(L, proxy);
        if (ownSize > 0)
        {
            info.bytes = lua_touserdata(L, proxy);
            info.size = ownSize;
        }
        else
        {
            lua_rawgeti(L, -3, kKeptIndex);
            info.bytes = lua_touserdata(L, -1); // null when it keeps nothing
            info.size = (LUA_TUSERDATA == lua_type(L, -1)) ? lua_objlen(L, -1) : 0;
        }
        lua_settop(L, top);

        info.flag = 0;
        const int result = PluginCallback("getObject", 0, [&] { return callbacks->getObject(L, index, &info); });
        lua_settop(L, top);
        if (0 == result)
        {
            Kel_Log("WARNING: Failed to get object memory\n");
            return 0;
        }
        state->callbacks = callbacks;
        FillFunctions(state);
        return result;
    });
}
