// The sound mixer: one bookkeeping pass over 32 streaming channels (the
// work the thread does every 10 ms at worst), and the CPU the idle mixer
// threads take.
#include "Audio/mixer/ALmixer.h"
#include "Audio/mixer/ALmixerTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

uint32_t gNow = 0;

uint32_t Clock(void*)
{
    return gNow;
}

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A 20 s stereo tone made once per run, as WAV (the mixer's own work) or
// Ogg (with Vorbis decoding, which dominates).
std::string MusicFile(bool ogg)
{
    static std::string paths[2];
    std::string& path = paths[ogg ? 1 : 0];
    if (path.empty())
    {
        char pattern[] = "/tmp/kel-mixer-bench-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
        {
            return path;
        }
        const std::string file = std::string(folder) + (ogg ? "/music.ogg" : "/music.wav");
        const std::string command = "sox -n -r 44100 -c 2 '" + file + "' synth 20 sine 440 sine 660 vol 0.5 >/dev/null 2>&1";
        if (0 == system(command.c_str()))
        {
            path = file;
        }
    }
    return path;
}

void BM_MixerPass32Streams(benchmark::State& state)
{
    const std::string file = MusicFile(1 == state.range(0));
    if (file.empty() || !ALmixerTest_InitLoopback(44100, 32))
    {
        state.SkipWithError("no mixer or no sox");
        return;
    }
    ALmixerTest_SetClock(Clock, nullptr);
    std::vector<ALmixer_Data*> streams;
    for (int i = 0; i < 32; ++i)
    {
        ALmixer_Data* data = ALmixer_LoadSample(file.c_str(), 8192, false, 12, 4, 2, false);
        streams.push_back(data);
        ALmixer_PlayChannelTimed(i, data, -1, -1);
    }
    std::vector<float> out(441);
    for (auto _ : state)
    {
        state.PauseTiming();
        ALmixerTest_Render(out.data(), 441);
        gNow += 10;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ALmixerTest_RunPass());
    }
    ALmixer_Quit();
    ALmixerTest_SetClock(nullptr, nullptr);
}
BENCHMARK(BM_MixerPass32Streams)->ArgName("ogg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The share of one core the mixer's threads take with nothing playing (the
// bookkeeping thread, and without an output device the silent renderer).
void BM_MixerIdleThreads(benchmark::State& state)
{
    if (!ALmixer_Init(0, 32, 0))
    {
        state.SkipWithError("no mixer");
        return;
    }
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const double c0 = ProcessCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpu += ProcessCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    ALmixer_Quit();
}
BENCHMARK(BM_MixerIdleThreads)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
