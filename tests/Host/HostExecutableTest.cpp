// The zolvin executable off screen: replayed input reaching the game, the
// screenshot of the splash and of the game, termination by signal, bad
// input scripts, and the time to the first frame.
#include "HostFixture.h"
#include "ProcessHelpers.h"
#include "tests/Support/PngPixels.h"


#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace KelTest;

namespace {

// The pixel (0xRRGGBB) of a PNG file; width and height out.
uint32_t PixelOf(const std::string& path, int x, int y, int* width = nullptr, int* height = nullptr)
{
    Kel::Test::PngPixels png;
    if (!png.Read(path))
    {
        return 0xdeadbeef;
    }
    if (width)
    {
        *width = png.width;
        *height = png.height;
    }
    return png.At(x, y);
}

// The indented blocks of README.md whose first line begins with a time: its
// examples of --events files, as a reader copies them.
std::vector<std::string> ReadmeEventBlocks()
{
    std::istringstream in(ReadFile(KEL_SOURCE_DIR "/README.md"));
    std::vector<std::string> blocks;
    std::string block;
    bool afterBlank = true;
    for (std::string line; std::getline(in, line);)
    {
        const bool blank = std::string::npos == line.find_first_not_of(' ');
        if (0 == line.compare(0, 4, "    ") && !blank && (afterBlank || !block.empty()))
        {
            block += line + "\n";
        }
        else if (!block.empty())
        {
            const size_t first = block.find_first_not_of(' ');
            if (isdigit((unsigned char)block[first]))
            {
                blocks.push_back(block);
            }
            block.clear();
        }
        afterBlank = blank;
    }
    return blocks;
}

} // anonymous namespace

// The README's example event files replay as they stand, comments and all,
// and their events reach the game.
TEST(ZolvinHeadless, ReplaysTheReadmesEventFilesAsTheyStand)
{
    GameFolder input;
    CopyRecorder(input);
    GameFolder devices;
    devices.Write("main.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/main.lua"));
    devices.Write("config.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/config.lua"));
    const struct
    {
        const char* action; // the block that has it
        const GameFolder& game;
        std::vector<const char*> expected; // in this order
    } cases[] = {
        { " click ", input, {
            "EVENT touch began 100,200 from 100,200 id 1",
            "EVENT tap 1 at 100,200",
            "EVENT key down a 4 shift",
            "EVENT key up a 4 shift",
            "EVENT system applicationSuspend", // focus lost
            "EVENT system applicationResume",
            "EVENT system applicationSuspend", // minimize
            "EVENT system applicationResume",
            "EVENT system applicationOpen",
        } },
        { " controller attach ", devices, {
            "name=Arcade Pad axes=1:leftX",
            "EVENT key down buttonA 2 gamepad 1",
            "EVENT axis 2 leftY 1.0000 gamepad 1",
            "EVENT accelerometer 0.0000 -1.0000 0.0000 shake=false dt=0.1000 gamepad 1",
            "EVENT gyroscope 0.0000 0.0000 0.5000",
            "EVENT location 48.8500 2.3500",
            "EVENT location error 1 Access denied",
            "EVENT orientation faceUp",
            "EVENT status gamepad 1 disconnected",
        } },
    };
    const std::vector<std::string> blocks = ReadmeEventBlocks();
    for (const auto& c : cases)
    {
        std::string block;
        for (const std::string& b : blocks)
        {
            if (std::string::npos != b.find(c.action))
            {
                block = b;
            }
        }
        ASSERT_FALSE(block.empty()) << "no event block with '" << c.action << "' in README.md";
        c.game.Write("events.txt", block);
    }
    setenv("DEVICES_LISTEN", "accelerometer gyroscope location heading orientation", 1);
    for (const auto& c : cases)
    {
        const std::string block = ReadFile(c.game.Path() + "/events.txt");
        const RunResult r = RunZolvin("--headless --frames 400 --events " + c.game.Path() + "/events.txt "
                                      + c.game.Path());
        EXPECT_EQ(0, r.status) << block << r.output;
        size_t at = 0;
        for (const char* line : c.expected)
        {
            const size_t found = r.output.find(line, at);
            EXPECT_NE(std::string::npos, found) << line << " (in order) in:\n" << block << r.output;
            if (std::string::npos != found)
            {
                at = found + 1;
            }
        }
    }
    unsetenv("DEVICES_LISTEN");
}

