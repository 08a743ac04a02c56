// The memory interface: proxies over a plugin's bytes, reached through a
// __memory metafield, a Lua string or a lookup encoding, and the functions a
// reader acquires over them.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace KelTest;

namespace {

// The plugin's byte source behind every test proxy.
struct Source
{
    // bytes is what every proxy exposes, and resizes counts Resize calls. refuse makes GetObject
    // answer 0, and throwOnCount makes Count throw.
    std::vector<unsigned char> bytes;
    int resizes = 0;
    bool refuse = false;
    bool throwOnCount = false;
    // What getObject saw.
    ZolvinMemoryCallbackInfo seen;
};

// One shared source, because the callbacks are plain functions that receive only the info block.
// The fixture resets it before each test.
Source sSource;

// Both accessors return the vector's data, so after a Resize grows it they both point at the new
// block.
const unsigned char* Readable(ZolvinMemoryCallbackInfo*) { return sSource.bytes.data(); }
unsigned char* Writeable(ZolvinMemoryCallbackInfo*) { return sSource.bytes.data(); }
// The throw exercises the reader's handling: a throwing callback counts as 0 and is logged.
size_t Count(ZolvinMemoryCallbackInfo*)
{
    if (sSource.throwOnCount)
    {
        throw std::runtime_error("count failed");
    }
    return sSource.bytes.size();
}
// New bytes are filled with 0xEE, and the call always reports success (1).
int Resize(ZolvinMemoryCallbackInfo*, size_t size, int)
{
    ++sSource.resizes;
    sSource.bytes.resize(size, 0xEE);
    return 1;
}
// Returning a + 1 shows that the reader's call reached this callback: 5 gives 6.
uintptr_t AuxiliaryA(ZolvinMemoryCallbackInfo*, uintptr_t a) { return a + 1; }
// The info block is copied so tests can see the bytes, size, words, flag and extra the proxy
// passed. The 7 is returned by ZolvinMemoryAcquireInterface unless refused.
int GetObject(lua_State*, int, ZolvinMemoryCallbackInfo* info)
{
    sSource.seen = *info;
    return sSource.refuse ? 0 : 7;
}

ZolvinMemoryInterface Interface(int dataSize)
{
    ZolvinMemoryInterface i;
    // Zeroing leaves every callback not set below (such as auxiliaryB and auxiliaryC) null.
    // dataSize is the proxy's own storage, and -1 takes the userdata on top instead.
    memset(&i, 0, sizeof(i));
    i.getReadableBytes = Readable;
    i.getWriteableBytes = Writeable;
    i.getByteCount = Count;
    i.resize = Resize;
    i.auxiliaryA = AuxiliaryA;
    i.getObject = GetObject;
    i.dataSize = dataSize;
    return i;
}

class ZolvinMemory : public PluginLuaTest
{
protected:
    // The shared source is reset so that no test sees another test's bytes, counters or flags.
    ZolvinMemory() { sSource = Source(); }

    // A table whose __memory is a new proxy of the interface.
    void PushObjectWithMemory(const ZolvinMemoryInterface& i)
    {
        // The stack holds the object and then its metatable. The new proxy goes into the
        // metatable's __memory field, and setting the metatable leaves only the object.
        lua_newtable(L);
        lua_newtable(L);
        ASSERT_EQ(1, ZolvinMemoryCreateInterface(L, &i));
        lua_setfield(L, -2, "__memory");
        lua_setmetatable(L, -2);
    }
};

} // namespace

TEST_F(ZolvinMemory, IncompleteInterfacesAreRefusedWithTheirWarning)
{
    // Each case removes callbacks from a complete interface. pushNumber puts a non-userdata on top
    // for the dataSize < 0 case.
    const struct { void (*change)(ZolvinMemoryInterface&); bool pushNumber; const char* warning; } cases[] = {
        { [](ZolvinMemoryInterface& i) { i.getReadableBytes = nullptr; i.getWriteableBytes = nullptr; }, false,
          "WARNING: Interface must have either `getReadableBytes()` or `getWriteableBytes()` callback (or both)\n" },
        { [](ZolvinMemoryInterface& i) { i.getByteCount = nullptr; i.getObject = nullptr; }, false,
          "WARNING: Interface must have `getByteCount()` callback\n" },
        { [](ZolvinMemoryInterface& i) { i.getObject = nullptr; }, false, "WARNING: Interface must have `getObject()`\n" },
        { [](ZolvinMemoryInterface& i) { i.dataSize = -1; }, true,
          "WARNING: `dataSize` < 0 but item on top of stack is not a userdata\n" },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        if (c.pushNumber)
        {
            lua_pushinteger(L, 1);
        }
        ZolvinMemoryInterface i = Interface(0);
        c.change(i);
        BeginLog();
        EXPECT_EQ(0, ZolvinMemoryCreateInterface(L, &i));
        const std::string log = EndLog();
        EXPECT_NE(std::string::npos, log.find(c.warning)) << log;
        // A refused interface pushes nothing and leaves the number where it was.
        EXPECT_EQ(c.pushNumber ? 1 : 0, lua_gettop(L));
    }
    BeginLog();
    EXPECT_EQ(0, ZolvinMemoryCreateInterface(L, nullptr));
    EndLog();
}

