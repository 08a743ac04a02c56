// A Lua error raised by the game while it runs in the host: it is logged,
// and the runtime-error alert shows over the suspended game until its "OK"
// ends the game with a failure status; or, when the game asks for no alert,
// the game goes on; or, when the game asks for it, the process ends with a
// failure status once the game has been torn down.
#include "HostFixture.h"

#include "ProcessHelpers.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/PngPixels.h"

#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitAlertView.h"
#include "platform/ios/kit/KitPresenter.h"

#include "Core/DeferredExit.h"

#include "Runtime/Runtime.h"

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

// A green screen, the frames counted, the life cycle heard, and an error in
// the third frame whose message holds the position of a C function.
const char kGreenGame[] = R"(
FRAMES = 0
EVENTS = {}
local green = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
green:setFillColor( 0, 1, 0 )
Runtime:addEventListener( "system", function( e ) EVENTS[#EVENTS + 1] = e.type end )
Runtime:addEventListener( "enterFrame", function()
    FRAMES = FRAMES + 1
    if FRAMES == 3 then error( "?:0: boom in frame" ) end
end )
)";

// The alert's "OK" asks for the process to end: here the request is only
// recorded, so that the test sees what the player looks like then.
class RecordedExit
{
public:
    RecordedExit() : fPrevious(Kel::DeferredExit::GetHandler())
    {
        sStatus = -1;
        Kel::DeferredExit::SetHandler([](int status) {
            sStatus = status;
            return true;
        });
    }
    ~RecordedExit() { Kel::DeferredExit::SetHandler(fPrevious); }
    static int Status() { return sStatus; }

private:
    static int sStatus;
    Kel::DeferredExit::Handler fPrevious;
};

int RecordedExit::sStatus = -1;

Kel::KitAlertView* ShownAlert()
{
    return dynamic_cast<Kel::KitAlertView*>(Kel::KitPresenter::Shared().Presented());
}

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
    fGame.Write("config.lua", "application = { showRuntimeErrors = false }\n");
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

TEST_F(HostErrorTest, TheAlertShowsOverTheSuspendedGameUntilItsOKEndsTheGame)
{
    fGame.Write("main.lua", kGreenGame);
    Launch(fGame.Path());
    Kel::Test::LogCapture log;
    RunFor(0.5);
    ASSERT_EQ(3, Frames());
    Kel::KitAlertView* alert = ShownAlert();
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ("Runtime error", alert->Title());
    const std::string message = alert->Message();
    EXPECT_NE(std::string::npos, message.find("main.lua:9: boom in frame")) << message;
    EXPECT_EQ(std::string::npos, message.find("?:0:")) << message;
    EXPECT_EQ((std::vector<std::string>{ "OK" }), alert->Buttons());
    auto* platform = dynamic_cast<Kel::IPhoneAppPlatform*>(fView->GetPlatform());
    ASSERT_NE(nullptr, platform);
    EXPECT_EQ(message, platform->GetLastErrorAlertMessage());

    // Over the game: the screen dimmed around the alert's light box.
    EXPECT_EQ(0x009900u, ScreenPixel(5, 5));
    EXPECT_EQ(0xf2f2f2u, ScreenPixel((int)alert->BoxX() + 3, (int)alert->BoxY() + 3));
    EXPECT_TRUE(fView->IsShowingRuntimeErrorAlert());

    // The game stands still behind it, even when the window loses and gets
    // back the focus; touches and keys reach the alert only.
    Replay("0.1 focus lost\n0.2 focus gained\n0.3 click 5 5\n0.4 key down a\n0.5 key up a\n");
    RunFor(1.0);
    EXPECT_EQ(3, Frames());
    EXPECT_TRUE(fView->GetRuntime()->IsSuspended());
    EXPECT_EQ(alert, ShownAlert());

    // "OK": the alert goes, and the game ends with a failure status.
    RecordedExit exit;
    Replay("0.1 alert 1\n");
    RunFor(0.3);
    EXPECT_EQ(1, RecordedExit::Status());
    EXPECT_EQ(nullptr, ShownAlert());
    EXPECT_FALSE(fView->IsShowingRuntimeErrorAlert());
    EXPECT_EQ(0x00ff00u, ScreenPixel(5, 5)) << "the game without the alert";
    EXPECT_EQ(0x00ff00u, ScreenPixel(160, 240));
    EXPECT_EQ(3, Frames());
    const std::string logged = log.Take();
    EXPECT_NE(std::string::npos, logged.find("'Vantor Runtime Error', reason: '" + message + "'")) << logged;
}

TEST_F(HostErrorTest, AGameAlertShownAtTheErrorGoesFirstAndLaterErrorsShowNoSecondAlert)
{
    fGame.Write("main.lua", std::string(kGreenGame) + R"(
native.showAlert( "Game", "Its own", { "Later", "Now" } )
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationSuspend" then error( "while suspending" ) end
end )
)");
    Launch(fGame.Path());
    RunFor(0.5);
    ASSERT_NE(nullptr, ShownAlert());
    EXPECT_EQ("Game", ShownAlert()->Title());
    EXPECT_EQ(3, Frames()) << "suspended from the error on";

    Replay("0.1 alert 2\n");
    RunFor(0.5);
    ASSERT_NE(nullptr, ShownAlert());
    EXPECT_EQ("Runtime error", ShownAlert()->Title());
    EXPECT_NE(std::string::npos, ShownAlert()->Message().find("boom in frame")) << ShownAlert()->Message();

    RecordedExit exit;
    Replay("0.1 alert 1\n");
    RunFor(0.5);
    EXPECT_EQ(1, RecordedExit::Status());
    EXPECT_EQ(nullptr, ShownAlert()) << "the error raised while suspending showed none";
}

