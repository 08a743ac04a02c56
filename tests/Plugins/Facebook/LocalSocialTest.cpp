// plugin.facebook.v4a in the player over its local client: a login
// answered through the event script and kept across runs until logout,
// "me" from the local profile, a share posted, app events in the local
// log, the installed-app test through the desktop's URL handlers (in a
// window), and the configuration alert that ends the run with a failure.
#include "tests/Plugins/LinkedPluginState.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::Output;

// Written as Info.plist into every game by SetUp; the failure test replaces it with an empty
// dictionary.
const char kInfo[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>FacebookAppID</key><string>1234</string>"
                     "<key>FacebookClientToken</key><string>client-token</string>"
                     "</dict></plist>\n";

// Off screen, or in a window on the X display given.
std::string Play(const GameFolder& data, const GameFolder& game, int frames, const std::string& events,
                 int* status = nullptr, const std::string& display = "")
{
    // The events file is written on every call, even when empty, so a run never replays an earlier
    // run's events.
    game.Write("events.txt", events);
    const std::string options =
        "--frames " + std::to_string(frames) + " --events " + game.Path() + "/events.txt " + game.Path();
    // Without a display the player runs headless. With one it runs in a window under a 60-second
    // timeout, with WAYLAND_DISPLAY removed and DISPLAY set so that it opens on that X server.
    const Kel::Test::RunResult result =
        display.empty() ? Kel::Test::RunZolvin("--headless " + options)
                        : Kel::Test::RunCommand("timeout 60 env -u WAYLAND_DISPLAY DISPLAY=" + display + " "
                                                + KEL_ZOLVIN + " " + options);
    // status is filled only when the caller passes a pointer.
    if (status)
    {
        *status = result.status;
    }
    return result.output;
}

class LocalSocial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player's data, and the desktop's MIME associations, in
        // folders of the test.
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        // Every game starts with the configuration in kInfo.
        game.Write("Info.plist", kInfo);
    }
    void TearDown() override
    {
        // Unset here so that later tests in the same process do not use this test's folders.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }

    // data receives the player's data and the applications folder, config the mimeapps.list, and
    // game the game itself.
    GameFolder data, config, game;
};

TEST_F(LocalSocial, ALoginIsKeptUntilLogoutAndMeIsTheLocalProfile)
{
    game.Write("main.lua",
               "local fb = require 'plugin.facebook.v4a'\n"
               "local t = fb.getCurrentAccessToken()\n"
               "print( 'start', t and t.token or 'none', t and table.concat( t.grantedPermissions, ',' ) or '' )\n"
               "local mode = io.open( system.pathForFile( 'mode.txt', system.ResourceDirectory ) ):read( '*l' )\n"
               "local function listener( e )\n"
               "    print( 'event', e.type, tostring( e.phase ), tostring( e.isError ), e.response,"
               " tostring( e.didComplete ) )\n"
               "    if e.phase == 'login' then\n"
               "        print( 'login', e.token, string.format( '%d', e.expiration ), os.time() )\n"
               "        fb.request( 'me' )\n"
               "        fb.request( 'me/friends' )\n"
               "    elseif e.type == 'request' and not e.isError then\n"
               "        fb.showDialog( 'link', { link = 'https://example.org/game', description = 'Play' } )\n"
               "    end\n"
               "end\n"
               "fb.setFBConnectListener( listener )\n"
               "fb.logEvent( 'achievedLevel', { level = 2 } )\n"
               "if mode == 'login' then fb.login( { 'email' } )\n"
               "elseif mode == 'logout' then fb.logout() end\n"
               "print( 'app', tostring( fb.isFacebookAppEnabled() ) )\n");
    // mode.txt selects what main.lua does after setting the listener: log in, log out, or, for any
    // other text, neither.
    game.Write("mode.txt", "login\n");
    const time_t before = time(nullptr);
    // The event script answers alerts at 0.5 s and 1.5 s of the 60-frame run.
    const std::string first = Play(data, game, 60, "0.5 alert 2\n1.5 alert 2\n");
    EXPECT_TRUE(Contains(first, "start\tnone")) << first;
    const size_t found = first.find("\nlogin\t");
    ASSERT_NE(std::string::npos, found) << first;
    // The login line holds login, token, expiration and now, separated by tabs. "login\t" is six
    // characters, so the token starts at 6 and the expiration at 7 plus the token's length (71 for
    // a 64-character token), and stol stops at the next tab.
    const size_t at = found + 1;
    std::string line = first.substr(at, first.find('\n', at) - at);
    const std::string token = line.substr(6, line.find('\t', 6) - 6);
    EXPECT_EQ(64u, token.size()) << line;
    const long expiration = std::stol(line.substr(7 + token.size()));
    // The expiration must be sixty days after the run began, within 30 seconds.
    EXPECT_NEAR((double)(before + 60L * 24 * 3600), (double)expiration, 30.) << line;
    // 'me' is answered from the local profile and 'me/friends' fails. The successful request's
    // showDialog then posts a link, which is answered with a success URL.
    EXPECT_TRUE(Contains(first, "event\trequest\tnil\tfalse\t{\"id\":\"")) << first;
    EXPECT_TRUE(Contains(first, "\"name\":\"Local Player\"")) << first;
    EXPECT_TRUE(Contains(first, "event\trequest\tnil\ttrue\tThe social service cannot be reached from here")) << first;
    EXPECT_TRUE(Contains(first, "event\tdialog\tnil\tfalse\tfbconnect://success?PostID=")) << first;
    EXPECT_FALSE(Contains(first, token.substr(0, 16) + "\n") && Contains(first, "impression report: " + token))
        << first;
    // Off screen, no app counts as installed.
    EXPECT_TRUE(Contains(first, "app\tfalse")) << first;

    // The session file is the owner's alone; the events' log has the event.
    const std::string support = Output("ls -d " + data.Path() + "/zolvin/*/ | tr -d '\\n'") + "Library/Application Support";
    struct stat info = {};
    ASSERT_EQ(0, stat((support + "/facebook-session").c_str(), &info));
    // The session file must be readable and writable by its owner only.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(Contains(Output("cat '" + support + "/facebook-events.log'"),
                         "event\tfb_mobile_level_achieved\t\t{\"fb_level\":\"2\"}"));

    // A run that neither logs in nor out must start with the same token and with public_profile
    // granted besides the email asked for.
    game.Write("mode.txt", "stay\n");
    const std::string second = Play(data, game, 3, "");
    EXPECT_TRUE(Contains(second, "start\t" + token + "\tpublic_profile,email")) << second;
    game.Write("mode.txt", "logout\n");
    // The logout run reports a session logout event. The fourth run, which logs out again, must
    // still start with no token, so the logout was kept.
    const std::string third = Play(data, game, 3, "");
    EXPECT_TRUE(Contains(third, "event\tsession\tlogout\tfalse\t")) << third;
    const std::string fourth = Play(data, game, 3, "");
    EXPECT_TRUE(Contains(fourth, "start\tnone")) << fourth;
}