TEST(ZolvinHeadless, ReplaysInputAndLifeCycleChangesIntoTheGame)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0xff0000ff);
    // After the splash (2.5 s): a click, a drag, a key, a suspension.
    game.Write("events.txt",
               "# input for the recorder\n"
               "2.6 click 100 200\n"
               "2.7 down mouse 10 10\n2.8 move mouse 40 50\n2.9 up mouse 40 50\n"
               "3.0 key down a shift\n3.05 key up a shift\n"
               "3.1 focus lost\n3.3 focus gained\n"
               "3.4 memorywarning\n");
    const RunResult r = RunZolvin("--headless --frames 60 --events " + game.Path() + "/events.txt " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    const char* const kExpected[] = {
        "EVENT system applicationStart",
        "EVENT system applicationSuspend", // the splash
        "EVENT system applicationResume",
        "EVENT touch began 100,200 from 100,200 id 1",
        "EVENT touch ended 100,200 from 100,200 id 1",
        "EVENT tap 1 at 100,200",
        "EVENT touch moved 40,50 from 10,10 id ",
        "EVENT drag 30,40",
        "EVENT key down a 4 shift",
        "EVENT character A",
        "EVENT key up a 4 shift",
        "EVENT system applicationSuspend",
        "EVENT system applicationResume",
        "EVENT memoryWarning",
        "EVENT system applicationExit",
    };
    size_t at = 0;
    for (const char* line : kExpected)
    {
        const size_t found = r.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " (in order) in:\n" << r.output;
        if (std::string::npos != found)
        {
            at = found;
        }
    }
}

TEST(ZolvinHeadless, ScreenshotsShowTheSplashAndThenTheGame)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0x0000ffff);
    const std::string first = game.Path() + "/first.png";
    // Before the first frame the screen shows only the splash.
    RunResult r = RunZolvin("--headless --frames 0 --size 200x300 --screenshot " + first + " " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    int w = 0, h = 0;
    EXPECT_EQ(0x0000ffu, PixelOf(first, 100, 150, &w, &h));
    EXPECT_EQ(200, w);
    EXPECT_EQ(300, h);

    const std::string later = game.Path() + "/later.png";
    r = RunZolvin("--headless --frames 5 --size 200x300 --screenshot " + later + " " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(0x0000ffu, PixelOf(later, 100, 150)) << "the splash is gone";
}

// Frames behind the splash do not count: with a splash, the picture of
// frame N is the game's frame N exactly as it is without one, the first
// included (the splash is gone from the frame that follows it). Before
// any frame the picture is the splash, black without one.
TEST(ZolvinHeadless, WithASplashTheScreenshotOfFrameNIsTheGamesFrameN)
{
    GameFolder game;
    game.Write("main.lua", R"(
display.setDefault( "background", 1, 0, 0 )
local square = display.newRect( 20, 240, 40, 40 )
square:setFillColor( 0, 1, 0 )
Runtime:addEventListener( "enterFrame", function( e ) square.x = 20 + 40 * e.frame end )
)");
    const struct
    {
        int frames;
        int squareX; // where frame N drew the square; -1: no frame yet
    } kCases[] = { { 0, -1 }, { 1, 20 }, { 2, 60 } };
    const std::string splashFile = game.Path() + "/_ZolvinSplashScreen.png";
    const std::string shot = game.Path() + "/shot.png";
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("--frames " + std::to_string(c.frames));
        Kel::Test::PngPixels without, with;
        for (const bool splash : { false, true })
        {
            if (splash)
            {
                game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0x0000ffff);
            }
            else
            {
                unlink(splashFile.c_str());
            }
            const RunResult r =
                RunZolvin("--headless --frames " + std::to_string(c.frames) + " --screenshot " + shot + " " + game.Path());
            ASSERT_EQ(0, r.status) << r.output;
            ASSERT_TRUE((splash ? with : without).Read(shot)) << r.output;
        }
        if (c.squareX < 0)
        {
            EXPECT_EQ(0x000000u, without.At(160, 240));
            EXPECT_EQ(0x0000ffu, with.At(160, 240));
            continue;
        }
        EXPECT_EQ(0x00ff00u, without.At(c.squareX, 240));
        EXPECT_EQ(0xff0000u, without.At(160, 100));
        EXPECT_TRUE(without.rgb == with.rgb) << "with the splash: square " << std::hex << with.At(c.squareX, 240)
                                             << ", background " << with.At(160, 100);
    }
}

