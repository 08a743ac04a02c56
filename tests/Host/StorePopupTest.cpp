// The store-page popups ("appStore" and "rateApp") through the player in a
// window, on an X server of the test's own: the app's page in the user's
// country is handed to the desktop's opener (a recording xdg-open first on
// PATH) when the desktop has a handler for the store's URLs, and
// native.canShowPopup says so beforehand. Without a handler, or without the
// opener, neither shows, nothing opens, and the page asked for is named in
// a warning. (Off screen no program starts: OpenUrlTest.)
#include "ProcessHelpers.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace KelTest;
using Kel::Test::GameFolder;

namespace {

struct Popup
{
    const char* call;   // native.showPopup's arguments
    bool shown;         // with a handler and the opener
    const char* opened; // the URL opened then; null: none
};

const Popup kPopups[] = {
    { "'appStore', { iOSAppId = '111' }", true, "itms-apps://apps.apple.com/ca/app/id111" },
    { "'rateApp', { iOSAppId = '222' }", true, "itms-apps://apps.apple.com/ca/app/id222" },
    { "'appStore', { iOSAppId = 333 }", false, nullptr },
    { "'rateApp', {}", false, nullptr },
    { "'appStore'", false, nullptr },
    { "'rateApp', { iOSAppId = string.rep( '9', 300 ) }", false, nullptr },
    { "'appStore', { iOSAppId = '4 4' }", false, nullptr },
};

// A game that asks canShowPopup, then shows each popup of the table in turn.
std::string Game()
{
    std::string lua = "print( 'CAN ' .. tostring( native.canShowPopup( 'appStore' ) ) .. ' '"
                      " .. tostring( native.canShowPopup( 'rateApp' ) ) )\n";
    for (const Popup& p : kPopups)
    {
        lua += std::string("print( 'SHOW ' .. tostring( native.showPopup( ") + p.call + " ) ) )\n";
    }
    return lua;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (0 == line.compare(0, prefix.size(), prefix))
        {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

class StorePopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fServer.reset(new Kel::Test::VirtualDisplay());
        if (!fServer->IsRunning())
        {
            GTEST_SKIP() << "needs Xvfb";
        }
        fGame.Write("main.lua", Game());
        fRecord = fBin.Path() + "/opened";
        fBin.Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + fRecord + "'; done\n");
        ASSERT_EQ(0, chmod((fBin.Path() + "/xdg-open").c_str(), 0755));
    }

    // The desktop's handler for the store's URLs.
    void RegisterHandler()
    {
        ASSERT_EQ(0, mkdir((fData.Path() + "/applications").c_str(), 0755));
        fData.Write("applications/store-test.desktop", "[Desktop Entry]\nType=Application\nName=Store test\n"
                                                       "Exec=true %u\nMimeType=x-scheme-handler/itms-apps;\n");
        fConfig.Write("mimeapps.list", "[Default Applications]\nx-scheme-handler/itms-apps=store-test.desktop\n");
    }

    // Runs the game in a window in a French-Canadian locale, with the
    // test's own MIME associations only and the opener on PATH or not; what
    // it printed.
    std::string Play(bool opener)
    {
        // Without the opener, PATH leads to no program at all (the system's
        // own xdg-open included).
        const std::string path = opener ? fBin.Path() + ":/usr/bin:/bin" : fConfig.Path();
        const std::string environment =
            "timeout 60 env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u WAYLAND_DISPLAY LANG=fr_CA.UTF-8 PATH='" + path
            + "' XDG_DATA_HOME='" + fData.Path() + "' XDG_DATA_DIRS='" + fData.Path() + "' XDG_CONFIG_HOME='"
            + fConfig.Path() + "' XDG_CONFIG_DIRS='" + fConfig.Path() + "' DISPLAY=" + fServer->Display() + " ";
        const RunResult run =
            Kel::Test::RunCommand(environment + KEL_ZOLVIN + std::string(" --frames 3 ") + fGame.Path());
        EXPECT_EQ(0, run.status) << run.output;
        return run.output;
    }

    // The URLs opened, once `count` have been (the openers run on their
    // own), sorted.
    std::vector<std::string> Opened(size_t count)
    {
        std::vector<std::string> urls;
        for (int i = 0; i < 200; ++i)
        {
            std::ifstream in(fRecord);
            std::stringstream text;
            text << in.rdbuf();
            urls = Lines(text.str(), "");
            if (urls.size() >= count)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    std::unique_ptr<Kel::Test::VirtualDisplay> fServer;
    GameFolder fGame, fBin, fData, fConfig;
    std::string fRecord;
};

} // namespace

TEST_F(StorePopupTest, WithAHandlerForTheStoreTheAppsPageOpensInTheUsersCountry)
{
    RegisterHandler();
    const std::string output = Play(true);
    EXPECT_EQ(std::vector<std::string>{ "true true" }, Lines(output, "CAN ")) << output;
    std::vector<std::string> shown, opened;
    for (const Popup& p : kPopups)
    {
        shown.push_back(p.shown ? "true" : "false");
        if (p.opened)
        {
            opened.push_back(p.opened);
        }
    }
    EXPECT_EQ(shown, Lines(output, "SHOW ")) << output;
    EXPECT_EQ(opened, Opened(opened.size())) << output;
    // An id that makes no URL is named.
    EXPECT_NE(std::string::npos,
              output.find("WARNING: native.showPopup() cannot open itms-apps://apps.apple.com/ca/app/id4 4"))
        << output;
}

TEST_F(StorePopupTest, WithoutAHandlerOrWithoutTheOpenerNothingShows)
{
    const std::vector<std::string> none(sizeof(kPopups) / sizeof(kPopups[0]), "false");
    for (bool handler : { false, true })
    {
        SCOPED_TRACE(handler ? "a handler, no opener" : "the opener, no handler");
        if (handler)
        {
            RegisterHandler();
        }
        const std::string output = Play(!handler);
        EXPECT_EQ(std::vector<std::string>{ "false false" }, Lines(output, "CAN ")) << output;
        EXPECT_EQ(none, Lines(output, "SHOW ")) << output;
        EXPECT_NE(std::string::npos,
                  output.find("WARNING: native.showPopup() cannot open itms-apps://apps.apple.com/ca/app/id111"))
            << output;
    }
    // An opener started by mistake would have written by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(std::vector<std::string>{}, Opened(0));
}