TEST_F(ZolvinMemory, AProxysOwnStorageStartsZeroedAndReachesTheInfoBlock)
{
    // Leave freed blocks of the proxy's size full of garbage, so that
    // uninitialised storage would show.
    for (int n = 0; n < 64; ++n)
    {
        // 64 blocks of 64 bytes are filled with 0xAB and freed, so storage reused without being
        // cleared would show 0xAB.
        memset(lua_newuserdata(L, 64), 0xAB, 64);
        lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);

    // A dataSize of 64 gives the proxy 64 bytes of its own storage.
    PushObjectWithMemory(Interface(64));
    ZolvinMemoryAcquireState state;
    EXPECT_EQ(7, ZolvinMemoryAcquireInterface(L, -1, &state)); // getObject's own result
    EXPECT_EQ(1, lua_gettop(L));
    ASSERT_NE(nullptr, sSource.seen.bytes);
    EXPECT_EQ(64u, sSource.seen.size);
    EXPECT_EQ(0u, sSource.seen.words[0]); // found through __memory
    EXPECT_EQ(0, sSource.seen.flag);
    EXPECT_EQ(0, sSource.seen.extra);
    const unsigned char* storage = static_cast<const unsigned char*>(sSource.seen.bytes);
    EXPECT_EQ(std::vector<unsigned char>(64, 0), std::vector<unsigned char>(storage, storage + 64));
    // The reader's info points at the same storage getObject saw.
    EXPECT_EQ(static_cast<const void*>(state.info.bytes), sSource.seen.bytes);

    // dataSize < 0 keeps the userdata on top: its block, its size.
    lua_settop(L, 0);
    void* kept = lua_newuserdata(L, 24);
    ZolvinMemoryInterface keeping = Interface(-1);
    ASSERT_EQ(1, ZolvinMemoryCreateInterface(L, &keeping));
    EXPECT_EQ(1, lua_gettop(L)); // the userdata went into the proxy
    lua_newtable(L);
    lua_newtable(L);
    // The proxy at index 1 becomes __memory of a new object's metatable. It is also still at index
    // 1.
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__memory");
    lua_setmetatable(L, -2);
    // The proxy holds the userdata, so the collection must leave the block and its 24-byte size in
    // place.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_NE(0, ZolvinMemoryAcquireInterface(L, -1, &state));
    EXPECT_EQ(kept, state.info.bytes);
    EXPECT_EQ(24u, state.info.size);
}

TEST_F(ZolvinMemory, ReadersGetTheProvidersFunctionsAndStubsForWhatIsMissing)
{
    sSource.bytes = { 1, 2, 3, 4 };
    PushObjectWithMemory(Interface(0));
    ZolvinMemoryAcquireState state;
    ASSERT_NE(0, ZolvinMemoryAcquireInterface(L, 1, &state));
    EXPECT_EQ(4u, state.getByteCount(&state));
    EXPECT_EQ(sSource.bytes.data(), state.getReadableBytes(&state));
    EXPECT_EQ(sSource.bytes.data(), state.getWriteableBytes(&state));
    EXPECT_EQ(6u, state.auxiliaryA(&state, 5));
    // auxiliaryB was left null by Interface, so the reader gets a stub that answers 0.
    EXPECT_EQ(0, state.auxiliaryB(&state, 1, 2)); // the provider has none
    EXPECT_EQ(nullptr, state.info.bytes);          // no storage, nothing kept
    ASSERT_NE(nullptr, state.callbacks);
    EXPECT_EQ(GetObject, state.callbacks->getObject);

    // copyBytesTo: what there is, then zeros unless asked not to.
    const struct { size_t size; int noZeroFill; std::vector<unsigned char> bytes; std::vector<unsigned char> expected; } cases[] = {
        { 10, 0, { 1, 2, 3, 4 }, { 1, 2, 3, 4, 0, 0, 0, 0, 0, 0 } },
        { 10, 1, { 1, 2, 3, 4 }, { 1, 2, 3, 4, 9, 9, 9, 9, 9, 9 } },
        { 10, 0, {}, std::vector<unsigned char>(10, 0) },
        { 2, 0, { 1, 2, 3, 4 }, { 1, 2 } },
    };
    for (const auto& c : cases)
    {
        sSource.bytes = c.bytes;
        std::vector<unsigned char> out(c.size, 9);
        state.copyBytesTo(&state, out.data(), out.size(), c.noZeroFill);
        EXPECT_EQ(c.expected, out);
    }

    // Asking for more than there is resizes first.
    sSource.bytes = { 1, 2 };
    // Only 2 bytes exist, so asking for 6 calls Resize once, which pads with 0xEE to 6.
    const unsigned char* bytes = state.getReadableBytesOfSize(&state, 6);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(1, sSource.resizes);
    EXPECT_EQ(6u, state.getByteCount(&state));
    // 3 is no more than the 6 bytes now held, so no further resize happens.
    EXPECT_NE(nullptr, state.getWriteableBytesOfSize(&state, 3)); // enough already
    EXPECT_EQ(1, sSource.resizes);

    // Without resize, more than there is gives null.
    ZolvinMemoryInterface fixed = Interface(0);
    fixed.resize = nullptr;
    fixed.getWriteableBytes = nullptr;
    lua_settop(L, 0);
    PushObjectWithMemory(fixed);
    ASSERT_NE(0, ZolvinMemoryAcquireInterface(L, 1, &state));
    EXPECT_EQ(nullptr, state.getReadableBytesOfSize(&state, 100));
    // The 6 bytes left by the earlier resize still satisfy a request for 6.
    EXPECT_NE(nullptr, state.getReadableBytesOfSize(&state, 6));
    EXPECT_EQ(nullptr, state.getWriteableBytes(&state));
    EXPECT_EQ(0, state.resize(&state, 100, 0));

    // A throwing callback counts as giving nothing, and is logged.
    sSource.throwOnCount = true;
    BeginLog();
    EXPECT_EQ(0u, state.getByteCount(&state));
    const std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: getByteCount: plugin callback stopped by std::runtime_error: count failed")) << log;
}

