// Recording and batching whole frames of sprites: the renderer's hottest
// path. Each iteration is one steady-state frame (BeginFrame, the inserts,
// EndFrame, Swap, and the null backend's replay), so pools and the stream
// are warm after the first few. Counters: bytes of stream and draw calls
// per frame. That a warm frame allocates nothing is checked by the tests.
#include "Renderer/Geometry.h"
#include "Renderer/Null/NullCommandBuffer.h"
#include "Renderer/Null/NullRenderer.h"
#include "Renderer/Program.h"
#include "Renderer/RenderData.h"
#include "Renderer/TextureBitmap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Kel;

namespace {

class SpriteScene
{
public:
    // Sprites of the atlas, or alternating between two textures.
    SpriteScene(int count, bool alternate)
        : fRenderer(nullptr),
          fAtlas(nullptr, 1024, 1024, Texture::kRGBA, Texture::kLinear),
          fOther(nullptr, 256, 256, Texture::kRGBA, Texture::kLinear),
          fProgram(nullptr)
    {
        for (int i = 0; i < count; i++)
        {
            Geometry* geometry = new Geometry(nullptr, Geometry::kTriangleStrip, 4, 0, false);
            float x = (float)(i % 100) * 10.f;
            float y = (float)(i / 100) * 10.f;
            const float corners[4][4] = {{0, 0, 0, 0}, {0, 8, 0, 1}, {8, 0, 1, 0}, {8, 8, 1, 1}};
            for (int k = 0; k < 4; k++)
            {
                Geometry::Vertex& v = geometry->GetVertexData()[k];
                v.Zero();
                v.Set(x + corners[k][0], y + corners[k][1], corners[k][2], corners[k][3], nullptr,
                      nullptr);
                v.rs = v.gs = v.bs = v.as = 255;
            }
            geometry->SetVerticesUsed(4);
            fGeometries.emplace_back(geometry);

            RenderData data;
            data.fGeometry = geometry;
            data.fProgram = &fProgram;
            data.fFillTexture0 = (alternate && i % 2) ? &fOther : &fAtlas;
            fData.push_back(data);
        }
    }

    ~SpriteScene()
    {
        // The GPU halves go to the renderer, which must still be there.
        fGeometries.clear();
    }

    // One frame; answers the bytes recorded.
    uint32_t Frame()
    {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        fRenderer.BeginFrame(1.f, 1.f / 60.f, nullptr, 1.f, 1.f);
        fRenderer.SetViewport(0, 0, 1024, 768);
        fRenderer.SetFrustum(kIdentity, kIdentity);
        fRenderer.Clear(0, 0, 0, 1);
        for (const RenderData& data : fData)
        {
            fRenderer.Insert(&data);
        }
        fRenderer.EndFrame();
        uint32_t bytes = fRenderer.GetBackBuffer().GetLength();
        fRenderer.Swap();
        fRenderer.Render();
        return bytes;
    }

    NullRenderer& GetRenderer() { return fRenderer; }

private:
    NullRenderer fRenderer; // first: outlives the resources below
    TextureBitmap fAtlas;
    TextureBitmap fOther;
    Program fProgram;
    std::vector<std::unique_ptr<Geometry>> fGeometries;
    std::vector<RenderData> fData;
};

void RunFrames(benchmark::State& state, bool alternate)
{
    SpriteScene scene((int)state.range(0), alternate);
    scene.GetRenderer().SetStatisticsEnabled(true);
    for (int i = 0; i < 4; i++)
    {
        scene.Frame(); // warm both generations of the pools and both streams
    }
    uint32_t bytes = 0;
    for (auto _ : state)
    {
        bytes = scene.Frame();
    }
    state.counters["streamBytes"] = benchmark::Counter((double)bytes);
    state.counters["draws"] =
        benchmark::Counter((double)scene.GetRenderer().GetFrameStatistics().drawCallCount);
    state.counters["sprites/s"] =
        benchmark::Counter((double)state.range(0), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RendererFrameOneAtlas(benchmark::State& state)
{
    RunFrames(state, false);
}

void BM_RendererFrameAlternatingTextures(benchmark::State& state)
{
    RunFrames(state, true);
}

} // anonymous namespace

BENCHMARK(BM_RendererFrameOneAtlas)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RendererFrameAlternatingTextures)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
