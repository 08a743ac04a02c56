// The native video view through the application platform with the real
// runtime on the stepped clock: a clip made at test time (red for a second,
// then blue for a second, with a 440 Hz tone) decoded into the view's
// picture, the "video" events a game gets, seeking, fill modes by pixels,
// and what a file that is no video gives.
#include "HostFixture.h"
#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/IPhoneVideoLayer.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/ZolvinView.h"
#include "RunLoop/KitClock.h"
#include "platform/ios/kit/KitPresenter.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelTest;

namespace {

const char kGame[] = R"(
PHASES = {}
video = native.newVideo( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
video:addEventListener( "video", function( e )
    PHASES[#PHASES + 1] = e.phase
    if e.phase == "ended" and RESTART_IN_ENDED then video:play() end
end )
)";

// Red for a second, then blue for a second, with a 440 Hz tone of the
// length given.
bool MakeClip(const std::string& path, const char* size, const char* toneSeconds = "2")
{
    const std::string command =
        std::string("ffmpeg -v error -y -f lavfi -i color=c=red:s=") + size + ":d=1:r=30 -f lavfi -i color=c=blue:s="
        + size + ":d=1:r=30 -f lavfi -i sine=frequency=440:duration=" + toneSeconds + " "
        "-filter_complex '[0:v][1:v]concat=n=2:v=1:a=0[v]' -map '[v]' -map 2:a -c:v libx264 -pix_fmt yuv420p "
        "-c:a aac '" + path + "' </dev/null";
    return 0 == std::system(command.c_str());
}

bool IsNear(uint32_t rgb, uint32_t want, int tolerance = 10)
{
    for (int shift : { 16, 8, 0 })
    {
        const int a = int((rgb >> shift) & 0xff);
        const int b = int((want >> shift) & 0xff);
        if (std::abs(a - b) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// An HTTP server on 127.0.0.1 serving a folder, over TLS when given a
// certificate and its key, stopped by its process id.
class FolderServer
{
public:
    explicit FolderServer(const std::string& folder, const std::string& cert = "", const std::string& key = "")
    {
        const std::string script = fFiles.Path() + "/serve.py";
        std::ofstream(script) << "import functools, http.server, ssl, sys\n"
                                 "handler = functools.partial(http.server.SimpleHTTPRequestHandler, "
                                 "directory=sys.argv[1])\n"
                                 "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
                                 "if len(sys.argv) > 3:\n"
                                 "    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                                 "    context.load_cert_chain(sys.argv[2], sys.argv[3])\n"
                                 "    server.socket = context.wrap_socket(server.socket, server_side=True)\n"
                                 "print('port', server.server_address[1], flush=True)\n"
                                 "server.serve_forever()\n";
        const std::string log = fFiles.Path() + "/log";
        std::string command = "python3 -u '" + script + "' '" + folder + "'";
        if (!cert.empty())
        {
            command += " '" + cert + "' '" + key + "'";
        }
        command += " > '" + log + "' 2>&1 & echo $!";
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[64] = { 0 };
            if (fgets(buffer, sizeof buffer, pipe))
            {
                fPid = atoi(buffer);
            }
            pclose(pipe);
        }
        // A loaded machine may take seconds to start Python.
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(log);
            std::string line;
            std::getline(in, line);
            if (0 == line.compare(0, 5, "port "))
            {
                port = std::to_string(atoi(line.c_str() + 5));
            }
            else
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~FolderServer()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    std::string port;

private:
    GameFolder fFiles;
    int fPid = -1;
};

// A test CA and certificates for 127.0.0.1: "good" signed by it, "wrong"
// signed by it for another name, "unknown" signed by a CA nobody trusts.
bool MakeCertificates(const std::string& folder)
{
    const std::string command =
        "cd '" + folder + "' &&"
        " openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj /CN=Test-CA 2>/dev/null"
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.crt -days 2"
        " -subj /CN=Other-CA 2>/dev/null"
        " && for cert in 'good ca IP:127.0.0.1' 'wrong ca DNS:elsewhere.example' 'unknown other-ca IP:127.0.0.1'; do"
        " set -- $cert;"
        " openssl req -newkey rsa:2048 -nodes -keyout $1.key -out $1.csr -subj /CN=test 2>/dev/null &&"
        " printf 'subjectAltName=%s\\n' $3 > $1.ext &&"
        " openssl x509 -req -in $1.csr -CA $2.crt -CAkey $2.key -CAcreateserial -days 2 -extfile $1.ext"
        " -out $1.crt 2>/dev/null || exit 1; done";
    return 0 == std::system(command.c_str());
}

// The text of a Lua expression's value in the game's state, or "error: "
// and the message.
std::string EvalIn(lua_State* L, const std::string& expression)
{
    if (0 != luaL_dostring(L, ("return tostring(" + expression + ")").c_str()))
    {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

class NativeVideoTest : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeClip(fGame.Path() + "/clip.mp4", "64x48"));
        fGame.Write("main.lua", kGame);
        fGame.Write("notvideo.mp4", "this is no video at all");
        Launch(fGame.Path());
        RunFor(0.05);
    }

    std::string Eval(const std::string& expression) { return EvalIn(fView->GetRuntime()->L(), expression); }

    uint32_t Centre() { return ScreenPixel(fView->GetScreenWidth() / 2, fView->GetScreenHeight() / 2); }

    GameFolder fGame;
};

} // namespace

TEST_F(NativeVideoTest, PlaysRedThenBlueReportsReadyAndEndedAndStaysAtTheEnd)
{
    ASSERT_EQ("", Lua("video:load('clip.mp4') video:play()"));
    RunFor(0.5);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
    EXPECT_EQ("ready", Eval("PHASES[1]"));
    EXPECT_NEAR(2.0, std::stod(Eval("video.totalTime")), 0.05);
    RunFor(1.0);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    RunFor(0.7);
    EXPECT_EQ("ended", Eval("PHASES[2]"));
    EXPECT_EQ("nil", Eval("PHASES[3]"));
    EXPECT_EQ("true", Eval("video.isPaused"));

    // play once the "ended" listener returned leaves the video at its end;
    // a seek to the start then plays it again.
    ASSERT_EQ("", Lua("video:play()"));
    RunFor(0.3);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    EXPECT_NEAR(2.0, std::stod(Eval("video.currentTime")), 0.05);
    EXPECT_EQ("nil", Eval("PHASES[3]"));
    ASSERT_EQ("", Lua("video:seek(0)"));
    RunFor(0.3);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
    EXPECT_NEAR(0.3, std::stod(Eval("video.currentTime")), 0.1);
    RunFor(2.0);
    EXPECT_EQ("ended", Eval("PHASES[3]"));
}

TEST_F(NativeVideoTest, PlayInsideTheEndedListenerStartsOver)
{
    ASSERT_EQ("", Lua("RESTART_IN_ENDED = true video:load('clip.mp4') video:play()"));
    RunFor(2.3);
    EXPECT_EQ("ended", Eval("PHASES[2]"));
    EXPECT_EQ("false", Eval("video.isPaused"));
    EXPECT_LT(std::stod(Eval("video.currentTime")), 0.5);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
}

TEST_F(NativeVideoTest, SeekShowsThePictureOfThatTimeAndWithoutANumberTheStart)
{
    ASSERT_EQ("", Lua("video:load('clip.mp4')"));
    RunFor(0.1);
    ASSERT_EQ("", Lua("video:seek(1.5)"));
    RunFor(0.1);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    EXPECT_NEAR(1.5, std::stod(Eval("video.currentTime")), 0.01) << "paused: the time stays";
    ASSERT_EQ("", Lua("video:seek()"));
    RunFor(0.1);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
    EXPECT_EQ("0", Eval("video.currentTime"));
}

// "ready" comes once in the view's life, even to a listener that loads
// again each time it hears it; each load that fails says so.
TEST_F(NativeVideoTest, ReadyComesOnceAndEachNonVideoFails)
{
    ASSERT_EQ("", Lua("video:addEventListener('video', function(e) if e.phase == 'ready' then "
                      "video:load('clip.mp4') end end) video:load('clip.mp4')"));
    RunFor(0.5);
    EXPECT_EQ("ready", Eval("PHASES[1]"));
    EXPECT_EQ("nil", Eval("PHASES[2]")) << "a later load sends no \"ready\"";
    EXPECT_NEAR(2.0, std::stod(Eval("video.totalTime")), 0.05) << "the video loaded again all the same";
    ASSERT_EQ("", Lua("video:load('notvideo.mp4')"));
    RunFor(0.2);
    EXPECT_EQ("failed", Eval("PHASES[2]"));
    EXPECT_EQ("0", Eval("video.totalTime"));
    ASSERT_EQ("", Lua("video:load('clip.mp4')"));
    RunFor(0.2);
    ASSERT_EQ("", Lua("video:load('notvideo.mp4')"));
    RunFor(0.2);
    EXPECT_EQ("failed", Eval("PHASES[3]"));
    EXPECT_EQ("nil", Eval("PHASES[4]"));
}

TEST_F(NativeVideoTest, KeysAndFillModesByPixels)
{
    ASSERT_EQ("", Lua("video:load('clip.mp4')"));
    RunFor(0.2);
    const struct
    {
        const char* set;
        const char* reads;
    } modes[] = { { "'zoomEven'", "zoomEven" }, { "'zoomStretch'", "zoomStretch" }, { "'letterbox'", "letterbox" },
                  { "nil", "letterbox" }, { "42", "letterbox" } };
    for (const auto& m : modes)
    {
        ASSERT_EQ("", Lua(std::string("video.fillMode = ") + m.set));
        EXPECT_EQ(m.reads, Eval("video.fillMode")) << m.set;
    }
    // The screen is taller than the clip's 4:3: letterboxed, the top edge
    // is black; stretched or zoomed, it is the picture.
    const int w = fView->GetScreenWidth();
    const int h = fView->GetScreenHeight();
    ASSERT_GT(double(h) / w, 48.0 / 64.0);
    RunFor(0.05);
    EXPECT_TRUE(IsNear(ScreenPixel(w / 2, 2), 0x000000)) << std::hex << ScreenPixel(w / 2, 2);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000));
    ASSERT_EQ("", Lua("video.fillMode = 'zoomStretch'"));
    RunFor(0.05);
    EXPECT_TRUE(IsNear(ScreenPixel(w / 2, 2), 0xff0000)) << std::hex << ScreenPixel(w / 2, 2);
    ASSERT_EQ("", Lua("video.fillMode = 'zoomEven'"));
    RunFor(0.05);
    EXPECT_TRUE(IsNear(ScreenPixel(w / 2, 2), 0xff0000)) << std::hex << ScreenPixel(w / 2, 2);

    EXPECT_EQ("false", Eval("video.isMuted"));
    ASSERT_EQ("", Lua("video.isMuted = true"));
    EXPECT_EQ("true", Eval("video.isMuted"));
    EXPECT_EQ("true", Eval("video.isPaused"));
}

// media.playVideo: the player's layer over everything, its completion.
TEST_F(NativeVideoTest, FullScreenPlaybackCompletesAtTheEndAtDoneAndAtOnceWithoutAVideo)
{
    ASSERT_EQ("", Lua("DONE = {} function finished(e) DONE[#DONE + 1] = e.name .. ' ' .. tostring(NOW()) end "
                      "NOW = system.getTimer "
                      "media.playVideo('clip.mp4', true, finished)"));
    RunFor(0.5);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
    RunFor(1.0);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    EXPECT_EQ("nil", Eval("DONE[1]"));
    // Letterboxed on the taller screen: black above the picture.
    EXPECT_TRUE(IsNear(ScreenPixel(fView->GetScreenWidth() / 2, fView->GetScreenHeight() * 15 / 100), 0x000000));
    RunFor(0.7);
    EXPECT_EQ("completion", Eval("DONE[1]:match('%a+')"));
    EXPECT_FALSE(Kel::KitPresenter::Shared().IsPresenting()) << "the layer went";
    RunFor(0.5);
    EXPECT_EQ("nil", Eval("DONE[2]")) << "once";

    // Done ends it at once.
    ASSERT_EQ("", Lua("media.playVideo('clip.mp4', true, finished)"));
    RunFor(0.3);
    ASSERT_TRUE(Kel::KitPresenter::Shared().IsPresenting());
    ASSERT_TRUE(Kel::KitPresenter::Shared().ClickButton(0));
    EXPECT_EQ("completion", Eval("DONE[2]:match('%a+')"));
    RunFor(0.3);
    EXPECT_NE(0xff0000u, Centre() & 0xf0f0f0) << "the game's own picture again";

    // So does Escape.
    ASSERT_EQ("", Lua("media.playVideo('clip.mp4', false, finished)"));
    RunFor(0.3);
    ASSERT_TRUE(Kel::KitPresenter::Shared().IsPresenting());
    SDL_Event key;
    std::memset(&key, 0, sizeof(key));
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    fInput->HandleSDLEvent(key, 320.f, 480.f, 1.f);
    RunFor(0.05);
    EXPECT_FALSE(Kel::KitPresenter::Shared().IsPresenting());
    EXPECT_EQ("completion", Eval("DONE[3]:match('%a+')"));
    ASSERT_EQ("", Lua("table.remove(DONE)"));

    // Nothing to load: the completion comes in the next turn.
    ASSERT_EQ("", Lua("media.playVideo('missing.mp4', system.DocumentsDirectory, true, finished)"));
    EXPECT_EQ("nil", Eval("DONE[3]"));
    RunFor(0.05);
    EXPECT_EQ("completion", Eval("DONE[3]:match('%a+')"));
    EXPECT_FALSE(Kel::KitPresenter::Shared().IsPresenting());
}

// While media.playVideo plays, the game's own sounds pause and carry on
// after it, unless the game's audio session mixes with others.
TEST_F(NativeVideoTest, FullScreenPlaybackPausesTheGameSoundsUnlessTheSessionMixes)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_EQ(0, system(("sox -n -r 44100 -c 1 -b 16 '" + fGame.Path() + "/tone.wav' synth 1 sine 440").c_str()));
    ASSERT_EQ("", Lua("tone = audio.loadSound('tone.wav') DONE = 0"));
    const struct
    {
        const char* session;
        const char* playingDuringTheVideo;
    } cases[] = { { "", "false" }, { "audio.setSessionProperty(audio.OverrideMixWithOthers, 1)", "true" } };
    int done = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.session);
        ASSERT_EQ("", Lua(c.session));
        ASSERT_EQ("", Lua("audio.play(tone, { channel = 1, loops = -1 })"));
        ASSERT_EQ("true", Eval("audio.isChannelPlaying(1)"));
        ASSERT_EQ("", Lua("media.playVideo('clip.mp4', false, function() DONE = DONE + 1 end)"));
        RunFor(0.5);
        EXPECT_EQ(c.playingDuringTheVideo, Eval("audio.isChannelPlaying(1)"));
        RunFor(2.0);
        ASSERT_EQ(std::to_string(++done), Eval("DONE"));
        EXPECT_EQ("true", Eval("audio.isChannelPlaying(1)")) << "after the video";
        ASSERT_EQ("", Lua("audio.stop(1)"));
    }
}

