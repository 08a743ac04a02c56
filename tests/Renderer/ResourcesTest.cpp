/*
 * Tests the renderer's CPU-side resource bookkeeping through a fake renderer whose GPU halves
 * append each call to the global gCalls string, so each test compares the logged sequence with the
 * expected one. FakeRenderer gives every resource a FakeGPUResource except uniforms, which get
 * none. Observer appends attach, detach and release events to a string the test owns. The fixture
 * clears gCalls before each test. The remaining tests build textures, uniforms and frame buffer
 * objects directly to check their types, sizes, defaults and storage bounds.
 */
#include "Renderer/CPUResource.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/GPUResource.h"
#include "Renderer/MCPUResourceObserver.h"
#include "Renderer/Renderer.h"
#include "Renderer/TextureBitmap.h"
#include "Renderer/TextureVolatile.h"
#include "Renderer/Uniform.h"
#include "Renderer/VideoTexture.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kel;

namespace {

// Every GPU-side call, in order, as "Create", "Update", "Destroy", "~".
std::string gCalls;

// Each override logs one word, and the destructor logs "~ ", so a deletion shows up right after
// its Destroy.
struct FakeGPUResource : GPUResource
{
    void Create(CPUResource*) override { gCalls += "Create "; }
    void Update(CPUResource*) override { gCalls += "Update "; }
    void Destroy() override { gCalls += "Destroy "; }
    ~FakeGPUResource() override { gCalls += "~ "; }
};

struct FakeRenderer : Renderer
{
    FakeRenderer() : Renderer(nullptr) {}
    GPUResource* Create(const CPUResource* resource) override
    {
        // Returning null for uniforms lets the tests check that a type with no GPU half never
        // enters the create queue.
        return CPUResource::kUniform == resource->GetType() ? nullptr : new FakeGPUResource;
    }
};

// Several instances can share one log, as the renderer's observer and the test's own one do below.
struct Observer : MCPUResourceObserver
{
    std::string* log;
    explicit Observer(std::string* l) : log(l) {}
    void ReleaseAllGPUResources() override { *log += "ReleaseAll "; }
    void AttachResource(CPUResource&) override { *log += "Attach "; }
    void DetachResource(CPUResource&) override { *log += "Detach "; }
};

struct ResourceQueues : testing::Test
{
    // gCalls outlives every test, so without this each expected sequence would carry the previous
    // test's calls.
    void SetUp() override { gCalls.clear(); }
    FakeRenderer renderer;
};

TEST_F(ResourceQueues, InvalidationsQueueOneUpdateEachOnceOnTheGPU)
{
    TextureVolatile texture(nullptr, 8, 8, Texture::kRGBA, Texture::kLinear,
                            Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap);
    // Before QueueCreate there is no GPU half, so neither Invalidate nor the setter queues an
    // update.
    texture.Invalidate(); // no GPU half yet: nothing to refresh
    texture.SetFilter(Texture::kNearest);
    EXPECT_EQ(0, renderer.GetUpdateQueueLength());

    // The renderer and the GPU half are set at once, but the logged Create only comes at
    // ProcessResourceQueues, after which the two queued updates run: "Create Update Update ".
    renderer.QueueCreate(&texture);
    EXPECT_EQ(&renderer, texture.GetRenderer());
    ASSERT_NE(nullptr, texture.GetGPUResource());

    texture.Invalidate();
    texture.SetWrapX(Texture::kRepeatWrap); // exactly one update per setter
    EXPECT_EQ(Texture::kRepeatWrap, texture.GetWrapX());
    renderer.ProcessResourceQueues();
    EXPECT_EQ("Create Update Update ", gCalls);
    EXPECT_EQ(0, renderer.GetCreateQueueLength());
    EXPECT_EQ(0, renderer.GetUpdateQueueLength());

    // Uniforms never get a GPU half, however often they are asked.
    Uniform uniform(nullptr, Uniform::kVec2);
    // Asking twice still leaves the create queue empty and the GPU half null.
    renderer.QueueCreate(&uniform);
    renderer.QueueCreate(&uniform);
    EXPECT_EQ(nullptr, uniform.GetGPUResource());
    EXPECT_EQ(0, renderer.GetCreateQueueLength());
}

TEST_F(ResourceQueues, DyingResourcesHandTheirGPUHalfToTheNextSwap)
{
    {
        VideoTexture video(nullptr);
        renderer.QueueCreate(&video);
        renderer.ProcessResourceQueues();
        // Changing the source of a live video texture queues one update.
        video.SetSource(kCameraFront);
        EXPECT_EQ(1, renderer.GetUpdateQueueLength());
        renderer.ProcessResourceQueues();
    }
    // When the texture leaves scope, its GPU half is only queued for destruction, so nothing is
    // logged until the next ProcessResourceQueues runs Destroy and then the delete.
    EXPECT_EQ("Create Update ", gCalls);
    EXPECT_EQ(1, renderer.GetDestroyQueueLength());
    renderer.ProcessResourceQueues();
    EXPECT_EQ("Create Update Destroy ~ ", gCalls);

    // A resource never drawn dies without involving the renderer.
    gCalls.clear();
    {
        // This bitmap was never queued, so it has no GPU half and its destructor adds nothing to
        // the destroy queue.
        TextureBitmap bitmap(nullptr, 2, 2, Texture::kRGBA, Texture::kLinear);
    }
    EXPECT_EQ(0, renderer.GetDestroyQueueLength());
    EXPECT_EQ("", gCalls);
}

TEST_F(ResourceQueues, ObserverIsAttachedOnceAndToldAboutDetachAndRelease)
{
    // The log is declared before the observers and the texture, so it still exists when the
    // texture's destructor logs Detach.
    std::string log;
    renderer.SetCPUResourceObserver(new Observer(&log));
    Observer other(&log);
    {
        TextureBitmap texture(nullptr, 2, 2, Texture::kRGBA, Texture::kLinear);
        renderer.QueueCreate(&texture);
        // Only the renderer's observer ends up attached: neither this call nor the null one
        // replaces it, and "Attach" is logged once.
        texture.AttachObserver(&other); // one is attached already: ignored, no call
        texture.AttachObserver(nullptr);
        EXPECT_EQ(renderer.GetCPUResourceObserver(), texture.GetObserver());
        renderer.ProcessResourceQueues();

        // Destroy and the delete run at once ("Create Destroy ~ "), so the later destruction
        // leaves the destroy queue empty. With no GPU half, the following Invalidate queues
        // nothing.
        texture.ReleaseGPUResource(); // bypasses the queues
        EXPECT_EQ(nullptr, texture.GetGPUResource());
        texture.Invalidate();
        EXPECT_EQ(0, renderer.GetUpdateQueueLength());
    }
    EXPECT_EQ("Attach Detach ", log);
    EXPECT_EQ("Create Destroy ~ ", gCalls);
    EXPECT_EQ(0, renderer.GetDestroyQueueLength());

    // The renderer forwards this to its observer, which logs "ReleaseAll".
    renderer.ReleaseGPUResources();
    EXPECT_EQ("Attach Detach ReleaseAll ", log);
}

TEST(Resources, TypesSizesAndDefaults)
{
    // Types 0 to 4 have names, and values 5 and 6 give null.
    const char* names[] = {"fbo", "geometry", "program", "texture", "uniform", nullptr, nullptr};
    for (int t = 0; t <= 6; t++)
    {
        const char* name = CPUResource::StringForType((CPUResource::ResourceType)t);
        EXPECT_STREQ(names[t], name) << t;
    }

    struct Case
    {
        Texture::Format format;
        // A 3 x 5 bitmap has 15 pixels: 1 byte each for luminance is 15, 3 for RGB is 45, and 4
        // for the four-channel orders is 60. Alpha and the out-of-range format 9 give 0.
        uint32_t bytes; // of a 3 x 5 bitmap
    } sizes[] = {
        {Texture::kAlpha, 0}, {Texture::kLuminance, 15}, {Texture::kRGB, 45},
        {Texture::kRGBA, 60}, {Texture::kARGB, 60},      {Texture::kBGRA, 60},
        {Texture::kABGR, 60}, {(Texture::Format)9, 0},
    };
    for (const Case& c : sizes)
    {
        TextureBitmap bitmap(nullptr, 3, 5, c.format, Texture::kNearest);
        EXPECT_EQ(c.bytes, bitmap.GetSizeInBytes()) << c.format;
        // Pixel storage exists exactly when the size is nonzero.
        EXPECT_EQ(c.bytes > 0, nullptr != bitmap.GetData()) << c.format;
        EXPECT_EQ(Texture::kClampToEdgeWrap, bitmap.GetWrapY());
        EXPECT_EQ(4u, bitmap.GetByteAlignment());
        EXPECT_EQ(CPUResource::kTexture, bitmap.GetType());
    }
    TextureBitmap huge(nullptr, 70000, 70000, Texture::kRGBA, Texture::kNearest);
    EXPECT_EQ(0u, huge.GetSizeInBytes()); // 19.6e9 bytes would wrap to a small buffer
    EXPECT_EQ(nullptr, huge.GetData());

    TextureBitmap bitmap(nullptr, 2, 2, Texture::kRGBA, Texture::kNearest);
    // ReleaseData keeps the pixels, Deallocate frees them, and Allocate brings storage back.
    bitmap.ReleaseData(); // the pixels stay after upload
    EXPECT_NE(nullptr, bitmap.GetData());
    bitmap.Deallocate();
    EXPECT_EQ(nullptr, bitmap.GetData());
    bitmap.Allocate();
    EXPECT_NE(nullptr, bitmap.GetData());

    VideoTexture video(nullptr);
    EXPECT_EQ(CPUResource::kVideoTexture, video.GetType());
    EXPECT_EQ(100u, video.GetWidth());
    EXPECT_EQ(100u, video.GetHeight());
    EXPECT_EQ(Texture::kLuminance, video.GetFormat());
    EXPECT_EQ(Texture::kLinear, video.GetFilter());
    EXPECT_EQ(kCameraBack, video.GetSource());

    TextureVolatile target(nullptr, 4, 4, Texture::kRGBA, Texture::kLinear, Texture::kRepeatWrap,
                           Texture::kMirroredRepeatWrap);
    // A volatile texture holds no pixels, and it becomes a render target only once a frame buffer
    // object is built on it.
    EXPECT_FALSE(target.IsRenderTarget());
    EXPECT_EQ(nullptr, target.GetData());
    FrameBufferObject fbo(nullptr, &target);
    EXPECT_TRUE(target.IsRenderTarget());
    EXPECT_EQ(&target, fbo.GetTexture());
    EXPECT_EQ(CPUResource::kFrameBufferObject, fbo.GetType());
    // option2 is 1 both by default and when options {3,4,9} are passed, while option0 takes the
    // given 3.
    EXPECT_EQ(1, fbo.GetExtraOptions().option2);
    FrameBufferObject::ExtraOptions options = {3, 4, 9};
    FrameBufferObject withOptions(nullptr, &target, &options);
    EXPECT_EQ(3, withOptions.GetExtraOptions().option0);
    EXPECT_EQ(1, withOptions.GetExtraOptions().option2);
}

TEST(Resources, UniformValuesStayInsideTheirStorage)
{
    struct Case
    {
        const char* name;
        Uniform::DataType type;
        uint32_t values;
    } cases[] = {
        {"scalar", Uniform::kScalar, 1}, {"vec2", Uniform::kVec2, 2},
        {"vec3", Uniform::kVec3, 3},     {"vec4", Uniform::kVec4, 4},
        {"mat3", Uniform::kMat3, 9},     {"mat4", Uniform::kMat4, 16},
        {"Vec2", Uniform::kScalar, 1},   {nullptr, Uniform::kScalar, 1},
    };
    for (const Case& c : cases)
    {
        // Only the exact lowercase names match: "Vec2" and null fall back to kScalar.
        EXPECT_EQ(c.type, Uniform::DataTypeForString(c.name));
        // This one-argument constructor leaves storage unallocated, unlike the two-argument form
        // used below, whose SetValue writes at once. Each value takes 4 bytes, so mat3 is 9 values
        // and 36 bytes.
        Uniform u(c.type);
        EXPECT_EQ(nullptr, u.GetData()); // no storage until Allocate
        EXPECT_EQ(c.values, u.GetNumValues());
        EXPECT_EQ(c.values * 4, u.GetSizeInBytes());
        EXPECT_EQ(CPUResource::kUniform, u.GetType());
    }

    // A vec4 write into a scalar uniform writes only the scalar.
    Uniform scalar(nullptr, Uniform::kScalar);
    scalar.SetValue(1.f, 2.f, 3.f, 4.f);
    float x = 0, y = -1, z = -1, w = -1;
    // Only x receives 1, and y, z and w keep their -1 sentinels, since a scalar stores a single
    // value.
    scalar.GetValue(x, y, z, w);
    EXPECT_EQ(1.f, x);
    EXPECT_EQ(-1.f, y);
    EXPECT_EQ(-1.f, w);

    Uniform unallocated(Uniform::kVec4);
    unallocated.SetValue(5.f); // no storage: nothing happens
    // The write before Allocate was dropped. After it, the four values land at data[0] to data[3],
    // so data[1] is 6.
    unallocated.Allocate();
    unallocated.SetValue(5.f, 6.f, 7.f, 8.f);
    unallocated.GetValue(x, y, z, w);
    EXPECT_EQ(8.f, w);
    EXPECT_EQ(6.f, unallocated.GetData()[1]);

    // Type 8 is past the six known types: its size is 0, no storage is made, and SetValue leaves
    // the data null.
    Uniform unknown(nullptr, (Uniform::DataType)8);
    EXPECT_EQ(0u, unknown.GetSizeInBytes());
    unknown.SetValue(1.f);
    EXPECT_EQ(nullptr, unknown.GetData());
}

} // namespace