TEST_F(ZolvinMemory, ValuesWithoutMemoryAndRefusingProvidersGiveStubs)
{
    ZolvinMemoryAcquireState state;
    // Every function of a failed acquire must be a stub giving null or 0. copyBytesTo must write
    // nothing, so out stays 5.
    auto expectStubs = [&](const char* what) {
        EXPECT_EQ(nullptr, state.callbacks) << what;
        EXPECT_EQ(nullptr, state.getReadableBytes(&state)) << what;
        EXPECT_EQ(nullptr, state.getReadableBytesOfSize(&state, 1)) << what;
        EXPECT_EQ(nullptr, state.getWriteableBytes(&state)) << what;
        EXPECT_EQ(nullptr, state.getWriteableBytesOfSize(&state, 1)) << what;
        EXPECT_EQ(0u, state.getByteCount(&state)) << what;
        EXPECT_EQ(0, state.resize(&state, 1, 1)) << what;
        EXPECT_EQ(0u, state.auxiliaryA(&state, 1)) << what;
        EXPECT_EQ(0, state.auxiliaryC(&state, 1, 1)) << what;
        unsigned char out[2] = { 5, 5 };
        state.copyBytesTo(&state, out, sizeof(out), 0);
        EXPECT_EQ(5, out[0]) << what;
    };

    int anything = 0;
    // Values that carry no memory. The encoding is a lookup value with no bound slot, and it must
    // fail quietly as well.
    const struct { const char* what; void (*push)(lua_State*, int*); } values[] = {
        { "number", [](lua_State* S, int*) { lua_pushinteger(S, 5); } },
        { "table", [](lua_State* S, int*) { lua_newtable(S); } },
        { "light userdata", [](lua_State* S, int* p) { lua_pushlightuserdata(S, p); } },
        { "unbound encoding", [](lua_State* S, int*) { lua_pushlightuserdata(S, reinterpret_cast<void*>(uintptr_t(0x8001 | (7 << 2)))); } },
        { "__memory not a proxy", [](lua_State* S, int*) {
              // newproxy exists in Lua 5.1, with a table as the fallback; either way __memory
              // holds no proxy made by ZolvinMemoryCreateInterface.
              luaL_dostring(S, "return setmetatable( {}, { __memory = newproxy and newproxy() or {} } )"); } },
    };
    for (const auto& v : values)
    {
        lua_settop(L, 0);
        v.push(L, &anything);
        BeginLog();
        EXPECT_EQ(0, ZolvinMemoryAcquireInterface(L, 1, &state)) << v.what;
        // None of these values logs anything; only a refusing provider warns.
        EXPECT_EQ("", EndLog()) << v.what;
        EXPECT_EQ(1, lua_gettop(L)) << v.what;
        expectStubs(v.what);
    }

    // With refuse set, GetObject answers 0, and the acquire fails with a warning.
    sSource.refuse = true;
    lua_settop(L, 0);
    PushObjectWithMemory(Interface(0));
    BeginLog();
    EXPECT_EQ(0, ZolvinMemoryAcquireInterface(L, 1, &state));
    EXPECT_NE(std::string::npos, EndLog().find("WARNING: Failed to get object memory\n"));
    expectStubs("refused");
}

