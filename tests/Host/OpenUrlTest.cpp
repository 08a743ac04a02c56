// URLs reaching a game through the player: the URL it was launched with
// (--url) in its launch arguments, and URLs opened while it runs (the event
// script's "open") as "applicationOpen" system events.
#include "ProcessHelpers.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;
using Kel::Test::GameFolder;

namespace {

const char kGame[] = R"lua(
local launchArgs = ...
print( "LAUNCH " .. tostring( launchArgs and launchArgs.url ) )
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationOpen" then
        print( "OPEN " .. tostring( e.url ) .. " " .. type( e.commandLineArgs ) )
    end
end )
)lua";

} // anonymous namespace

TEST(OpenUrl, TheLaunchUrlIsALaunchArgumentAndLaterOnesAreApplicationOpenEvents)
{
    struct Case
    {
        const char* what;
        const char* url;    // --url; null: none
        const char* events; // null: none
        const char* launch;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        { "nothing opened", nullptr, nullptr, "LAUNCH nil", {} },
        { "launched with a URL", "myapp://start?level=3&mode=hard", nullptr,
          "LAUNCH myapp://start?level=3&mode=hard", {} },
        { "opened while running", nullptr, "0.2 open myapp://later#here\n0.4 open https://example.com/a?b=c\n",
          "LAUNCH nil", { "OPEN myapp://later#here table", "OPEN https://example.com/a?b=c table" } },
        { "both", "myapp://first", "0.2 open myapp://second\n", "LAUNCH myapp://first",
          { "OPEN myapp://second table" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.Write("main.lua", kGame);
        std::string options = "--headless --frames 30 ";
        if (c.url)
        {
            options += std::string("--url '") + c.url + "' ";
        }
        if (c.events)
        {
            game.Write("events.txt", c.events);
            options += "--events " + game.Path() + "/events.txt ";
        }
        const RunResult r = RunZolvin(options + game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(1u, Count(r.output, std::string(c.launch) + "\n")) << r.output;
        std::vector<std::string> opened;
        for (size_t at = r.output.find("OPEN "); at != std::string::npos; at = r.output.find("OPEN ", at + 1))
        {
            opened.push_back(r.output.substr(at, r.output.find('\n', at) - at));
        }
        EXPECT_EQ(c.opened, opened) << r.output;
    }
}

TEST(OpenUrl, AMissingUrlIsRefused)
{
    GameFolder game;
    game.Write("main.lua", kGame);
    RunResult r = RunZolvin("--headless --frames 1 " + game.Path() + " --url");
    EXPECT_EQ(2, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("--url needs a URL")) << r.output;

    game.Write("events.txt", "0.1 open\n");
    r = RunZolvin("--headless --frames 1 --events " + game.Path() + "/events.txt " + game.Path());
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("line 1: open needs one URL")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("LAUNCH")) << "the game never started: " << r.output;
}
