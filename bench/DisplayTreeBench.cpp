// The display tree's own costs.
//
// BM_SceneFrameMovingRects: one frame of N rectangles that all move and
// turn every frame, as the scene runs it: the setters, the transform walk
// (world matrices, culling), preparation (geometry rebuilt), drawing into
// the renderer (batching), then swap, replay through OpenGL ES and
// glFinish on a 320x480 headless target. Skipped where no headless GL
// context can be made.
//
// BM_SceneWalkMovingRects: of the same frame only what the engine does
// per object between the setters and the replay: the transform walk,
// preparation and the draws into the renderer's batch ("ns/rect").
//
// BM_SceneFramePluginRects: the same frame of 10,000 rectangles made as a
// plugin's display objects: "plain" engine rectangles, plugin rectangles
// whose stream hooks nothing of the frame ("no hooks", which should cost
// within a few per cent of plain ones), and plugin rectangles with a Draw
// before-callback ("draw hook": a handle scope and a call per object).
//
// BM_DisplayObjectMemory: heap bytes per object of a few kinds, measured
// from the C library's heap statistics around making a thousand of them,
// reported as the counter "bytes/object".
#include "Core/Allocator.h"
#include "PluginInterface/CustomObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Objects/ContainerObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Objects/StageObject.h"
#include "Lua/EmbeddedChunks.h"
#include "Core/Matrix.h"
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/GL/GLHeadlessContext.h"
#include "Renderer/GL/GLRenderer.h"
#include "Renderer/Program.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/RGBA.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/TextureBitmap.h"
#include "Core/SharedPtr.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

using namespace Kel;

namespace {

const int kWidth = 320;
const int kHeight = 480;

bool LoadChunk(const char* name, std::string& vertex, std::string& fragment)
{
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(name);
    lua_State* L = luaL_newstate();
    bool ok = chunk && 0 == chunk->load(L) && 0 == lua_pcall(L, 0, 1, 0) && lua_istable(L, -1);
    if (ok)
    {
        lua_getfield(L, -1, "vertex");
        lua_getfield(L, -2, "fragment");
        ok = lua_isstring(L, -2) && lua_isstring(L, -1);
        if (ok)
        {
            vertex = lua_tostring(L, -2);
            fragment = lua_tostring(L, -1);
        }
    }
    lua_close(L);
    return ok;
}

Paint* WhitePaint()
{
    RGBA white = { 255, 255, 255, 255 };
    return new Paint(SharedPtr<TextureResource>(), white.Pack());
}

// How the rectangles of a scene are made.
enum RectKind { kPlainRect, kPluginRect, kHookedRect };

void DrawNothing(ZolvinHandle, void*, ZolvinHandle) {}

// Method streams as the engine packs them (one method each): OnFinalize
// alone (nothing of the frame hooked), or Draw with a before-callback.
struct BenchStreams
{
    uint8_t unhooked[1 + 33];
    uint8_t hooked[1 + 33];

    BenchStreams()
    {
        memset(this, 0, sizeof *this);
        unhooked[0] = 1;
        unhooked[1] = kZolvinObjectMethodOnFinalize;
        hooked[0] = 1;
        hooked[1] = kZolvinObjectMethodDraw;
        ZolvinObjectBasicParams draw = {};
        draw.before = reinterpret_cast<ZolvinObjectCallback>(DrawNothing);
        memcpy(hooked + 2, &draw, sizeof draw);
    }
};

RectObject* NewRect(Kel_Allocator* allocator, RectKind kind)
{
    if (kPlainRect == kind)
    {
        return RectObject::NewRect(allocator, 6, 4);
    }
    static const BenchStreams streams;
    CustomObject<RectObject>* rect = new CustomObject<RectObject>(RectPath::NewRect(allocator, 6, 4));
    CustomObjectHooks::SetPending(kHookedRect == kind ? streams.hooked : streams.unhooked, nullptr, LUA_NOREF);
    rect->Hooks().Adopt(rect);
    CustomObjectHooks::ClearPending();
    return rect;
}

class MovingRects
{
public:
    explicit MovingRects(int count, RectKind kind = kPlainRect)
    :   fCount(count), fKind(kind), fAllocator(Kel_AllocatorCreate())
    {
    }

    ~MovingRects()
    {
        // Objects and CPU halves first: they hand their GPU halves to the
        // renderer.
        delete fStage;
        fEffect.reset();
        fWhite.reset();
        fRenderer.reset();
        Kel_AllocatorRelease(fAllocator);
    }

    bool Make(std::string& error)
    {
        OperationResult made = fContext.Create(kWidth, kHeight);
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
        program->SetVertexShaderSource((shellVertex + kernelVertex).c_str());
        program->SetFragmentShaderSource((shellFragment + kernelFragment).c_str());
        program->SetHeaderSource(Program::HeaderForLanguage(Program::kOpenGLES, ProgramHeader()));
        fEffect.reset(new ShaderResource(program, kCategoryDefault));
        fWhite.reset(new TextureBitmap(nullptr, 1, 1, Texture::kRGBA, Texture::kNearest));
        memset(fWhite->WriteAccess(), 0xff, 4);

        fStage = new StageObject(fAllocator, nullptr, nullptr);
        fStage->SetScreenContentBounds(Rect(0, 0, kWidth, kHeight));
        // Shapes without effects draw with the default program and a white
        // texture.
        Paint::Services services = {};
        services.fallbackProgram = program;
        services.fallbackTexture = fWhite.get();
        fStage->SetPaintServices(services);
        for (int i = 0; i < fCount; i++)
        {
            RectObject* rect = NewRect(fAllocator, fKind);
            rect->SetFill(WhitePaint());
            rect->Translate((Real)((i * 7) % kWidth), (Real)((i * 13 + i / 97) % kHeight));
            fStage->Insert(-1, rect, false);
            fRects.push_back(rect);
        }
        return true;
    }

