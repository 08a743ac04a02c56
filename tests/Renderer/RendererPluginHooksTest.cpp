// Plugin custom commands, state blocks, program-bound callbacks and vertex
// writers, with the checked handles their callbacks receive.
#include "NullRendererFixture.h"

#include "Renderer/ShaderResource.h"

#include "Core/HandleScope.h"

#include <cstring>
#include <string>

using namespace Kel;

namespace KelTest {
namespace {

// One state-block callback: the tag passed as user data, the block's new and previous bytes, the
// restore flag, and whether both handles resolved to their proper types.
struct BlockCall
{
    uint32_t block; // user data
    std::vector<uint8_t> now;
    std::vector<uint8_t> before;
    int restore;
    bool handlesResolve;
};
// Callbacks are plain functions, so they record into globals, which the fixture constructor
// clears.
std::vector<BlockCall> sBlockCalls;
// Holds the command id plus 1, so 0 can mean none.
uint16_t sIssueOnChange = 0; // command id issued by a block's callback, 0: none

void OnBlockChange(ZolvinHandle commandBuffer, ZolvinHandle renderer, const void* now,
                   const void* before, unsigned int size, int restore, void* userData)
{
    BlockCall call;
    // The tag given to AddBlock comes back as userData.
    call.block = (uint32_t)(uintptr_t)userData;
    call.now.assign((const uint8_t*)now, (const uint8_t*)now + size);
    call.before.assign((const uint8_t*)before, (const uint8_t*)before + size);
    call.restore = restore;
    Renderer* r = HandleScope::Resolve<Renderer>(renderer, RendererHandleType());
    // This is true only if the renderer handle resolves as a renderer and the buffer handle as a
    // command buffer. The renderer handle must also fail under the command-buffer type.
    call.handlesResolve =
        r && HandleScope::Resolve(commandBuffer, CommandBufferHandleType()) &&
        !HandleScope::Resolve(renderer, CommandBufferHandleType()); // types are checked
    sBlockCalls.push_back(call);
    // Commands are issued only on commits (restore 0), never on the frame-end restore. The stored
    // id is 1-based while IssueCustomCommand takes a 0-based index.
    if (r && sIssueOnChange && 0 == restore)
    {
        r->IssueCustomCommand(sIssueOnChange - 1, now, size);
    }
}

std::vector<std::string> sExecuted;
ZolvinHandle sKeptHandle = 0;

void OnExecute(ZolvinHandle commandBuffer, const uint8_t* payload, unsigned int size)
{
    sExecuted.emplace_back((const char*)payload, size);
    // The handle is kept to show later that it no longer resolves.
    sKeptHandle = commandBuffer;
}

class RendererPluginHooks : public NullRendererFixture
{
protected:
    RendererPluginHooks()
    {
        // Clears the globals so that callbacks from one test cannot leak into the next.
        sBlockCalls.clear();
        sExecuted.clear();
        sIssueOnChange = 0;
    }

    uint16_t AddBlock(uint32_t size, const void* defaults, uint32_t tag)
    {
        ZolvinStateBlock block = {size, defaults, (void*)(uintptr_t)tag, &OnBlockChange, nullptr, 0};
        // Returns the block's 1-based id, or 0 when the block is refused.
        return renderer.AddStateBlock(block);
    }

    void Write(uint16_t id, const std::vector<uint8_t>& bytes)
    {
        uint8_t* current = nullptr;
        uint32_t size = 0;
        // GetStateBlockInfo takes a 0-based index. The true asks for writable bytes, and the copy
        // is capped at the block's size.
        ASSERT_TRUE(renderer.GetStateBlockInfo(id - 1, current, size, true));
        memcpy(current, bytes.data(), bytes.size() < size ? bytes.size() : size);
    }

    std::vector<uint8_t> Read(uint16_t id)
    {
        uint8_t* current = nullptr;
        uint32_t size = 0;
        // false reads the bytes without marking the block written.
        EXPECT_TRUE(renderer.GetStateBlockInfo(id - 1, current, size, false));
        return std::vector<uint8_t>(current, current + size);
    }

    void DrawOnce()
    {
        // Every draw uses a fresh four-vertex strip with the same program and texture.
        RenderData data = Data(Strip(), program, texture);
        renderer.Insert(&data);
    }

