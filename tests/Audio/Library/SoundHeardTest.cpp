// What a player of the game hears: the real zolvin on the real clock, its
// sound written by OpenAL Soft's wave writer and measured here. Each game
// plays its sounds apart, with silence between them, so that each one is a
// segment of the file.
#include "tests/Audio/AudioTestSupport.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

const double kRate = 44100.0;

struct Segment
{
    double startMs;
    double endMs;
    double rms;
    double frequency;
    double soundingMs; // the loud windows' time: a late loop's gap is left out
    double Length() const { return soundingMs; }
};

struct Heard
{
    RunResult run;
    bool closed = false; // the wave file's header counts all its data
    std::vector<float> samples;
    std::vector<Segment> segments;
};

// Runs the game in folder with the events script for its end, writing what
// is heard, and cuts it into sounding segments (10 ms windows louder than
// -26 dB; gaps under 150 ms, such as a loop restarted late on a loaded
// machine, are part of a segment).
Heard RunAndListen(const SoundFolder& folder, const std::string& game, const std::string& events)
{
    Heard heard;
    const std::string written = folder.Path("heard.wav");
    const std::string conf = folder.Path("alsoft.conf");
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
                        << "period_size = 256\nperiods = 2\n[wave]\nfile = " << written << "\n";
    std::ofstream(folder.Path("events.txt")) << events;
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    heard.run = RunZolvin("--headless --events '" + folder.Path("events.txt") + "' '" + game + "'");
    unsetenv("ALSOFT_CONF");

    std::ifstream in(written, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The chunks after "RIFF", size, "WAVE"; the data chunk's size is
    // written when the device closes.
    size_t at = 12;
    size_t dataAt = 0;
    uint32_t dataSize = 0;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + at + 4, 4);
        if (0 == memcmp(bytes.data() + at, "data", 4))
        {
            dataAt = at + 8;
            dataSize = size;
            break;
        }
        at += 8 + size;
    }
    if (!dataAt)
    {
        return heard;
    }
    heard.closed = dataSize > 0 && dataSize == bytes.size() - dataAt;
    std::vector<int16_t> pcm((bytes.size() - dataAt) / 2);
    memcpy(pcm.data(), bytes.data() + dataAt, pcm.size() * 2);
    heard.samples = AsFloat(pcm);

    const size_t window = 441;
    bool inSegment = false;
    size_t start = 0;
    size_t lastLoud = 0;
    size_t loudWindows = 0;
    auto close = [&](size_t end) {
        Segment s;
        s.soundingMs = loudWindows * 10.0;
        s.startMs = start * 1000.0 / kRate;
        s.endMs = end * 1000.0 / kRate;
        // The middle, away from fades at the edges.
        const size_t quarter = (end - start) / 4;
        s.rms = Rms(heard.samples, start + quarter, end - start - 2 * quarter);
        std::vector<int16_t> middle(pcm.begin() + start + quarter, pcm.begin() + end - quarter);
        s.frequency = ZeroCrossingFrequency(middle, 1, static_cast<int>(kRate));
        heard.segments.push_back(s);
    };
    for (size_t at = 0; at + window <= heard.samples.size(); at += window)
    {
        const bool loud = Rms(heard.samples, at, window) > 0.05;
        if (loud)
        {
            if (!inSegment)
            {
                inSegment = true;
                start = at;
                loudWindows = 0;
            }
            ++loudWindows;
            lastLoud = at + window;
        }
        else if (inSegment && at - lastLoud >= 150 * 44)
        {
            close(lastLoud);
            inSegment = false;
        }
    }
    if (inSegment)
    {
        close(lastLoud);
    }
    return heard;
}

std::string Describe(const Heard& heard)
{
    std::string text = heard.run.output + "\nsegments:";
    for (const Segment& s : heard.segments)
    {
        text += " [" + std::to_string(static_cast<int>(s.startMs)) + "-" + std::to_string(static_cast<int>(s.endMs))
            + " ms, " + std::to_string(static_cast<int>(s.soundingMs)) + " ms heard, rms " + std::to_string(s.rms) + " " + std::to_string(static_cast<int>(s.frequency)) + " Hz]";
    }
    return text;
}

} // namespace

