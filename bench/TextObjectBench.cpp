// 1,000 text objects whose text changes every frame: each change drops the
// text mask, and the frame's transform and prepare passes lay the text out
// again, make its bitmap texture and mask and rebuild the rectangle. Runs
// on a headless runtime (no renderer), so it measures the engine's side of
// a text change, not the GPU upload; each frame is the display's headless
// frame, which also frees the masks let go of a few frames before, as a
// drawn frame does. Counter: text objects per second.
// The same with a label the system font lacks (Chinese, drawn with the
// font it falls back to): the runs of each font are shaped apart; and with
// an Arabic label, a paragraph read from right to left.
#include "Display/Scene/Display.h"
#include "Display/Paints/Paint.h"
#include "Display/Objects/StageObject.h"
#include "Display/Text/TextObject.h"
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void ChangeTexts(benchmark::State& state, const char* label)
{
    const int count = int(state.range(0));
    Kel::Bench::BenchPlatform platform;
    Kel::Engine engine(platform);
    Kel::Runtime& runtime = engine.GetRuntime();
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    runtime.LoadApplication(Kel::Runtime::LoadParameters());
    Kel::Display& display = runtime.GetDisplay();
    Kel::StageObject& stage = *display.GetStage();

    char text[32];
    snprintf(text, sizeof(text), "%s0", label);
    std::vector<Kel::TextObject*> texts;
    for (int i = 0; i < count; i++)
    {
        auto* t = new Kel::TextObject(display, text, nullptr, "left", 0, 0);
        t->SetFill(new Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), Kel::ColorWhite()));
        t->Translate(float(20 + (i % 20) * 14), float(20 + (i / 20) * 9));
        stage.Insert(-1, t, false);
        texts.push_back(t);
    }
    int frame = 0;
    for (auto _ : state)
    {
        frame++;
        for (size_t i = 0; i < texts.size(); i++)
        {
            snprintf(text, sizeof(text), "%s%d", label, frame * 7 + int(i));
            texts[i]->SetText(text);
        }
        display.Render();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ThousandTextObjectsChangingText(benchmark::State& state)
{
    ChangeTexts(state, "Score: ");
}

void BM_ThousandTextObjectsChangingCJKText(benchmark::State& state)
{
    ChangeTexts(state, "\xE5\xBE\x97\xE5\x88\x86: "); // "score" in Chinese
}

void BM_ThousandTextObjectsChangingArabicText(benchmark::State& state)
{
    ChangeTexts(state, "\xD8\xB1\xD9\x82\xD9\x85: "); // "number" in Arabic
}

} // namespace

BENCHMARK(BM_ThousandTextObjectsChangingText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandTextObjectsChangingCJKText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandTextObjectsChangingArabicText)->Arg(1000)->Unit(benchmark::kMillisecond);
