// Method lists packed into method streams: the sorted layout with its
// unaligned 32-byte entries, the lookup, and every refusal with its log
// line, including lists that loop or never end.
#include "PluginTestSupport.h"

#include "PluginInterface/MethodStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace KelTest;
using Kel::MethodStream;

namespace {

// A node with room for any block.
struct Node
{
    // The header comes first, so a node's address is also its header's address, and the block
    // follows it.
    ZolvinObjectParamsHeader header;
    uint8_t block[32];
};

// Do-nothing functions whose addresses are stored in the boolean block, so a byte-for-byte copy
// can be checked.
void Before() {}
void After() {}

class MethodStreams : public PluginLuaTest
{
protected:
    // Chains the nodes with the given ids in order.
    ZolvinObjectParamsHeader* Chain(std::vector<Node>& nodes, const std::vector<unsigned>& ids)
    {
        // Reassigning the vector each time leaves no nodes or links from an earlier call.
        nodes.assign(ids.size(), Node());
        for (size_t i = 0; i < ids.size(); i++)
        {
            // Zeroing the whole node keeps padding and the unused block bytes the same between
            // runs.
            memset(&nodes[i], 0, sizeof(Node));
            nodes[i].header.method = (uint16_t)ids[i];
            nodes[i].header.next = i + 1 < ids.size() ? &nodes[i + 1].header : nullptr;
            // Tags the block's first byte with 0xA0 plus the id (id 7 gives 0xA7), so a test can
            // tell which node's block an entry holds.
            nodes[i].block[0] = (uint8_t)(0xA0 + ids[i]); // marks the block's first byte
        }
        // An empty id list gives a null list, which is the "NULL method list" case.
        return nodes.empty() ? nullptr : &nodes[0].header;
    }

    // The bytes of the stream behind a reference.
    std::string Bytes(int reference)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        // The stream is a userdata, and lua_objlen gives its size in bytes.
        std::string bytes(static_cast<const char*>(lua_touserdata(L, -1)), lua_objlen(L, -1));
        lua_pop(L, 1);
        return bytes;
    }
};

} // namespace

TEST_F(MethodStreams, ListsPackSortedWithTheirBlocksAndTheLookupFindsThem)
{
    std::vector<Node> nodes;
    ZolvinObjectParamsHeader* list = Chain(nodes, { 20, 0, 1, 7 });
    ZolvinObjectBooleanParams booleans = {};
    booleans.before = Before;
    booleans.after = After;
    booleans.earlyResult = 1;
    booleans.closeHandles = 1;
    // The boolean block goes in the first node, id 20.
    memcpy(nodes[0].block, &booleans, sizeof booleans);

    const int top = lua_gettop(L);
    const int reference = ZolvinObjectsBuildMethodStream(L, list);
    ASSERT_GE(reference, 0);
    EXPECT_EQ(top, lua_gettop(L));
    const std::string bytes = Bytes(reference);
    ASSERT_EQ(100u, bytes.size());
    // The stream starts with a count byte (3) and then the ids in ascending order: 1, 7, 20 (octal
    // \24). The id 0 node is left out, so 100 bytes is 4 plus 3 entries of 32.
    EXPECT_EQ(std::string("\3\1\7\24", 4), bytes.substr(0, 4));
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(bytes.data());
    // Entries start right after the id bytes, at 1 + count.
    EXPECT_EQ(stream + 4, MethodStream::Find(stream, 1));
    EXPECT_EQ(0xA1, stream[4]);
    // The second entry starts 32 bytes later and holds id 7's block.
    EXPECT_EQ(0xA7, stream[4 + 32]);
    EXPECT_EQ(nullptr, MethodStream::Find(stream, 2));
    EXPECT_EQ(nullptr, MethodStream::Find(stream, 23));
    ZolvinObjectBooleanParams copied = {};
    // CopyEntry copies into an aligned struct, because stream entries sit at unaligned offsets.
    MethodStream::CopyEntry(MethodStream::Find(stream, 20), 20, &copied);
    EXPECT_EQ(0, memcmp(&booleans, &copied, sizeof copied)) << "the block whole, from an unaligned entry";

    // The stream check: a stream passes; a table without a metatable does not.
    EXPECT_TRUE(MethodStream::PushChecked(L, reference));
    // A passing check leaves the stream on the stack.
    lua_pop(L, 1);
    lua_newtable(L);
    const int table = luaL_ref(L, LUA_REGISTRYINDEX);
    BeginLog();
    EXPECT_FALSE(MethodStream::PushChecked(L, table));
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_NE(std::string::npos, EndLog().find("ERROR: Invalid method stream\n"));

    std::vector<Node> single;
    // With one entry, the header is the count plus one id, so the entry starts at offset 2.
    const int last = ZolvinObjectsBuildMethodStream(L, Chain(single, { 23 }));
    const std::string lastBytes = Bytes(last);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(lastBytes.data()) + 2,
              MethodStream::Find(reinterpret_cast<const uint8_t*>(lastBytes.data()), 23));
}

TEST_F(MethodStreams, BadListsAreRefusedWithTheirMessageAndLeaveTheStack)
{
    std::vector<Node> nodes;
    const struct { std::vector<unsigned> ids; const char* message; } cases[] = {
        { { 1, 24, 2 }, "ERROR: Invalid methods supplied\n" },
        { { 9, 5, 9, 5 }, "ERROR: Method `5` was supplied more than once\n" },
        { { 0, 0 }, "ERROR: No method conversions supplied\n" },
        { {}, "ERROR: NULL method list\n" },
    };
    for (const auto& c : cases)
    {
        const int top = lua_gettop(L);
        BeginLog();
        // Each refused list returns -1, logs its message and leaves the stack at the height it had
        // before.
        EXPECT_EQ(-1, ZolvinObjectsBuildMethodStream(L, Chain(nodes, c.ids)));
        const std::string log = EndLog();
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
        EXPECT_EQ(top, lua_gettop(L));
    }

    // A list that loops, and one longer than any plugin needs, end the walk.
    ZolvinObjectParamsHeader* looped = Chain(nodes, { 1, 2, 3 });
    // The last node points back to the first, so walking the list would never end on its own.
    nodes[2].header.next = looped;
    BeginLog();
    EXPECT_EQ(-1, ZolvinObjectsBuildMethodStream(L, looped));
    EXPECT_NE(std::string::npos, EndLog().find("ERROR: Invalid methods supplied\n"));
    // This is one node more than the limit. Only the first node has a nonzero id.
    std::vector<unsigned> many(ZOLVIN_OBJECTS_MAX_NODES + 1, 0);
    many[0] = 1;
    BeginLog();
    EXPECT_EQ(-1, ZolvinObjectsBuildMethodStream(L, Chain(nodes, many)));
    EXPECT_NE(std::string::npos, EndLog().find("ERROR: Invalid methods supplied\n"));
    many.pop_back();
    // The same list with exactly ZOLVIN_OBJECTS_MAX_NODES nodes is accepted.
    EXPECT_GE(ZolvinObjectsBuildMethodStream(L, Chain(nodes, many)), 0) << "exactly the most nodes";
}
