// Whole frames of sprites on the GL backend: record, batch, swap (resource
// queues), replay through OpenGL ES and glFinish, on a 256x256 headless
// target. Sprites are 8x8 quads of one texture, tinted half transparent, so
// the GPU blends every fragment. Counters: draw calls and stream bytes of a
// frame. Skipped where no headless GL context can be made.
#include "Lua/EmbeddedChunks.h"
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/GL/GLHeadlessContext.h"
#include "Renderer/GL/GLRenderer.h"
#include "Renderer/Geometry.h"
#include "Renderer/Program.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/RenderData.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/TextureBitmap.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

using namespace Kel;

namespace {

// Side in pixels of the square headless target; it also bounds where sprites are placed and sets
// the scale of the orthographic matrix.
const int kTarget = 256;

// The vertex and fragment texts of an embedded shader chunk.
bool LoadChunk(const char* name, std::string& vertex, std::string& fragment)
{
    // A fresh Lua state is used only to run the chunk; a missing chunk makes ok false without
    // running anything, and the state is closed on every path.
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(name);
    lua_State* L = luaL_newstate();
    // The chunk must load, run with no arguments and return exactly one value, a table.
    bool ok = chunk && 0 == chunk->load(L) && 0 == lua_pcall(L, 0, 1, 0) && lua_istable(L, -1);
    if (ok)
    {
        lua_getfield(L, -1, "vertex");
        // With the vertex text pushed, the table sits at -2; after this push vertex is at -2 and
        // fragment at -1, which the checks and reads below rely on.
        lua_getfield(L, -2, "fragment");
        ok = lua_isstring(L, -2) && lua_isstring(L, -1);
        if (ok)
        {
            // Copied into the std::string outputs here because the texts belong to the Lua state
            // closed below.
            vertex = lua_tostring(L, -2);
            fragment = lua_tostring(L, -1);
        }
    }
    lua_close(L);
    return ok;
}

class GLSpriteScene
{
public:
    explicit GLSpriteScene(int count) : fCount(count) {}

    ~GLSpriteScene()
    {
        // CPU halves first: they hand their GPU halves to the renderer.
        fGeometries.clear();
        fAtlas.reset();
        fEffect.reset();
        fRenderer.reset();
    }

    bool Make(std::string& error)
    {
        // The context is made before the renderer; if none can be made, the message goes back to
        // the benchmark, which skips.
        OperationResult made = fContext.Create(kTarget, kTarget);
        if (made.HasFailed())
        {
            error = std::string("no headless OpenGL ES context: ") + made.GetMessage();
            return false;
        }
        std::string shellVertex, shellFragment, kernelVertex, kernelFragment;
        if (!LoadChunk("shell_default_gl", shellVertex, shellFragment) ||
            !LoadChunk("kernel_default_gl", kernelVertex, kernelFragment))
        {
            error = "the default shell or kernel is missing";
            return false;
        }
        fRenderer.reset(new GLRenderer(nullptr));
        fRenderer->Initialize();

        Program* program = new Program(nullptr);
        // Each stage's source is the shell text followed by the kernel text, under the OpenGL ES
        // header.
        program->SetVertexShaderSource((shellVertex + kernelVertex).c_str());
        program->SetFragmentShaderSource((shellFragment + kernelFragment).c_str());
        program->SetHeaderSource(Program::HeaderForLanguage(Program::kOpenGLES, ProgramHeader()));
        fEffect.reset(new ShaderResource(program, kCategoryDefault));

        fAtlas.reset(new TextureBitmap(nullptr, 64, 64, Texture::kRGBA, Texture::kLinear));
        // Every texel of the 64x64 RGBA atlas gets an opaque, varying color; the casts keep the
        // low 8 bits of each product.
        uint8_t* texels = fAtlas->WriteAccess();
        for (uint32_t i = 0; i < 64 * 64; i++)
        {
            texels[4 * i + 0] = (uint8_t)(i * 7);
            texels[4 * i + 1] = (uint8_t)(i * 13);
            texels[4 * i + 2] = (uint8_t)(i >> 4);
            texels[4 * i + 3] = 255;
        }

        for (int i = 0; i < fCount; i++)
        {
            Geometry* geometry = new Geometry(nullptr, Geometry::kTriangleStrip, 4, 0, false);
            // Placing modulo 248 keeps every 8-pixel quad inside the 256 target: sprite 40 goes to
            // x = 280 % 248 = 32, y = (520 + 0) % 248 = 24, covering 32..40 by 24..32.
            float x = (float)((i * 7) % (kTarget - 8));
            float y = (float)((i * 13 + i / 97) % (kTarget - 8));
            // Per corner: x and y offsets in pixels, then u and v; in strip order the four make
            // two triangles over the square and the whole texture.
            const float corners[4][4] = {{0, 0, 0, 0}, {0, 8, 0, 1}, {8, 0, 1, 0}, {8, 8, 1, 1}};
            const uint8_t tint[4] = {128, 128, 128, 128}; // premultiplied, half transparent
            for (int k = 0; k < 4; k++)
            {
                Geometry::Vertex& v = geometry->GetVertexData()[k];
                v.Zero();
                v.Set(x + corners[k][0], y + corners[k][1], corners[k][2], corners[k][3], tint, nullptr);
            }
            // The vertices were written in place through GetVertexData rather than appended, so
            // the used count is set by hand.
            geometry->SetVerticesUsed(4);
            fGeometries.emplace_back(geometry);

            // Each RenderData holds raw pointers to the geometry, program and atlas, which stay
            // alive in this scene's members.
            RenderData data;
            data.fGeometry = geometry;
            data.fProgram = program;
            data.fFillTexture0 = fAtlas.get();
            fData.push_back(data);
        }
        return true;
    }