// Loops, a channel's volume, the pitch set through `al` and os.exit() in the
// middle of a sound, in one game: each step starts 300 ms after the last
// one's completion.
TEST(SoundHeard, LoopsVolumesPitchAndExitInTheMiddleOfASound)
{
    SoundFolder folder;
    ASSERT_TRUE(folder.Make("mkdir game"));
    ASSERT_TRUE(folder.Make("sox -n -r 44100 -c 1 -b 16 game/tone.wav synth 0.25 sine 1000 vol 0.5"));
    ASSERT_TRUE(folder.Make("sox -n -r 44100 -c 1 -b 16 game/low.wav synth 0.4 sine 500 vol 0.5"));
    ASSERT_TRUE(folder.Make("sox -n -r 44100 -c 1 -b 16 game/long.wav synth 5 sine 700 vol 0.5"));
    std::ofstream(folder.Path("game/main.lua")) << R"(
local tone = audio.loadSound("tone.wav")
local low = audio.loadSound("low.wav")
local long = audio.loadSound("long.wav")
local steps
local function nextStep()
    timer.performWithDelay(300, function() table.remove(steps, 1)() end)
end
steps = {
    function()
        local channel, source = audio.play(tone, { channel = 3, loops = 2, onComplete = function(e)
            print("looped", e.channel, e.completed)
            nextStep()
        end })
        print("played", channel, source == audio.getSourceFromChannel(3))
    end,
    function() audio.play(tone, { channel = 1, onComplete = nextStep }) end,
    function()
        audio.setVolume(0.5, { channel = 1 })
        audio.play(tone, { channel = 1, onComplete = nextStep })
    end,
    function()
        audio.setVolume(1, { channel = 1 })
        local _, source = audio.play(low, { channel = 1, onComplete = nextStep })
        al.Source(source, al.PITCH, 2)
    end,
    function()
        audio.play(long, { channel = 5 })
        timer.performWithDelay(300, function() print("exiting"); os.exit() end)
    end,
}
nextStep()
)";
    const Heard heard = RunAndListen(folder, folder.Path("game"), "20 terminate\n");
    const std::string what = Describe(heard);
    EXPECT_EQ(0, heard.run.status) << what;
    EXPECT_NE(std::string::npos, heard.run.output.find("played\t3\ttrue")) << what;
    EXPECT_NE(std::string::npos, heard.run.output.find("looped\t3\ttrue")) << what;
    EXPECT_NE(std::string::npos, heard.run.output.find("exiting")) << what;
    EXPECT_EQ(std::string::npos, heard.run.output.find("(EE)")) << "the device closed at exit: " << what;
    EXPECT_TRUE(heard.closed) << "the wave file was finished at exit";
    ASSERT_EQ(5u, heard.segments.size()) << what;

    // Three repeats of 250 ms.
    EXPECT_NEAR(750, heard.segments[0].Length(), 30) << what;
    // Half the channel's volume is half the amplitude.
    EXPECT_NEAR(250, heard.segments[1].Length(), 30) << what;
    EXPECT_NEAR(250, heard.segments[2].Length(), 30) << what;
    EXPECT_NEAR(0.5, heard.segments[2].rms / heard.segments[1].rms, 0.05) << what;
    // Twice the pitch: twice the frequency, half the length.
    EXPECT_NEAR(1000, heard.segments[3].frequency, 30) << what;
    EXPECT_NEAR(200, heard.segments[3].Length(), 30) << what;
    // The long sound ends with the process, well before its own end.
    EXPECT_GT(2000, heard.segments[4].Length()) << what;
    EXPECT_NEAR(700, heard.segments[4].frequency, 25) << what;
}

