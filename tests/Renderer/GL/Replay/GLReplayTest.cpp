// Replay beyond plain draws: render targets, screen captures, the check of
// a stream against the live GPU objects, and draws a stream gets wrong.
#include "GLRenderFixture.h"

#include "Renderer/FrameBufferObject.h"
#include "Renderer/TextureVolatile.h"
#include "Core/HandleScope.h"
#include "Core/Rect.h"
#include "tests/Support/CaptureStdout.h"

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Ortho(float* m, float w, float h)
{
    const float o[16] = {2.f / w, 0, 0, 0, 0, -2.f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    memcpy(m, o, sizeof(o));
}

} // anonymous namespace

class GLReplayTest : public GLRenderTest
{
protected:
    Texture* Target(uint32_t size)
    {
        return Keep(new TextureVolatile(nullptr, size, size, Texture::kRGBA, Texture::kNearest,
                                        Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
    }
};

// Render targets and captures hold GL's row order (bottom row first): drawn
// with texture coordinates from the top, their content shows upside down.
TEST_F(GLReplayTest, RenderTargetsAndCapturesFeedLaterDraws)
{
    Texture* target = Target(16);
    FrameBufferObject* fbo = Keep(new FrameBufferObject(nullptr, target));
    Texture* captured = Target(16);
    float ortho[16];

    BeginFrame(0.f, 0.f, 0.f, 1.f);
    // Into the target: blue, with a red square in the content's top left.
    renderer->SetFrameBufferObject(fbo);
    renderer->SetViewport(0, 0, 16, 16);
    Ortho(ortho, 16, 16);
    renderer->SetFrustum(kIdentity, ortho);
    renderer->Clear(0.f, 0.f, 1.f, 1.f);
    Draw(Data(Rect(0, 0, 8, 8, {255, 0, 0, 255})));
    renderer->SetFrameBufferObject(nullptr);
    renderer->SetViewport(0, 0, kWidth, kHeight);
    Ortho(ortho, kWidth, kHeight);
    renderer->SetFrustum(kIdentity, ortho);
    Draw(Data(Rect(0, 0, 16, 16), target));

    // A capture of that region of the screen, drawn elsewhere.
    renderer->InsertCaptureRect(nullptr, captured, Kel::Rect(0, 0, 16, 16), Kel::Rect(0, 0, 16, 16));
    Draw(Data(Rect(32, 32, 48, 48), captured));
    EndFrame();

    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(4, 4), 0)) << Pixel(4, 4);
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(4, 12), 0)) << Pixel(4, 12);
    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(12, 12), 0)) << Pixel(12, 12);
    // The capture keeps the screen's picture the way it was seen: the red
    // square at the bottom left, as in the captured region.
    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(36, 36), 0)) << Pixel(36, 36);
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(36, 44), 0)) << Pixel(36, 44);
    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(44, 36), 0)) << Pixel(44, 36);
}

TEST_F(GLReplayTest, AStreamNamingADestroyedObjectIsRefusedWhole)
{
#ifdef KEL_DEBUG
    EXPECT_TRUE(renderer->GetFrontBuffer().GetValidateOnExecute());
#endif
    renderer->SetValidateOnExecute(true);
    BeginFrame(0.f, 1.f, 0.f, 1.f);
    EndFrame();
    ASSERT_TRUE(Near({0, 255, 0, 255}, Pixel(1, 1), 0));

    std::unique_ptr<TextureBitmap> texture(
        new TextureBitmap(nullptr, 1, 1, Texture::kRGBA, Texture::kNearest));
    BeginFrame(1.f, 0.f, 0.f, 1.f);
    Draw(Data(Rect(0, 0, 8, 8), texture.get()));
    renderer->EndFrame();
    texture.reset(); // its GPU half goes at the swap, before the frame plays
    CaptureStdout log;
    renderer->Swap();
    renderer->Render();
    fContext.Finish();
    std::string text = log.Finish();

    EXPECT_NE(std::string::npos, text.find("Command stream refused")) << text;
    EXPECT_EQ(1u, renderer->GetFrontBuffer().GetRefusedStreamCount());
    EXPECT_TRUE(Near({0, 255, 0, 255}, Pixel(1, 1), 0)) << "nothing of the refused frame ran";

    // The next frame is whole again and plays.
    BeginFrame(0.f, 0.f, 1.f, 1.f);
    EndFrame();
    EXPECT_TRUE(Near({0, 0, 255, 255}, Pixel(1, 1), 0));
}

TEST_F(GLReplayTest, DrawsPastTheirGeometryAreSkippedNotRead)
{
    Geometry* geometry = Rect(0, 0, 8, 8);
    Program* program = DefaultProgram();
    renderer->QueueCreate(geometry);
    renderer->QueueCreate(program);

    BeginFrame(0.f, 0.f, 0.f, 1.f);
    GLCommandBuffer& back = renderer->GetBackBuffer();
    back.BindProgram(program, Program::kMaskCount0);
    back.BindGeometry(geometry);
    back.Draw(0, 100000, Geometry::kTriangleStrip);       // far past its 4 vertices
    back.Draw(3, 2, Geometry::kTriangleStrip);            // one past
    back.DrawIndexed(0, 6, Geometry::kIndexedTriangles);  // it has no indices
    back.Draw(0, 4, Geometry::kTriangleStrip);            // fine
    CaptureStdout log;
    EndFrame();
    std::string text = log.Finish();

    EXPECT_EQ(3u, renderer->GetFrontBuffer().GetLastSkippedCount());
    EXPECT_EQ(1u, renderer->GetFrontBuffer().GetLastDrawCallCount());
    EXPECT_NE(std::string::npos, text.find("WARNING: command stream: a draw past the end of its geometry"))
        << text;
}