    // One whole frame, finished on the GPU; answers the bytes recorded.
    uint32_t Frame()
    {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Column-major with the translation last: pixel (0, 0) maps to clip (-1, 1) and pixel
        // (256, 256) to (1, -1), so y runs down the target.
        static const float kOrtho[16] = {2.f / kTarget, 0, 0, 0, 0, -2.f / kTarget, 0, 0,
                                         0,             0, 1, 0, -1, 1,             0, 1};
        fRenderer->BeginFrame(1.f, 1.f / 60.f, nullptr, 1.f, 1.f);
        fRenderer->SetViewport(0, 0, kTarget, kTarget);
        fRenderer->SetFrustum(kIdentity, kOrtho);
        fRenderer->Clear(0, 0, 0, 1);
        for (const RenderData& data : fData)
        {
            fRenderer->Insert(&data);
        }
        fRenderer->EndFrame();
        // Taken after EndFrame and before Swap: the length of what this frame recorded.
        uint32_t bytes = fRenderer->GetBackBuffer().GetLength();
        fRenderer->Swap();
        fRenderer->Render();
        // Blocks until the GPU has finished every queued command, so the timed frame includes the
        // GPU's work.
        glFinish();
        return bytes;
    }

    GLRenderer& GetRenderer() { return *fRenderer; }

private:
    int fCount;
    GLHeadlessContext fContext; // first: outlives the renderer
    std::unique_ptr<GLRenderer> fRenderer;
    std::unique_ptr<ShaderResource> fEffect;
    std::unique_ptr<TextureBitmap> fAtlas;
    std::vector<std::unique_ptr<Geometry>> fGeometries;
    std::vector<RenderData> fData;
};

void BM_GLFrameSprites(benchmark::State& state)
{
    GLSpriteScene scene((int)state.range(0));
    std::string error;
    if (!scene.Make(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 4; i++)
    {
        scene.Frame(); // programs compiled, pools and streams warm
    }
    // After the loop this holds the last frame's stream length.
    uint32_t bytes = 0;
    for (auto _ : state)
    {
        bytes = scene.Frame();
    }
    state.counters["streamBytes"] = benchmark::Counter((double)bytes);
    state.counters["draws"] =
        benchmark::Counter((double)scene.GetRenderer().GetFrontBuffer().GetLastDrawCallCount());
    // An iteration-invariant rate is range(0) times the iterations over the elapsed time: 10000
    // sprites at 2 ms a frame give 5,000,000 sprites/s.
    state.counters["sprites/s"] =
        benchmark::Counter((double)state.range(0), benchmark::Counter::kIsIterationInvariantRate);
}

} // anonymous namespace

BENCHMARK(BM_GLFrameSprites)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
