// Every program version (0 to 3 masks, wireframe) of the default effect and
// of an effect with per-instance data compiles and links on this GPU when
// drawn through the renderer, also with highp, instancing or every optional
// feature forced off; and each draws.
#include "GLRenderFixture.h"

#include "Renderer/GL/GLProgram.h"
#include "tests/Support/CaptureStdout.h"

using namespace Kel;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

class GLProgramVersionTest : public GLRenderTest
{
};

TEST_F(GLProgramVersionTest, EveryVersionCompilesLinksAndDrawsWithFeaturesForcedOff)
{
    // A vertex kernel moved by per-instance data, with the default fragment kernel, so the
    // instanced attribute paths get compiled.
    const GLTestPrograms::Texts instancedKernel = {
        "P_POSITION vec2 VertexKernel( P_POSITION vec2 position )\n"
        "{\n"
        "\treturn position + ZolvinOffset + vec2( ZolvinInstanceFloat, 0.0 );\n"
        "}\n",
        GLTestPrograms::LoadChunk("kernel_default_gl").fragment,
    };
    // Features forced off on top of those already forced: none, high fragment precision, both
    // instancing paths, then all of them.
    const unsigned forcedOff[] = {0, GLCapabilities::kFragmentHighp,
                                  GLCapabilities::kDrawInstanced | GLCapabilities::kInstancedArrays,
                                  GLCapabilities::kAllFeatures};
    for (unsigned off : forcedOff)
    {
        // Forcing only applies to a renderer made afterwards, so the renderer is rebuilt for each
        // set; the OR keeps the earlier passes' features off as well.
        DestroyRenderer();
        GLCapabilities::SetForcedOff(GLCapabilities::GetForcedOff() | off);
        MakeRenderer();

        auto format = GLTestPrograms::MakeFormat({{"offset", 1, 2, 1, false}});
        Program* instanced = NewEffect(instancedKernel, format).program;
        Geometry* square = Rect(0, 0, 4, 4, {255, 255, 255, 255});
        Geometry::ExtensionBlock* block = square->EnsureExtension();
        block->SetExtensionList(format);
        // Two instances, so the draw goes through the per-instance data path.
        block->SetInstanceCount(2);
        block->GetInstanceData(0)->PadToSize((int32_t)sizeof(Geometry::Vertex), 0);
        const float full[9] = {1.f / kWidth, 0, 0, 0, 1.f / kHeight, 0, 0, 0, 1};
        const uint8_t opaque[1] = {255};

        CaptureStdout log;
        // Passes 0 to 3 push that many masks and pass 4 draws in wireframe with none, so every
        // program version is used.
        for (int masks = 0; masks <= 4; masks++)
        {
            bool wireframe = 4 == masks;
            renderer->SetWireframeEnabled(wireframe);
            BeginFrame();
            for (int k = 0; k < masks && !wireframe; k++)
            {
                // A 1x1 fully opaque mask stretched over the target, so masked draws look like
                // unmasked ones and the green check still holds.
                renderer->PushMask(NewTexture(1, 1, Texture::kLuminance, opaque),
                                   NewUniform(Uniform::kMat3, full));
            }
            Draw(Data(Rect(8, 8, 24, 24, {0, 255, 0, 255})));
            RenderData data = Data(square);
            data.fProgram = instanced;
            Draw(data);
            for (int k = 0; k < masks && !wireframe; k++)
            {
                renderer->PopMask();
            }
            EndFrame();
            // Filled, or outlined in white in wireframe.
            RGBA8 expected = wireframe ? RGBA8{255, 255, 255, 255} : RGBA8{0, 255, 0, 255};
            // In wireframe the sample sits on the rectangle's corner, where an outline runs;
            // filled, it sits in the middle.
            int at = wireframe ? 8 : 16;
            EXPECT_TRUE(Near(expected, Pixel(at, at), 0)) << masks << " masks, forced off " << off << ": "
                                                          << Pixel(at, at);
        }
        renderer->SetWireframeEnabled(false);
        std::string text = log.Finish();
        // The renderer logs to stdout here, so any compile or link error text would show up in
        // this capture.
        EXPECT_EQ(std::string::npos, text.find("ERROR")) << "forced off " << off << ":\n" << text;

        for (Program* program : {DefaultProgram(), instanced})
        {
            const GLProgram* half = static_cast<const GLProgram*>(program->GetGPUResource());
            ASSERT_NE(nullptr, half);
            // Both programs must have every version created and linked after the five passes.
            for (int v = Program::kMaskCount0; v < Program::kNumVersions; v++)
            {
                EXPECT_TRUE(half->IsCreated((Program::Version)v)) << "version " << v << ", forced off " << off;
                EXPECT_TRUE(half->GetVersionData((Program::Version)v).linked)
                    << "version " << v << ", forced off " << off;
            }
        }
    }
}
