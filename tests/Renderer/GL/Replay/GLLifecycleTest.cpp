// The life cycle of GPU objects over many frames: names made and deleted
// balance, a same-size texture update is a sub-image upload, geometry that
// outgrows its buffers gets new ones, and what every frame shows is what it
// drew.
#include "GLRenderFixture.h"

#include "Renderer/FrameBufferObject.h"
#include "Renderer/GL/GLGeometry.h"
#include "Renderer/GL/GLObjectCounts.h"
#include "Renderer/GL/GLProgram.h"
#include "Renderer/GL/GLTexture.h"
#include "Renderer/TextureVolatile.h"

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

// The four kinds of GL object whose live, generated and deleted counts the first test checks;
// programs are not among them and are checked by name with glIsProgram instead.
const GLObjectCounts::Kind kKinds[] = {GLObjectCounts::kTexture, GLObjectCounts::kBuffer,
                                       GLObjectCounts::kFramebuffer, GLObjectCounts::kVertexArray};

// Lays out quads+1 columns of two vertices 16 pixels apart, row y 0 and row y 16, with u running
// 0..1 across and v 0 or 1; quads 1 fills 4 vertices over x 0..16, quads 3 fills 8 over x 0..48,
// so the geometry needs room for 2*(quads+1) vertices.
void FillStrip(Geometry& g, uint32_t quads)
{
    for (uint32_t i = 0; i <= quads; i++)
    {
        for (uint32_t j = 0; j < 2; j++)
        {
            Geometry::Vertex& v = g.GetVertexData()[2 * i + j];
            v.Zero();
            const uint8_t white[4] = {255, 255, 255, 255};
            v.Set(16.f * i, 16.f * j, (float)i / quads, (float)j, white, nullptr);
        }
    }
    g.SetVerticesUsed(2 * (quads + 1));
}

// Colour for a frame and a salt, each channel wrapped to a byte, so each frame and each of the
// three objects gets its own colour; frame 50 with salt 1 gives (95, 152, 205, 255), since 50*7+1
// = 351 wraps to 95.
RGBA8 FrameColor(int frame, int salt)
{
    return {(uint8_t)(frame * 7 + salt), (uint8_t)(frame * 3 + 2 * salt), (uint8_t)(255 - frame), 255};
}

} // anonymous namespace

class GLLifecycleTest : public GLRenderTest
{
};

