// The cost of a sound started and stopped from Lua: audio.play of a loaded
// sound on a free channel and audio.stop of that channel, one pair per
// iteration, through the library, the player and the mixer (on OpenAL
// Soft's silent output, so no device is needed).
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

// A mono 16-bit 44.1 kHz sine of one second.
bool WriteTone(const std::string& path)
{
    const uint32_t rate = 44100;
    std::vector<int16_t> samples(rate);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / rate));
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    const uint32_t riffSize = 36 + dataSize;
    const uint32_t fmtSize = 16;
    const uint16_t format = 1, channels = 1, align = 2, bits = 16;
    const uint32_t byteRate = rate * 2;
    fwrite("RIFF", 1, 4, f);
    fwrite(&riffSize, 4, 1, f);
    fwrite("WAVEfmt ", 1, 8, f);
    fwrite(&fmtSize, 4, 1, f);
    fwrite(&format, 2, 1, f);
    fwrite(&channels, 2, 1, f);
    fwrite(&rate, 4, 1, f);
    fwrite(&byteRate, 4, 1, f);
    fwrite(&align, 2, 1, f);
    fwrite(&bits, 2, 1, f);
    fwrite("data", 1, 4, f);
    fwrite(&dataSize, 4, 1, f);
    fwrite(samples.data(), 2, samples.size(), f);
    return 0 == fclose(f);
}

void BM_AudioPlayAndStopFromLua(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    Kel::Bench::BenchPlatform platform;
    const std::string tone = platform.GetBundle().BundlePath() + "/tone.wav";
    if (!WriteTone(tone))
    {
        state.SkipWithError("no sound file");
        return;
    }
    {
        Kel::Engine engine(platform);
        Kel::Runtime& runtime = engine.GetRuntime();
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        runtime.LoadApplication(Kel::Runtime::LoadParameters());
        lua_State* L = runtime.L();
        if (0 != luaL_dostring(L, "sound = audio.loadSound('tone.wav')\n"
                                  "function pair() local c = audio.play(sound); audio.stop(c); return c end\n"
                                  "assert(sound and pair() == 1, 'the sound does not play')"))
        {
            state.SkipWithError(lua_tostring(L, -1));
        }
        else
        {
            for (auto _ : state)
            {
                lua_getglobal(L, "pair");
                lua_call(L, 0, 1);
                lua_pop(L, 1);
            }
            state.SetItemsProcessed(state.iterations());
        }
    }
    remove(tone.c_str());
}

} // namespace

BENCHMARK(BM_AudioPlayAndStopFromLua)->Unit(benchmark::kMicrosecond);