// The full-screen player's controls, shown when asked: play/pause stops
// the picture and the clock, a tap on the time bar seeks, and the bar
// shows the part played. Asked without them, the picture is alone and a
// tap where Done would be does nothing.
TEST_F(NativeVideoTest, FullScreenControlsPauseSeekAndShowOnlyWhenAsked)
{
    Kel::KitPresenter& presenter = Kel::KitPresenter::Shared();
    ASSERT_EQ("", Lua("DONE = {} function finished(e) DONE[#DONE + 1] = e.name end "
                      "media.playVideo('clip.mp4', true, finished)"));
    RunFor(0.3);
    auto* layer = dynamic_cast<Kel::IPhoneVideoLayer*>(presenter.Presented());
    ASSERT_NE(nullptr, layer);
    ASSERT_TRUE(layer->ShowsControls());
    const float scale = float(fView->GetScreenWidth()) / fView->GetOverlayView()->BoundsWidth();
    auto pixel = [&](float x, float y) { return ScreenPixel(int(x * scale), int(y * scale)); };
    auto tap = [&](float x, float y) {
        presenter.TouchBegan(x, y);
        presenter.TouchEnded(x, y);
    };
    const Kel::IPhoneVideoLayer::Frame bar = layer->TimeBarFrame();
    const Kel::IPhoneVideoLayer::Frame button = layer->PlayPauseFrame();
    const float barY = bar.y + bar.height * 0.5f;
    // 0.3 s of 2: the played part is white at 5 %, not yet at 50 %.
    EXPECT_TRUE(IsNear(pixel(bar.x + bar.width * 0.05f, barY), 0xffffff)) << std::hex << pixel(bar.x + 2, barY);
    EXPECT_FALSE(IsNear(pixel(bar.x + bar.width * 0.5f, barY), 0xffffff, 40));

    // Paused: the picture and the time stay; the layer stays.
    tap(button.x + button.width * 0.5f, button.y + button.height * 0.5f);
    ASSERT_TRUE(presenter.IsPresenting());
    RunFor(1.5);
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
    EXPECT_FALSE(IsNear(pixel(bar.x + bar.width * 0.5f, barY), 0xffffff, 40));
    EXPECT_EQ("nil", Eval("DONE[1]"));

    // A tap at 80 % of the bar: 1.6 s, blue; playing again, it ends.
    tap(bar.x + bar.width * 0.8f, barY);
    tap(button.x + button.width * 0.5f, button.y + button.height * 0.5f);
    RunFor(0.1);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    EXPECT_TRUE(IsNear(pixel(bar.x + bar.width * 0.75f, barY), 0xffffff)) << std::hex
                                                                            << pixel(bar.x + bar.width * 0.75f, barY);
    RunFor(0.5);
    EXPECT_EQ("completion", Eval("DONE[1]"));
    EXPECT_FALSE(presenter.IsPresenting());

    // Without controls: the bottom is the letterbox's black, Done's place
    // takes no tap, Escape still ends it.
    ASSERT_EQ("", Lua("media.playVideo('clip.mp4', false, finished)"));
    RunFor(0.3);
    layer = dynamic_cast<Kel::IPhoneVideoLayer*>(presenter.Presented());
    ASSERT_NE(nullptr, layer);
    EXPECT_FALSE(layer->ShowsControls());
    EXPECT_TRUE(IsNear(pixel(bar.x + bar.width * 0.05f, barY), 0x000000));
    const Kel::IPhoneVideoLayer::Frame done = layer->DoneFrame();
    tap(done.x + done.width * 0.5f, done.y + done.height * 0.5f);
    tap(button.x + button.width * 0.5f, button.y + button.height * 0.5f);
    RunFor(0.2);
    EXPECT_TRUE(presenter.IsPresenting());
    EXPECT_EQ("nil", Eval("DONE[2]"));
    EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << "no pause without controls: " << std::hex << Centre();
    EXPECT_TRUE(presenter.KeyPressed(41));
    EXPECT_EQ("completion", Eval("DONE[2]"));
}

