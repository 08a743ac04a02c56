// The renderer's resource queues, its registry of live GPU objects and the
// check of a stream's pointers before replay.
#include "NullRendererFixture.h"

#include "Renderer/FrameBufferObject.h"
#include "Renderer/GPUResourceRegistry.h"
#include "Renderer/MCPUResourceObserver.h"
#include "Renderer/Null/NullGPUResource.h"

#include <random>
#include <set>

using namespace Kel;

namespace KelTest {
namespace {

class ResourceQueueTest : public NullRendererFixture
{
};

const NullGPUResource* Half(const CPUResource* resource)
{
    return static_cast<const NullGPUResource*>(resource->GetGPUResource());
}

TEST_F(ResourceQueueTest, RenderTargetTextureIsCreatedBeforeTheTarget)
{
    Texture* texture = NewTexture(8, 8);
    FrameBufferObject fbo(nullptr, texture);
    Begin();
    renderer.SetFrameBufferObject(&fbo);
    renderer.SetFrameBufferObject(nullptr);
    EXPECT_EQ(0u, Half(texture)->GetCreateCount()); // made at the swap
    Finish();
    ASSERT_EQ(1u, Half(texture)->GetCreateCount());
    ASSERT_EQ(1u, Half(&fbo)->GetCreateCount());
    EXPECT_LT(Half(texture)->GetCreateSequence(), Half(&fbo)->GetCreateSequence());
}

TEST_F(ResourceQueueTest, ACPUResourceDestroyedWhileQueuedIsNotVisitedAtTheSwap)
{
    int32_t live = NullGPUResource::GetLiveCount();
    Begin();
    Texture* doomed = new TextureBitmap(nullptr, 4, 4, Texture::kRGBA, Texture::kLinear);
    renderer.BindTexture(doomed, 0);
    doomed->Invalidate();
    EXPECT_EQ(1, renderer.GetCreateQueueLength());
    EXPECT_EQ(1, renderer.GetUpdateQueueLength());
    delete doomed;
    EXPECT_EQ(0, renderer.GetCreateQueueLength());
    EXPECT_EQ(0, renderer.GetUpdateQueueLength());
    renderer.EndFrame();
    renderer.Swap(); // its GPU half goes here, without its CPU half being read
    EXPECT_EQ(live, NullGPUResource::GetLiveCount());
}

TEST_F(ResourceQueueTest, StreamsNamingDeadGPUObjectsAreRefused)
{
    Program* program = NewProgram();
    Texture* kept = NewTexture();
    Texture* doomed = new TextureBitmap(nullptr, 4, 4, Texture::kRGBA, Texture::kLinear);
    renderer.GetBackBuffer().SetValidateOnExecute(true);
    renderer.GetFrontBuffer().SetValidateOnExecute(true);

    // A frame whose objects all live replays.
    Begin();
    RenderData data = Data(Strip(), program, kept);
    renderer.Insert(&data);
    renderer.EndFrame();
    renderer.Swap();
    EXPECT_TRUE(renderer.GetFrontBuffer().ValidateStream());
    renderer.Render();
    EXPECT_EQ(1u, renderer.GetFrontBuffer().GetExecutedDrawCount());

    // A texture released before the frame that draws it has executed: its
    // GPU half dies at the swap, and the stream would follow a dangling
    // pointer.
    Begin();
    RenderData doomedData = Data(Strip(), program, doomed);
    renderer.Insert(&doomedData);
    renderer.EndFrame();
    delete doomed;
    renderer.Swap();
    EXPECT_FALSE(renderer.GetFrontBuffer().ValidateStream());
    renderer.Render();
    EXPECT_EQ(1u, renderer.GetFrontBuffer().GetRefusedStreamCount());
    EXPECT_EQ(0u, renderer.GetFrontBuffer().GetExecutedDrawCount());
    EXPECT_EQ(0u, renderer.GetFrontBuffer().GetLength()); // dropped, not kept
}

// Releases the GPU half of every resource it watches, as the display does
// when the GL context goes.
class Observer : public MCPUResourceObserver
{
public:
    void ReleaseAllGPUResources() override
    {
        std::set<CPUResource*> all = fResources;
        for (CPUResource* resource : all)
        {
            resource->ReleaseGPUResource();
        }
    }
    void AttachResource(CPUResource& resource) override { fResources.insert(&resource); }
    void DetachResource(CPUResource& resource) override { fResources.erase(&resource); }

    std::set<CPUResource*> fResources;
};

TEST_F(ResourceQueueTest, ReleasedGPUObjectsLeaveTheRegistry)
{
    renderer.SetCPUResourceObserver(new Observer());
    Program* program = NewProgram();
    Begin();
    RenderData data = Data(Strip(), program, NewTexture());
    renderer.Insert(&data);
    renderer.EndFrame();
    EXPECT_LT(0u, renderer.GetResourceRegistry().GetCount());
    renderer.ReleaseGPUResources();
    EXPECT_EQ(0u, renderer.GetResourceRegistry().GetCount());
    EXPECT_FALSE(renderer.GetBackBuffer().ValidateStream());
}

TEST_F(ResourceQueueTest, ScissorIsMappedToWindowPixels)
{
    renderer.BeginFrame(0.f, 0.f, nullptr, 1.f, 1.f);
    renderer.SetViewport(0, 0, 100, 100);
    renderer.SetFrustum(identity, identity);
    renderer.SetScissor(-1, -1, 2, 2);
    Stream stream = Back();
    ASSERT_EQ(27u, stream.ops.back().opcode);
    EXPECT_EQ(std::vector<uint32_t>({0, 0, 100, 100}), stream.ops.back().ints);
    renderer.EndFrame();
}

TEST(GPUResourceRegistryTest, MatchesASetThroughGrowthAndRemoval)
{
    GPUResourceRegistry registry(nullptr);
    std::set<uintptr_t> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; step++)
    {
        // Addresses from a small range, so probes collide and wrap.
        uintptr_t address = 16 * (1 + random() % 700);
        GPUResource* resource = (GPUResource*)address;
        if (random() % 3)
        {
            registry.Add(resource);
            expected.insert(address);
        }
        else
        {
            registry.Remove(resource);
            expected.erase(address);
        }
        if (0 == step % 97)
        {
            for (uintptr_t probe = 16; probe <= 16 * 700; probe += 16)
            {
                ASSERT_EQ(expected.count(probe) > 0, registry.Contains((void*)probe)) << step;
            }
        }
    }
    EXPECT_EQ(expected.size(), registry.GetCount());
}

} // namespace
} // namespace KelTest
