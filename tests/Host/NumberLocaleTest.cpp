// Numbers read and written by a game follow the C locale whatever the
// user's environment names, as on a phone, also after the toolkit behind
// web views, the web popup and the file chooser has started (it would set
// the process's locale from the environment). The player runs in a window
// on an X server of the test's own under a German locale (a decimal comma),
// made by localedef in the test's own folder (LOCPATH).
#include "HostFixture.h"

#include "ProcessHelpers.h"
#include "tests/Support/RunCommand.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace KelTest;
using Kel::Test::CommandText;

namespace {

// What the game sees of numbers, texts and a stored preference, first
// before anything of the toolkit has started, then with a web view, the
// web popup and the photo chooser open.
const char kGame[] = R"lua(
local json = require "json"
system.setPreferences( "app", { half = 1.5 } )
local function report( when )
    print( when .. "\t" .. table.concat( {
        tostring( 1.5 ), tostring( tonumber( "1.5" ) ), tostring( tonumber( "1,5" ) ), 2.25 .. "",
        string.format( "%.3f %g", 0.125, 1e-5 ), json.encode( { 0.5 } ), tostring( json.decode( "[2.5]" )[1] ),
        tostring( loadstring( "return 3.5" )() ), tostring( system.getPreference( "app", "half" ) ),
        tostring( "a" < "B" ), string.upper( "i" ),
    }, " " ) )
end
report( "BEFORE" )
local loaded, chosen = false, false
local function after()
    if loaded and chosen then
        report( "AFTER" )
        native.requestExit()
    end
end
local web = native.newWebView( 80, 120, 120, 120 )
web:addEventListener( "urlRequest", function( e )
    if e.type == "loaded" and not loaded then
        loaded = true
        after()
    end
end )
web:request( "page.html", system.ResourceDirectory )
native.showWebPopup( 10, 300, 100, 100, "page.html", { baseUrl = system.ResourceDirectory } )
media.selectPhoto( { listener = function() end } )
print( "OPENED" )
-- The test leaves a file in the game's folder once it has seen the
-- chooser's window.
timer.performWithDelay( 100, function( e )
    if system.pathForFile( "chooser-shown", system.ResourceDirectory ) then
        timer.cancel( e.source )
        chosen = true
        after()
    end
end, 0 )
timer.performWithDelay( 60000, function() print( "DEADLINE" ) native.requestExit() end )
)lua";

const char kClassic[] = "1.5 1.5 nil 2.25 0.125 1e-05 [0.5] 2.5 3.5 1.5 false I\n";

} // namespace

TEST(NumberLocale, NumbersStayInTheCLocaleAfterWebViewsAndTheChooserStart)
{
    if (0 != system("command -v xdotool >/dev/null 2>&1"))
    {
        GTEST_SKIP() << "needs xdotool";
    }
    GameFolder game, locales, desktop, home;
    if (0 != system(("localedef -i de_DE -f UTF-8 '" + locales.Path() + "/de_DE.UTF-8' >/dev/null 2>&1").c_str())
        || !std::ifstream(locales.Path() + "/de_DE.UTF-8/LC_NUMERIC").good())
    {
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    Kel::Test::VirtualDisplay server("800x600x24");
    if (!server.IsRunning())
    {
        GTEST_SKIP() << "Xvfb did not start";
    }
    const std::string title = "ZolvinLocaleTest" + std::to_string(getpid());
    game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>CFBundleDisplayName</key><string>" + title + "</string></dict></plist>\n");
    game.Write("page.html", "<html><body style='background:#00ff00'>1.5</body></html>");
    game.Write("main.lua", kGame);

    Background run({ game.Path() },
                   { "DISPLAY=" + server.Display(), "LOCPATH=" + locales.Path(), "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8",
                     "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1", "HOME=" + home.Path(),
                     "XDG_CONFIG_HOME=" + desktop.Path(), "XDG_DATA_HOME=" + desktop.Path() });
    ASSERT_TRUE(run.WaitFor("OPENED", 60.0)) << run.Output();
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i)
    {
        shown = !CommandText("DISPLAY=" + server.Display() + " xdotool search --onlyvisible --name '^Choose a Picture$'")
                     .empty();
        if (!shown)
        {
            usleep(100000);
        }
    }
    ASSERT_TRUE(shown) << "the chooser's window shows\n" << run.Output();
    game.Write("chooser-shown", "");
    EXPECT_EQ(0, run.Wait(90.0)) << run.Output();
    const std::string output = run.Output();
    EXPECT_NE(std::string::npos, output.find(std::string("BEFORE\t") + kClassic)) << output;
    EXPECT_NE(std::string::npos, output.find(std::string("AFTER\t") + kClassic)) << output;
    EXPECT_EQ(std::string::npos, output.find("DEADLINE")) << output;
}
