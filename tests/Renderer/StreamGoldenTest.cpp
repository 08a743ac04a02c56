// Golden op sequences of small frames, decoded with the independent decoder.
#include "NullRendererFixture.h"

#include "Renderer/FrameBufferObject.h"
#include "Renderer/GPUResource.h"

#include "Core/Rect.h"

#include <cstring>

using namespace Kel;

namespace KelTest {
namespace {

typedef std::vector<std::string> Texts_t;

// Every frame starts with the default blend state (normal blending of
// premultiplied colours, the add equation) and the scene's viewport.
const Texts_t kFrameStart = {"BlendOn", "BlendFunc(1,771,1,771)", "BlendEquation(32774)",
                             "Viewport(0,0,320,480)"};

Texts_t Join(Texts_t a, const Texts_t& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StreamGoldenTest : public NullRendererFixture
{
};

TEST_F(StreamGoldenTest, OneRectangle)
{
    Texture* texture = NewTexture(4, 2);
    Program* program = NewProgram();
    Geometry* rect = Strip();

    Begin();
    renderer.Clear(0.f, 0.f, 0.f, 1.f);
    RenderData data = Data(rect, program, texture);
    renderer.Insert(&data);
    Stream stream = Finish();

    EXPECT_EQ(Texts(stream), Join(kFrameStart, {"Clear", "BindGeometry", "BindTexture(0)",
                                                "BindProgram(0)", "VertexFormat(0,44,0,0,0)",
                                                "ProgramUniformMat4[0]", "ProgramUniform1f[4]",
                                                "ProgramUniform1f[5]", "ProgramUniform4f[6]",
                                                "ProgramUniform2f[7]", "Draw(5,0,5)"}));

    // The pointers are the GPU halves, the values those of the uniforms.
    const Op& bindTexture = stream.ops[6];
    EXPECT_EQ(texture->GetGPUResource(), bindTexture.pointer);
    EXPECT_EQ(program->GetGPUResource(), stream.ops[7].pointer);
    const Op& texel = stream.ops[12];
    EXPECT_EQ(program->GetGPUResource(), texel.pointer);
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.25f, 0.5f}), texel.floats);
    EXPECT_EQ(std::vector<float>({1.f}), stream.ops[10].floats); // total time

    // The batch holds the strip with its first and last vertices doubled.
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    const float xs[] = {0, 0, 1, 2, 3, 3};
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(xs[i], v[i].x) << i;
    }
}

TEST_F(StreamGoldenTest, TwoTexturesAlternating)
{
    Texture* a = NewTexture(4, 4);
    Texture* b = NewTexture(8, 8);
    Program* program = NewProgram();

    Begin();
    for (int i = 0; i < 4; i++)
    {
        RenderData data = Data(Strip((float)i * 10), program, i % 2 ? b : a);
        renderer.Insert(&data);
    }
    Stream stream = Finish();

    // Every change of texture ends the draw and sends the new texel size.
    EXPECT_EQ(Texts(stream),
              Join(kFrameStart,
                   {"BindGeometry", "BindTexture(0)", "BindProgram(0)", "VertexFormat(0,44,0,0,0)",
                    "ProgramUniformMat4[0]", "ProgramUniform1f[4]", "ProgramUniform1f[5]",
                    "ProgramUniform4f[6]", "ProgramUniform2f[7]", "Draw(5,0,6)",
                    "BindTexture(0)", "ProgramUniform4f[6]", "Draw(5,6,6)",
                    "BindTexture(0)", "ProgramUniform4f[6]", "Draw(5,12,6)",
                    "BindTexture(0)", "ProgramUniform4f[6]", "Draw(5,18,5)"}));
    EXPECT_EQ(b->GetGPUResource(), stream.ops[14].pointer);
    EXPECT_EQ(a->GetGPUResource(), stream.ops[17].pointer);
}

TEST_F(StreamGoldenTest, Mask)
{
    Texture* texture = NewTexture();
    Texture* maskTexture = NewTexture(16, 16);
    Uniform* maskMatrix = NewUniform(Uniform::kMat3, 2.f);
    Program* program = NewProgram();

    Begin();
    renderer.PushMask(maskTexture, maskMatrix);
    RenderData data = Data(Strip(), program, texture);
    renderer.Insert(&data);
    renderer.PopMask();
    Stream stream = Finish();

    // The mask texture goes to unit 2 and its matrix to slot 1; the draw
    // uses the program version for one mask.
    EXPECT_EQ(Texts(stream),
              Join(kFrameStart,
                   {"BindTexture(2)", "BindGeometry", "BindTexture(0)", "BindProgram(1)",
                    "VertexFormat(0,44,0,0,0)", "ProgramUniformMat4[0]", "ProgramUniformMat3[1]",
                    "ProgramUniform1f[4]", "ProgramUniform1f[5]", "ProgramUniform4f[6]",
                    "ProgramUniform2f[7]", "Draw(5,0,5)"}));
    EXPECT_EQ(maskTexture->GetGPUResource(), stream.ops[4].pointer);
    EXPECT_EQ(std::vector<float>(9, 2.f), stream.ops[10].floats);
}