// In a window, on an X server of the test's own; off screen nothing counts
// as installed.
TEST_F(LocalSocial, TheSocialAppCountsAsInstalledWhenTheDesktopHandlesItsScheme)
{
    Kel::Test::VirtualDisplay server;
    if (!server.IsRunning())
    {
        // Without an X server of its own the test cannot run a window, so it is skipped rather
        // than failed.
        GTEST_SKIP() << "needs Xvfb";
    }
    game.Write("main.lua", "print( 'app', tostring( require( 'plugin.facebook.v4a' ).isFacebookAppEnabled() ),"
                           " tostring( system.canOpenURL( 'fb://profile' ) ) )\n");
    // Before any handler exists, neither check finds the app.
    EXPECT_TRUE(Contains(Play(data, game, 2, "", nullptr, server.Display()), "app\tfalse\tfalse"));
    // A desktop entry for the fb scheme goes under XDG_DATA_HOME, and mimeapps.list in
    // XDG_CONFIG_HOME makes it the default.
    Output("mkdir -p " + data.Path() + "/applications");
    data.Write("applications/social-test.desktop",
               "[Desktop Entry]\nType=Application\nName=Social test\nExec=true %u\n"
               "MimeType=x-scheme-handler/fb;\n");
    config.Write("mimeapps.list", "[Default Applications]\nx-scheme-handler/fb=social-test.desktop\n");
    const std::string output = Play(data, game, 2, "", nullptr, server.Display());
    EXPECT_TRUE(Contains(output, "app\ttrue\ttrue")) << output;
    // The same handler counts for nothing in a headless run.
    EXPECT_TRUE(Contains(Play(data, game, 2, ""), "app\tfalse\tfalse"));
}

TEST_F(LocalSocial, WithoutAnAppIdTheAlertEndsTheRunWithAFailure)
{
    game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n");
    game.Write("main.lua", "require 'plugin.facebook.v4a'\nprint( 'required' )\n");
    // The loop runs once with an alert answered at 0.5 s and once with no events at all, and both
    // runs must end with a non-zero status.
    for (const char* events : { "0.5 alert 1\n", "" })
    {
        int status = 0;
        const std::string output = Play(data, game, 30, events, &status);
        EXPECT_TRUE(Contains(output, "ERROR: Need Facebook App ID: To develop for Facebook Connect")) << output;
        // The error is printed, yet require returns and the script goes on to print required.
        EXPECT_TRUE(Contains(output, "required")) << output;
        EXPECT_NE(0, status) << events << output;
    }
}

} // namespace