TEST_F(NativeVideoTest, RemoteVideosComeOverHttpOnly)
{
    FolderServer server(fGame.Path());
    ASSERT_FALSE(server.port.empty());
    const std::string url = "http://127.0.0.1:" + server.port + "/clip.mp4";
    ASSERT_EQ("", Lua("DONE = {} function finished(e) DONE[#DONE + 1] = e.name end "
                      "media.playVideo('" + url + "', media.RemoteSource, false, finished)"));
    RunFor(1.5);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
    RunFor(0.8);
    EXPECT_EQ("completion", Eval("DONE[1]"));

    // The view too; another protocol is refused.
    ASSERT_EQ("", Lua("video:load('" + url + "', media.RemoteSource)"));
    RunFor(0.1);
    EXPECT_EQ("ready", Eval("PHASES[1]"));
    ASSERT_EQ("", Lua("video:load('file://" + fGame.Path() + "/clip.mp4', media.RemoteSource)"));
    RunFor(0.1);
    EXPECT_EQ("failed", Eval("PHASES[2]"));
}

// https: the certificate is checked against the trust the HTTP client
// has (here its extra CA file); an unknown CA or another host's name fails.
TEST_F(NativeVideoTest, HttpsVideosPlayOnlyFromTrustedServers)
{
    GameFolder certs;
    ASSERT_TRUE(MakeCertificates(certs.Path()));
    setenv("ZOLVIN_EXTRA_CA_FILE", (certs.Path() + "/ca.crt").c_str(), 1);
    const struct
    {
        const char* cert;
        const char* phase;
    } cases[] = { { "good", "ready" }, { "unknown", "failed" }, { "wrong", "failed" } };
    int events = 0;
    for (const auto& c : cases)
    {
        FolderServer server(fGame.Path(), certs.Path() + "/" + c.cert + ".crt", certs.Path() + "/" + c.cert + ".key");
        ASSERT_FALSE(server.port.empty()) << c.cert;
        const std::string url = "https://127.0.0.1:" + server.port + "/clip.mp4";
        ASSERT_EQ("", Lua("video:load('" + url + "', media.RemoteSource) video:play()"));
        RunFor(0.7);
        ++events;
        EXPECT_EQ(c.phase, Eval("PHASES[" + std::to_string(events) + "]")) << c.cert;
        if (0 == std::strcmp("ready", c.phase))
        {
            EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << std::hex << Centre();
            ASSERT_EQ("", Lua("video:pause()"));
        }
    }
    unsetenv("ZOLVIN_EXTRA_CA_FILE");

    // Without the test CA the good server is not trusted either: the
    // full-screen player ends at once.
    FolderServer good(fGame.Path(), certs.Path() + "/good.crt", certs.Path() + "/good.key");
    ASSERT_FALSE(good.port.empty());
    ASSERT_EQ("", Lua("DONE = {} media.playVideo('https://127.0.0.1:" + good.port +
                      "/clip.mp4', media.RemoteSource, false, function(e) DONE[#DONE + 1] = e.name end)"));
    RunFor(0.5);
    EXPECT_EQ("completion", Eval("DONE[1]"));
    EXPECT_FALSE(Kel::KitPresenter::Shared().IsPresenting());
}

