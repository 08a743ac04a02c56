// A Lua error raised by the game while it runs in the host: it is logged and
// the game goes on, or, when the game asks for it, the process ends with a
// failure status once the game has been torn down.
#include "HostFixture.h"

#include "platform/ios/ZolvinView.h"

#include "Runtime.h"

extern "C" {
#include "lua.h"
}

#include <unistd.h>

using namespace KelTest;

namespace {

const char kFailingGame[] = R"(
FRAMES = 0
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationExit" then print( "EXIT after " .. FRAMES ) end
end )
Runtime:addEventListener( "enterFrame", function()
    FRAMES = FRAMES + 1
    if FRAMES == 3 then error( "boom in frame" ) end
end )
)";

} // anonymous namespace

class HostErrorTest : public HostTest
{
protected:
    int Frames()
    {
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "FRAMES");
        const int frames = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
        return frames;
    }

    GameFolder fGame;
};

TEST_F(HostErrorTest, AnErrorIsLoggedAndTheGameGoesOn)
{
    fGame.Write("main.lua", kFailingGame);
    Launch(fGame.Path());
    testing::internal::CaptureStdout();
    RunFor(0.5);
    const std::string log = testing::internal::GetCapturedStdout();
    // One entry: the label, the message and its traceback, nothing else
    // that names the error.
    // (The host's log joins an entry's lines.)
    const std::string label = "ERROR: Runtime error: ";
    const size_t entry = log.find(label);
    ASSERT_NE(std::string::npos, entry) << log;
    const size_t message = log.find("main.lua:8: boom in frame", entry);
    EXPECT_EQ(entry + label.size(), log.find('/', entry)) << log;
    EXPECT_NE(std::string::npos, log.find("stack traceback:", message)) << log;
    EXPECT_EQ(std::string::npos, log.find("ERROR", entry + 1)) << log;
    EXPECT_EQ(std::string::npos, log.find("Runtime error", entry + label.size())) << log;
    EXPECT_EQ(std::string::npos, log.find("boom in frame", message + 20)) << log;
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended()) << "nothing waits for an alert's button";
    EXPECT_GT(Frames(), 10) << "frames go on after the error";
}

TEST_F(HostErrorTest, ExitOnErrorEndsTheProcessWithAFailureStatusAfterTeardown)
{
    fGame.Write("main.lua", kFailingGame);
    fGame.Write("config.lua", "application = { content = { exitOnError = true } }\n");
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log goes to standard output
            Launch(fGame.Path());
            RunFor(0.5);
            exit(0); // not reached
        },
        testing::ExitedWithCode(1), "boom in frame(.|\n)*EXIT after 3\n");
}
