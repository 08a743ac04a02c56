// The zolvin executable in a real window on an X server (Xvfb), driven as
// a user would drive it: xdotool moves and clicks the mouse, types keys,
// unmaps and maps the window and moves the keyboard focus; the window is
// closed the way a window manager closes it. What the game sees is read
// from its output; what the window shows, from screenshots of it.
#include "HostFixture.h"
#include "ProcessHelpers.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunCommand.h"
#include "tests/Support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KelTest;
using Kel::Test::CommandText;

namespace {

bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return 0 == system(command.c_str());
}

// The test's own X server, with the X commands the tests run on it.
class XServer
{
public:
    bool IsRunning() const { return fServer.IsRunning(); }
    const std::string& Display() const { return fServer.Display(); }

    // Runs an X command (xdotool, import) on this server; its output.
    std::string Run(const std::string& command) const
    {
        return CommandText("DISPLAY=" + Display() + " " + command + " 2>/dev/null");
    }

    // Asks the window to close, as a window manager does.
    bool Close(unsigned long window) const
    {
        ::Display* d = XOpenDisplay(Display().c_str());
        if (!d)
        {
            return false;
        }
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
        XCloseDisplay(d);
        return true;
    }

private:
    Kel::Test::VirtualDisplay fServer{ "640x600x24" };
};

uint32_t CentrePixel(const std::string& path)
{
    Kel::Test::PngPixels png;
    return png.Read(path) ? png.At(png.width / 2, png.height / 2) : 0xdeadbeef;
}

// The machine's CPU time so far, all cores, in clock ticks.
struct CpuTimes
{
    unsigned long long total = 0;
    unsigned long long idle = 0;
};

CpuTimes ReadCpuTimes()
{
    CpuTimes times;
    FILE* stat = fopen("/proc/stat", "r");
    if (!stat)
    {
        return times;
    }
    unsigned long long field[8] = {};
    if (8 == fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2],
                    &field[3], &field[4], &field[5], &field[6], &field[7]))
    {
        for (unsigned long long f : field)
        {
            times.total += f;
        }
        times.idle = field[3] + field[4];
    }
    fclose(stat);
    return times;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveTool("Xvfb") || !HaveTool("xdotool") || !HaveTool("import"))
        {
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        }
        fServer.reset(new XServer());
        if (!fServer->IsRunning())
        {
            GTEST_SKIP() << "Xvfb did not start";
        }
        CopyRecorder(fGame);
        fGame.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0xff0000ff);
        fTitle = "ZolvinWindowTest" + std::to_string(getpid());
        fGame.Write("Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleDisplayName</key><string>" + fTitle + "</string></dict></plist>\n");
    }

    void Start()
    {
        fRun.reset(new Background({ fGame.Path() }, { "DISPLAY=" + fServer->Display() }));
        fWindow = fServer->Run("timeout 20 xdotool search --sync --name " + fTitle + " | head -1");
        ASSERT_FALSE(fWindow.empty()) << fRun->Output();
    }

    std::string Shot(const char* name)
    {
        const std::string path = fGame.Path() + "/" + name;
        fServer->Run("import -window " + fWindow + " png:" + path);
        return path;
    }

    void Do(const std::string& xdotool)
    {
        fServer->Run("xdotool " + xdotool);
    }

    std::unique_ptr<XServer> fServer;
    GameFolder fGame;
    std::string fTitle;
    std::string fWindow;
    std::unique_ptr<Background> fRun;
};

} // anonymous namespace

