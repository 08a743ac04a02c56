// The photo and video pickers of the zolvin executable in a window on an X
// server of the test's own (Xvfb), with the desktop's file chooser answered
// as a user answers it (xdotool gives it the focus, as a window manager
// would, and types a path or Escape): the game's frames go on while the
// chooser shows, without a suspension, and the file chosen or the cancel
// reaches the game's listener once it has closed. With "picker" lines in an
// event script no chooser opens at all.
#include "HostFixture.h"
#include "ProcessHelpers.h"
#include "tests/Support/RunCommand.h"
#include "tests/Support/VirtualDisplay.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using namespace KelTest;
using Kel::Test::CommandText;

namespace {

// Counts its frames aloud, tells its life cycle, opens the picker that
// PICK names a moment after the start and tells what the listener hears.
const char kGame[] = R"lua(
local frames = 0
Runtime:addEventListener( "enterFrame", function()
    frames = frames + 1
    print( "FRAME " .. frames )
end )
Runtime:addEventListener( "system", function( e ) print( "SYSTEM " .. e.type ) end )
local function listener( e )
    print( "COMPLETION completed=" .. tostring( e.completed )
        .. ( e.target and ( " target=" .. e.target.width .. "x" .. e.target.height ) or "" )
        .. ( e.url and ( " url=" .. e.url ) or "" ) )
end
timer.performWithDelay( 200, function()
    print( "OPENING" )
    PICK
end )
)lua";

bool HaveTool(const char* name)
{
    return 0 == system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str());
}

// The number of the last frame the game told.
int LastFrame(const std::string& output)
{
    const size_t at = output.rfind("FRAME ");
    return std::string::npos == at ? 0 : std::atoi(output.c_str() + at + 6);
}

// The line of the output that starts with the prefix; "" when none.
std::string LineOf(const std::string& output, const std::string& prefix)
{
    const size_t at = output.find(prefix);
    return std::string::npos == at ? std::string() : output.substr(at, output.find('\n', at) - at);
}

class FileChooserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveTool("Xvfb") || !HaveTool("xdotool"))
        {
            GTEST_SKIP() << "needs Xvfb and xdotool";
        }
        fServer.reset(new Kel::Test::VirtualDisplay("1280x1024x24"));
        if (!fServer->IsRunning())
        {
            GTEST_SKIP() << "Xvfb did not start";
        }
        fTitle = "ZolvinChooserTest" + std::to_string(getpid());
        fGame.Write("Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleDisplayName</key><string>" + fTitle + "</string></dict></plist>\n");
        fGame.WritePNG("photo.png", 6, 4, 0x2040c0ffu);
    }

    // Starts the game with the picker call; the game's window.
    std::string Start(const std::string& pick, const std::vector<std::string>& arguments = {})
    {
        std::string main = kGame;
        main.replace(main.find("PICK"), 4, pick);
        fGame.Write("main.lua", main);
        std::vector<std::string> all = arguments;
        all.push_back(fGame.Path());
        // The chooser's settings and recent files stay in folders of the
        // test, and it starts in an empty home.
        fRun.reset(new Background(all, { "DISPLAY=" + fServer->Display(), "GSETTINGS_BACKEND=memory",
                                         "NO_AT_BRIDGE=1", "HOME=" + fHome.Path(),
                                         "XDG_CONFIG_HOME=" + fDesktop.Path(), "XDG_DATA_HOME=" + fDesktop.Path() }));
        return X("timeout 20 xdotool search --sync --name '^" + fTitle + "$' | head -1");
    }

    // An X command on the test's server; its output.
    std::string X(const std::string& command) const
    {
        return CommandText("DISPLAY=" + fServer->Display() + " " + command);
    }

    // The chooser's window with the title, "" when none shows.
    std::string Chooser(const std::string& title) const
    {
        return X("xdotool search --onlyvisible --name '^" + title + "$' | head -1");
    }

    // Answers the chooser as a user does: types the path and presses
    // Return, or presses Escape for no path. The chooser takes a typed path
    // only once it has looked up the folder typed, so the key is pressed
    // again while the chooser stays open.
    void Answer(const std::string& chooser, const std::string& title, const std::string& path)
    {
        if (!path.empty())
        {
            // A click on the (empty) list of files gives the chooser's keys
            // a place to go; a "/" typed there opens its location entry.
            X("xdotool mousemove --window " + chooser + " 500 300 click 1");
            X("xdotool type --delay 15 '" + path + "'");
        }
        const std::string key = path.empty() ? "Escape" : "Return";
        for (int i = 0; i < 15 && !fRun->WaitFor("COMPLETION", 0.0) && !Chooser(title).empty(); ++i)
        {
            X("xdotool key --clearmodifiers " + key);
            fRun->WaitFor("COMPLETION", 2.0);
        }
    }

    std::unique_ptr<Kel::Test::VirtualDisplay> fServer;
    GameFolder fGame, fDesktop, fHome;
    std::string fTitle;
    std::unique_ptr<Background> fRun;
};

} // namespace

