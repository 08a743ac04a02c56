// A null-backend renderer with the resources a few small frames need, and
// helpers to run frames and decode what they recorded.
#ifndef KEL_TESTS_RENDERER_NULL_RENDERER_FIXTURE_H
#define KEL_TESTS_RENDERER_NULL_RENDERER_FIXTURE_H

#include "StreamDecoder.h"

#include "Renderer/CommandBuffer.h"
#include "Renderer/Geometry.h"
#include "Renderer/Null/NullCommandBuffer.h"
#include "Renderer/Null/NullRenderer.h"
#include "Renderer/Program.h"
#include "Renderer/RenderData.h"
#include "Renderer/TextureBitmap.h"
#include "Renderer/Uniform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace KelTest {

class NullRendererFixture : public ::testing::Test
{
protected:
    // Declared first: CPU resources hand their GPU halves to it when they die.
    Kel::NullRenderer renderer{nullptr};

    std::vector<std::unique_ptr<Kel::Geometry>> geometries;
    std::vector<std::unique_ptr<Kel::Texture>> textures;
    std::vector<std::unique_ptr<Kel::Program>> programs;
    std::vector<std::unique_ptr<Kel::Uniform>> uniforms;

    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // A strip of 4 vertices whose x values are base, base + 1, ... so copies
    // can be traced.
    Kel::Geometry* Strip(float base = 0.f, uint32_t count = 4,
                         Kel::Geometry::Mode mode = Kel::Geometry::kTriangleStrip,
                         bool storedOnGPU = false)
    {
        geometries.emplace_back(new Kel::Geometry(nullptr, mode, count, 0, storedOnGPU));
        Kel::Geometry* g = geometries.back().get();
        for (uint32_t i = 0; i < count; i++)
        {
            Kel::Geometry::Vertex& v = g->GetVertexData()[i];
            v.Zero();
            v.x = base + (float)i;
            v.y = (float)(i % 2);
        }
        g->SetVerticesUsed(count);
        return g;
    }

    Kel::Texture* NewTexture(uint32_t w = 4, uint32_t h = 2)
    {
        textures.emplace_back(new Kel::TextureBitmap(nullptr, w, h, Kel::Texture::kRGBA,
                                                     Kel::Texture::kLinear));
        return textures.back().get();
    }

    Kel::Program* NewProgram()
    {
        programs.emplace_back(new Kel::Program(nullptr));
        return programs.back().get();
    }

    Kel::Uniform* NewUniform(Kel::Uniform::DataType type, float value = 0.f)
    {
        uniforms.emplace_back(new Kel::Uniform(nullptr, type));
        Kel::Uniform* u = uniforms.back().get();
        for (uint32_t i = 0; i < u->GetNumValues(); i++)
        {
            u->GetData()[i] = value;
        }
        return u;
    }

    static Kel::RenderData Data(Kel::Geometry* geometry, Kel::Program* program,
                                Kel::Texture* texture = nullptr)
    {
        Kel::RenderData data;
        data.fGeometry = geometry;
        data.fProgram = program;
        data.fFillTexture0 = texture;
        return data;
    }

    void Begin(float time = 1.f)
    {
        renderer.BeginFrame(time, 1.f / 30.f, nullptr, 1.f, 1.f);
        renderer.SetViewport(0, 0, 320, 480);
        renderer.SetFrustum(identity, identity);
    }

    // The ops recorded into the back buffer since the last replay.
    Stream Back() const
    {
        const Kel::NullCommandBuffer& buffer = renderer.GetBackBuffer();
        return Decode(buffer.GetBytes(), buffer.GetLength(), buffer.GetCommandCount());
    }

    // Ends the frame, decodes it, then swaps and replays it.
    Stream Finish()
    {
        renderer.EndFrame();
        Stream stream = Back();
        EXPECT_TRUE(stream.ok) << "the recorded stream does not decode";
        renderer.Swap();
        renderer.Render();
        return stream;
    }

    static std::vector<Op> Draws(const Stream& stream)
    {
        std::vector<Op> draws;
        for (const Op& op : stream.ops)
        {
            if (33 == op.opcode || 34 == op.opcode)
            {
                draws.push_back(op);
            }
        }
        return draws;
    }
};

} // namespace KelTest

#endif