TEST(ZolvinHeadless, SIGTERMEndsTheGameWithApplicationExit)
{
    GameFolder game;
    CopyRecorder(game);
    Background run({ "--headless", game.Path() }, {});
    ASSERT_TRUE(run.WaitFor("EVENT system applicationStart", 30.0)) << run.Output();
    EXPECT_EQ(0, run.Stop(SIGTERM, 30.0)) << run.Output();
    EXPECT_EQ(1u, Count(run.Output(), "EVENT system applicationExit")) << run.Output();
}

// The game's os.exit ends the process inside the call, as on a phone: the
// game's code after it never runs and the game hears no applicationExit;
// the status is the one asked for (as exit() keeps it: 8 bits), and the
// screenshot is the last picture shown (the frame before: the green set in
// the frame that ends is never drawn). native.requestExit ends the run once
// the game's call has returned: the code after it runs, the frame is drawn
// and the game hears applicationExit.
TEST(ZolvinHeadless, OsExitEndsTheProcessInsideTheCallAndRequestExitAfterIt)
{
    const struct
    {
        const char* ending;
        int status;
        bool inCall;
    } kCases[] = {
        { "os.exit( 3 )", 3, true },
        { "os.exit()", 0, true },
        { "os.exit( 258 )", 2, true },
        { "os.exit( -1 )", 255, true },
        { "os.exit( '4' )", 4, true },
        { "pcall( os.exit, 5 )", 5, true },
        { "coroutine.wrap( function() os.exit( 6 ) end )()", 6, true },
        { "native.requestExit()", 0, false },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.ending);
        GameFolder game;
        game.Write("main.lua", std::string(R"(
local square = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
square:setFillColor( 0, 0, 1 )
Runtime:addEventListener( "system", function( e ) print( "SYSTEM " .. e.type ) end )
Runtime:addEventListener( "enterFrame", function( e )
    if e.frame == 3 then
        square:setFillColor( 0, 1, 0 )
        )") + c.ending + R"(
        print( "AFTER THE CALL" )
    end
    if e.frame == 30 then print( "STILL RUNNING" ) end
end )
)");
        const std::string shot = game.Path() + "/shot.png";
        const RunResult r = RunZolvin("--headless --frames 60 --screenshot " + shot + " " + game.Path());
        EXPECT_EQ(c.status, r.status) << r.output;
        EXPECT_EQ(c.inCall ? 0u : 1u, Count(r.output, "AFTER THE CALL")) << r.output;
        EXPECT_EQ(c.inCall ? 0u : 1u, Count(r.output, "SYSTEM applicationExit")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("STILL RUNNING")) << r.output;
        EXPECT_EQ(c.inCall ? 0x0000ffu : 0x00ff00u, PixelOf(shot, 160, 240)) << r.output;
    }
}

