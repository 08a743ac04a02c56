// Native alerts and the activity overlay through the application platform
// and the kit's presenter, with the real runtime: what the game sees from
// Lua, what reaches it while they show, and the picture.
#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitModalLayer.h"
#include "platform/ios/kit/KitPresenter.h"

#include "Core/Log.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

// Records touches and keys, and what the test's code adds.
const char kPrelude[] = R"(
EVENTS = {}
function add( text ) EVENTS[#EVENTS + 1] = text end
Runtime:addEventListener( "touch", function( e ) add( "touch " .. e.phase ) end )
Runtime:addEventListener( "key", function( e ) add( "key " .. e.phase ) end )
)";

class NativeAlertTest : public HostTest
{
protected:
    void Start(const std::string& lua)
    {
        fGame.Write("main.lua", std::string(kPrelude) + lua);
        Launch(fGame.Path());
    }

    int ShownButtons()
    {
        Kel::KitModalLayer* layer = Kel::KitPresenter::Shared().Presented();
        return layer ? layer->ButtonCount() : -1;
    }

    GameFolder fGame;
};

} // namespace

TEST_F(NativeAlertTest, ButtonsAndCancelsReportOnceAndAListenerCanShowTheNextAlert)
{
    Start(R"(
local function listener( name )
    return function( e ) add( string.format( "%s %s %d", name, e.action, e.index ) ) end
end
FIRST = native.showAlert( "Title", "Message", { "1", "2", "3", "4", "5", "6", "7" }, function( e )
    listener( "first" )( e )
    SECOND = native.showAlert( "Next", "Second", { "OK", 3, "Cancel" }, listener( "second" ) )
end )
)");
    RunFor(0.1);
    EXPECT_EQ(5, ShownButtons());
    Replay("0.1 click 5 5\n"
           "0.15 key down a\n0.16 key up a\n"
           "0.2 down 1 10 10\n0.25 up 1 10 10\n"
           "0.5 alert 2\n");
    RunFor(1.0);
    // Nothing under the alert got the touches or keys; the second alert
    // stops at the first label that is no string.
    EXPECT_EQ((Strings{ "first clicked 2" }), Events());
    EXPECT_EQ(1, ShownButtons());

    // The first alert's handle is finished: it cancels nothing, not even an
    // alert that came after it.
    EXPECT_EQ("", Lua("native.cancelAlert( FIRST, 1 )"));
    RunFor(0.1);
    EXPECT_EQ(1, ShownButtons());

    EXPECT_EQ("", Lua("native.cancelAlert( SECOND, 2 ); native.cancelAlert( SECOND, 1 )"));
    RunFor(0.1);
    EXPECT_EQ(-1, ShownButtons());
    EXPECT_EQ((Strings{ "first clicked 2", "second cancelled 3" }), Events());

    // With nothing shown, input reaches the game again.
    Replay("0.1 click 5 5\n");
    RunFor(0.3);
    EXPECT_EQ((Strings{ "first clicked 2", "second cancelled 3", "touch began", "touch ended" }), Events());
}

