// The "mail" popup through the player in a window, on an X server of the
// test's own: one mailto: URI and the attachments' paths go to xdg-email,
// started without a shell; a recording xdg-email first on PATH shows what
// the desktop would get. Messages are not available here (store pages are
// StorePopupTest's; off screen no composer starts: OpenUrlTest).
#include "ProcessHelpers.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace KelTest;
using Kel::Test::GameFolder;
using Strings = std::vector<std::string>;

namespace {

class NativeMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fServer.reset(new Kel::Test::VirtualDisplay());
        if (!fServer->IsRunning())
        {
            GTEST_SKIP() << "needs Xvfb";
        }
        fLog = fBin.Path() + "/args";
        fBin.Write("xdg-email", "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + fLog + "'.part\n"
                                "mv '" + fLog + "'.part '" + fLog + "'\n");
        ASSERT_EQ(0, chmod((fBin.Path() + "/xdg-email").c_str(), 0755));
    }

    // Runs the chunk as the game in a window, with PATH as given (by
    // default the recording composer first); the chunk ran through when
    // the game printed DONE.
    RunResult Play(const std::string& chunk, const std::string& path = "")
    {
        fGame.Write("main.lua", chunk + "\nprint( 'DONE' )\n");
        const RunResult run = Kel::Test::RunCommand(
            "timeout 60 env -u WAYLAND_DISPLAY DISPLAY=" + fServer->Display() + " PATH='"
            + (path.empty() ? fBin.Path() + ":/usr/bin:/bin" : path) + "' XDG_DATA_HOME='" + fData.Path()
            + "' " + KEL_ZOLVIN + " --frames 2 " + fGame.Path());
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_EQ(1u, Count(run.output, "DONE\n")) << run.output;
        return run;
    }

    // The recorded arguments, once the composer has written them.
    Strings Recorded()
    {
        for (int i = 0; i < 200; ++i)
        {
            std::ifstream in(fLog, std::ios::binary);
            if (in)
            {
                std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                Strings args;
                size_t start = 0;
                for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
                {
                    args.push_back(all.substr(start, end - start));
                }
                return args;
            }
            usleep(25000);
        }
        return {};
    }

    std::unique_ptr<Kel::Test::VirtualDisplay> fServer;
    GameFolder fGame, fBin, fData;
    std::string fLog;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && 0 == text.compare(text.size() - end.size(), end.size(), end);
}

} // namespace

TEST_F(NativeMailTest, TheComposerGetsOneEncodedUriAndTheAttachments)
{
    Play(R"(
assert( native.canShowPopup( "mail" ) == true )
assert( native.showPopup( "mail", {
    to = { "a@example.org", "b@example.org", 5 }, cc = "c@example.org", bcc = {},
    subject = "Q&A? 100% sure\nline two; $(rm -rf x) `id`",
    body = "Hi & bye -- --attach /etc/passwd",
    attachment = { { baseDir = system.DocumentsDirectory, filename = "notes.txt" },
                   { baseDir = system.TemporaryDirectory, filename = "photo.png", type = "image" },
                   { filename = 3 } },
} ) == true )
)");
    const Strings args = Recorded();
    ASSERT_EQ(6u, args.size());
    EXPECT_EQ("--utf8", args[0]);
    EXPECT_EQ("--attach", args[1]);
    EXPECT_TRUE(EndsWith(args[2], "/notes.txt")) << args[2];
    EXPECT_EQ("--attach", args[3]);
    EXPECT_TRUE(EndsWith(args[4], "/photo.png")) << args[4];
    EXPECT_EQ("mailto:a@example.org,b@example.org?cc=c@example.org"
              "&subject=Q%26A%3F%20100%25%20sure%0Aline%20two%3B%20%24%28rm%20-rf%20x%29%20%60id%60"
              "&body=Hi%20%26%20bye%20--%20--attach%20%2Fetc%2Fpasswd",
              args[5]);
}

TEST_F(NativeMailTest, WithoutAComposerOrMessagesNothingShows)
{
    Play(R"(
assert( native.canShowPopup( "sms" ) == false )
assert( native.showPopup( "sms", { to = "123", body = "hi" } ) == false )
assert( native.showPopup( "rateApp", {} ) == false )
assert( native.canShowPopup( "unknown" ) == false and native.canShowPopup( 5 ) == false )
)");
    Play(R"(
assert( native.canShowPopup( "mail" ) == false )
assert( native.showPopup( "mail", { to = "a@example.org" } ) == false )
)",
         "/nonexistent");
}