// An os.exit before the first frame was shown (from config.lua, or from
// main.lua, which runs inside the first frame) ends the run with the game's
// status, with or without --screenshot; the screenshot is then the picture
// of a run of no frame (--frames 0): the splash, or black without one, and
// nothing of what the game had set up, not even what a capture drew, nor
// the native text field and the alert (with its dim layer) it made.
TEST(ZolvinHeadless, OsExitBeforeTheFirstPictureKeepsItsStatusAndSavesTheScreenBeforeIt)
{
    const char kMain[] = R"(
display.setDefault( "background", 1, 0, 0 )
local square = display.newRect( display.contentCenterX, display.contentCenterY, 100, 100 )
square:setFillColor( 0, 1, 0 )
display.capture( square )
local field = native.newTextField( 160, 240, 300, 60 )
field.text = "Name"
native.showAlert( "Leaving", "Bye", { "OK" } )
)";
    const char* const kWheres[] = { "config.lua", "main.lua" };
    for (const bool splash : { true, false })
    {
        GameFolder game;
        if (splash)
        {
            game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0x0000ffff);
        }
        game.Write("config.lua", "application = { content = { width = 320, height = 480 } }\n");
        game.Write("main.lua", kMain);
        const std::string before = game.Path() + "/before.png";
        const RunResult none = RunZolvin("--headless --frames 0 --screenshot " + before + " " + game.Path());
        ASSERT_EQ(0, none.status) << none.output;
        Kel::Test::PngPixels expected;
        ASSERT_TRUE(expected.Read(before));
        EXPECT_EQ(splash ? 0x0000ffu : 0x000000u, expected.At(160, 240));

        for (const char* where : kWheres)
        {
            SCOPED_TRACE(std::string(where) + (splash ? " with a splash" : " without a splash"));
            game.Write("config.lua", "application = { content = { width = 320, height = 480 } }\n");
            game.Write("main.lua", kMain);
            game.Write(where, ReadFile(game.Path() + "/" + where) + "os.exit( 3 )\nprint( 'AFTER THE CALL' )\n");
            const std::string shot = game.Path() + "/shot.png";
            // A screenshot that cannot be written is said, and the status stays.
            const struct
            {
                std::string options;
                bool saved;
            } kRuns[] = { { "", false }, { "--screenshot " + shot, true },
                          { "--screenshot " + game.Path() + "/missing/shot.png", false } };
            for (const auto& run : kRuns)
            {
                const RunResult r = RunZolvin("--headless --frames 5 " + run.options + " " + game.Path());
                EXPECT_EQ(3, r.status) << run.options << "\n" << r.output;
                EXPECT_EQ(0u, Count(r.output, "AFTER THE CALL")) << r.output;
                const bool unsaved = !run.options.empty() && !run.saved;
                EXPECT_EQ(unsaved ? 1u : 0u, Count(r.output, "zolvin: no screenshot")) << run.options << "\n" << r.output;
            }
            Kel::Test::PngPixels saved;
            ASSERT_TRUE(saved.Read(shot));
            EXPECT_EQ(expected.width, saved.width);
            EXPECT_EQ(expected.height, saved.height);
            EXPECT_TRUE(expected.rgb == saved.rgb) << "centre " << std::hex << saved.At(160, 240);
            remove(shot.c_str());
        }
    }
}

TEST(ZolvinHeadless, RefusesBadInputScriptsAndSizes)
{
    GameFolder game;
    CopyRecorder(game);
    game.Write("bad.txt", "0.5 click 1 2\n1.0 tickle 3\n");
    RunResult r = RunZolvin("--headless --frames 3 --events " + game.Path() + "/bad.txt " + game.Path());
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("line 2: unknown action 'tickle'")) << r.output;

    r = RunZolvin("--headless --frames 3 --events /nonexistent/events.txt " + game.Path());
    EXPECT_EQ(1, r.status) << r.output;

    for (const char* size : { "0x10", "10", "10x", "-5x5", "99999x10" })
    {
        r = RunZolvin(std::string("--headless --frames 3 --size ") + size + " " + game.Path());
        EXPECT_EQ(2, r.status) << size << ": " << r.output;
    }
}

TEST(ZolvinHeadless, StartupTimeTellsWhenTheFirstFrameWasShown)
{
    GameFolder game;
    CopyRecorder(game);
    const RunResult r = RunZolvin("--headless --frames 2 --startup-time " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    const size_t at = r.output.find("zolvin: first frame shown ");
    ASSERT_NE(std::string::npos, at) << r.output;
    double sinceMain = -1.0, sinceStart = -1.0;
    ASSERT_EQ(2, sscanf(r.output.c_str() + at,
                        "zolvin: first frame shown %lf ms after main began, %lf ms after the process started",
                        &sinceMain, &sinceStart))
        << r.output;
    EXPECT_GT(sinceMain, 0.0);
    // The process's start is kept in 10 ms ticks, rounded down.
    EXPECT_GE(sinceStart + 10.0, sinceMain);
    EXPECT_LT(sinceStart, 600000.0);
}

// GTK and WebKitGTK are opened by the first web view or file chooser (the
// web view tests show them working): a game without either never loads
// them, nor the hundred libraries they bring.
TEST(ZolvinHeadless, GtkAndWebKitAreLoadedOnlyForAWebViewOrAChooser)
{
    GameFolder game;
    game.Write("main.lua", "print('plain game')\n");
    setenv("LD_DEBUG", "files", 1);
    const RunResult r = RunZolvin("--headless --frames 2 " + game.Path());
    unsetenv("LD_DEBUG");
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("libGLESv2")) << "the loader's log is missing:\n" << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("libgtk-3")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("libwebkit2gtk")) << r.output;
}

