// A frame of 10k playing sprites from one image sheet: the sprite player's
// step, the stage's transform and prepare passes (frame changes rewrite
// texture coordinates), the draws into the renderer, and the swap and
// replay on the null backend. Every sprite samples the same sheet texture
// with the same program, so the frame must end in one draw call; the
// benchmark fails when it does not. Counters: draw calls, sprites/s.
#include "Core/Allocator.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Display/Sprites/SpritePlayer.h"
#include "Renderer/Null/NullRenderer.h"
#include "Renderer/Program.h"
#include "Renderer/TextureBitmap.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Kel;

namespace {

class SheetSpriteFrame
{
public:
    explicit SheetSpriteFrame(int count)
    :   fAllocator(Kel_AllocatorCreate()),
        fRenderer(fAllocator),
        fSheetTexture(fAllocator, 256, 256, Texture::kRGBA, Texture::kLinear),
        fProgram(fAllocator),
        fPlayer(fAllocator),
        fStage(new StageObject(fAllocator, nullptr, nullptr))
    {
        // Without a texture system the sheet's paint draws through the
        // fallback texture: that stands for the sheet's one texture here.
        Paint::Services services = {};
        services.fallbackProgram = &fProgram;
        services.fallbackTexture = &fSheetTexture;
        fStage->SetPaintServices(services);

        fStage->SetContentSize(1024, 1024);
        fStage->SetScreenContentBounds(Rect(0, 0, 1024, 1024));
        ImageSheet* sheet = new ImageSheet(fAllocator, SharedPtr<TextureResource>(), 256, 256);
        for (int i = 0; i < 64; ++i)
        {
            sheet->AddFrame(new ImageFrame(*sheet, 32 * (i % 8), 32 * (i / 8), 32, 32, 1, 1, false));
        }
        const ImageSheet::Ref ref(sheet);
        for (int i = 0; i < count; ++i)
        {
            SpriteObject* sprite = SpriteObject::Create(fAllocator, ref, &fPlayer, nullptr);
            // Sequences of 8 frames at different rates, so frames change on
            // different display frames.
            float* times = nullptr;
            int16_t* frames = nullptr;
            sprite->AddSequence(new SpriteObjectSequence(fAllocator, "walk", float(400 + 40 * (i % 7)),
                                                         times, int16_t(8 * (i % 8)), frames, 8, 0,
                                                         SpriteObjectSequence::kForward));
            sprite->Translate(float(i % 100) * 10.f, float(i / 100) * 10.f);
            fStage->Insert(-1, sprite, false);
            sprite->Play();
        }
    }

    ~SheetSpriteFrame()
    {
        delete fStage; // the sprites hand their geometry back while the renderer lives
    }

    void Frame()
    {
        static const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        fClock += 16;
        fPlayer.Run(nullptr, fClock);
        fStage->UpdateTransform(Matrix());
        fStage->Prepare(nullptr);
        fRenderer.BeginFrame(1.f, 1.f / 60.f, nullptr, 1.f, 1.f);
        fRenderer.SetViewport(0, 0, 1024, 1024);
        fRenderer.SetFrustum(kIdentity, kIdentity);
        fRenderer.Clear(0, 0, 0, 1);
        fStage->Draw(fRenderer);
        fRenderer.EndFrame();
        fRenderer.Swap();
        fRenderer.Render();
    }

    NullRenderer& GetRenderer() { return fRenderer; }

private:
    Kel_Allocator* fAllocator;
    NullRenderer fRenderer; // outlives the resources below
    TextureBitmap fSheetTexture;
    Program fProgram;
    SpritePlayer fPlayer;
    StageObject* fStage;
    uint64_t fClock = 1000;
};

void BM_SpriteFrameOneSheet(benchmark::State& state)
{
    SheetSpriteFrame scene((int)state.range(0));
    scene.GetRenderer().SetStatisticsEnabled(true);
    for (int i = 0; i < 4; ++i)
    {
        scene.Frame(); // warm the pools and both command buffers
    }
    for (auto _ : state)
    {
        scene.Frame();
    }
    const uint32_t draws = scene.GetRenderer().GetFrameStatistics().drawCallCount;
    state.counters["draws"] = benchmark::Counter((double)draws);
    state.counters["sprites/s"] =
        benchmark::Counter((double)state.range(0), benchmark::Counter::kIsIterationInvariantRate);
    if (1 != draws)
    {
        state.SkipWithError("sprites of one image sheet did not batch into one draw call");
    }
}

} // namespace

BENCHMARK(BM_SpriteFrameOneSheet)->Arg(10000)->Unit(benchmark::kMicrosecond);