TEST_F(StreamGoldenTest, Capture)
{
    Texture* captured = NewTexture(32, 16);
    Program* program = NewProgram();

    Begin();
    // Two rectangles into the same texture go together, in order.
    renderer.InsertCaptureRect(nullptr, captured, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10));
    renderer.InsertCaptureRect(nullptr, captured, Rect(10, 0, 20, 10), Rect(10, 0, 20, 10));
    RenderData data = Data(Strip(), program, captured);
    renderer.Insert(&data);
    Stream stream = Finish();

    // The capture leaves its texture bound to unit 0, so the draw that
    // shows it binds nothing itself.
    EXPECT_EQ(Texts(stream),
              Join(kFrameStart,
                   {"BindGeometry", "BindProgram(0)", "Capture(32,16)", "Capture(32,16)",
                    "VertexFormat(0,44,0,0,0)", "ProgramUniformMat4[0]", "ProgramUniform1f[4]",
                    "ProgramUniform1f[5]", "ProgramUniform4f[6]", "ProgramUniform2f[7]",
                    "Draw(5,0,5)"}));
    const Op& first = stream.ops[6];
    EXPECT_EQ(captured->GetGPUResource(), first.pointer);
    EXPECT_EQ(std::vector<float>({0, 0, 10, 10, 0, 0, 10, 10}), first.floats);
    EXPECT_EQ(std::vector<float>({10, 0, 20, 10, 10, 0, 20, 10}), stream.ops[7].floats);
}

TEST_F(StreamGoldenTest, CaptureBeforeADrawOfAnotherTexture)
{
    Texture* captured = NewTexture(32, 16);
    Texture* fill = NewTexture();
    Program* program = NewProgram();

    Begin();
    renderer.InsertCaptureRect(nullptr, captured, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10));
    RenderData data = Data(Strip(), program, fill);
    renderer.Insert(&data);
    Stream stream = Finish();

    EXPECT_EQ(Texts(stream, false),
              Join(kFrameStart, {"BindGeometry", "BindProgram(0)", "Capture(32,16)",
                                 "BindTexture(0)", "VertexFormat(0,44,0,0,0)", "Draw(5,0,5)"}));
    EXPECT_EQ(fill->GetGPUResource(), stream.ops[7].pointer);
}

// A plugin command whose payload copies what it is given and whose reader
// keeps what it saw.
struct Seen
{
    std::vector<std::string> payloads;
    std::vector<uintptr_t> addresses;
};
Seen sSeen;

void ReadCommand(ZolvinHandle, const uint8_t* payload, unsigned int size)
{
    sSeen.payloads.emplace_back((const char*)payload, size);
    sSeen.addresses.push_back((uintptr_t)payload);
}

TEST_F(StreamGoldenTest, PluginCommandAtAnOddOffset)
{
    sSeen = Seen();
    ZolvinCommand command = {&ReadCommand, nullptr};
    uint16_t id = renderer.AddCustomCommand(command);
    ASSERT_EQ(1, id);

    Texture* target = NewTexture(8, 8);
    FrameBufferObject fbo(nullptr, target);

    Begin();
    renderer.SetFrameBufferObject(&fbo); // 9 bytes of payload: what follows is unaligned
    ASSERT_TRUE(renderer.IssueCustomCommand(id - 1, "hello", 5));
    ASSERT_TRUE(renderer.IssueCustomCommand(id - 1, nullptr, 0));
    renderer.SetFrameBufferObject(nullptr);
    renderer.EndFrame();
    Stream stream = Back();
    ASSERT_TRUE(stream.ok);

    EXPECT_EQ(Texts(stream), Join(kFrameStart, {"BindFBO(0)", "Command0(5)", "Command0(0)",
                                                "BindDefaultFBO"}));
    const Op& issued = stream.ops[5];
    EXPECT_EQ(1u, issued.offset % 2);
    EXPECT_EQ(std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}), issued.payload);
    EXPECT_EQ(fbo.GetGPUResource(), stream.ops[4].pointer);

    renderer.Swap();
    // The texture's GPU half is made before the target's.
    EXPECT_EQ(0, renderer.GetCreateQueueLength());
    renderer.Render();
    ASSERT_EQ(2u, sSeen.payloads.size());
    EXPECT_EQ("hello", sSeen.payloads[0]);
    EXPECT_EQ("", sSeen.payloads[1]);
    // The reader gets the payload where it lies, unaligned.
    uintptr_t base = (uintptr_t)renderer.GetFrontBuffer().GetBaseAddress();
    EXPECT_EQ(base + issued.offset + 8, sSeen.addresses[0]);
}

TEST_F(StreamGoldenTest, EmptyFrameRecordsItsStartAndReplaysToNothing)
{
    renderer.BeginFrame(0.f, 0.f, nullptr, 1.f, 1.f);
    renderer.EndFrame();
    Stream stream = Back();
    EXPECT_EQ(Texts(stream), Texts_t({"BlendOn", "BlendFunc(1,771,1,771)", "BlendEquation(32774)"}));
    renderer.Swap();
    renderer.Render();
    EXPECT_EQ(0u, renderer.GetFrontBuffer().GetLength());
    EXPECT_EQ(0u, renderer.GetFrontBuffer().GetCommandCount());
}

} // namespace
} // namespace KelTest
