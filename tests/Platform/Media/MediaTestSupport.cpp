/*
 * Supports the media sound tests. DiskAudio sets environment variables that send SDL's disk audio
 * driver to files in a test folder, so it must exist before the audio output opens. OutputHeldOpen
 * keeps the shared kit output open with a silent voice, and Pump alternates run-loop turns and
 * game frames in real time. After a run, ReadRaw turns the output file into 16-bit samples.
 * Stretches splits channel 0 into loud spans, and Frequency estimates the pitch inside a span from
 * its rising zero crossings.
 */
#include "tests/Platform/Media/MediaTestSupport.h"

#include "tests/Support/HeadlessGame.h"

#include "platform/ios/kit/KitAudioOutput.h"
#include "RunLoop/KitRunLoop.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace KelTest {

DiskAudio::DiskAudio(const std::string& folder)
:   fOutput(folder + "/heard.raw"),
    fInput(folder + "/microphone.raw")
{
    // The third argument 1 overwrites any value already set, so a folder from an earlier test
    // never lingers.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fOutput.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", fInput.c_str(), 1);
}

DiskAudio::~DiskAudio()
{
    // The variables are removed rather than restored, so any value present before construction is
    // lost.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIOFILEIN");
}

struct OutputHeldOpen::Silence : Kel::KitAudioOutput::Voice
{
    // Writes nothing into the buffer, so it changes no sample while still counting as a sound on
    // the output.
    void Render(int32_t*, int) override {}
};

OutputHeldOpen::OutputHeldOpen()
:   fSilence(new Silence())
{
    // The same pointer goes to Remove in the destructor, and the destructor body runs before the
    // unique_ptr deletes the voice.
    Kel::KitAudioOutput::Shared().Add(fSilence.get());
}

OutputHeldOpen::~OutputHeldOpen()
{
    Kel::KitAudioOutput::Shared().Remove(fSilence.get());
}

bool Sox(const std::string& arguments)
{
    // All output is discarded and only the exit status counts, so a missing sox binary also
    // answers false.
    return 0 == system(("sox " + arguments + " >/dev/null 2>&1").c_str());
}

bool Pump(Kel::Test::HeadlessGame* game, double seconds, const std::function<bool()>& done)
{
    // The deadline is on the steady clock, so changes to the wall clock neither shorten nor
    // stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        Kel::KitRunLoop::Main().RunOnce(false);
        if (game)
        {
            game->RunFrames(1);
        }
        if (done && done())
        {
            return true;
        }
        // The 2 ms sleep keeps the loop from spinning, so a one-second pump makes at most about
        // 500 turns.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last turn after the deadline delivers what the final frame queued before done is asked
    // once more. With no done, a timeout counts as success.
    Kel::KitRunLoop::Main().RunOnce(false);
    return done ? done() : true;
}

std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file at once; a missing file gives an empty string and so no samples.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd trailing byte is dropped by the division.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const uint8_t lo = static_cast<uint8_t>(bytes[2 * i]);
        const uint8_t hi = static_cast<uint8_t>(bytes[2 * i + 1]);
        // Little-endian: the bytes 0x34, 0x12 give 0x1234. The cast turns values from 0x8000 up
        // negative, so 0xFF, 0xFF gives -1.
        samples[i] = static_cast<int16_t>(lo | (hi << 8));
    }
    return samples;
}

std::vector<Heard> Stretches(const std::vector<int16_t>& samples, int channels, size_t gapFrames)
{
    std::vector<Heard> found;
    // Only channel 0 is examined: frame f's first sample sits at f * channels, and the samples of
    // an incomplete last frame are ignored.
    const size_t frames = samples.size() / channels;
    size_t lastLoud = 0;
    for (size_t f = 0; f < frames; ++f)
    {
        const int v = std::abs(int(samples[f * channels]));
        // Loud means |sample| above 500. Values from 50 to 500 neither start a stretch nor count
        // as quiet in the second pass.
        if (v > 500)
        {
            // A new stretch starts on the first loud frame, or when more than gapFrames frames
            // have passed since the last loud one. With gapFrames 100, loud frames at 10 and 111
            // give two stretches, while 10 and 110 give one.
            if (found.empty() || f - lastLoud > gapFrames)
            {
                found.push_back(Heard());
                found.back().start = f;
            }
            Heard& h = found.back();
            // The stretch always ends at the latest loud frame, so trailing quiet is never
            // included.
            h.frames = f - h.start + 1;
            h.peak = std::max(h.peak, v);
            lastLoud = f;
        }
    }
    for (Heard& h : found)
    {
        // A quiet run counts only frames below 50 and is reset by any louder frame.
        size_t quiet = 0;
        for (size_t f = h.start; f < h.start + h.frames; ++f)
        {
            quiet = std::abs(int(samples[f * channels])) < 50 ? quiet + 1 : 0;
            h.longestQuiet = std::max(h.longestQuiet, quiet);
        }
    }
    return found;
}

double Frequency(const std::vector<int16_t>& samples, int channels, int rate, size_t from, size_t frames)
{
    size_t crossings = 0;
    // The second bound stops at the end of the data even when from + frames runs past it.
    for (size_t f = from + 1; f < from + frames && (f + 1) * channels <= samples.size(); ++f)
    {
        if (samples[(f - 1) * channels] < 0 && samples[f * channels] >= 0)
        {
            ++crossings;
        }
    }
    // Each rising crossing is one period: 441 crossings over 44100 frames at a rate of 44100 give
    // 441 Hz. Zero frames gives 0 rather than a division by zero.
    return frames ? crossings * double(rate) / double(frames) : 0.0;
}

} // namespace KelTest
