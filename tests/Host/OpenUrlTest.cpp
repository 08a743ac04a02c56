// URLs reaching a game through the player: the URL it was launched with
// (--url) in its launch arguments, and URLs opened while it runs (the event
// script's "open") as "applicationOpen" system events. And what a game
// asks the desktop's programs to open (system.openURL, the mail and store
// popups): in a window, on an X server of the test's own, they start with
// what the game gave; off screen nothing starts, and every machine answers
// alike.
#include "ProcessHelpers.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

namespace {

struct DesktopCall
{
    std::string chunk;
    const char* inWindow;  // the answer in a window, the programs there
    const char* offScreen; // the answer off screen, and in a window without them
    const char* line;      // printed off screen; null: none
    const char* started;   // what the program started in a window recorded; null: none
};

const DesktopCall kDesktopCalls[] = {
    // Shell characters reach the opener untouched: no shell runs between.
    { "return system.openURL( [[https://example.org/a?b=1&c='$(x)';d]] )", "true", "false",
      "Off screen, not opening URL: https://example.org/a?b=1&c='$(x)';d",
      "xdg-open https://example.org/a?b=1&c='$(x)';d" },
    { "return system.openURL( 'mailto:someone@example.org' )", "true", "false",
      "Off screen, not opening URL: mailto:someone@example.org", "xdg-open mailto:someone@example.org" },
    { "return system.openURL( 'tel:123' )", "false", "false", "Off screen, not opening URL: tel:123", nullptr },
    { "return system.canOpenURL( 'HTTP://example.org/' ), system.canOpenURL( 'mailto:someone@example.org' )",
      "true true", "false false", nullptr, nullptr },
    { "return system.canOpenURL( 'fb://profile' ), system.canOpenURL( 'tel:123' )", "true false", "false false",
      nullptr, nullptr },
    { "return native.canShowPopup( 'mail' ), native.canShowPopup( 'appStore' ), native.canShowPopup( 'rateApp' )",
      "true true true", "false false false", nullptr, nullptr },
    // Off screen the recipients name the mail; its subject and body stay
    // out of the log.
    { "return native.showPopup( 'mail', { to = { 'a@example.org', 'b@example.org' }, subject = 'Private',"
      " body = 'Secret words' } )",
      "true", "false", "Off screen, not opening the mail composer: mailto:a@example.org,b@example.org",
      "xdg-email --utf8 mailto:a@example.org,b@example.org?subject=Private&body=Secret%20words" },
    { "return native.showPopup( 'appStore', { iOSAppId = '111' } )", "true", "false",
      "Off screen, not opening URL: itms-apps://apps.apple.com/us/app/id111",
      "xdg-open itms-apps://apps.apple.com/us/app/id111" },
    { "return native.showPopup( 'rateApp', { iOSAppId = '222' } )", "true", "false",
      "Off screen, not opening URL: itms-apps://apps.apple.com/us/app/id222",
      "xdg-open itms-apps://apps.apple.com/us/app/id222" },
};

// A desktop where all the game asks for could open: a recording opener and
// mail composer, each writing its name and arguments on one line, and
// handlers registered for the store's and the social app's schemes.
class DesktopPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fGame.Write("main.lua", std::string(Kel::Test::kCaseRunnerLua) + Kel::Test::RunEachCase(kDesktopCalls));
        fRecord = fBin.Path() + "/started";
        for (const char* program : { "xdg-open", "xdg-email" })
        {
            // One write a line, whole, however the programs overlap.
            fBin.Write(program, std::string("#!/bin/sh\nline=") + program
                                    + "\nfor a in \"$@\"; do line=\"$line $a\"; done\nprintf '%s\\n' \"$line\" >> '"
                                    + fRecord + "'\n");
            ASSERT_EQ(0, chmod((fBin.Path() + "/" + program).c_str(), 0755));
        }
        ASSERT_EQ(0, mkdir((fData.Path() + "/applications").c_str(), 0755));
        fData.Write("applications/handler-test.desktop", "[Desktop Entry]\nType=Application\nName=Handler test\n"
                                                         "Exec=true %u\nMimeType=x-scheme-handler/itms-apps;"
                                                         "x-scheme-handler/fb;\n");
        fConfig.Write("mimeapps.list", "[Default Applications]\nx-scheme-handler/itms-apps=handler-test.desktop\n"
                                       "x-scheme-handler/fb=handler-test.desktop\n");
    }

    // Runs the game off screen (display empty) or in a window on the
    // display, in an English locale of the United States, with the
    // programs first on PATH or with no program on PATH at all.
    RunResult Play(const std::string& display, bool programs)
    {
        unlink(fRecord.c_str());
        const std::string path = programs ? fBin.Path() + ":/usr/bin:/bin" : fConfig.Path();
        const std::string environment =
            "timeout 60 env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u WAYLAND_DISPLAY -u DISPLAY LANG=C PATH='" + path
            + "' XDG_DATA_HOME='" + fData.Path() + "' XDG_DATA_DIRS='" + fData.Path() + "' XDG_CONFIG_HOME='"
            + fConfig.Path() + "' XDG_CONFIG_DIRS='" + fConfig.Path() + "' "
            + (display.empty() ? std::string() : "DISPLAY=" + display + " ");
        const RunResult run = Kel::Test::RunCommand(environment + KEL_ZOLVIN + std::string(" --frames 3 ")
                                                    + (display.empty() ? "--headless " : "") + fGame.Path());
        EXPECT_EQ(0, run.status) << run.output;
        return run;
    }

    // The lines recorded, sorted, once there are count of them (the
    // programs run on their own and may finish after the player).
    std::vector<std::string> Started(size_t count)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i)
        {
            std::ifstream in(fRecord);
            lines.clear();
            for (std::string line; std::getline(in, line);)
            {
                lines.push_back(line);
            }
            if (lines.size() >= count)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Nothing was started: a program started by mistake would have
    // written by now.
    void ExpectNothingStarted()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(std::vector<std::string>{}, Started(0));
    }

    GameFolder fGame, fBin, fData, fConfig;
    std::string fRecord;
};

} // anonymous namespace