    Texture* texture = NewTexture();
    Program* program = NewProgram();
};

TEST_F(RendererPluginHooks, StateBlocksStartFromTheirDefaults)
{
    const uint8_t defaults[3] = {7, 8, 9};
    // Null defaults give zeroed bytes; given defaults are copied.
    EXPECT_EQ(1, AddBlock(4, nullptr, 1));
    EXPECT_EQ(2, AddBlock(3, defaults, 2));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), Read(1));
    EXPECT_EQ(std::vector<uint8_t>({7, 8, 9}), Read(2));

    ZolvinStateBlock empty = {0, nullptr, nullptr, &OnBlockChange, nullptr, 0};
    // A zero-size block is refused with id 0.
    EXPECT_EQ(0, renderer.AddStateBlock(empty));
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // Index 2 would be a third block, and that block was refused.
    EXPECT_FALSE(renderer.GetStateBlockInfo(2, bytes, size, false));
}

TEST_F(RendererPluginHooks, WrittenBlocksAreCommittedAtTheNextDrawInOrder)
{
    uint16_t a = AddBlock(2, nullptr, 1);
    uint16_t b = AddBlock(1, nullptr, 2);
    Begin();
    DrawOnce();
    Write(b, {5});
    // b is written before a, yet the callbacks come in block order, a first.
    Write(a, {1, 2});
    Read(a); // a read in between does not hide the writes
    // Writes stay pending until the next draw.
    EXPECT_TRUE(sBlockCalls.empty());
    DrawOnce();
    ASSERT_EQ(2u, sBlockCalls.size());
    EXPECT_EQ(1u, sBlockCalls[0].block);
    EXPECT_EQ(std::vector<uint8_t>({1, 2}), sBlockCalls[0].now);
    EXPECT_EQ(std::vector<uint8_t>({0, 0}), sBlockCalls[0].before);
    EXPECT_EQ(0, sBlockCalls[0].restore);
    EXPECT_TRUE(sBlockCalls[0].handlesResolve);
    EXPECT_EQ(2u, sBlockCalls[1].block);

    // The same bytes again are no change.
    sBlockCalls.clear();
    // Rewriting the committed bytes is no change, so no callback fires.
    Write(a, {1, 2});
    DrawOnce();
    EXPECT_TRUE(sBlockCalls.empty());

    // The frame's end returns both to their defaults.
    Stream stream = Finish();
    ASSERT_EQ(2u, sBlockCalls.size());
    EXPECT_EQ(1, sBlockCalls[0].restore);
    EXPECT_EQ(std::vector<uint8_t>({0, 0}), sBlockCalls[0].now);
    EXPECT_EQ(std::vector<uint8_t>({1, 2}), sBlockCalls[0].before);
    EXPECT_EQ(std::vector<uint8_t>({0, 0}), Read(a));
    // Three inserts, two draws: the block commit splits the batch, and the last insert changes
    // nothing.
    EXPECT_EQ(2u, Draws(stream).size());

    // A frame without writes makes no callbacks.
    sBlockCalls.clear();
    Begin();
    DrawOnce();
    Finish();
    EXPECT_TRUE(sBlockCalls.empty());
}

TEST_F(RendererPluginHooks, BytesWrittenAfterTheLastDrawDoNotLeakIntoTheNextFrame)
{
    uint16_t block = AddBlock(1, nullptr, 1);
    Begin();
    DrawOnce();
    // This write follows the last draw, so it is never committed. No commit or restore callback
    // fires, and the frame end leaves the block at its default.
    Write(block, {9});
    Finish();
    EXPECT_EQ(std::vector<uint8_t>({0}), Read(block));
    Begin();
    DrawOnce();
    Finish();
    EXPECT_TRUE(sBlockCalls.empty());
}

