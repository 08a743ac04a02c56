// The media pickers through the application platform's providers with the
// real runtime, answered by event-script "picker" lines (no dialog opens):
// pictures written to png and JPG destinations as PNG and JPEG, another
// ending or a failed write reported as not completed, a picture without
// destination shown by the event's target, cancels, the capture screen
// over the test camera, and a picked video's url, duration and size;
// videos recorded from the test camera until "Stop" or their maximum
// duration, checked by ffprobe, with the microphone's sound (SDL's disk
// driver feeding a tone) or silence without one as an AAC track as long as
// the pictures, and a cancelled recording that leaves no file; the
// desktop's chooser on an X server of the test's own, which goes,
// unanswered, with the game.
#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunCommand.h"
#include "tests/Support/VirtualDisplay.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitCameraSource.h"
#include "platform/ios/kit/KitFileChooser.h"
#include "platform/ios/kit/KitGLibPump.h"
#include "RunLoop/KitClock.h"

#include "Runtime/LuaContext.h"
#include "Platform/PlatformImageProvider.h"
#include "Platform/PlatformVideoProvider.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include "lauxlib.h"
#include "lua.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <sys/stat.h>

using namespace KelTest;

namespace {

const char kGame[] = R"(
EVENTS = {}
function listener( e )
    local t = e.target
    EVENTS[#EVENTS + 1] = e.name .. " completed=" .. tostring( e.completed )
        .. ( t and ( " target=" .. t.width .. "x" .. t.height ) or "" )
        .. ( e.url and ( " url=" .. e.url ) or "" )
        .. ( e.duration and ( " duration=" .. e.duration ) or "" )
        .. ( e.fileSize and ( " fileSize=" .. e.fileSize ) or "" )
    LAST = e
end
)";

Kel::Runtime* sRuntime = nullptr;

// One X server for the whole program: GTK keeps its connection to the
// display it started on, so the server lives until the program ends.
Kel::Test::VirtualDisplay& SharedXServer()
{
    static Kel::Test::VirtualDisplay sServer;
    return sServer;
}

// pickImage( source, destination or nil ): what the media library does.
int PickImage(lua_State* L)
{
    auto* provider = static_cast<Kel::PlatformImageProvider*>(
        sRuntime->GetPlatform().GetImageProvider(sRuntime->GetVMContext()->GetStateHandle()));
    const char* destination = lua_tostring(L, 2);
    if (!provider->IsSourceTypeAvailable((int)lua_tointeger(L, 1)))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_getglobal(L, "listener");
    provider->SetListener(-1);
    lua_pop(L, 1);
    provider->SetProperty(Kel::PlatformModalInteraction::kDoNotSuspend, true);
    provider->BeginSession(*sRuntime);
    provider->Show((int)lua_tointeger(L, 1), destination, L);
    lua_pushboolean(L, 1);
    return 1;
}

int PickVideo(lua_State* L)
{
    auto* provider = static_cast<Kel::PlatformVideoProvider*>(
        sRuntime->GetPlatform().GetVideoProvider(sRuntime->GetVMContext()->GetStateHandle()));
    lua_getglobal(L, "listener");
    provider->SetListener(-1);
    lua_pop(L, 1);
    provider->SetProperty(Kel::PlatformModalInteraction::kDoNotSuspend, true);
    provider->BeginSession(*sRuntime);
    provider->Show((int)lua_tointeger(L, 1), L, lua_isnumber(L, 2) ? (int)lua_tointeger(L, 2) : -1,
                   (int)lua_tointeger(L, 3));
    return 0;
}

// Everything a shell command writes to its standard output.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return text;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    {
        text.append(chunk, n);
    }
    pclose(pipe);
    return text;
}

// The recordings left in a folder.
int CountRecordings(const std::string& folder)
{
    return std::atoi(Output("ls '" + folder + "' | grep -c '^capture-.*\\.mp4$'").c_str());
}