// Off screen the desktop's programs are never started, however the machine
// is set up: every call answers false, as on a phone where nothing can open
// it, and what would have opened is named in the log.
TEST_F(DesktopPrograms, OffScreenNothingStartsAndEveryMachineAnswersAlike)
{
    for (const bool programs : { true, false })
    {
        SCOPED_TRACE(programs ? "the programs and handlers installed" : "no program on PATH");
        const RunResult r = Play("", programs);
        int i = 0;
        for (const DesktopCall& c : kDesktopCalls)
        {
            EXPECT_EQ(std::string("ok ") + c.offScreen, Kel::Test::CaseAnswer(r.output, ++i)) << c.chunk;
            if (c.line)
            {
                EXPECT_EQ(1u, Count(r.output, std::string(c.line) + "\n")) << c.chunk << "\n" << r.output;
            }
        }
        EXPECT_EQ(std::string::npos, r.output.find("Secret")) << r.output;
        ExpectNothingStarted();
    }
}

// In a window the programs get what the game asked for, and the answers
// say whether they started; without them nothing opens.
TEST_F(DesktopPrograms, InAWindowTheDesktopsProgramsOpenWhatTheGameAsks)
{
    Kel::Test::VirtualDisplay server;
    if (!server.IsRunning())
    {
        GTEST_SKIP() << "needs Xvfb";
    }
    for (const bool programs : { true, false })
    {
        SCOPED_TRACE(programs ? "the programs and handlers installed" : "no program on PATH");
        const RunResult r = Play(server.Display(), programs);
        std::vector<std::string> started;
        int i = 0;
        for (const DesktopCall& c : kDesktopCalls)
        {
            EXPECT_EQ(std::string("ok ") + (programs ? c.inWindow : c.offScreen), Kel::Test::CaseAnswer(r.output, ++i))
                << c.chunk << "\n" << r.output;
            if (c.started && programs)
            {
                started.push_back(c.started);
            }
        }
        EXPECT_EQ(std::string::npos, r.output.find("Off screen")) << r.output;
        if (programs)
        {
            std::sort(started.begin(), started.end());
            EXPECT_EQ(started, Started(started.size())) << r.output;
        }
        else
        {
            ExpectNothingStarted();
        }
    }
}