TEST_F(RendererPluginHooks, CommandsIssuedByABlockCallbackPrecedeTheDraw)
{
    ZolvinCommand command = {&OnExecute, nullptr};
    // The block callback will issue this command when the block commits.
    sIssueOnChange = renderer.AddCustomCommand(command);
    uint16_t block = AddBlock(3, nullptr, 1);
    Begin();
    Write(block, {'a', 'b', 'c'});
    DrawOnce();
    Stream stream = Finish();
    std::vector<std::string> texts = Texts(stream, false);
    auto command0 = std::find(texts.begin(), texts.end(), "Command0(3)");
    auto draw = std::find(texts.begin(), texts.end(), "Draw(5,0,5)");
    ASSERT_NE(texts.end(), command0);
    // The custom command recorded by the block callback sits before the draw in the stream.
    EXPECT_LT(command0, draw);
    // Replay ran the command once with the bytes the block held.
    EXPECT_EQ(std::vector<std::string>({"abc"}), sExecuted);
    // The handle a reader kept does not resolve after its call.
    EXPECT_EQ(nullptr, HandleScope::Resolve(sKeptHandle, CommandBufferHandleType()));
}

TEST_F(RendererPluginHooks, CommandsAreKnownToBothBuffers)
{
    // Nothing is registered yet, so issuing fails.
    EXPECT_FALSE(renderer.IssueCustomCommand(0, "x", 1)); // nothing registered
    ZolvinCommand command = {&OnExecute, nullptr};
    for (int frame = 0; frame < 3; frame++)
    {
        Begin();
        if (1 == frame)
        {
            // Registered mid-frame and issued at once; that frame's replay still runs it.
            ASSERT_EQ(1, renderer.AddCustomCommand(command)); // usable at once
        }
        if (frame >= 1)
        {
            EXPECT_TRUE(renderer.IssueCustomCommand(0, "go", 2));
        }
        Finish();
    }
    // Frames 1 and 2 each ran the command once.
    EXPECT_EQ(std::vector<std::string>({"go", "go"}), sExecuted);
    EXPECT_FALSE(renderer.IssueCustomCommand(1, "x", 1)); // an id never registered
}

uint32_t sProgramBoundCalls = 0;
void* sProgramBoundData = nullptr;
uint16_t sBlockToWrite = 0;

// Writes 42 into the block under test, which then commits before the draw.
void OnProgramBound(ZolvinHandle rendererHandle, void* userData)
{
    ++sProgramBoundCalls;
    sProgramBoundData = userData;
    Renderer* renderer = HandleScope::Resolve<Renderer>(rendererHandle, RendererHandleType());
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (renderer && sBlockToWrite && renderer->GetStateBlockInfo(sBlockToWrite - 1, bytes, size, true))
    {
        bytes[0] = 42;
    }
}

TEST_F(RendererPluginHooks, ProgramBoundCallbackRunsAtEachNewBindAndItsBlocksApplyToTheDraw)
{
    sProgramBoundCalls = 0;
    sBlockToWrite = AddBlock(1, nullptr, 9);
    // The record starts with its size (96) as 8 bytes, then the program-bound callback pointer,
    // and is zero elsewhere.
    uint8_t record[96] = {};
    uint64_t size = 96;
    memcpy(record, &size, 8);
    void (*callback)(ZolvinHandle, void*) = &OnProgramBound;
    memcpy(record + 8, &callback, sizeof(callback));
    Program* effectProgram = new Program(nullptr);
    ShaderResource resource(effectProgram, kCategoryDefault);
    ASSERT_TRUE(resource.SetDataTypeCallbacks(record));

    int block = 0;
    Begin();
    RenderData data = Data(Strip(), effectProgram, texture);
    // The shader data pointer passed here reaches the callback as its userData.
    renderer.Insert(&data, &block);
    ASSERT_EQ(1u, sProgramBoundCalls);
    EXPECT_EQ(&block, sProgramBoundData);
    // The block written inside the callback is committed before this same insert ends.
    ASSERT_EQ(1u, sBlockCalls.size()); // committed within the same insert
    EXPECT_EQ(std::vector<uint8_t>({42}), sBlockCalls[0].now);

    renderer.Insert(&data, &block); // same program: no new bind
    renderer.Insert(&data);         // no shader data: no callback
    EXPECT_EQ(1u, sProgramBoundCalls);
    Finish();
    // Reset so OnProgramBound writes nothing in later tests.
    sBlockToWrite = 0;
}

// Writes a constant into the x of every vertex.
void WriteX(void* destination, const void* source, const GeometryWriter::Layout* layout,
            uint32_t, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
    {
        // Copies one float from source into each destination vertex, stepping by the destination
        // stride.
        memcpy((uint8_t*)destination + i * layout->destinationStride, source, 4);
    }
}