TEST_F(NativeAlertTest, ASecondAlertWhileOneShowsIsNilWithAWarningAndBadArgumentsAreReported)
{
    using Kel::Test::Contains;
    Start("");
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    EXPECT_EQ("", Lua(R"(
A = native.showAlert( "One", "Shown", { "OK" }, function( e ) add( "one " .. e.index ) end )
B = native.showAlert( "Two", "Not shown", { "OK" }, function( e ) add( "two " .. e.index ) end )
assert( A ~= nil and B == nil )
assert( native.showAlert( nil, "m" ) == nil and native.showAlert( "t", {} ) == nil )
)"));
    Replay("0.1 alert 2\n0.2 alert 1\n0.3 alert 1\n");
    RunFor(0.5);
    std::string logged = log->Take();
    EXPECT_TRUE(Kel::Test::Warned(logged, "native.showAlert() shows no alert while another alert is on screen"));
    EXPECT_TRUE(Contains(logged, "ERROR: ")) << logged;
    EXPECT_TRUE(Contains(logged, "native.showAlert() called with unexpected parameters")) << logged;
    EXPECT_TRUE(Contains(logged, "no button 2 is shown")) << logged;
    EXPECT_TRUE(Contains(logged, "no button 1 is shown")) << logged;
    EXPECT_EQ((Strings{ "one 1" }), Events());

    // Without labels there is no listener, whatever the fourth argument;
    // a listener that is not one is reported; bad handles cancel nothing.
    log.reset(new Kel::Test::LogCapture());
    EXPECT_EQ("", Lua(R"(
C = native.showAlert( "t", "\255\254 invalid UTF-8", nil, function() add( "never" ) end )
native.cancelAlert( C, 0/0 ); native.cancelAlert( {}, 1 ); native.cancelAlert( nil ); native.cancelAlert( C, 1e300 )
D = native.showAlert( "t", "m", { "OK" }, 42 )
assert( D ~= nil )
)"));
    Replay("0.1 alert 1\n");
    RunFor(0.3);
    logged = log->Take();
    EXPECT_TRUE(Contains(logged, "native.showAlert() expects a listener as argument #4 (got number)")) << logged;
    EXPECT_EQ((Strings{ "one 1" }), Events());
}

TEST_F(NativeAlertTest, TheActivityOverlayDimsTheSceneOnceAndSwallowsInputUntilHidden)
{
    Start(R"(
local white = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
white:setFillColor( 1 )
)");
    RunFor(0.1);
    EXPECT_EQ(0xffffffu, ScreenPixel(20, 20));
    const size_t before = fView->OverlayCount();
    EXPECT_EQ("", Lua("native.setActivityIndicator( true ); native.setActivityIndicator( true )"));
    RunFor(0.1);
    EXPECT_EQ(before + 1, fView->OverlayCount());
    // Black at 70 % over white, away from the spinner.
    for (int xy : { 20, 300 })
    {
        const uint32_t p = ScreenPixel(xy, xy);
        for (int shift : { 0, 8, 16 })
        {
            const uint32_t c = (p >> shift) & 0xff;
            EXPECT_TRUE(76 == c || 77 == c) << std::hex << p;
        }
    }
    // The spinner shows in the middle: lighter than the dimmed scene.
    bool spinner = false;
    for (int x = 140; x < 180; ++x)
    {
        spinner = spinner || ((ScreenPixel(x, 240) & 0xff) > 100);
    }
    EXPECT_TRUE(spinner);
    Replay("0.1 click 20 20\n0.15 key down a\n0.16 key up a\n");
    RunFor(0.3);
    EXPECT_EQ(Strings{}, Events());

    EXPECT_EQ("", Lua("native.setActivityIndicator( false )"));
    RunFor(0.1);
    EXPECT_EQ(0xffffffu, ScreenPixel(20, 20));
    Replay("0.1 click 20 20\n");
    RunFor(0.3);
    EXPECT_EQ((Strings{ "touch began", "touch ended" }), Events());
}

TEST(NativeAlertPlayer, TheEventScriptClicksAnAlertAndRequestExitEndsTheGameAsClosingItsWindow)
{
    GameFolder game;
    game.Write("main.lua", R"(
local frames = 0
Runtime:addEventListener( "enterFrame", function() frames = frames + 1 end )
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationExit" then print( "EXIT after " .. frames .. " frames" ) end
end )
native.showAlert( "Quit?", "The game ends", { "Stay", "Quit" }, function( e )
    print( "ALERT " .. e.action .. " " .. e.index )
    if e.index == 2 then native.requestExit() end
end )
)");
    game.Write("events.txt", "0.5 alert 2\n");
    const Kel::Test::RunResult r =
        Kel::Test::RunZolvin("--headless --frames 600 --events " + game.Path() + "/events.txt " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("ALERT clicked 2")) << r.output;
    const size_t exit = r.output.find("EXIT after ");
    ASSERT_NE(std::string::npos, exit) << r.output;
    EXPECT_LT(atoi(r.output.c_str() + exit + 11), 100) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;
}

// Labels without a listener are a whole call: nothing is logged, and the
// alert shows and closes as any other. The same calls with a listener hear
// the button pressed.
TEST(NativeAlertPlayer, LabelsWithoutAListenerLogNothingAndAListenerHearsTheButton)
{
    const struct
    {
        const char* arguments; // after title and message
        const char* press;     // the button the script presses
        const char* heard;     // what the listener printed: "" for none
    } kCases[] = {
        { "{ 'OK' }", "1", "" },
        { "{ 'Yes', 'No' }", "2", "" },
        { "{ 'OK' }, LISTENER", "1", "clicked 1" },
        { "{ 'Yes', 'No' }, LISTENER", "2", "clicked 2" },
    };
    std::string shows, events;
    int i = 0;
    for (const auto& c : kCases)
    {
        ++i;
        // One alert every half second of the game's time, each pressed a
        // quarter second after it showed.
        shows += "    timer.performWithDelay( " + std::to_string(i * 500) + ", function()\n"
                 "        CASE = " + std::to_string(i) + "\n"
                 "        print( 'SHOWN " + std::to_string(i) + " ' .. tostring( native.showAlert( 'Case', 'Message', " +
                 c.arguments + " ) ~= nil ) )\n"
                 "    end )\n";
        events += std::to_string(i * 0.5 + 0.25) + " alert " + c.press + "\n";
    }
    GameFolder game;
    game.Write("main.lua", "LISTENER = function( e ) print( 'CASE ' .. CASE .. ' ' .. e.action .. ' ' .. e.index ) end\n"
                           "do\n" + shows + "end\n");
    game.Write("events.txt", events);
    const Kel::Test::RunResult r =
        Kel::Test::RunZolvin("--headless --frames 200 --events " + game.Path() + "/events.txt " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("WARNING")) << r.output;
    i = 0;
    for (const auto& c : kCases)
    {
        ++i;
        SCOPED_TRACE(c.arguments);
        EXPECT_NE(std::string::npos, r.output.find("SHOWN " + std::to_string(i) + " true")) << r.output;
        EXPECT_EQ(*c.heard ? c.heard : "(no answer)", Kel::Test::CaseAnswer(r.output, i)) << r.output;
    }
}