// The decoder reads on for the sound while nobody takes pictures (as a
// player waiting for its sound clock does): all of the sound comes out
// with no picture taken, and the pictures are all there afterwards.
TEST(VideoDecoder, TheSoundIsReadAheadOfPicturesNotTaken)
{
    GameFolder folder;
    ASSERT_TRUE(MakeClip(folder.Path() + "/clip.mp4", "64x48"));
    Kel::FFmpegVideoDecoder decoder(folder.Path() + "/clip.mp4", false);
    ASSERT_EQ(Kel::FFmpegVideoDecoder::kReady, decoder.WaitWhileLoading(30.0));
    ASSERT_TRUE(decoder.HasAudio());
    std::vector<int16_t> samples(4410 * 2);
    size_t frames = 0;
    double first = -1.0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!decoder.IsAudioFinished() && std::chrono::steady_clock::now() < end)
    {
        double at = 0.0;
        const size_t got = decoder.ReadAudio(samples.data(), 4410, at);
        if (got > 0 && first < 0.0)
        {
            first = at;
        }
        EXPECT_NEAR(got > 0 ? first + double(frames) / 44100.0 : at, at, 1e-6) << "the time runs on with the sound";
        frames += got;
        if (0 == got)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_TRUE(decoder.IsAudioFinished());
    EXPECT_NEAR(0.0, first, 0.05);
    EXPECT_NEAR(2.0, frames / 44100.0, 0.1);
    Kel::FFmpegVideoDecoder::Picture picture;
    ASSERT_TRUE(decoder.PictureAt(0.5, picture, 10.0));
    EXPECT_NEAR(0.5, picture.time, 0.04);
    ASSERT_TRUE(decoder.PictureAt(1.5, picture, 10.0));
    EXPECT_NEAR(1.5, picture.time, 0.04);
    EXPECT_TRUE(IsNear((uint32_t(picture.rgba[0]) << 16) | (uint32_t(picture.rgba[1]) << 8) | picture.rgba[2],
                       0x0000ff));
}

