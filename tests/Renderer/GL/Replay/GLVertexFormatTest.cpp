// Custom vertex formats through the whole pipeline. Instanced draws with
// per-instance attributes: with attribute divisors one instanced draw call;
// without them (this Mesa has GL_EXT_draw_instanced but not
// GL_EXT_instanced_arrays) the instances one by one with their values as
// constant attributes, never a per-instance array read per vertex; without
// instanced drawing at all the same. Every way draws the same pixels.
#include "GLRenderFixture.h"

#include "Renderer/GL/GLProgram.h"

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

const uint32_t kInstances = 3;

// Each instance at its own offset, moved down by 20 pixels per instance
// number as well.
const GLTestPrograms::Texts& Kernel()
{
    static const GLTestPrograms::Texts kernel = {
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\treturn position + ZolvinOffset + vec2( 0.0, 20.0 * ZolvinInstanceFloat );\n"
        "}\n",
        GLTestPrograms::LoadChunk("kernel_default_gl").fragment,
    };
    return kernel;
}

} // anonymous namespace

class GLVertexFormatTest : public GLRenderTest
{
protected:
    // An 8x8 square at the origin with three instances whose offsets put
    // instance i at (4 + 20 i, 4 + 20 i).
    Geometry* InstancedSquare(const SharedPtr<FormatExtensionList>& format, bool storedOnGPU)
    {
        Geometry* g = Rect(0, 0, 8, 8, {255, 255, 255, 255}, storedOnGPU);
        Geometry::ExtensionBlock* block = g->EnsureExtension();
        block->SetExtensionList(format);
        block->SetInstanceCount(kInstances);
        Array<uint8_t>* data = block->GetInstanceData(0);
        data->PadToSize((int32_t)sizeof(Geometry::Vertex), 0); // whole vertex slots
        for (uint32_t i = 0; i < kInstances; i++)
        {
            const float offset[2] = {4.f + 20.f * i, 4.f};
            memcpy(data->WriteAccess() + 8 * i, offset, 8);
        }
        return g;
    }
};

TEST_F(GLVertexFormatTest, PerInstanceAttributesDrawEachInstanceOnceWhateverTheGPUOffers)
{
    const unsigned forcedOff[] = {0, GLCapabilities::kInstancedArrays,
                                  GLCapabilities::kDrawInstanced | GLCapabilities::kInstancedArrays};
    for (unsigned off : forcedOff)
    {
        for (bool storedOnGPU : {false, true})
        {
            DestroyRenderer();
            GLCapabilities::SetForcedOff(GLCapabilities::GetForcedOff() | off);
            MakeRenderer();
            auto format = GLTestPrograms::MakeFormat({{"offset", 1, 2, 1, false}});
            GLTestPrograms::Effect& effect = NewEffect(Kernel(), format);

            BeginFrame();
            RenderData data = Data(InstancedSquare(format, storedOnGPU));
            data.fProgram = effect.program;
            Draw(data);
            // A plain draw after it: no instance values linger in it.
            Draw(Data(Rect(56, 0, 64, 8, {255, 0, 0, 255})));
            EndFrame();

            std::string name = std::string(storedOnGPU ? "GPU geometry" : "batched geometry") +
                               ", forced off " + std::to_string(off);
            std::vector<uint8_t> image = fContext.ReadImage();
            for (uint32_t i = 0; i < kInstances; i++)
            {
                int at = 4 + 20 * (int)i;
                EXPECT_TRUE(Near({255, 255, 255, 255}, PixelAt(image, at + 4, at + 4), 0))
                    << name << ": instance " << i;
                EXPECT_TRUE(Near({0, 0, 0, 0}, PixelAt(image, at + 4, at + 14), 0)) << name << ": below " << i;
                EXPECT_TRUE(Near({0, 0, 0, 0}, PixelAt(image, at + 14, at + 4), 0)) << name << ": right of " << i;
            }
            EXPECT_TRUE(Near({0, 0, 0, 0}, PixelAt(image, 2, 2), 0)) << name << ": the square unmoved";
            EXPECT_TRUE(Near({255, 0, 0, 255}, PixelAt(image, 60, 4), 0)) << name;

            bool oneCall = GLCapabilities::SupportsInstancing() && GLCapabilities::SupportsDivisors();
            EXPECT_EQ(oneCall ? 2u : kInstances + 1, renderer->GetFrontBuffer().GetLastDrawCallCount()) << name;
            const GLProgram* program = static_cast<const GLProgram*>(effect.program->GetGPUResource());
            EXPECT_EQ(GLProgram::UsesInstanceIndexUniform(format.Get()),
                      program->GetInstanceIndexLocation(Program::kMaskCount0) >= 0)
                << name;
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << name;
        }
    }
}

// Per-vertex custom attributes reach their own vertices, from the batch
// (vertices interleaved with their extension slots) and from a GPU buffer
// (each vertex in the slot before its own extension slots).
TEST_F(GLVertexFormatTest, VertexRateAttributesReachTheirVertices)
{
    const GLTestPrograms::Texts kernel = {
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\treturn position + ZolvinShift;\n"
        "}\n",
        GLTestPrograms::LoadChunk("kernel_default_gl").fragment,
    };
    auto format = GLTestPrograms::MakeFormat({{"shift", 1, 2, 0, false}});
    Program* program = NewEffect(kernel, format).program;
    const uint32_t extra = format->ExtraVertexCount();

    auto shifted = [&](bool storedOnGPU, float dx, float dy) {
        Geometry* g = Rect(0, 0, 8, 8, {255, 255, 255, 255}, storedOnGPU);
        Geometry::ExtensionBlock* block = g->EnsureExtension();
        block->SetExtensionList(format);
        block->UpdateData(storedOnGPU, 4);
        int32_t length = 0;
        Geometry::Vertex* slots = g->GetWritableExtendedVertexData(&length);
        for (uint32_t i = 0; i < 4; i++)
        {
            uint32_t slot = storedOnGPU ? i * (extra + 1) + 1 : i * extra;
            const float shift[2] = {dx, dy};
            memcpy(&slots[slot], shift, sizeof(shift));
        }
        RenderData data = Data(g);
        data.fProgram = program;
        return data;
    };

    BeginFrame();
    Draw(shifted(false, 20, 10));
    Draw(shifted(true, 40, 30));
    Draw(Data(Rect(0, 56, 8, 64, {255, 0, 0, 255}))); // back to the stock format
    EndFrame();

    EXPECT_TRUE(Near({255, 255, 255, 255}, Pixel(24, 14), 0)) << Pixel(24, 14);
    EXPECT_TRUE(Near({255, 255, 255, 255}, Pixel(44, 34), 0)) << Pixel(44, 34);
    EXPECT_TRUE(Near({0, 0, 0, 0}, Pixel(4, 4), 0)) << "unshifted: " << Pixel(4, 4);
    EXPECT_TRUE(Near({255, 0, 0, 255}, Pixel(4, 60), 0)) << Pixel(4, 60);
}
