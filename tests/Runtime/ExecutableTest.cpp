// The zolvin executable run as a player runs it: exit status and what the
// game prints.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace Kel::Test;

namespace {

TEST(Zolvin, RunsTheHelloExampleForTheFramesAskedAndSaysGoodbye)
{
    const RunResult r = RunZolvin("--headless --frames 121 " KEL_SOURCE_DIR "/examples/hello");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Hello from Zolvin!")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("The game has started.")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("frame 60 at 1.000 s")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("frame 120 at 2.000 s")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Goodbye after 121 frames.")) << r.output;
}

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
    EXPECT_NE(std::string::npos, a.output.find("0@0 1@33.333 2@66.666")) << a.output;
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
    const RunResult r = RunZolvin("--headless --frames 10 " + game.Path());
    EXPECT_NE(0, r.status) << r.output;
    EXPECT_NE(-1, r.status) << "the process exits rather than crashing: " << r.output;
    EXPECT_NE(std::string::npos, r.output.find("boom")) << r.output;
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
    const RunResult r = RunZolvin("--headless --frames 10 " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("boom")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("still running")) << r.output;
}

TEST(Zolvin, GamesThatCannotLoadFailAndBadArgumentsAreRefused)
{
    GameFolder empty;
    GameFolder noMain;
    noMain.WriteArchive({ { "config.lu", "application = {}" } });
    GameFolder brokenMain;
    brokenMain.Write("main.lua", "print( 'unfinished' ");
    GameFolder bundle;
    bundle.WriteArchive({ { "main.lu", "print( 'main from the archive' )" } });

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
        EXPECT_NE(std::string::npos, r.output.find(c.output)) << c.arguments << "\n" << r.output;
    }
}

TEST(Zolvin, ExportsTheLuaCApiAndNothingElseOfTheEngine)
{
    const std::string command = "nm -D --defined-only " KEL_ZOLVIN " | awk '{ print $3 }'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string symbols;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        symbols.append(buffer, n);
    }
    pclose(pipe);

    for (const char* name : { "\nlua_pcall\n", "\nluaL_loadbuffer\n", "\nluaopen_base\n", "\nlua_newstate\n" })
    {
        EXPECT_NE(std::string::npos, ("\n" + symbols).find(name)) << name;
    }
    EXPECT_EQ(0u, Count(symbols, "Kel")) << "engine symbols stay private";
}

} // namespace