TEST_F(RendererPluginHooks, GeometryWritersReplaceComponentsWithinTheirScope)
{
    float x = 99.f;
    GeometryWriter writer = {&x, &WriteX, GeometryWriter::kX, 0, 0, 1, 1};
    // Adding outside a writer scope fails and leaves the single installed writer.
    EXPECT_FALSE(renderer.AddGeometryWriter(writer, false));
    ASSERT_EQ(1, renderer.GetGeometryWriters().Length());

    Begin();
    for (int scope = 0; scope < 2; scope++)
    {
        // Writers added inside this scope are dropped when it ends.
        Renderer::GeometryWriterRAII open(renderer);
        ASSERT_TRUE(renderer.AddGeometryWriter(writer, false));
        DrawOnce();
    }
    // Both scopes are over: the installed writer copies whole vertices again.
    RenderData data = Data(Strip(50), program, NewTexture());
    renderer.Insert(&data);
    Finish();

    ASSERT_EQ(1, renderer.GetGeometryWriters().Length());
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    // Each four-vertex strip fills six batch slots, with its first and last vertices repeated,
    // hence y 0, 0, 1, 0, 1, 1.
    const float ys[] = {0, 0, 1, 0, 1, 1}; // the other components are copied
    for (int i = 0; i < 12; i++)
    {
        EXPECT_EQ(99.f, v[i].x) << i;
        EXPECT_EQ(ys[i % 6], v[i].y) << i;
    }
    const float xs[] = {50, 50, 51, 52, 53, 53};
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(xs[i], v[12 + i].x) << i;
    }
}

TEST_F(RendererPluginHooks, APaintsWritersServeOnlyItsOwnDraws)
{
    // A paint's writers replace the list for its draws; the next draw
    // without writers copies whole vertices again, also when it joins the
    // same strip.
    float x = 99.f;
    // The copy writer brings over whole vertices, then the second writer replaces x.
    const GeometryWriter writers[] = {GeometryWriter::CopyGeometryWriter(),
                                      {&x, &WriteX, GeometryWriter::kX, 0, 0, 1, 1}};
    Texture* texture = NewTexture();
    Begin();
    for (int round = 0; round < 2; round++)
    {
        renderer.SetGeometryWriters(writers, 2);
        RenderData written = Data(Strip(0), program, texture);
        renderer.Insert(&written);
        // A null list with count 0 restores the default writers.
        renderer.SetGeometryWriters(nullptr, 0);
        RenderData plain = Data(Strip(50), program, texture);
        renderer.Insert(&plain);
    }
    Stream stream = Finish();

    // All four inserts share program and texture, so they merge into one draw of 24 vertices.
    ASSERT_EQ(1u, Draws(stream).size());
    ASSERT_EQ(1, renderer.GetGeometryWriters().Length());
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    const float xs[] = {99, 99, 99, 99, 99, 99, 50, 50, 51, 52, 53, 53};
    const float ys[] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 24; i++)
    {
        EXPECT_EQ(xs[i % 12], v[i].x) << i;
        EXPECT_EQ(ys[i % 6], v[i].y) << i;
    }
}

TEST_F(RendererPluginHooks, HandlesResolveOnlyInTheirScopeAndType)
{
    int object = 0;
    HandleScope::Handle kept = 0;
    {
        HandleScope scope;
        HandleScope::Handle handles[HandleScope::kNumSlots];
        for (auto& handle : handles)
        {
            // A handle resolves only under the type it was added with.
            handle = scope.Add(&object, RenderDataHandleType());
            EXPECT_EQ(&object, HandleScope::Resolve(handle, RenderDataHandleType()));
            EXPECT_EQ(nullptr, HandleScope::Resolve(handle, ShaderHandleType()));
        }
        // With all kNumSlots used, Add returns 0.
        EXPECT_EQ(0u, scope.Add(&object, RenderDataHandleType())); // all slots used
        kept = handles[0];
    }
    HandleScope later; // may lie at the same address
    later.Add(&object, RenderDataHandleType());
    // A handle from an ended scope stays dead even if a new scope takes the same address; 0 never
    // resolves.
    EXPECT_EQ(nullptr, HandleScope::Resolve(kept, RenderDataHandleType()));
    EXPECT_EQ(nullptr, HandleScope::Resolve(0, RenderDataHandleType()));
}

} // namespace
} // namespace KelTest