TEST_F(FileChooserWindowTest, TheGameRunsOnWhileTheChooserShowsAndHearsTheAnswerOnceItCloses)
{
    const std::string photo = fGame.Path() + "/photo.png";
    const std::string clip = fGame.Path() + "/clip.mp4";
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i testsrc=size=32x32:rate=10 -t 1 -pix_fmt yuv420p '" + clip
                         + "'").c_str()));
    struct Case
    {
        const char* what;
        const char* pick;
        const char* title;
        std::string path; // typed into the chooser; "": Escape
        std::string heard;
    };
    const Case cases[] = {
        { "a picture chosen", "media.selectPhoto( { listener = listener } )", "Choose a Picture", photo,
          "COMPLETION completed=true target=6x4" },
        { "the chooser closed with Escape", "media.show( media.PhotoLibrary, listener )", "Choose a Picture", "",
          "COMPLETION completed=false" },
        { "a video chosen", "media.selectVideo( { listener = listener } )", "Choose a Video", clip,
          "COMPLETION completed=true url=file://" + clip },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string game = Start(c.pick);
        ASSERT_FALSE(game.empty()) << fRun->Output();
        X("timeout 10 xdotool windowfocus --sync " + game);
        ASSERT_TRUE(fRun->WaitFor("OPENING", 20.0)) << fRun->Output();
        const std::string chooser = X("timeout 20 xdotool search --sync --onlyvisible --name '^" + std::string(c.title)
                                      + "$' | head -1");
        ASSERT_FALSE(chooser.empty()) << fRun->Output();
        // The chooser takes the focus, as a window manager gives it to a
        // new dialog; the game's frames go on behind it, unsuspended.
        X("timeout 10 xdotool windowfocus --sync " + chooser);
        const int shown = LastFrame(fRun->Output());
        EXPECT_TRUE(fRun->WaitFor("FRAME " + std::to_string(shown + 20) + "\n", 30.0))
            << "frames stand still at " << LastFrame(fRun->Output());
        EXPECT_EQ(chooser, Chooser(c.title)) << "the chooser still waits for its answer";
        EXPECT_EQ(std::string::npos, fRun->Output().find("COMPLETION")) << fRun->Output();

        Answer(chooser, c.title, c.path);
        ASSERT_TRUE(fRun->WaitFor("COMPLETION", 30.0)) << fRun->Output();
        const std::string output = fRun->Output();
        EXPECT_EQ(c.heard, LineOf(output, "COMPLETION")) << output;
        EXPECT_EQ(1u, Count(output, "COMPLETION")) << output;
        EXPECT_EQ("", Chooser(c.title)) << "the chooser is gone once the game heard its answer";
        EXPECT_EQ(std::string::npos, output.find("SYSTEM applicationSuspend")) << output;

        // The game goes on after the answer too.
        const int answered = LastFrame(output);
        EXPECT_TRUE(fRun->WaitFor("FRAME " + std::to_string(answered + 5) + "\n", 30.0)) << fRun->Output();
        EXPECT_EQ(0, fRun->Stop(SIGTERM, 20.0)) << fRun->Output();
    }
}

// Answered by the event script, a picker opens no chooser, in a window too:
// the answer comes late enough that a chooser opened by mistake would be
// seen before it.
TEST_F(FileChooserWindowTest, PickerLinesAnswerWithoutAChooser)
{
    const std::string photo = fGame.Path() + "/photo.png";
    fGame.Write("events.txt", "2.5 picker " + photo + "\n");
    const std::string game =
        Start("media.selectPhoto( { listener = listener } )", { "--events", fGame.Path() + "/events.txt" });
    ASSERT_FALSE(game.empty()) << fRun->Output();
    ASSERT_TRUE(fRun->WaitFor("OPENING", 20.0)) << fRun->Output();
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::string::npos == fRun->Output().find("COMPLETION") && std::chrono::steady_clock::now() < end)
    {
        seen = seen || !Chooser("Choose a Picture").empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(seen) << "a chooser showed";
    EXPECT_EQ("COMPLETION completed=true target=6x4", LineOf(fRun->Output(), "COMPLETION")) << fRun->Output();
    EXPECT_EQ(0, fRun->Stop(SIGTERM, 20.0)) << fRun->Output();
}