TEST_F(GLLifecycleTest, GLObjectsBalanceOverAHundredFramesAndUpdatesTakeTheCheapPath)
{
    GLObjectCounts::Reset();

    // Persistent: a texture updated every frame, a GPU geometry that grows.
    RGBA8 color = FrameColor(0, 1);
    // One 8x8 RGBA image, refilled with the frame's colour and copied whole into the same texture
    // each frame, so the texture's size never changes.
    std::vector<uint8_t> texels(8 * 8 * 4);
    TextureBitmap* updated = NewTexture(8, 8, Texture::kRGBA);
    // Capacity 4 and stored on the GPU; the fixture keeps it, so it lives across all frames.
    Geometry* grown = Keep(new Geometry(nullptr, Geometry::kTriangleStrip, 4, 0, true));
    FillStrip(*grown, 1);

    std::vector<GLuint> textureNames;
    std::vector<GLuint> bufferNames;
    std::vector<GLuint> framebufferNames;
    std::unique_ptr<Texture> lastTexture;
    std::unique_ptr<Geometry> lastGeometry;
    std::unique_ptr<Texture> lastTarget;
    std::unique_ptr<FrameBufferObject> lastFbo;
    // Live counts per kind as seen at frame 1, the level every later frame must match.
    int64_t steadyLive[GLObjectCounts::kNumKinds] = {};
    uint64_t updatedName = 0;
    uint32_t grownBuffer = 0;

    for (int frame = 0; frame < 100; frame++)
    {
        color = FrameColor(frame, 1);
        for (size_t i = 0; i < texels.size(); i += 4)
        {
            memcpy(&texels[i], &color, 4);
        }
        memcpy(updated->WriteAccess(), texels.data(), texels.size());
        updated->Invalidate(); // nothing before the texture is on the GPU
        if (50 == frame)
        {
            // At frame 50 the strip grows from 4 to 8 vertices and reaches x 48, past its buffer's
            // capacity, so the pixel at (40, 8) starts showing the texture.
            grown->Resize(8, true);
            FillStrip(*grown, 3);
            grown->Invalidate();
        }

        // Made, drawn and released within the frame: a texture, a GPU
        // geometry and a render target.
        RGBA8 ownColor = FrameColor(frame, 2);
        RGBA8 targetColor = FrameColor(frame, 3);
        // New objects every frame, so the counts only stay level if each earlier frame's objects
        // are deleted.
        std::unique_ptr<Texture> texture(new TextureBitmap(nullptr, 2, 2, Texture::kRGBA, Texture::kNearest));
        for (int i = 0; i < 4; i++)
        {
            memcpy(static_cast<TextureBitmap*>(texture.get())->WriteAccess() + 4 * i, &ownColor, 4);
        }
        std::unique_ptr<Geometry> geometry(new Geometry(nullptr, Geometry::kTriangleStrip, 4, 0, true));
        FillRect(*geometry, 20, 20, 28, 28, {255, 255, 255, 255});
        // An 8x8 render target, cleared to targetColor through its FBO and then drawn as a texture
        // over 40..56.
        std::unique_ptr<Texture> target(new TextureVolatile(nullptr, 8, 8, Texture::kRGBA, Texture::kNearest,
                                                            Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
        std::unique_ptr<FrameBufferObject> fbo(new FrameBufferObject(nullptr, target.get()));

        BeginFrame();
        renderer->SetFrameBufferObject(fbo.get());
        renderer->Clear(targetColor.r / 255.f, targetColor.g / 255.f, targetColor.b / 255.f, 1.f);
        renderer->SetFrameBufferObject(nullptr);
        // Draw order: the strip over 0..16 (0..48 from frame 50), the 2x2 texture over 20..28,
        // then the target over 40..56, so each check below samples exactly one of them.
        Draw(Data(grown, updated));
        Draw(Data(geometry.get(), texture.get()));
        Draw(Data(Rect(40, 40, 56, 56), target.get()));
        EndFrame();

        // The previous frame's objects were deleted at this frame's swap.
        lastTexture = std::move(texture);
        lastGeometry = std::move(geometry);
        lastTarget = std::move(target);
        lastFbo = std::move(fbo);
        // Names are read after the frame played, when the GPU halves exist, so they can be checked
        // as gone once the renderer is destroyed.
        textureNames.push_back(static_cast<GLTexture*>(lastTexture->GetGPUResource())->GetName());
        textureNames.push_back(static_cast<GLTexture*>(lastTarget->GetGPUResource())->GetName());
        bufferNames.push_back(static_cast<GLGeometry*>(lastGeometry->GetGPUResource())->GetVertexBuffer());
        framebufferNames.push_back(HandleToName(lastFbo->GetGPUResource()->GetHandle()));

        // Tolerance 0: (4, 4) must show this frame's update of the texture, not an earlier frame's
        // colour.
        ASSERT_TRUE(Near(color, Pixel(4, 4), 0)) << "frame " << frame << ": " << Pixel(4, 4);
        ASSERT_TRUE(Near(ownColor, Pixel(24, 24), 0)) << "frame " << frame;
        ASSERT_TRUE(Near(targetColor, Pixel(48, 48), 0)) << "frame " << frame;
        RGBA8 wide = Pixel(40, 8); // drawn only once the geometry has grown
        EXPECT_EQ(frame >= 50, Near(color, wide, 0)) << "frame " << frame << ": " << wide;

        const GLGeometry* grownHalf = static_cast<const GLGeometry*>(grown->GetGPUResource());
        // Frame 0 records the texture name and the first vertex buffer; every later frame must
        // keep that texture name, since a same-size update goes up as a sub-image.
        if (0 == frame)
        {
            updatedName = (uint64_t)static_cast<GLTexture*>(updated->GetGPUResource())->GetName();
            grownBuffer = grownHalf->GetVertexBuffer();
        }
        EXPECT_EQ(updatedName, (uint64_t)static_cast<GLTexture*>(updated->GetGPUResource())->GetName());
        // Buffers are made again only when the geometry outgrows them.
        EXPECT_EQ(frame >= 50, grownBuffer != grownHalf->GetVertexBuffer()) << "frame " << frame;
        // Capacity follows the strip's vertex count: 4 until the resize at frame 50, then 8.
        EXPECT_EQ(frame >= 50 ? 8u : 4u, grownHalf->GetVertexCapacity());

        // Frame 0 has no earlier frame's objects released yet, so the steady level is taken at
        // frame 1; a leak or an extra delete would move it in a later frame.
        if (1 == frame)
        {
            for (GLObjectCounts::Kind kind : kKinds)
            {
                steadyLive[kind] = GLObjectCounts::GetLive(kind);
            }
        }
        for (GLObjectCounts::Kind kind : kKinds)
        {
            if (frame >= 1)
            {
                EXPECT_EQ(steadyLive[kind], GLObjectCounts::GetLive(kind)) << "kind " << kind << " frame " << frame;
            }
        }
    }

    // Every update of the unchanged texture after its creation went up as a
    // sub-image, and nothing else did; full uploads made the new textures.
    const GLObjectCounts::Counts& counts = GLObjectCounts::Get();
    // Frame 0 creates the texture with a full upload and frames 1 to 99 each add one sub-image:
    // 99.
    EXPECT_EQ(99u, counts.textureSubImages);
    // One full upload for the persistent texture plus two per frame, the 2x2 texture and the
    // render target: 1 + 200 = 201.
    EXPECT_EQ(1u + 2u * 100u, counts.textureImages);

    std::vector<GLuint> programNames;
    const GLProgram* program = static_cast<const GLProgram*>(DefaultProgram()->GetGPUResource());
    // Read before teardown, because the program's GPU half is gone afterwards.
    programNames.push_back(program->GetVersionData(Program::kMaskCount0).program);

    // The held objects are released before DestroyRenderer, so their GPU halves are handed over
    // while the renderer still exists.
    lastTexture.reset();
    lastGeometry.reset();
    lastFbo.reset();
    lastTarget.reset();
    DestroyRenderer();

    for (GLObjectCounts::Kind kind : kKinds)
    {
        EXPECT_EQ(0, GLObjectCounts::GetLive(kind)) << "kind " << kind;
        // After teardown every kind must be back at zero live, with each generated name deleted.
        EXPECT_EQ(counts.generated[kind], counts.deleted[kind]) << "kind " << kind;
    }
    EXPECT_GE(counts.generated[GLObjectCounts::kTexture], 201u);
    for (GLuint name : textureNames)
    {
        EXPECT_FALSE(glIsTexture(name)) << name;
    }
    for (GLuint name : bufferNames)
    {
        EXPECT_FALSE(glIsBuffer(name)) << name;
    }
    for (GLuint name : framebufferNames)
    {
        EXPECT_FALSE(glIsFramebuffer(name)) << name;
    }
    for (GLuint name : programNames)
    {
        EXPECT_FALSE(glIsProgram(name)) << name;
    }
}

TEST_F(GLLifecycleTest, GeometryBuffersGrowOnlyPastTheirCapacity)
{
    // Capacity 8 from the start, of which the first fill uses 4.
    Geometry* geometry = Keep(new Geometry(nullptr, Geometry::kTriangleStrip, 8, 0, true));
    FillStrip(*geometry, 1); // 4 of 8 vertices used
    // Created and swapped without a frame, so the GPU half and its buffer exist before the
    // counters are read.
    renderer->QueueCreate(geometry);
    renderer->Swap();
    const GLGeometry* half = static_cast<const GLGeometry*>(geometry->GetGPUResource());
    GLuint buffer = half->GetVertexBuffer();
    EXPECT_TRUE(glIsBuffer(buffer));
    uint64_t data = GLObjectCounts::Get().bufferData;
    uint64_t subData = GLObjectCounts::Get().bufferSubData;

    // Fills all 8 vertices within the capacity: one sub-data upload into the same buffer and no
    // new buffer data.
    FillStrip(*geometry, 3); // all 8 used, same capacity: refilled in place
    geometry->Invalidate();
    renderer->Swap();
    EXPECT_EQ(buffer, half->GetVertexBuffer());
    EXPECT_EQ(data, GLObjectCounts::Get().bufferData);
    EXPECT_EQ(subData + 1, GLObjectCounts::Get().bufferSubData);

    // Growing to 16 passes the capacity of 8, so exactly one new full buffer upload replaces the
    // buffer.
    geometry->Resize(16, true); // past the capacity: a new buffer
    geometry->Invalidate();
    renderer->Swap();
    EXPECT_NE(0u, half->GetVertexBuffer());
    EXPECT_EQ(16u, half->GetVertexCapacity());
    EXPECT_EQ(data + 1, GLObjectCounts::Get().bufferData);
    // The old name may still be a buffer only if it was reused for the new one.
    EXPECT_FALSE(glIsBuffer(buffer) && buffer != half->GetVertexBuffer());
}
