// kel_audio_player: plays one sound through the real mixer (its own
// bookkeeping thread, the default output or the silent one) and reports
// when it was played and when it completed, for the tests that run it with
// OpenAL Soft configured by their environment.
//
//   kel_audio_player FILE [--stream] [--fade-out-at MS --fade-ms MS]
//
// Prints "silent S faded-ms A completed-ms C finished F" (ms on the
// monotonic clock from just before play; A is when the fade-out was
// asked for, -1 without one), then "played" and triples "MS:FRAMES:GAIN":
// how far the source had played and its gain at each look taken every 2 ms
// while it played, which ties what the output wrote to the time it was
// written and the gain the mixer gave it then.
#include "Audio/mixer/ALmixer.h"
#include "Audio/mixer/ALmixerTesting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> gFinished(-1);
std::chrono::steady_clock::time_point gStart;
std::atomic<long> gCompletedMs(-1);

void Finished(int, ALuint, ALmixer_Data*, bool finished, void*)
{
    gCompletedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - gStart).count());
    gFinished = finished ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: kel_audio_player FILE [--stream] [--fade-out-at MS --fade-ms MS]\n");
        return 2;
    }
    bool stream = false;
    long fadeAt = -1;
    long fadeMs = 0;
    for (int i = 2; i < argc; ++i)
    {
        if (0 == strcmp(argv[i], "--stream"))
        {
            stream = true;
        }
        else if (0 == strcmp(argv[i], "--fade-out-at") && i + 1 < argc)
        {
            fadeAt = atol(argv[++i]);
        }
        else if (0 == strcmp(argv[i], "--fade-ms") && i + 1 < argc)
        {
            fadeMs = atol(argv[++i]);
        }
    }
    if (!ALmixer_Init(0, 32, 0))
    {
        fprintf(stderr, "init failed: %s\n", ALmixer_GetError());
        return 1;
    }
    ALmixer_ChannelFinished(Finished, nullptr);
    ALmixer_Data* data = ALmixer_LoadSample(argv[1], stream ? 8192 : 32768, !stream, 0, 0, 0, false);
    if (!data)
    {
        fprintf(stderr, "load failed: %s\n", ALmixer_GetError());
        ALmixer_Quit();
        return 1;
    }
    gStart = std::chrono::steady_clock::now();
    const int32_t channel = ALmixer_PlayChannelTimed(-1, data, 0, -1);
    if (channel < 0)
    {
        fprintf(stderr, "play failed: %s\n", ALmixer_GetError());
        ALmixer_Quit();
        return 1;
    }
    const ALuint source = ALmixer_GetSource(channel);
    auto sinceStart = [] {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gStart).count());
    };
    std::string played;
    auto look = [&] {
        ALint frames = 0;
        ALfloat gain = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &frames);
        alGetSourcef(source, AL_GAIN, &gain);
        const long ms = sinceStart();
        if (gFinished < 0 && frames > 0)
        {
            char text[64];
            snprintf(text, sizeof text, " %ld:%d:%.4f", ms, frames, gain);
            played += text;
        }
    };
    long fadedMs = -1;
    const auto deadline = gStart + std::chrono::seconds(30);
    while (gFinished < 0 && std::chrono::steady_clock::now() < deadline)
    {
        look();
        if (fadeAt >= 0 && fadedMs < 0 && sinceStart() >= fadeAt)
        {
            fadedMs = sinceStart();
            ALmixer_FadeOutChannel(-1, static_cast<uint32_t>(fadeMs));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Let the output take the end of the sound before the device closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    printf("silent %d faded-ms %ld completed-ms %ld finished %d\n", ALmixerTest_IsSilentOutput() ? 1 : 0,
           fadedMs, gCompletedMs.load(), gFinished.load());
    printf("played%s\n", played.c_str());
    ALmixer_FreeData(data);
    ALmixer_Quit();
    return gFinished < 0 ? 1 : 0;
}
