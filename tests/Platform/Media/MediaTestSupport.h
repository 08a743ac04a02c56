// What the media sound tests share: SDL's disk audio driver pointed into
// the test's folder (what the host plays lands in a raw file, what it
// records comes from one), sox-made sounds, the host's run loop turned
// with the game's frames in real time, and the reading of what was heard.
#ifndef KEL_TESTS_PLATFORM_MEDIA_MEDIA_TEST_SUPPORT_H
#define KEL_TESTS_PLATFORM_MEDIA_MEDIA_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kel {
namespace Test {
class HeadlessGame;
}
} // namespace Kel

namespace KelTest {

// Sets SDL_AUDIODRIVER=disk with its output and input files in folder
// while it lives.
class DiskAudio
{
public:
    explicit DiskAudio(const std::string& folder);
    ~DiskAudio();
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

    const std::string& Output() const { return fOutput; }
    const std::string& Input() const { return fInput; }

private:
    std::string fOutput;
    std::string fInput;
};

// Holds the host's sound output open while it lives (a voice that adds
// nothing), so that everything a test plays lands in one output file: the
// output otherwise closes, and the disk driver starts its file again, each
// time the last sound goes. The file is complete once this has gone.
class OutputHeldOpen
{
public:
    OutputHeldOpen();
    ~OutputHeldOpen();
    OutputHeldOpen(const OutputHeldOpen&) = delete;
    OutputHeldOpen& operator=(const OutputHeldOpen&) = delete;

private:
    struct Silence;
    std::unique_ptr<Silence> fSilence;
};

// Runs sox with the arguments; true on success.
bool Sox(const std::string& arguments);

// Turns the host's main run loop and runs the game's frames (when a game
// is given) for up to seconds of real time, until done() holds; answers
// done().
bool Pump(Kel::Test::HeadlessGame* game, double seconds, const std::function<bool()>& done = nullptr);

// Signed 16-bit little-endian samples of a raw file.
std::vector<int16_t> ReadRaw(const std::string& path);

// A stretch of sound in interleaved samples: frames from first to last
// loud sample of channel 0.
struct Heard
{
    size_t start = 0;       // frame
    size_t frames = 0;
    int peak = 0;           // channel 0
    size_t longestQuiet = 0; // longest run of near-silent frames inside
};

// The stretches of sound of channel 0 (|sample| > 500), split where at
// least gapFrames near-silent frames lie between them.
std::vector<Heard> Stretches(const std::vector<int16_t>& samples, int channels, size_t gapFrames);

// Frequency of channel 0 over [from, from + frames) by its rising zero
// crossings.
double Frequency(const std::vector<int16_t>& samples, int channels, int rate, size_t from, size_t frames);

} // namespace KelTest

#endif