    // One frame: every rectangle moves and turns, then the scene's walk,
    // the renderer's frame and the GPU's work. Answers the draw calls.
    uint32_t Frame()
    {
        Move();
        Walk();
        return Replay();
    }

    // Every rectangle moves and turns.
    void Move()
    {
        fTick ^= 1;
        const Real step = fTick ? Real(1) : Real(-1);
        for (RectObject* rect : fRects)
        {
            rect->Translate(step, step);
            rect->Rotate(3);
        }
    }

    // The scene's walk (transforms, culling, preparation) and the draws
    // into the renderer's batch, up to the end of the frame.
    void Walk()
    {
        static const float kView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -0.5f, 1};
        static const float kOrtho[16] = {2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0,
                                         0,            0, -2, 0, -1, 1,            -1, 1};
        fStage->UpdateTransform(Matrix());
        fStage->Prepare(nullptr);

        fRenderer->BeginFrame(1.f, 1.f / 60.f, nullptr, 1.f, 1.f);
        fRenderer->SetViewport(0, 0, kWidth, kHeight);
        fRenderer->SetFrustum(kView, kOrtho);
        fRenderer->Clear(0, 0, 0, 1);
        fRenderer->BeginDrawing();
        fStage->Draw(*fRenderer);
        fRenderer->EndFrame();
    }

    // The swap, the replay through OpenGL ES and the GPU's work; answers
    // the draw calls.
    uint32_t Replay()
    {
        fRenderer->Swap();
        fRenderer->Render();
        glFinish();
        return fRenderer->GetFrontBuffer().GetLastDrawCallCount();
    }

private:
    int fCount;
    RectKind fKind;
    Kel_Allocator* fAllocator;
    GLHeadlessContext fContext; // outlives the renderer
    std::unique_ptr<GLRenderer> fRenderer;
    std::unique_ptr<ShaderResource> fEffect;
    std::unique_ptr<TextureBitmap> fWhite;
    StageObject* fStage = nullptr;
    std::vector<RectObject*> fRects;
    int fTick = 0;
};

void RunMovingRects(benchmark::State& state, MovingRects& scene, int count)
{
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
    uint32_t draws = 0;
    for (auto _ : state)
    {
        draws = scene.Frame();
    }
    state.counters["draws"] = benchmark::Counter((double)draws);
    state.counters["rects/s"] =
        benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate);
}

// The per-object part of a moving scene alone: transforms, culling,
// preparation and batching, timed without the setters and the replay.
void BM_SceneWalkMovingRects(benchmark::State& state)
{
    const int count = (int)state.range(0);
    MovingRects scene(count);
    std::string error;
    if (!scene.Make(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 4; i++)
    {
        scene.Frame();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Move();
        state.ResumeTiming();
        scene.Walk();
        state.PauseTiming();
        scene.Replay();
        state.ResumeTiming();
    }
    state.counters["ns/rect"] = benchmark::Counter(
        (double)count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SceneFrameMovingRects(benchmark::State& state)
{
    MovingRects scene((int)state.range(0));
    RunMovingRects(state, scene, (int)state.range(0));
}

void BM_SceneFramePluginRects(benchmark::State& state)
{
    static const char* const kLabels[] = { "plain", "no hooks", "draw hook" };
    MovingRects scene(10000, (RectKind)state.range(0));
    state.SetLabel(kLabels[state.range(0)]);
    RunMovingRects(state, scene, 10000);
}

enum Kind { kGroup, kRect, kContainer };

void BM_DisplayObjectMemory(benchmark::State& state)
{
    const int kCount = 1000;
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    double perObject = 0;
    for (auto _ : state)
    {
        StageObject* stage = new StageObject(allocator, nullptr, nullptr);
        std::vector<DisplayObject*> objects;
        objects.reserve(kCount);
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kCount; i++)
        {
            DisplayObject* o = nullptr;
            switch (state.range(0))
            {
                case kGroup: o = new GroupObject(allocator, stage); break;
                case kRect:
                {
                    RectObject* rect = RectObject::NewRect(allocator, 10, 10);
                    rect->SetFill(WhitePaint());
                    o = rect;
                    break;
                }
                default: o = new ContainerObject(allocator, stage, 10, 10); break;
            }
            objects.push_back(o);
        }
        const size_t after = mallinfo2().uordblks;
        perObject = double(after - before) / kCount;
        for (DisplayObject* o : objects)
        {
            delete o;
        }
        delete stage;
    }
    static const char* const kNames[] = { "group", "rect with fill", "container before its mask" };
    state.SetLabel(kNames[state.range(0)]);
    state.counters["bytes/object"] = benchmark::Counter(perObject);
    Kel_AllocatorRelease(allocator);
}

} // anonymous namespace

BENCHMARK(BM_SceneFrameMovingRects)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneWalkMovingRects)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFramePluginRects)->DenseRange(kPlainRect, kHookedRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayObjectMemory)->Arg(kGroup)->Arg(kRect)->Arg(kContainer)->Iterations(3);