// The microphone while it lives: SDL's disk driver reading what it hears
// from a file (none: SDL reports no capture device), or an audio driver
// that does not exist.
class Microphone
{
public:
    Microphone(const std::string& driver, const std::string& input)
    {
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    ~Microphone()
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

// Writes seconds of sound as the disk driver reads it (mono 16-bit at
// 44,100 Hz): silence until `from`, then a 440 Hz tone.
bool WriteTone(const std::string& path, double seconds, double from = 0.0)
{
    return 0 == system(("ffmpeg -v error -y -f lavfi -i \"aevalsrc='if(gte(t," + std::to_string(from)
                        + "),0.125*sin(2*PI*440*t),0)':s=44100:d=" + std::to_string(seconds)
                        + "\" -f s16le -ac 1 '" + path + "'").c_str());
}

// A recording's streams as ffprobe sees them.
struct Probed
{
    std::string videoCodec;
    double video = -1.0; // stream duration, seconds
    std::string soundCodec;
    double sound = -1.0;
    int soundRate = 0;
};

Probed Probe(const std::string& path)
{
    Probed p;
    const std::string text = Output("ffprobe -v error -show_entries stream=codec_type,codec_name,duration,"
                                    "sample_rate -of csv=p=0:nk=0 '" + path + "'");
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        end = std::string::npos == end ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        auto field = [&](const std::string& key) {
            const size_t k = line.find(key + "=");
            if (std::string::npos == k)
            {
                return std::string();
            }
            const size_t from = k + key.size() + 1;
            return line.substr(from, line.find(',', from) - from);
        };
        if ("video" == field("codec_type"))
        {
            p.videoCodec = field("codec_name");
            p.video = std::atof(field("duration").c_str());
        }
        else if ("audio" == field("codec_type"))
        {
            p.soundCodec = field("codec_name");
            p.sound = std::atof(field("duration").c_str());
            p.soundRate = std::atoi(field("sample_rate").c_str());
        }
    }
    return p;
}

// The sound track decoded to mono 16-bit samples at 44,100 Hz.
std::vector<int16_t> DecodeSound(const std::string& path)
{
    const std::string bytes = Output("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le -ac 1 -ar 44100 -");
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// What a stretch of sound holds, in blocks of 10 ms: how many are loud,
// the loudest sample, and the frequency of the loud blocks by their rising
// swings through zero (from below -500 to above 500, so that the coder's
// faint noise around zero counts for nothing).
struct Hearing
{
    size_t blocks = 0;
    size_t loud = 0;
    size_t firstLoud = 0; // block
    int peak = 0;
    double frequency = 0.0;
};

Hearing Hear(const std::vector<int16_t>& samples)
{
    Hearing h;
    const size_t block = 441;
    size_t crossings = 0;
    bool low = false;
    for (size_t b = 0; (b + 1) * block <= samples.size(); b++)
    {
        h.blocks++;
        double energy = 0.0;
        size_t up = 0;
        for (size_t i = b * block; i < (b + 1) * block; i++)
        {
            energy += double(samples[i]) * samples[i];
            h.peak = std::max(h.peak, std::abs(int(samples[i])));
            if (samples[i] < -500)
            {
                low = true;
            }
            else if (samples[i] > 500 && low)
            {
                low = false;
                up++;
            }
        }
        if (std::sqrt(energy / block) > 1000.0)
        {
            h.firstLoud = h.loud ? h.firstLoud : b;
            h.loud++;
            crossings += up;
        }
    }
    h.frequency = h.loud ? crossings * 100.0 / h.loud : 0.0;
    return h;
}

std::string Head(const std::string& path, size_t n)
{
    std::string bytes = ReadFile(path);
    return bytes.substr(0, n);
}

class MediaPickerTest : public HostTest
{
protected:
    void SetUp() override
    {
        fGame.Write("main.lua", kGame);
        fGame.WritePNG("photo.png", 6, 4, 0x2040c0ffu);
        Kel::KitFileChooser::Shared().Reset();
        Launch(fGame.Path());
        sRuntime = fView->GetRuntime();
        lua_register(sRuntime->L(), "pickImage", PickImage);
        lua_register(sRuntime->L(), "pickVideo", PickVideo);
        RunFor(0.05);
    }
    void TearDown() override
    {
        HostTest::TearDown();
        Kel::KitFileChooser::Shared().Reset();
        Kel::KitCameraSource::SetConfiguredSource("");
    }

    std::string Lua(const std::string& chunk)
    {
        lua_State* L = sRuntime->L();
        if (0 != luaL_dostring(L, chunk.c_str()))
        {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // Picks with the script's answer ("cancel" or a file), returns the
    // event's line.
    std::string Pick(const std::string& call, const std::string& answer)
    {
        Replay("0 picker " + answer + "\n");
        RunFor(0.05);
        EXPECT_EQ("", Lua("EVENTS = {}; " + call));
        RunFor(0.2);
        lua_State* L = sRuntime->L();
        lua_getglobal(L, "EVENTS");
        lua_rawgeti(L, -1, 1);
        std::string line = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(none)";
        lua_pop(L, 2);
        return line;
    }

    // Until the capture screen shows a camera picture (the capture thread
    // runs in real time), at most 10 s.
    void WaitForPreview()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (0xff0000u != (ScreenPixel(80, 100) & 0xffff00u) && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            RunFor(0.05);
        }
    }

    // The game's temporary folder.
    std::string TemporaryFolder()
    {
        Kel::PlatformString path;
        sRuntime->GetPlatform().PathForFile(nullptr, Kel::MPlatform::kTmpDir, 0, path);
        return path.GetString() ? path.GetString() : "";
    }

    // Records from the test camera: "Record", the stepped seconds, then
    // "Stop" unless stop is false (the maximum duration ends it).
    void Record(const std::string& call, double seconds, bool stop)
    {
        ASSERT_EQ("", Lua("EVENTS = {}; LAST = nil; " + call));
        WaitForPreview();
        Replay("0 alert 2\n");
        RunFor(seconds);
        if (stop)
        {
            Replay("0 alert 2\n");
        }
        RunFor(0.1);
    }

    // The recorded file the last completion event names; "" when none.
    std::string RecordedPath()
    {
        lua_State* L = sRuntime->L();
        lua_getglobal(L, "LAST");
        std::string url;
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "url");
            url = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return 0 == url.find("file://") ? url.substr(7) : std::string();
    }

    GameFolder fGame;
};

TEST_F(MediaPickerTest, PicturesGoToDestinationsByTheirEnding)
{
    const std::string photo = fGame.Path() + "/photo.png";
    struct Case
    {
        const char* name;
        const char* magic; // the file's first bytes; null: no file
        bool completed;
    };
    const Case cases[] = {
        { "a.png", "\x89PNG", true },
        { "b.JPG", "\xff\xd8\xff", true },
        { "c.jpeg", "\xff\xd8\xff", true },
        { "d.gif", nullptr, false },
        { "e", nullptr, false },
        { "missing/f.png", nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string dest = fGame.Path() + "/" + c.name;
        Kel::Test::LogCapture log;
        const std::string line = Pick("pickImage( 0, '" + dest + "' )", photo);
        const std::string logged = log.Take();
        EXPECT_EQ(std::string("completion completed=") + (c.completed ? "true" : "false"), line);
        struct stat info;
        if (c.magic)
        {
            EXPECT_EQ(c.magic, Head(dest, strlen(c.magic)));
            EXPECT_EQ(std::string::npos, logged.find("WARNING"));
        }
        else
        {
            EXPECT_NE(0, stat(dest.c_str(), &info));
            EXPECT_NE(std::string::npos, logged.find("WARNING: media picker")) << logged;
        }
    }
}

TEST_F(MediaPickerTest, WithoutDestinationTheTargetShowsThePictureAndACancelCompletesNothing)
{
    const std::string photo = fGame.Path() + "/photo.png";
    EXPECT_EQ("completion completed=true target=6x4", Pick("pickImage( 2 )", photo));
    ASSERT_EQ("", Lua("LAST.target.xScale, LAST.target.yScale = 20, 20\n"
                      "LAST.target.x, LAST.target.y = 160, 240"));
    RunFor(0.05);
    EXPECT_EQ(0x2040c0u, ScreenPixel(160, 240));
    EXPECT_EQ("completion completed=false", Pick("pickImage( 0 )", "cancel"));
    // A file that is no picture: nothing picked.
    EXPECT_EQ("completion completed=false", Pick("pickImage( 0 )", fGame.Path() + "/main.lua"));
}

// The game runs on behind the chooser, so a second request can come while
// it is open (a button tapped twice): the chooser already open answers it,
// once, to the newer request's listener and destination.
TEST_F(MediaPickerTest, ASecondRequestWhileTheChooserIsOpenGetsItsAnswer)
{
    const std::string photo = fGame.Path() + "/photo.png";
    const std::string first = fGame.Path() + "/first.png", second = fGame.Path() + "/second.png";
    Replay("0.3 picker " + photo + "\n");
    ASSERT_EQ("", Lua("EVENTS = {}; pickImage( 0, '" + first + "' ); pickImage( 0, '" + second + "' )"));
    RunFor(1.0);
    EXPECT_EQ("", Lua("assert( #EVENTS == 1 and EVENTS[1] == 'completion completed=true', "
                      "table.concat( EVENTS, ' | ' ) )"));
    EXPECT_EQ("\x89PNG", Head(second, 4));
    struct stat info;
    EXPECT_NE(0, stat(first.c_str(), &info));
}

TEST_F(MediaPickerTest, TheCaptureScreenShowsTheTestCameraAndTakesItsPicture)
{
    Kel::KitCameraSource::SetConfiguredSource("/nonexistent/video9");
    EXPECT_EQ("", Lua("assert( pickImage( 1 ) == false )"));
    Kel::KitCameraSource::SetConfiguredSource("test");

    // The screen shows the camera's live picture (the red left half beside
    // the green right half) above its buttons; Cancel completes nothing.
    ASSERT_EQ("", Lua("EVENTS = {}; assert( pickImage( 1 ) )"));
    WaitForPreview();
    EXPECT_EQ(0xff0000u, ScreenPixel(80, 100) & 0xffff00u);
    EXPECT_EQ(0x00ff00u, ScreenPixel(240, 100) & 0xffff00u);
    EXPECT_EQ(1, Kel::KitCameraSource::GetRunningCount());
    Replay("0 alert 1\n");
    RunFor(0.1);
    EXPECT_EQ("", Lua("assert( EVENTS[1] == 'completion completed=false', EVENTS[1] )"));
    EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());

    // Take: the picture, as the target or written to a destination.
    ASSERT_EQ("", Lua("EVENTS = {}; assert( pickImage( 1 ) )"));
    WaitForPreview();
    Replay("0 alert 2\n");
    RunFor(0.1);
    EXPECT_EQ("", Lua("assert( EVENTS[1] == 'completion completed=true target=64x48', EVENTS[1] )"));
    const std::string dest = fGame.Path() + "/shot.jpg";
    ASSERT_EQ("", Lua("EVENTS = {}; assert( pickImage( 1, '" + dest + "' ) )"));
    WaitForPreview();
    Replay("0 alert 2\n");
    RunFor(0.1);
    EXPECT_EQ("", Lua("assert( EVENTS[1] == 'completion completed=true', EVENTS[1] )"));
    EXPECT_EQ("\xff\xd8\xff", Head(dest, 3));
    EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());
}

// The url is the file's URL, its name escaped.
TEST_F(MediaPickerTest, APickedVideoGivesItsUrlDurationAndSize)
{
    const struct
    {
        const char* name;
        const char* inUrl;
    } videos[] = { { "clip.mp4", "clip.mp4" }, { "my clip #1 100%.mp4", "my%20clip%20%231%20100%25.mp4" } };
    for (const auto& v : videos)
    {
        SCOPED_TRACE(v.name);
        const std::string video = fGame.Path() + "/" + v.name;
        ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i testsrc=duration=2.4:size=64x48:rate=10 -pix_fmt "
                             "yuv420p '" + video + "'").c_str()));
        struct stat info;
        ASSERT_EQ(0, stat(video.c_str(), &info));
        EXPECT_EQ("completion completed=true url=file://" + fGame.Path() + "/" + v.inUrl
                      + " duration=2 fileSize=" + std::to_string(info.st_size),
                  Pick("pickVideo( 0 )", video));
    }
    EXPECT_EQ("completion completed=false", Pick("pickVideo( 2 )", "cancel"));
}

} // namespace