// Real time: the sound goes out through SDL's disk driver, which takes
// in a buffer of the device every SDL_DISKAUDIODELAY milliseconds (by
// default its length: real time).
class NativeVideoSound : public HostTest
{
protected:
    void Start(const char* delayMs = nullptr)
    {
        ASSERT_TRUE(MakeClip(fGame.Path() + "/clip.mp4", "64x48"));
        fGame.Write("main.lua", kGame);
        fHeard = fGame.Path() + "/heard.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", fHeard.c_str(), 1);
        if (delayMs)
        {
            setenv("SDL_DISKAUDIODELAY", delayMs, 1);
        }
        Launch(fGame.Path());
        Kel::KitClock::SetStepped(false);
    }

    void TearDown() override
    {
        Shutdown();
        Kel::KitClock::SetStepped(true);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    // Runs the application in real time.
    void Wait(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            RunFor(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Runs it until the expression is true, at most seconds; the real
    // seconds it took, or -1.
    double WaitUntil(const std::string& expression, double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            const double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if ("true" == Eval(expression))
            {
                return passed;
            }
            if (passed > seconds)
            {
                return -1.0;
            }
            Wait(0.02);
        }
    }

    std::string Eval(const std::string& expression) { return EvalIn(fView->GetRuntime()->L(), expression); }

    double Number(const std::string& expression) { return std::stod(Eval(expression)); }
    uint32_t Centre() { return ScreenPixel(fView->GetScreenWidth() / 2, fView->GetScreenHeight() / 2); }

    GameFolder fGame;
    std::string fHeard;
};

TEST_F(NativeVideoSound, TheToneIsHeardAndNotWhenMuted)
{
    Start();
    // Each run is waited for to its "ended": a loaded machine may play the
    // two seconds in more. The device writes no faster than real time, so
    // the time the first run took bounds how long its tone can be heard.
    const char* ended = "(function() local n = 0 for _, p in ipairs(PHASES) do "
                        "if p == 'ended' then n = n + 1 end end return n end)() == ";
    ASSERT_EQ("", Lua("video:load('clip.mp4') video:play()"));
    const double took = WaitUntil(std::string(ended) + "1", 30.0);
    ASSERT_GT(took, 0.0) << "no \"ended\"";
    ASSERT_EQ("", Lua("video.isMuted = true video:seek(0) video:play()"));
    ASSERT_GT(WaitUntil(std::string(ended) + "2", 30.0), 0.0) << "no \"ended\" when muted";
    Wait(0.5);
    Shutdown();

    std::ifstream in(fHeard, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const size_t frames = bytes.size() / 4; // 16-bit stereo
    ASSERT_GT(frames, 44100u);
    // Channel 0: the loud frames, the rising zero crossings among them, and
    // the gaps in the tone (no loud frame for 5 ms: a 440 Hz sine has one
    // every half cycle).
    size_t loud = 0, first = frames, last = 0, crossings = 0, gaps = 0;
    for (size_t i = 1; i < frames; ++i)
    {
        const int v = samples[i * 2];
        if (std::abs(v) > 500)
        {
            ++loud;
            if (first < frames && i - last > 220)
            {
                gaps += i - last;
            }
            first = std::min(first, i);
            last = i;
        }
        if (samples[(i - 1) * 2] < 0 && v >= 0 && i >= first)
        {
            ++crossings;
        }
    }
    ASSERT_GT(loud, 0u) << "no sound at all";
    // Two seconds of tone, once: the muted run after it adds nothing. A
    // loaded machine may leave short gaps in it (the decoder behind), which
    // stretch it but add no tone; the pitch is counted over the tone alone.
    const double seconds = double(last - first) / 44100.0;
    const double toneSeconds = double(loud) / 44100.0;
    EXPECT_GT(seconds, 1.8) << "heard for " << seconds << " s";
    EXPECT_LT(seconds, took + 0.2) << "heard for " << seconds << " s, played in " << took << " s";
    EXPECT_NEAR(2.0, toneSeconds, 0.3) << "loud for " << toneSeconds << " s";
    EXPECT_NEAR(440.0, crossings / (seconds - gaps / 44100.0), 40.0);
}

// A sound device that plays at half speed (a 23 ms buffer taken every
// 46 ms): the picture and the time follow what it has played, not the
// time passed, through a seek, a pause and to "ended", muted too. A loaded
// machine can only slow the device further, so every bound below is one
// the wall clock would break, measured against the real time taken.
TEST_F(NativeVideoSound, PicturesFollowTheSoundHeard)
{
    Start("46");
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    // The picture shown is the one of the time read.
    auto expectPictureOf = [&](double time) {
        if (time < 0.95)
        {
            EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << time << " s: " << std::hex << Centre();
        }
        else if (time > 1.05)
        {
            EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << time << " s: " << std::hex << Centre();
        }
    };
    const Clock::time_point played = Clock::now();
    ASSERT_EQ("", Lua("video:load('clip.mp4') video:play()"));
    Wait(1.5);
    const double early = Number("video.currentTime");
    const double earlyWall = since(played);
    EXPECT_GT(early, 0.1) << "the sound moves it";
    EXPECT_LT(early, 0.75 * earlyWall) << "not the " << earlyWall << " s passed";
    expectPictureOf(early);
    EXPECT_EQ("nil", Eval("PHASES[2]"));

    // A seek goes on from its place at the sound's pace.
    const Clock::time_point seeking = Clock::now();
    ASSERT_EQ("", Lua("video:seek(1.2)"));
    Wait(0.4);
    const double sought = Number("video.currentTime");
    const double soughtWall = since(seeking);
    EXPECT_GE(sought, 1.19);
    EXPECT_LT(sought, 1.2 + 0.75 * soughtWall) << "not the " << soughtWall << " s passed";
    expectPictureOf(sought);

    // Paused, nothing moves.
    ASSERT_EQ("", Lua("video:pause()"));
    const double paused = Number("video.currentTime");
    Wait(0.5);
    EXPECT_EQ(paused, Number("video.currentTime"));

    // Muted, the sound still times it: what is left takes about twice its
    // length.
    ASSERT_EQ("", Lua("video.isMuted = true video:play()"));
    const double took = WaitUntil("PHASES[2] == 'ended'", 20.0);
    ASSERT_GT(took, 0.0) << "no \"ended\"";
    EXPECT_GT(took, 1.5 * (2.0 - paused)) << "from " << paused << " s";
    EXPECT_NEAR(2.0, Number("video.currentTime"), 0.05);

    // The full-screen player keeps the same clock.
    const Clock::time_point shown = Clock::now();
    ASSERT_EQ("", Lua("DONE = false media.playVideo('clip.mp4', false, function() DONE = true end)"));
    Wait(1.5);
    if (since(shown) < 1.9)
    {
        EXPECT_TRUE(IsNear(Centre(), 0xff0000)) << "half way at most: " << std::hex << Centre();
    }
    ASSERT_GT(WaitUntil("DONE", 20.0), 0.0) << "no completion";
    EXPECT_GT(since(shown), 3.0);
}

// A sound that ends before the picture: once it was all heard, the
// platform's clock carries the picture on to its end.
TEST_F(NativeVideoSound, AShortSoundHandsOverToThePlatformClock)
{
    Start("46");
    ASSERT_TRUE(MakeClip(fGame.Path() + "/short.mp4", "64x48", "0.4"));
    ASSERT_EQ("", Lua("video:load('short.mp4') video:play()"));
    ASSERT_GT(WaitUntil("PHASES[2] == 'ended'", 20.0), 0.0) << "stuck at " << Eval("video.currentTime");
    EXPECT_NEAR(2.0, Number("video.currentTime"), 0.05);
    EXPECT_TRUE(IsNear(Centre(), 0x0000ff)) << std::hex << Centre();
}