namespace {

// A plugin command that writes one named uniform of the playing program.
struct UniformWrite
{
    char name[72];
    float values[8];
    uint32_t bytes;
};

std::vector<bool> sWriteResults;

void ExecuteUniformWrite(ZolvinHandle handle, const uint8_t* payload, unsigned int size)
{
    CommandBuffer* buffer = HandleScope::Resolve<CommandBuffer>(handle, CommandBufferHandleType());
    UniformWrite write;
    if (!buffer || size != sizeof(write))
    {
        sWriteResults.push_back(false);
        return;
    }
    memcpy(&write, payload, sizeof(write));
    sWriteResults.push_back(buffer->WriteNamedUniform(write.name, write.values, write.bytes));
}

} // anonymous namespace

TEST_F(GLReplayTest, PluginCommandsWriteNamedUniformsOfThePlayingProgram)
{
    const GLTestPrograms::Texts kernel = {
        GLTestPrograms::LoadChunk("kernel_default_gl").vertex,
        "uniform P_COLOR vec4 u_Tint;\n"
        "uniform P_COLOR vec4 u_Tint2;\n"
        "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n"
        "{\n"
        "\treturn u_Tint + u_Tint2;\n"
        "}\n",
    };
    Program* program = NewEffect(kernel).program;
    ZolvinCommand command = {ExecuteUniformWrite, nullptr};
    uint16_t id = renderer->AddCustomCommand(command);
    ASSERT_NE(0, id);

    auto issue = [&](const std::string& name, std::vector<float> values) {
        UniformWrite write = {};
        snprintf(write.name, sizeof(write.name), "%s", name.c_str());
        memcpy(write.values, values.data(), values.size() * sizeof(float));
        write.bytes = (uint32_t)(values.size() * sizeof(float));
        EXPECT_TRUE(renderer->IssueCustomCommand((uint16_t)(id - 1), &write, sizeof(write)));
    };

    sWriteResults.clear();
    CaptureStdout log;
    BeginFrame();
    issue("u_Tint", {1.f, 0.f, 0.f, 1.f}); // before any program: refused
    RenderData data = Data(Rect(0, 0, 16, 16));
    data.fProgram = program;
    Draw(data); // its draw command follows the commands issued next
    issue("u_Tint", {1.f, 0.f, 0.f, 1.f});
    issue("u_Tint2", {0.f, 0.5f, 0.f, 0.f, 9.f, 9.f, 9.f, 9.f}); // one vec4: the rest is not written
    issue("u_Missing", {1.f});
    issue(std::string(64, 'u'), {1.f});
    EndFrame();
    EXPECT_FALSE(renderer->GetBackBuffer().WriteNamedUniform("u_Tint", nullptr, 0)); // not playing
    std::string text = log.Finish();

    EXPECT_EQ((std::vector<bool>{false, true, true, true, false}), sWriteResults);
    EXPECT_NE(std::string::npos, text.find("No shader bound yet")) << text;
    EXPECT_NE(std::string::npos, text.find("Unable to write to uniform `u_Missing`'s range")) << text;
    EXPECT_NE(std::string::npos, text.find("Uniform name is 64 characters long, maximum length is 63")) << text;
    EXPECT_TRUE(Near({255, 128, 0, 255}, Pixel(8, 8))) << Pixel(8, 8);
}

TEST_F(GLReplayTest, CapabilityQueriesAnswerFromTheContext)
{
    EXPECT_STREQ("", GLCommandBuffer::GetGlString("GL_NOPE"));
    EXPECT_STREQ("", GLCommandBuffer::GetGlString(nullptr));
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                 GLCommandBuffer::GetGlString("GL_RENDERER"));
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, GLCommandBuffer::GetMaxTextureSize());
    EXPECT_EQ(size, renderer->GetMaxTextureSize());
    EXPECT_GT(GLCommandBuffer::GetMaxVertexTextureUnits(), 4); // fill 0, 1 and three masks
    EXPECT_EQ(GLCapabilities::Has(GLCapabilities::kFragmentHighp),
              GLCommandBuffer::GetGpuSupportsHighPrecisionFragmentShaders());

    VertexAttributeSupport support;
    renderer->GetVertexAttributes(support);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    EXPECT_EQ(attributes - 4, support.maxCount);
    EXPECT_EQ(GLCapabilities::SupportsInstancing(), support.hasInstancing);
    EXPECT_EQ(GLCapabilities::SupportsDivisors(), support.hasDivisors);
    EXPECT_EQ(support.hasDivisors, support.hasPerInstance);
    EXPECT_EQ(GLCapabilities::InstanceIDSuffix(), support.suffix);
    bool canScale = true;
    EXPECT_FALSE(renderer->HasFramebufferBlit(&canScale));
    EXPECT_FALSE(canScale);
}