// The game's sound pauses while it is out of focus and picks up where it
// left off: a silent gap as long as the suspension, none when Info.plist
// asks for background audio.
TEST(SoundHeard, SoundPausesWhileTheGameIsSuspendedUnlessItPlaysInTheBackground)
{
    for (const bool background : { false, true })
    {
        SoundFolder folder;
        ASSERT_TRUE(folder.Make("mkdir game"));
        ASSERT_TRUE(folder.Make("sox -n -r 44100 -c 1 -b 16 game/tone.wav synth 2 sine 600 vol 0.5"));
        std::ofstream(folder.Path("game/main.lua"))
            << "audio.play(audio.loadSound('tone.wav'), { onComplete = function() print('completed') end })\n";
        if (background)
        {
            std::ofstream(folder.Path("game/Info.plist"))
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>UIBackgroundModes</key><array><string>audio</string></array></dict></plist>\n";
        }
        const Heard heard = RunAndListen(folder, folder.Path("game"), "0.5 focus lost\n1.5 focus gained\n5 terminate\n");
        const std::string what = Describe(heard);
        EXPECT_NE(std::string::npos, heard.run.output.find("completed")) << background << what;
        if (background)
        {
            ASSERT_EQ(1u, heard.segments.size()) << what;
            EXPECT_NEAR(2000, heard.segments[0].Length(), 40) << what;
        }
        else
        {
            // The whole tone is heard, in two parts, with the suspension's
            // second between them (a loaded machine may stretch it a little).
            ASSERT_EQ(2u, heard.segments.size()) << what;
            EXPECT_NEAR(2000, heard.segments[0].Length() + heard.segments[1].Length(), 60) << what;
            const double gap = heard.segments[1].startMs - heard.segments[0].endMs;
            EXPECT_LE(900, gap) << what;
            EXPECT_GE(1300, gap) << what;
        }
    }
}

// An interruption pauses the sound at once and resumes it a second after
// its end, while the game's frames go on; a new interruption within that
// second keeps it paused until a second after its own end; a game in the media-playback
// category keeps playing when it loses the focus.
TEST(SoundHeard, InterruptionsAndTheMediaPlaybackCategory)
{
    SoundFolder folder;
    ASSERT_TRUE(folder.Make("mkdir game"));
    ASSERT_TRUE(folder.Make("sox -n -r 44100 -c 1 -b 16 game/tone.wav synth 2 sine 600 vol 0.5"));
    std::ofstream(folder.Path("game/main.lua")) << R"(
frames = 0
Runtime:addEventListener("enterFrame", function() frames = frames + 1 end)
audio.play(audio.loadSound("tone.wav"), { onComplete = function() print("completed") end })
timer.performWithDelay(600, function() print("frames at 0.6", frames) end)
timer.performWithDelay(1400, function() print("frames at 1.4", frames) end)
)";
    Heard heard = RunAndListen(folder, folder.Path("game"), "0.3 interruption begin\n0.6 interruption end\n"
                                                                 "1.0 interruption begin\n2.0 interruption end\n6 terminate\n");
    std::string what = Describe(heard);
    ASSERT_EQ(2u, heard.segments.size()) << what;
    EXPECT_NEAR(2000, heard.segments[0].Length() + heard.segments[1].Length(), 60) << what;
    // From the first begin to a second after the last end.
    const double gap = heard.segments[1].startMs - heard.segments[0].endMs;
    EXPECT_LE(2600, gap) << what;
    EXPECT_GE(3000, gap) << what;
    int before = -1;
    int after = -1;
    const size_t at = heard.run.output.find("frames at 0.6\t");
    const size_t later = heard.run.output.find("frames at 1.4\t");
    ASSERT_NE(std::string::npos, at) << what;
    ASSERT_NE(std::string::npos, later) << what;
    before = atoi(heard.run.output.c_str() + at + 14);
    after = atoi(heard.run.output.c_str() + later + 14);
    EXPECT_LT(before + 10, after) << "frames went on while the sound waited: " << what;

    // The media-playback category: the focus goes and comes back, the sound
    // plays through.
    std::ofstream(folder.Path("game/main.lua")) << R"(
audio.setSessionProperty(audio.MixMode, audio.MediaPlaybackMixMode)
print("category", audio.getSessionProperty(audio.MixMode) == audio.MediaPlaybackMixMode)
audio.play(audio.loadSound("tone.wav"))
)";
    heard = RunAndListen(folder, folder.Path("game"), "0.5 focus lost\n1.5 focus gained\n4 terminate\n");
    what = Describe(heard);
    EXPECT_NE(std::string::npos, heard.run.output.find("category\ttrue")) << what;
    ASSERT_EQ(1u, heard.segments.size()) << what;
    EXPECT_NEAR(2000, heard.segments[0].Length(), 40) << what;
}