TEST_F(WindowTest, ShowsTheSplashThenTheGameAndFeedsMouseAndKeysToIt)
{
    Start();
    ASSERT_TRUE(fRun->WaitFor("EVENT system applicationStart", 20.0)) << fRun->Output();
    // The window may need a moment to be mapped and show its first frame.
    // On a machine so loaded that the game took the splash's whole 2.5 s to
    // start, the splash is rightly gone before a shot can be taken.
    uint32_t splash = 0;
    bool missed = false;
    for (int i = 0; i < 40 && 0xff0000u != splash && !missed; ++i)
    {
        splash = CentrePixel(Shot("splash.png"));
        missed = 0xff0000u != splash &&
                 std::string::npos != fRun->Output().find("EVENT system applicationResume");
        if (0xff0000u != splash && !missed)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!missed)
    {
        EXPECT_EQ(0xff0000u, splash) << "the splash covers the game at first";
    }
    ASSERT_TRUE(fRun->WaitFor("EVENT system applicationResume", 20.0)) << fRun->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(0xff0000u, CentrePixel(Shot("game.png"))) << "the splash is gone";

    // A click: a touch that begins and ends, and a tap of one.
    Do("mousemove --window " + fWindow + " 100 200 click 1");
    EXPECT_TRUE(fRun->WaitFor("EVENT tap 1 at 100,200", 10.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT touch began 100,200 from 100,200"));
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT touch ended 100,200 from 100,200"));

    // A double click: the second tap counts two.
    Do("mousemove --window " + fWindow + " 150 250 click --repeat 2 --delay 80 1");
    EXPECT_TRUE(fRun->WaitFor("EVENT tap 2 at 150,250", 10.0)) << fRun->Output();

    // A drag: moved phases from where it began, and drag events.
    Do("mousemove --window " + fWindow + " 10 10 mousedown 1 mousemove --window " + fWindow +
       " 40 50 mousemove --window " + fWindow + " 80 90 mouseup 1");
    EXPECT_TRUE(fRun->WaitFor("EVENT touch ended 80,90 from 10,10", 10.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT touch moved 80,90 from 10,10"));
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT drag 70,80"));

    // Keys with their names, codes and modifiers, and the characters typed.
    Do("windowfocus --sync " + fWindow);
    Do("key --window " + fWindow + " shift+a");
    EXPECT_TRUE(fRun->WaitFor("EVENT character A", 10.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT key down leftShift 225 shift"));
    EXPECT_NE(std::string::npos, fRun->Output().find("EVENT key down a 4 shift"));
    Do("key --window " + fWindow + " Return");
    EXPECT_TRUE(fRun->WaitFor("EVENT key up enter 40", 10.0)) << fRun->Output();

    // Closing the window ends the game.
    fServer->Close(std::stoul(fWindow));
    EXPECT_EQ(0, fRun->Wait(20.0)) << fRun->Output();
    EXPECT_EQ(1u, Count(fRun->Output(), "EVENT system applicationExit")) << fRun->Output();
}

TEST_F(WindowTest, FocusLossAndHidingSuspendAndSIGTERMEnds)
{
    Start();
    ASSERT_TRUE(fRun->WaitFor("EVENT system applicationResume", 20.0)) << fRun->Output(); // after the splash
    const size_t before = Count(fRun->Output(), "EVENT system applicationSuspend");

    const std::string suspend = "EVENT system applicationSuspend";
    const std::string resume = "EVENT system applicationResume";
    Do("windowfocus --sync " + fWindow);
    const std::string root = fServer->Run("xdotool search --maxdepth 0 --name '' | head -1");
    Do("windowfocus " + (root.empty() ? std::string("0") : root));
    EXPECT_TRUE(fRun->WaitForCount(suspend, before + 1, 20.0)) << fRun->Output();
    Do("windowfocus --sync " + fWindow);
    EXPECT_TRUE(fRun->WaitForCount(resume, 2, 20.0)) << fRun->Output();

    // Hidden (minimised) and shown again.
    Do("windowunmap --sync " + fWindow);
    EXPECT_TRUE(fRun->WaitForCount(suspend, before + 2, 20.0)) << fRun->Output();
    Do("windowmap --sync " + fWindow);
    EXPECT_TRUE(fRun->WaitForCount(resume, 3, 20.0)) << fRun->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(before + 2, Count(fRun->Output(), suspend)) << "each change suspends once: " << fRun->Output();
    EXPECT_EQ(3u, Count(fRun->Output(), resume)) << fRun->Output();

    EXPECT_EQ(0, fRun->Stop(SIGTERM, 20.0)) << fRun->Output();
    EXPECT_EQ(1u, Count(fRun->Output(), "EVENT system applicationExit")) << fRun->Output();
}

TEST_F(WindowTest, TheDemoGameShowsItsSplashThenItsScene)
{
    const auto launched = std::chrono::steady_clock::now();
    fRun.reset(new Background({ std::string(KEL_SOURCE_DIR) + "/examples/hello" },
                              { "DISPLAY=" + fServer->Display() }));
    fWindow = fServer->Run("timeout 20 xdotool search --sync --name '^hello$' | head -1");
    ASSERT_FALSE(fWindow.empty()) << fRun->Output();
    ASSERT_TRUE(fRun->WaitFor("The game has started.", 20.0)) << fRun->Output();

    // The splash (200 x 120, blue with a title) sits centred in the 320 x 480
    // window: its corner area is its blue.
    auto pixelAt = [&](const std::string& path, int x, int y) {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
        {
            return 0xdeadbeefu;
        }
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
        const uint8_t* p = &rgb[((size_t)y * image.width + x) * 3];
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    };
    uint32_t splash = 0;
    double firstShot = -1.0;
    for (int i = 0; i < 40 && 0x1e50a0u != splash; ++i)
    {
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
        firstShot = firstShot < 0.0 ? since : firstShot;
        splash = pixelAt(Shot("hello-splash.png"), 70, 190);
        if (0x1e50a0u != splash)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // (Unless a loaded machine took the splash's whole time to show the window.)
    if (firstShot < 2.0)
    {
        EXPECT_EQ(0x1e50a0u, splash) << "first shot " << firstShot << " s after launch";
    }
    ASSERT_TRUE(fRun->WaitFor(" at 1.", 20.0)) << fRun->Output(); // a second of the game ran
    EXPECT_NE(0x1e50a0u, pixelAt(Shot("hello-scene.png"), 70, 190)) << "the splash is gone";

    EXPECT_EQ(0, fRun->Stop(SIGTERM, 20.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("Goodbye after")) << fRun->Output();
}

TEST_F(WindowTest, FramesComeAtTheGamesRateOfWallClockTime)
{
    for (int fps : { 30, 60 })
    {
        fGame.Write("config.lua", "application = { content = { width = 320, height = 480, fps = " +
                                      std::to_string(fps) + " } }\n");
        fGame.Write("main.lua", "local n = 0\n"
                                "Runtime:addEventListener( 'enterFrame', function()\n"
                                "    n = n + 1\n"
                                "    print( 'FRAME ' .. n )\n"
                                "end )\n");
        Start();
        ASSERT_TRUE(fRun->WaitFor("FRAME 20\n", 20.0)) << fRun->Output();
        // Never faster than the rate in any second. A second in which the
        // machine had no spare core says nothing about the game's timing, so
        // one of a few seconds with idle cores must be on time.
        std::string rates;
        bool onTime = false, measured = false;
        for (int second = 0; second < 5 && !onTime; ++second)
        {
            const CpuTimes cpuBefore = ReadCpuTimes();
            const auto start = std::chrono::steady_clock::now();
            const size_t before = Count(fRun->Output(), "FRAME ");
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const size_t after = Count(fRun->Output(), "FRAME ");
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const CpuTimes cpuAfter = ReadCpuTimes();
            const double rate = (double)(after - before) / seconds;
            const double total = (double)(cpuAfter.total - cpuBefore.total);
            const double idle = total > 0 ? (double)(cpuAfter.idle - cpuBefore.idle) / total : 0.0;
            rates += std::to_string(rate) + " (idle " + std::to_string(idle) + ") ";
            EXPECT_LE(rate, fps + 2.0) << "frames per wall-clock second at fps " << fps;
            if (idle >= 0.25)
            {
                measured = true;
                onTime = rate >= fps - 2.0;
            }
        }
        if (measured)
        {
            EXPECT_TRUE(onTime) << "frames per wall-clock second at fps " << fps << ": " << rates;
        }
        else
        {
            printf("frame rate not checked, no idle cores: %s\n", rates.c_str());
        }
        fServer->Close(std::stoul(fWindow));
        EXPECT_EQ(0, fRun->Wait(20.0)) << fRun->Output();
        fRun.reset();
    }
}

TEST_F(WindowTest, ATextFieldTakesTypingInTheWindow)
{
    fGame.Write("main.lua", R"(
io.stdout:setvbuf( "no" )
local field = native.newTextField( 160, 100, 240, 40 )
field:addEventListener( "userInput", function( e )
    print( "EVENT userInput " .. e.phase .. ( e.phase == "editing" and ( " [" .. e.text .. "]" ) or "" ) )
end )
Runtime:addEventListener( "key", function( e ) print( "EVENT key " .. e.phase .. " " .. e.keyName ) end )
print( "EVENT ready" )
)");
    Start();
    ASSERT_TRUE(fRun->WaitFor("EVENT ready", 20.0)) << fRun->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Do("mousemove --window " + fWindow + " 160 100 click 1");
    ASSERT_TRUE(fRun->WaitFor("EVENT userInput began", 10.0)) << fRun->Output();
    Do("windowfocus --sync " + fWindow);
    Do("type --window " + fWindow + " --delay 50 hi");
    EXPECT_TRUE(fRun->WaitFor("EVENT userInput editing [hi]", 10.0)) << fRun->Output();
    // Each edit is reported a moment after it is made: on a loaded machine
    // a key typed at once after another may arrive in the same frame, so
    // the keys go one at a time, each after the report of the last.
    Do("key --window " + fWindow + " BackSpace");
    EXPECT_TRUE(fRun->WaitFor("EVENT userInput editing [h]", 10.0)) << fRun->Output();
    Do("key --window " + fWindow + " Return");
    EXPECT_TRUE(fRun->WaitFor("EVENT userInput submitted", 10.0)) << fRun->Output();
    // What the field took never reached the game as keys.
    EXPECT_EQ(std::string::npos, fRun->Output().find("EVENT key")) << fRun->Output();
    fServer->Close(std::stoul(fWindow));
    EXPECT_EQ(0, fRun->Wait(20.0)) << fRun->Output();
}

namespace {

// Pixels of two pictures of the same size that differ by more than the
// tolerance in a channel, outside the skipped rectangle (x0, y0, x1, y1);
// -1 when the sizes differ or a picture is missing.
long DifferingPixels(const Kel::Test::PngPixels& a, const Kel::Test::PngPixels& b, int tolerance,
                     const int skip[4] = nullptr)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
    {
        return -1;
    }
    long count = 0;
    for (int y = 0; y < a.height; ++y)
    {
        for (int x = 0; x < a.width; ++x)
        {
            if (skip && x >= skip[0] && y >= skip[1] && x < skip[2] && y < skip[3])
            {
                continue;
            }
            const uint8_t* p = &a.rgb[((size_t)y * a.width + x) * 3];
            const uint8_t* q = &b.rgb[((size_t)y * b.width + x) * 3];
            for (int c = 0; c < 3; ++c)
            {
                if (std::abs((int)p[c] - (int)q[c]) > tolerance)
                {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

} // anonymous namespace

// A still scene that blends with the alpha drawn before it (src leaves an
// alpha under 1, dstOver and srcAtop read it), filters an image and draws text, with or without a native text
// field over part of it. The player's screenshot of a window run is the
// headless picture exactly; what the window itself shows is the same
// picture (the driver may round a pixel drawn straight into the window by
// one); outside the field, the field changes nothing.
TEST_F(WindowTest, TheWindowAndItsScreenshotShowTheHeadlessPictureWithOrWithoutANativeView)
{
    unlink((fGame.Path() + "/_ZolvinSplashScreen.png").c_str());
    fGame.Write("config.lua", "application = { content = { width = 320, height = 480 } }\n");
    fGame.WritePNG("tile.png", 16, 16, [](int x, int y) {
        return ((x + y) % 2 ? 0xffd040ffu : 0x2040a0c0u);
    });
    fGame.Write("main.lua", R"(
io.stdout:setvbuf( "no" )
display.setDefault( "background", 0.2, 0.25, 0.3 )
local r = display.newRect( 160, 120, 200, 120 )
r:setFillColor( 0.9, 0.3, 0.2, 0.6 )
r.rotation = 17
-- Leaves its alpha, under 1, for the blends below to read.
local s = display.newRect( 170, 170, 160, 120 )
s:setFillColor( 0.8, 0.7, 0.1, 0.4 )
s.blendMode = "src"
local c = display.newCircle( 190, 150, 60 )
c:setFillColor( 0.2, 0.8, 0.4, 0.7 )
c.blendMode = "srcAtop"
local d = display.newRect( 120, 200, 120, 80 )
d:setFillColor( 0.3, 0.4, 1, 0.8 )
d.blendMode = "dstOver"
local img = display.newImageRect( "tile.png", 90, 70 )
img.x, img.y, img.rotation = 230, 300, 33
local t = display.newText( "Frames in a window", 160, 360, native.systemFont, 20 )
t:setFillColor( 1, 1, 0.8 )
if os.getenv( "WITH_FIELD" ) then
    native.newTextField( 160, 430, 200, 40 )
end
local n = 0
Runtime:addEventListener( "enterFrame", function()
    n = n + 1
    if n == 5 then print( "READY" ) end
end )
)");
    const std::string game = fGame.Path();
    const std::string display = "DISPLAY=" + fServer->Display();
    const int field[4] = { 60, 410, 260, 450 };
    Kel::Test::PngPixels plain;
    for (const bool withField : { false, true })
    {
        SCOPED_TRACE(withField ? "with a text field" : "alone");
        const std::string tag = withField ? "field" : "plain";
        std::vector<std::string> env = { display };
        if (withField)
        {
            env.push_back("WITH_FIELD=1");
            setenv("WITH_FIELD", "1", 1);
        }
        else
        {
            unsetenv("WITH_FIELD");
        }
        const std::string headlessPath = game + "/headless-" + tag + ".png";
        const RunResult headless = RunZolvin("--headless --frames 8 --screenshot " + headlessPath + " " + game);
        ASSERT_EQ(0, headless.status) << headless.output;
        const std::string windowPath = game + "/window-" + tag + ".png";
        Background windowed({ "--frames", "8", "--screenshot", windowPath, game }, env);
        ASSERT_EQ(0, windowed.Wait(60.0)) << windowed.Output();

        Kel::Test::PngPixels h, w;
        ASSERT_TRUE(h.Read(headlessPath));
        ASSERT_TRUE(w.Read(windowPath));
        EXPECT_EQ(0, DifferingPixels(h, w, 0)) << "the screenshot of a window run";

        // The window's own picture, while the game runs on.
        fRun.reset(new Background({ game }, env));
        fWindow = fServer->Run("timeout 20 xdotool search --sync --name " + fTitle + " | head -1");
        ASSERT_FALSE(fWindow.empty()) << fRun->Output();
        ASSERT_TRUE(fRun->WaitFor("READY", 20.0)) << fRun->Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Kel::Test::PngPixels shown;
        ASSERT_TRUE(shown.Read(Shot(("shown-" + tag + ".png").c_str())));
        EXPECT_EQ(0, DifferingPixels(h, shown, 1)) << "what the window shows";
        fServer->Close(std::stoul(fWindow));
        EXPECT_EQ(0, fRun->Wait(20.0)) << fRun->Output();
        fRun.reset();

        if (!withField)
        {
            plain = h;
        }
        else
        {
            EXPECT_EQ(0, DifferingPixels(plain, h, 0, field)) << "outside the field";
            EXPECT_GT(DifferingPixels(plain, h, 0), 100) << "the field shows";
        }
    }
    unsetenv("WITH_FIELD");
}

// The real mouse in the window: moves, presses of each button, a drag, a
// double click, the wheel both ways and a modifier key held, as the mouse
// game (data/mouse) records them; a press on its box goes to the box.
TEST_F(WindowTest, TheMouseInTheWindowSendsMouseEvents)
{
    unlink((fGame.Path() + "/_ZolvinSplashScreen.png").c_str());
    fGame.Write("main.lua",
                "io.stdout:setvbuf( 'no' )\n" + ReadFile(std::string(KEL_TEST_DATA) + "/mouse/main.lua"));
    Start();
    ASSERT_TRUE(fRun->WaitFor("MOUSE SOURCE\ttrue", 20.0)) << fRun->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string at = "mousemove --window " + fWindow + " ";

    Do(at + "100 200");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime move 100,200 --- clicks 0 scroll 0,0\n", 10.0)) << fRun->Output();
    Do("mousedown 1 " + at + "130 240 mouseup 1");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime up 130,240 --- clicks 0 scroll 0,0\n", 10.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("MOUSE runtime down 100,200 P-- clicks 1 scroll 0,0\n"
                                                     "TOUCH began 100,200\n"
                                                     "MOUSE runtime drag 130,240 P-- clicks 0 scroll 0,0\n"
                                                     "TOUCH moved 130,240\n"))
        << fRun->Output();

    Do(at + "250 50 click 3");
    EXPECT_TRUE(fRun->WaitFor("MOUSE box up 250,50 --- clicks 1 scroll 0,0\n", 10.0)) << fRun->Output();
    EXPECT_NE(std::string::npos, fRun->Output().find("MOUSE box down 250,50 -S- clicks 1 scroll 0,0\n"))
        << fRun->Output();

    Do(at + "60 300 click --repeat 2 --delay 80 1");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime up 60,300 --- clicks 2 scroll 0,0\n", 10.0)) << fRun->Output();

    Do(at + "100 200 click 4");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime scroll 100,200 --- clicks 0 scroll 0,-40\n", 10.0)) << fRun->Output();
    Do("click 5");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime scroll 100,200 --- clicks 0 scroll 0,40\n", 10.0)) << fRun->Output();

    // Modifiers are the keyboard's while the window has the focus.
    Do("windowfocus --sync " + fWindow);
    Do("keydown shift click 2 keyup shift");
    EXPECT_TRUE(fRun->WaitFor("MOUSE runtime down 100,200 --M clicks 1 scroll 0,0 shift\n", 10.0))
        << fRun->Output();

    fServer->Close(std::stoul(fWindow));
    EXPECT_EQ(0, fRun->Wait(20.0)) << fRun->Output();
}