TEST_F(ZolvinMemory, StringsAreReadOnlyMemory)
{
    // 10 bytes with an embedded NUL. They are readable in full, but not writeable and not growable
    // past 10.
    lua_pushlstring(L, "bytes\0here", 10);
    ZolvinMemoryAcquireState state;
    ASSERT_NE(0, ZolvinMemoryAcquireInterface(L, -1, &state));
    EXPECT_EQ(10u, state.getByteCount(&state));
    EXPECT_EQ(0, memcmp("bytes\0here", state.getReadableBytes(&state), 10));
    EXPECT_EQ(nullptr, state.getWriteableBytes(&state));
    EXPECT_EQ(nullptr, state.getReadableBytesOfSize(&state, 11));
    EXPECT_EQ(1, lua_gettop(L));
}

TEST_F(ZolvinMemory, LookupSlotsBindReleaseAndDeliverTheWholeContext)
{
    const ZolvinMemoryInterface i = Interface(0);
    // id starts at 0xFFFF so each successful bind must overwrite it.
    uint16_t id = 0xFFFF;
    lua_pushinteger(L, 1);
    EXPECT_EQ(0, ZolvinMemoryBindLookupSlot(L, &id)); // not a proxy: left in place
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);

    // Binds fill the slots 0, 1, 2 and so on in order, each taking the proxy off the stack.
    for (int n = 0; n < ZOLVIN_MEMORY_LOOKUP_SLOTS; ++n)
    {
        ASSERT_EQ(1, ZolvinMemoryCreateInterface(L, &i));
        ASSERT_EQ(1, ZolvinMemoryBindLookupSlot(L, &id));
        ASSERT_EQ(n, id);
    }
    EXPECT_EQ(0, lua_gettop(L));
    // One more proxy beyond the last slot: the bind fails but still pops it.
    ASSERT_EQ(1, ZolvinMemoryCreateInterface(L, &i));
    BeginLog();
    EXPECT_EQ(0, ZolvinMemoryBindLookupSlot(L, &id));
    EXPECT_NE(std::string::npos, EndLog().find("WARNING: Lookup slots all bound\n"));
    EXPECT_EQ(0, lua_gettop(L)); // the proxy is popped

    // A released slot is bound again, also below the last one.
    EXPECT_EQ(1, ZolvinMemoryReleaseLookupSlot(L, 17));
    BeginLog();
    EXPECT_EQ(0, ZolvinMemoryReleaseLookupSlot(L, 17));
    EXPECT_NE(std::string::npos, EndLog().find("WARNING: Attempt to release lookup slot 17, but not bound\n"));
    BeginLog();
    EXPECT_EQ(0, ZolvinMemoryPushLookupEncoding(L, 17, 5));
    EXPECT_NE(std::string::npos, EndLog().find("WARNING: Attempt to push lookup encoding (context = 5), but id = 17 not bound\n"));
    EXPECT_EQ(0, lua_gettop(L));
    // The next bind takes 17, the free slot, although the slots above it are still bound.
    ASSERT_EQ(1, ZolvinMemoryCreateInterface(L, &i));
    EXPECT_EQ(1, ZolvinMemoryBindLookupSlot(L, &id));
    EXPECT_EQ(17, id);

    // The context arrives whole, not cut to 16 bits.
    const uint32_t contexts[] = { 0, 4464, 70000, 0xFFFFFFFFu };
    for (uint32_t context : contexts)
    {
        // This succeeds, so id 4094 was bound by the loop above.
        ASSERT_EQ(1, ZolvinMemoryPushLookupEncoding(L, 4094, context));
        ZolvinMemoryAcquireState state;
        ASSERT_NE(0, ZolvinMemoryAcquireInterface(L, -1, &state)) << context;
        // words[0] is 1 for a lookup encoding, where __memory gave 0. words[1] is the slot id and
        // words[2] the context, and getObject saw the same.
        EXPECT_EQ(1u, state.info.words[0]);
        EXPECT_EQ(4094u, state.info.words[1]);
        EXPECT_EQ(context, state.info.words[2]);
        EXPECT_EQ(sSource.seen.words[2], state.info.words[2]);
        lua_pop(L, 1);
    }
    // The slot keeps its proxy alive through collections.
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_EQ(1, ZolvinMemoryPushLookupEncoding(L, 3, 1));
    ZolvinMemoryAcquireState state;
    EXPECT_NE(0, ZolvinMemoryAcquireInterface(L, -1, &state));
    EXPECT_EQ(3u, state.info.words[1]);
}