// The player's exit status and screenshot for each way a game meets a Lua
// error.
TEST(HostErrorPlayer, TheStatusAndThePictureSayWhetherTheAlertShowedAndWasAnswered)
{
    const char kGame[] = R"(
local green = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
green:setFillColor( 0, 1, 0 )
Runtime:addEventListener( "system", function( e ) print( "SYSTEM " .. e.type ) end )
Runtime:addEventListener( "enterFrame", function( e )
    if e.frame == 3 then error( "boom" ) end
    if e.frame == 6 then print( "STILL RUNNING" ) end
end )
)";
    struct Case
    {
        const char* what;
        const char* config;   // "": none
        const char* listener; // the unhandledError listener's answer; null: none
        const char* events;   // null: none
        int status;
        bool alertAtEnd;      // the screenshot shows it
        bool goesOn;
        bool exitAsked = false; // the error asked for the process to end
    };
    const Case cases[] = {
        { "the alert is left up", "", nullptr, nullptr, 1, true, false },
        { "its OK is pressed", "", nullptr, "0.5 alert 1\n", 1, false, false },
        { "showRuntimeErrors false", "application = { showRuntimeErrors = false }", nullptr, nullptr, 0, false,
          true },
        { "showRuntimeErrors true", "application = { showRuntimeErrors = true }", nullptr, nullptr, 1, true,
          false },
        // The process ends at the error, but as a run ends: the game torn
        // down, the picture saved (the alert had shown in it).
        { "exitOnError", "application = { content = { exitOnError = true } }", nullptr, nullptr, 1, true, false, true },
        { "a listener handles it", "", "true", nullptr, 0, false, true },
        { "a listener does not", "", "false", nullptr, 1, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kel::Test::GameFolder game;
        std::string main = kGame;
        if (c.listener)
        {
            main += std::string("Runtime:addEventListener( 'unhandledError', function() return ") + c.listener +
                    " end )\n";
        }
        game.Write("main.lua", main);
        if (*c.config)
        {
            game.Write("config.lua", c.config);
        }
        std::string options = "--headless --frames 30 --screenshot " + game.Path() + "/shot.png ";
        if (c.events)
        {
            game.Write("events.txt", c.events);
            options += "--events " + game.Path() + "/events.txt ";
        }
        const RunResult r = RunZolvin(options + game.Path());
        EXPECT_EQ(c.status, r.status) << r.output;
        EXPECT_EQ(1u, Count(r.output, "ERROR: Runtime error")) << "logged once, whatever shows: " << r.output;
        EXPECT_EQ(c.goesOn, std::string::npos != r.output.find("STILL RUNNING")) << r.output;
        EXPECT_EQ(c.alertAtEnd && !c.exitAsked, std::string::npos != r.output.find("a Lua error's alert shown"))
            << r.output;
        EXPECT_EQ(1u, Count(r.output, "SYSTEM applicationExit")) << r.output;
        if (c.events)
        {
            EXPECT_EQ(1u, Count(r.output, "'Vantor Runtime Error'")) << r.output;
        }
        // However the run ended, the last picture shown is saved: after an
        // "OK", the game without the alert.
        Kel::Test::PngPixels png;
        ASSERT_TRUE(png.Read(game.Path() + "/shot.png"));
        EXPECT_EQ(c.alertAtEnd ? 0x009900u : 0x00ff00u, png.At(5, 5));
        EXPECT_EQ(c.alertAtEnd ? 0xf2f2f2u : 0x00ff00u, png.At(30, 240)) << "the alert's box";
    }
}