// FFmpeg's libraries are opened by the first sound that needs them: a game
// that plays none never loads them (the loader's own log tells), and one
// that does still hears its M4A whole.
TEST(ZolvinHeadless, FFmpegIsLoadedOnlyWhenASoundNeedsIt)
{
    GameFolder silent;
    silent.Write("main.lua", "print('no sound')\n");
    GameFolder sounding;
    ASSERT_EQ(0, system(("cd '" + sounding.Path() + "' && ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=1.5 "
                         "-c:a aac s.m4a").c_str()));
    sounding.Write("main.lua", "local s = audio.loadSound('s.m4a')\n"
                               "print('SOUND ' .. tostring(s ~= nil) .. ' ' .. tostring(s and audio.getDuration(s)))\n");

    setenv("LD_DEBUG", "files", 1);
    const RunResult quiet = RunZolvin("--headless --frames 2 " + silent.Path());
    const RunResult heard = RunZolvin("--headless --frames 2 " + sounding.Path());
    unsetenv("LD_DEBUG");

    ASSERT_EQ(0, quiet.status) << quiet.output;
    EXPECT_NE(std::string::npos, quiet.output.find("no sound")) << quiet.output;
    EXPECT_NE(std::string::npos, quiet.output.find("libGLESv2")) << "the loader's log is missing:\n" << quiet.output;
    EXPECT_EQ(std::string::npos, quiet.output.find("libavcodec")) << quiet.output;

    ASSERT_EQ(0, heard.status) << heard.output;
    EXPECT_NE(std::string::npos, heard.output.find("libavcodec")) << heard.output;
    const size_t at = heard.output.find("SOUND ");
    ASSERT_NE(std::string::npos, at) << heard.output;
    char loaded[8] = {};
    double duration = 0.0;
    ASSERT_EQ(2, sscanf(heard.output.c_str() + at, "SOUND %7s %lf", loaded, &duration)) << heard.output;
    EXPECT_STREQ("true", loaded);
    EXPECT_NEAR(1500.0, duration, 60.0);
}

// Where the kernel gives huge pages only to memory marked for them, the
// objects of a game of many are made on them: much of the game's own heap,
// read from /proc by the game, is on 2 MiB pages once it made 30,000 rects
// and drew them, and the game runs as ever.
TEST(ZolvinHeadless, AGameOfManyObjectsIsMadeOnHugePages)
{
    char modes[128] = {0};
    if (FILE* file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r"))
    {
        if (!fgets(modes, sizeof(modes), file))
        {
            modes[0] = '\0';
        }
        fclose(file);
    }
    if (!strstr(modes, "[madvise]"))
    {
        GTEST_SKIP() << "the kernel's huge pages are not given on request here: " << modes;
    }
    GameFolder game;
    game.Write("main.lua", R"(
        for i = 1, 30000 do
            local r = display.newRect(i % 300, i % 400, 8, 8)
            r:setFillColor(0.5, 0.2, 0.9)
        end
        local frames = 0
        Runtime:addEventListener("enterFrame", function()
            frames = frames + 1
            if frames ~= 3 then return end
            local rss, huge, inHeap = 0, 0, false
            for line in io.lines("/proc/self/smaps") do
                if line:match("^%x+%-%x+ ") then
                    inHeap = line:find("[heap]", 1, true) ~= nil
                elseif inHeap then
                    local kb = line:match("^Rss:%s+(%d+) kB")
                    if kb then rss = rss + tonumber(kb) end
                    kb = line:match("^AnonHugePages:%s+(%d+) kB")
                    if kb then huge = huge + tonumber(kb) end
                end
            end
            print(string.format("HEAP %d %d", rss, huge))
        end)
    )");
    const RunResult r = RunZolvin("--headless --frames 5 " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    const size_t at = r.output.find("HEAP ");
    ASSERT_NE(std::string::npos, at) << r.output;
    long rss = 0, huge = 0;
    ASSERT_EQ(2, sscanf(r.output.c_str() + at, "HEAP %ld %ld", &rss, &huge)) << r.output;
    EXPECT_GT(rss, 32 * 1024) << "30,000 rects take more heap than that";
    // Huge pages are given when the kernel finds free 2 MiB runs; a machine
    // short of them gives fewer, so a quarter is asked for (without the
    // marks there are none).
    EXPECT_GE(huge * 4, rss) << r.output;
}
