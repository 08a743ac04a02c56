// The zolvin executable run as a player runs it: exit status and what the
// game prints.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace Kel::Test;

namespace {

TEST(Zolvin, RunsTheHelloExampleForTheFramesAskedAndSaysGoodbye)
{
    // The example prints frame 60 at 1.000 s and frame 120 at 2.000 s, so it runs at 60 frames a
    // second. Frames are numbered from 0, so the 121 frames asked for end at frame 120, two
    // seconds in.
    const RunResult r = RunZolvin("--headless --frames 121 " KEL_SOURCE_DIR "/examples/hello");
    // Each expectation streams the whole output, so a failure shows everything the game printed.
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Hello from Zolvin!")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("The game has started.")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("frame 60 at 1.000 s")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("frame 120 at 2.000 s")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Goodbye after 121 frames.")) << r.output;
}

// The game has no config.lua, so it runs at the default rate: 33.333 ms of game time per frame.
// The run with a window and the headless run must print the same line, so game time is stepped one
// period per frame rather than read from the wall clock.
TEST(Zolvin, SteppedRunsAreReproducible)
{
    GameFolder game;
    game.Write("main.lua", R"(
        local t = {}
        Runtime:addEventListener( "enterFrame", function( e ) t[#t + 1] = e.frame .. "@" .. e.time end )
        Runtime:addEventListener( "system", function( e )
            if e.type == "applicationExit" then print( table.concat( t, " " ) ) end
        end )
    )");
    const RunResult a = RunZolvin("--frames 40 " + game.Path());
    const RunResult b = RunZolvin("--headless --frames 40 " + game.Path());
    EXPECT_EQ(0, a.status) << a.output;
    // The substring matches only if each time converts to exactly three decimals. 2 × 33.333…
    // appears as 66.666, not 66.667, so event.time is cut to thousandths.
    EXPECT_NE(std::string::npos, a.output.find("0@0 1@33.333 2@66.666")) << a.output;
    // The whole output must match, not only the frame line, so anything else the window adds to
    // the output would break this.
    EXPECT_EQ(a.output, b.output);
}

TEST(Zolvin, ExitOnErrorEndsTheProcessWithAFailureStatus)
{
    GameFolder game;
    game.Write("config.lua", "application = { content = { exitOnError = true } }");
    game.Write("main.lua", R"(
        Runtime:addEventListener( "enterFrame", function( e )
            print( "frame " .. e.frame )
            if e.frame == 2 then error( "boom" ) end
        end )
    )");
    // The error is raised in the frame numbered 2, well before the 10 frames asked for, so only
    // exitOnError can end the run early.
    const RunResult r = RunZolvin("--headless --frames 10 " + game.Path());
    EXPECT_NE(0, r.status) << r.output;
    EXPECT_NE(-1, r.status) << "the process exits rather than crashing: " << r.output;
    EXPECT_NE(std::string::npos, r.output.find("boom")) << r.output;
    // Frames 0 to 2 print before the error. No "frame 3" shows the process ended in the frame that
    // raised it.
    EXPECT_EQ(std::string::npos, r.output.find("frame 3")) << r.output;
}

TEST(Zolvin, WithoutExitOnErrorALuaErrorIsReportedAndTheGameGoesOn)
{
    GameFolder game;
    game.Write("main.lua", R"(
        Runtime:addEventListener( "enterFrame", function( e )
            if e.frame == 2 then error( "boom" ) end
            if e.frame == 4 then print( "still running" ) end
        end )
    )");
    // No alert waits for its button (the host's alert tests show that one).
    game.Write("config.lua", "application = { showRuntimeErrors = false }\n");
    // The run is asked for 10 frames, and the error is raised in frame 2. "still running" is
    // printed in frame 4, so it appears only if the frames after the error still run.
    const RunResult r = RunZolvin("--headless --frames 10 " + game.Path());
    // The error is reported in the output, but the exit status stays 0.
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("boom")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("still running")) << r.output;
}

TEST(Zolvin, GamesThatCannotLoadFailAndBadArgumentsAreRefused)
{
    GameFolder empty;
    GameFolder noMain;
    // The archive holds only config.lu. The folder therefore counts as a bundle whose main.lu is
    // missing.
    noMain.WriteArchive({ { "config.lu", "application = {}" } });
    GameFolder brokenMain;
    brokenMain.Write("main.lua", "print( 'unfinished' ");
    GameFolder bundle;
    // A folder holding only an archive with main.lu is a game that loads from that archive.
    bundle.WriteArchive({ { "main.lu", "print( 'main from the archive' )" } });

    // A status of 1 marks a game that cannot load, and 2 marks refused arguments. An empty
    // expected output always matches, because find("") returns 0, so the "--frames 0" case checks
    // only its status.
    struct Case { std::string arguments; int status; const char* output; };
    const Case cases[] = {
        { "--frames 3 " + empty.Path(), 1, "holds no game" },
        { "--frames 3 " + empty.Path() + "/missing", 1, "is not a folder" },
        { "--frames 3 " + noMain.Path(), 1, "resource (main.lu) does not exist in archive" },
        { "--frames 3 " + brokenMain.Path(), 1, "failed to start" },
        { "--frames 3 " + bundle.Path(), 0, "main from the archive" },
        { "--frames 0 " + bundle.Path(), 0, "" },
        { "--frames -1 " + bundle.Path(), 2, "--frames needs a count" },
        { "--frames", 2, "--frames needs a count" },
        { "--camera", 2, "--camera needs \"test\" or a device path" },
        { "--window " + bundle.Path(), 2, "unknown option '--window'" },
        { "", 2, "usage: zolvin" },
    };
    for (const Case& c : cases)
    {
        const RunResult r = RunZolvin(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.arguments << "\n" << r.output;
        // The arguments are printed with each failure to name the case.
        EXPECT_NE(std::string::npos, r.output.find(c.output)) << c.arguments << "\n" << r.output;
    }
}

// Modules in folders, two of them of one file name, one six folders deep
// whose module name is longer than a file name may be, and a composer scene
// named by its module: required by the same names from the game's folder
// and from the bundle the archive tool makes of it.
TEST(Zolvin, AGameWithModuleFoldersRunsTheSameAsABundle)
{
    GameFolder game;
    for (const char* folder : { "/scenes", "/a", "/b" })
    {
        // ASSERT stops the test if a folder cannot be made, since every file written after it
        // depends on the folders.
        ASSERT_EQ(0, mkdir((game.Path() + folder).c_str(), 0755));
    }
    // Folder names of 50 bytes: the module's chunk is 321 bytes long.
    std::string deepFolder, deepModule;
    // Runs for the letters c to h: six folders nested inside one another.
    for (char c = 'c'; c < 'c' + 6; ++c)
    {
        // One letter and 49 underscores make a 50-byte name.
        const std::string name = std::string(1, c) + std::string(49, '_');
        deepFolder += "/" + name;
        deepModule += name + ".";
        ASSERT_EQ(0, mkdir((game.Path() + deepFolder).c_str(), 0755));
    }
    deepModule += "deep_modules";
    // Each folder adds 50 bytes plus a dot: 6 × 51 = 306. "deep_modules" adds 12, giving 318, and
    // ".lu" adds 3, giving 321. That 318 is the length the module prints.
    ASSERT_EQ(321u, (deepModule + ".lu").size());
    // substr(1) drops the leading slash, so the path is relative to the game folder.
    game.Write(deepFolder.substr(1) + "/deep_modules.lua", "return { name = #( ... ) }\n");
    // A content size of its own: the bundle's window is as big as the
    // folder's, read from its compiled config.
    game.Write("config.lua", "application = { content = { width = 240, height = 360 } }\nCONFIGURED = 'yes'\n");
    // Both files are named util.lua but sit in different folders. Each returns its own module
    // name, so a.util prints "a.util" and b.util prints "B.UTIL", which shows the two were not
    // mixed up.
    game.Write("a/util.lua", "return { name = ... }\n");
    game.Write("b/util.lua", "return { name = ( ... ):upper() }\n");
    game.Write("scenes/menu.lua", R"(
        local composer = require( "composer" )
        local scene = composer.newScene()
        scene:addEventListener( "show", function( e )
            if e.phase == "did" then
                print( "GAME shown " .. composer.getSceneName( "current" ) .. " " .. require( "a.util" ).name )
            end
        end )
        return scene
    )");
    game.Write("main.lua", R"(
        print( "GAME main " .. require( "a.util" ).name .. " " .. require( "b.util" ).name .. " " .. CONFIGURED )
        local deep = require( ")" + deepModule + R"(" )
        print( "GAME deep " .. deep.name )
        print( "GAME screen " .. display.pixelWidth .. "x" .. display.pixelHeight )
        require( "composer" ).gotoScene( "scenes.menu" )
    )");
    GameFolder out;
    const std::string bundle = out.Path() + "/Modules.app";
    // The archive tool makes a bundle of the game folder. The bundle is checked below against the
    // folder run.
    const RunResult made = RunCommand(std::string(KEL_BINARY_DIR) + "/bin/zolvin-archive bundle " + game.Path() + " "
                                      + bundle);
    ASSERT_EQ(0, made.status) << made.output;

    // The lines the game printed.
    auto gameLines = [](const std::string& output) {
        std::istringstream in(output);
        std::string lines;
        for (std::string line; std::getline(in, line);)
        {
            // compare with a count of 5 also works on lines shorter than five characters; they
            // just do not match.
            if (0 == line.compare(0, 5, "GAME "))
            {
                lines += line + "\n";
            }
        }
        return lines;
    };
    const RunResult fromFolder = RunZolvin("--headless --frames 10 " + game.Path());
    const RunResult fromBundle = RunZolvin("--headless --frames 10 " + bundle);
    EXPECT_EQ(0, fromFolder.status) << fromFolder.output;
    EXPECT_EQ(0, fromBundle.status) << fromBundle.output;
    // The lines come in order: main, the deep module (name length 318), the screen size (240x360
    // from config.lua), then the scene shown through composer.
    EXPECT_EQ("GAME main a.util B.UTIL yes\nGAME deep 318\nGAME screen 240x360\nGAME shown scenes.menu a.util\n",
              gameLines(fromFolder.output))
        << fromFolder.output;
    // The bundle must print exactly what the folder run printed, including the size it reads from
    // its compiled config.
    EXPECT_EQ(gameLines(fromFolder.output), gameLines(fromBundle.output)) << fromBundle.output;
}

TEST(Zolvin, ExportsTheLuaCApiAndNothingElseOfTheEngine)
{
    // nm -D --defined-only lists the dynamic symbols the executable defines. awk keeps the third
    // column, the symbol name, one per line.
    const std::string command = "nm -D --defined-only " KEL_ZOLVIN " | awk '{ print $3 }'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string symbols;
    char buffer[4096];
    size_t n;
    // fread may return fewer bytes than the buffer holds. The loop appends each piece until the
    // pipe is drained.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        symbols.append(buffer, n);
    }
    pclose(pipe);

    // Each name is wrapped in newlines so it matches only a whole line. A newline is put before
    // the symbol list so that the first name can match too.
    for (const char* name : { "\nlua_pcall\n", "\nluaL_loadbuffer\n", "\nluaopen_base\n", "\nlua_newstate\n" })
    {
        EXPECT_NE(std::string::npos, ("\n" + symbols).find(name)) << name;
    }
    // An exported name containing "Kel" means an engine symbol has leaked out of the executable.
    EXPECT_EQ(0u, Count(symbols, "Kel")) << "engine symbols stay private";
}

} // namespace