namespace {

TEST_F(MediaPickerTest, TheCameraRecordsAVideoUntilStopOrItsMaximumDuration)
{
    Kel::KitCameraSource::SetConfiguredSource("test");
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string tone = fGame.Path() + "/tone.raw";
    ASSERT_TRUE(WriteTone(tone, 8.0));
    Microphone microphone("disk", tone);
    struct Case
    {
        const char* call;
        double seconds; // stepped between "Record" and "Stop"
        bool stop;
        int duration;   // whole seconds in the event
        double probed;  // ffprobe's duration
    };
    const Case cases[] = {
        { "pickVideo( 1 )", 1.5, true, 1, 1.5 },
        // The media library's call, stopped by its maximum.
        { "media.captureVideo( { listener = listener, preferredMaxDuration = 1, preferredQuality = 'high' } )", 2.5,
          false, 1, 1.0 },
        { "pickVideo( 1, 0, 1 )", 2.2, true, 2, 2.2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        Record(c.call, c.seconds, c.stop);
        EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());
        ASSERT_EQ("", Lua("assert( LAST and LAST.completed == true and LAST.url, EVENTS[1] )"));
        lua_State* L = sRuntime->L();
        lua_getglobal(L, "LAST");
        lua_getfield(L, -1, "url");
        const std::string url = lua_tostring(L, -1);
        lua_pop(L, 2);
        ASSERT_EQ(0u, url.find("file://" + folder + "/capture-")) << url;
        const std::string path = url.substr(7);
        struct stat info;
        ASSERT_EQ(0, stat(path.c_str(), &info));
        lua_getglobal(L, "EVENTS");
        lua_rawgeti(L, -1, 1);
        const std::string line = lua_tostring(L, -1);
        lua_pop(L, 2);
        EXPECT_EQ("completion completed=true url=" + url + " duration=" + std::to_string(c.duration)
                      + " fileSize=" + std::to_string(info.st_size),
                  line);
        // One video stream of the camera's size, one frame per 30th of a
        // second of the player's clock.
        const std::string probe = Output("ffprobe -v error -count_frames -select_streams v -show_entries "
                                         "stream=codec_type,width,height,nb_read_frames -show_entries "
                                         "format=duration -of default=nw=1 '" + path + "'");
        EXPECT_NE(std::string::npos, probe.find("codec_type=video")) << probe;
        EXPECT_NE(std::string::npos, probe.find("width=64")) << probe;
        EXPECT_NE(std::string::npos, probe.find("height=48")) << probe;
        const size_t at = probe.find("duration=");
        ASSERT_NE(std::string::npos, at) << probe;
        EXPECT_NEAR(c.probed, std::atof(probe.c_str() + at + 9), 0.1) << probe;
        const size_t frames = probe.find("nb_read_frames=");
        ASSERT_NE(std::string::npos, frames) << probe;
        EXPECT_NEAR(c.probed * 30, std::atof(probe.c_str() + frames + 15), 3) << probe;
        // The microphone's track, ending with the pictures.
        const Probed streams = Probe(path);
        EXPECT_EQ("mpeg4", streams.videoCodec);
        EXPECT_EQ("aac", streams.soundCodec);
        EXPECT_EQ(44100, streams.soundRate);
        EXPECT_NEAR(streams.video, streams.sound, 0.15);
        EXPECT_NEAR(c.probed, streams.sound, 0.15);
        // The camera's picture: red left half, green right half.
        const std::string rgb = Output("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(64u * 48u * 3u, rgb.size());
        const auto at3 = [&](int x, int y) { return (const uint8_t*)&rgb[(size_t)(y * 64 + x) * 3]; };
        EXPECT_GT(at3(12, 24)[0], 200);
        EXPECT_LT(at3(12, 24)[1], 60);
        EXPECT_LT(at3(52, 24)[0], 60);
        EXPECT_GT(at3(52, 24)[1], 200);
    }
    // Each recording is a file of its own.
    EXPECT_EQ(3, CountRecordings(folder));
}

TEST_F(MediaPickerTest, CancellingARecordingCompletesNothingAndLeavesNoFile)
{
    Kel::KitCameraSource::SetConfiguredSource("test");
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    Microphone none("no-such-driver", "");
    // Before and while recording.
    for (int recordFirst = 0; recordFirst < 2; recordFirst++)
    {
        ASSERT_EQ("", Lua("EVENTS = {}; pickVideo( 1 )"));
        WaitForPreview();
        if (recordFirst)
        {
            Replay("0 alert 2\n");
            RunFor(0.5);
        }
        Replay("0 alert 1\n");
        RunFor(0.1);
        EXPECT_EQ("", Lua("assert( EVENTS[1] == 'completion completed=false', EVENTS[1] )"));
        EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());
        EXPECT_EQ(0, CountRecordings(folder));
    }
    // Without a camera the source is unavailable.
    Kel::KitCameraSource::SetConfiguredSource("/nonexistent/video9");
    auto* provider = static_cast<Kel::PlatformVideoProvider*>(
        sRuntime->GetPlatform().GetVideoProvider(sRuntime->GetVMContext()->GetStateHandle()));
    EXPECT_FALSE(provider->IsSourceTypeAvailable(1));
    EXPECT_TRUE(provider->IsSourceTypeAvailable(0));
}

TEST_F(MediaPickerTest, ARecordingsSoundIsWhatTheMicrophoneHeardOrSilenceWithoutOne)
{
    Kel::KitCameraSource::SetConfiguredSource("test");
    // Half a second of silence, then the tone: where it starts in the
    // track shows the sound in step with the pictures.
    const std::string tone = fGame.Path() + "/tone.raw";
    ASSERT_TRUE(WriteTone(tone, 8.0, 0.5));
    struct Case
    {
        const char* what;
        const char* driver;
        std::string input;
        bool heard;     // the tone, else silence
        bool realClock; // the player's clock in real time, else stepped
    };
    const Case cases[] = {
        { "a tone fed to the disk driver", "disk", tone, true, false },
        { "the same on the real clock", "disk", tone, true, true },
        { "a disk driver with nothing to read", "disk", fGame.Path() + "/missing.raw", false, false },
        { "no audio driver", "no-such-driver", "", false, false },
        { "no audio driver on the real clock", "no-such-driver", "", false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Microphone microphone(c.driver, c.input);
        Kel::Test::LogCapture log;
        Kel::KitClock::SetStepped(!c.realClock);
        Record("pickVideo( 1 )", 2.0, true);
        Kel::KitClock::SetStepped(true);
        EXPECT_EQ(std::string::npos, log.Take().find("WARNING")) << "no microphone is no fault";
        ASSERT_EQ("", Lua("assert( LAST and LAST.completed == true, EVENTS[1] )"));
        const std::string path = RecordedPath();
        ASSERT_FALSE(path.empty());
        const Probed streams = Probe(path);
        EXPECT_EQ("aac", streams.soundCodec);
        if (!c.realClock)
        {
            EXPECT_NEAR(2.0, streams.video, 0.15);
        }
        EXPECT_NEAR(streams.video, streams.sound, 0.15);
        const Hearing h = Hear(DecodeSound(path));
        EXPECT_NEAR(streams.sound * 100, (double)h.blocks, 10);
        if (c.heard)
        {
            // The tone from half a second on; on the real clock it may lag
            // by the microphone's latency. A stepped clock waits for a
            // microphone that is ahead of it, but where a loaded machine
            // ran it behind the microphone by more than the recorder keeps,
            // what it missed is dropped (the sound of now goes with the
            // pictures of now), so the tone can only come early. A loaded
            // machine may also leave short gaps where the microphone fell
            // behind.
            if (c.realClock)
            {
                EXPECT_NEAR(50.0, (double)h.firstLoud, 30.0);
            }
            else
            {
                EXPECT_LE((double)h.firstLoud, 60.0);
            }
            EXPECT_GT(h.loud, (h.blocks - 50) * 6 / 10);
            EXPECT_NEAR(440.0, h.frequency, 20.0);
        }
        else
        {
            EXPECT_EQ(0u, h.loud);
            EXPECT_LT(h.peak, 100);
        }
    }
}

} // namespace

// The desktop's chooser stays open while the game runs on; when the game
// goes first, the chooser goes with it, unanswered, and GLib is no longer
// pumped for it.
TEST_F(MediaPickerTest, AChooserStillOpenGoesWithTheGame)
{
    if (!SharedXServer().IsRunning())
    {
        GTEST_SKIP() << "Xvfb did not start";
    }
    const std::string display = SharedXServer().Display();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    Kel::KitFileChooser& chooser = Kel::KitFileChooser::Shared();
    ASSERT_EQ("", Lua("EVENTS = {}; pickVideo( 0 )"));
    for (int i = 0; i < 400 && !chooser.IsDialogShown(); ++i)
    {
        RunFor(0.05);
    }
    ASSERT_TRUE(chooser.IsDialogShown());
    EXPECT_TRUE(Kel::KitGLibPump::IsHeld());
    RunFor(1.0);
    EXPECT_TRUE(chooser.IsDialogShown());
    const std::string shown = "DISPLAY=" + display + " xdotool search --onlyvisible --name '^Choose a Video$'";
    EXPECT_NE("", Kel::Test::CommandText(shown));

    Shutdown();
    EXPECT_FALSE(chooser.IsOpen());
    EXPECT_FALSE(chooser.IsDialogShown());
    EXPECT_FALSE(Kel::KitGLibPump::IsHeld());
    EXPECT_EQ("", Kel::Test::CommandText(shown)) << "the chooser's window is gone";
    unsetenv("DISPLAY");
}
