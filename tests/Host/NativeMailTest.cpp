// The "mail" popup hands one mailto: URI and the attachments' paths to
// xdg-email, started without a shell; a recording xdg-email first on PATH
// shows what the desktop would get. Messages are not available here (store
// pages are StorePopupTest's).
#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"

#include "platform/ios/ZolvinView.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

class NativeMailTest : public HostTest
{
protected:
    void SetUp() override
    {
        fBin = fGame.Path() + "/bin";
        mkdir(fBin.c_str(), 0755);
        fLog = fGame.Path() + "/args";
        const std::string script = fBin + "/xdg-email";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ZOLVIN_TEST_MAIL\".part\n"
                                 "mv \"$ZOLVIN_TEST_MAIL\".part \"$ZOLVIN_TEST_MAIL\"\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        fSavedPath = path ? path : "";
        setenv("PATH", (fBin + ":" + fSavedPath).c_str(), 1);
        setenv("ZOLVIN_TEST_MAIL", fLog.c_str(), 1);
        fGame.Write("main.lua", "");
        Launch(fGame.Path());
        RunFor(0.05);
    }

    void TearDown() override
    {
        HostTest::TearDown();
        setenv("PATH", fSavedPath.c_str(), 1);
        unsetenv("ZOLVIN_TEST_MAIL");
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

    GameFolder fGame;
    std::string fBin, fLog, fSavedPath;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && 0 == text.compare(text.size() - end.size(), end.size(), end);
}

} // namespace

TEST_F(NativeMailTest, TheComposerGetsOneEncodedUriAndTheAttachments)
{
    ASSERT_EQ("", Lua(R"(
assert( native.canShowPopup( "mail" ) == true )
assert( native.showPopup( "mail", {
    to = { "a@example.org", "b@example.org", 5 }, cc = "c@example.org", bcc = {},
    subject = "Q&A? 100% sure\nline two; $(rm -rf x) `id`",
    body = "Hi & bye -- --attach /etc/passwd",
    attachment = { { baseDir = system.DocumentsDirectory, filename = "notes.txt" },
                   { baseDir = system.TemporaryDirectory, filename = "photo.png", type = "image" },
                   { filename = 3 } },
} ) == true )
)"));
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
    EXPECT_EQ("", Lua(R"(
assert( native.canShowPopup( "sms" ) == false )
assert( native.showPopup( "sms", { to = "123", body = "hi" } ) == false )
assert( native.showPopup( "rateApp", {} ) == false )
assert( native.canShowPopup( "unknown" ) == false and native.canShowPopup( 5 ) == false )
)"));
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ("", Lua(R"(
assert( native.canShowPopup( "mail" ) == false )
assert( native.showPopup( "mail", { to = "a@example.org" } ) == false )
)"));
}
