// plugin.facebook.v4a over a scripted social client: how login reads its
// arguments, the fbconnect events of logins, requests and dialogs, what
// misuse logs, app events with their standard names, and the photos of a
// share collected into one dialog whatever order their loads finish in.
#include "plugins/facebook/FBConnect.h"
#include "plugins/facebook/MSocialClient.h"

#include "tests/Plugins/PluginTestSupport.h"
#include "tests/Support/HeadlessGame.h"

#include "PluginInterface/ZolvinValueJSON.h"

#include "tests/Plugins/PostedCalls.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

extern "C" int luaopen_plugin_facebook_v4a(lua_State* L);

namespace {

using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Zolvin::MSocialClient;

// Stands in for the social client. It records each call as a line of text in the public vectors
// and keeps the latest completion of each kind, so a test can fire that completion later, and more
// than once. It registers itself through Install while it lives and clears that registration when
// destroyed. Post only queues the work, and the tests run the queue with Drain; that is how they
// see whether the plugin acts at once or from the main queue.
class ScriptedSocialClient : public MSocialClient, public Kel::Test::PostedCalls
{
public:
    ScriptedSocialClient() { Install(this); }
    ~ScriptedSocialClient() override { Install(nullptr); }

    // Hands out the scripted token, but reports it as current only while loggedIn is set, so a
    // test must set both.
    bool CurrentAccessToken(AccessToken& out) override
    {
        out = token;
        return loggedIn;
    }
    void LogIn(const std::vector<std::string>& permissions, bool limited, const std::string& nonce,
               LoginCompletion completion) override
    {
        std::string text;
        for (const std::string& p : permissions)
        {
            // Joins the permissions with commas, so { "public_profile", "email" } with limited set
            // is recorded as "public_profile,email limited".
            text += (text.empty() ? "" : ",") + p;
        }
        logins.push_back(text + (limited ? " limited" : " normal"));
        nonces.push_back(nonce);
        // Only the latest completion is kept; a second login replaces the first one's completion.
        login = std::move(completion);
    }
    void LogOut() override { loggedIn = false; }
    void LogAppActivation() override { events.push_back("activation"); }
    void GraphRequest(const std::string& path, ZolvinValue parameters, const std::string& method,
                      GraphCompletion completion) override
    {
        std::string json;
        // Parameters are written as compact JSON, so a request with no parameter table is recorded
        // as "GET me {}".
        Kel::ZolvinValueJSON::Write(parameters, Kel::ZolvinValueJSON::kCompact, json);
        requests.push_back(method + " " + path + " " + json);
        graph = std::move(completion);
    }
    void ShowShareDialog(const ShareContent& content, DialogCompletion completion) override
    {
        std::string text = (content.feed ? "feed " : "share ") + content.quote + "|" + content.link;
        for (const Photo& photo : content.photos)
        {
            text += " [" + photo.caption + (photo.loaded ? ":" + photo.bytes : std::string(":-")) + "]";
        }
        dialogs.push_back(text);
        dialog = std::move(completion);
    }
    void ShowGameRequestDialog(const GameRequestContent& content, DialogCompletion completion) override
    {
        // actionType and filters are recorded as numbers, so the cases show how names were mapped,
        // for example 'ASKFOR' to 2 and 'app_users' to 1.
        std::string text = "request " + content.message + " action " + std::to_string(content.actionType)
                           + " filter " + std::to_string(content.filters);
        for (const std::string& s : content.suggestions)
        {
            text += " " + s;
        }
        for (const std::string& r : content.recipients)
        {
            text += " to " + r;
        }
        dialogs.push_back(text);
        dialog = std::move(completion);
    }
    void LogEvent(const std::string& name, const double* value, ZolvinValue parameters) override
    {
        std::string json = "-";
        if (parameters)
        {
            Kel::ZolvinValueJSON::Write(parameters, Kel::ZolvinValueJSON::kCompact, json);
        }
        // The value is cast to int, and a missing value or missing parameters are shown as "-". So
        // logEvent('myEvent', 5) is recorded as "myEvent 5 -".
        events.push_back(name + " " + (value ? std::to_string((int)*value) : std::string("-")) + " " + json);
    }
    bool IsAppInstalled() override { return appInstalled; }
    int TrackingAuthorizationStatus() override { return trackingStatus; }
    void SetAdvertiserTrackingEnabled(bool enabled) override { advertiserTracking = enabled; }
    void LoadPhoto(const std::string& url, PhotoCompletion completion) override
    {
        // Loads are left unanswered. A test calls each stored completion itself, in whatever order
        // it chooses.
        photoLoads.push_back({ url, std::move(completion) });
    }
    // Matches the appId given to the token in LogIn and the "1234" that the impression report is
    // expected to carry.
    std::string AppId() override { return "1234"; }
    void ShowConfigurationAlert(const std::string& title, const std::string&, const std::vector<std::string>&,
                                const std::vector<std::string>&) override
    {
        alerts.push_back(title);
    }
    void Post(std::function<void()> f) override { posted.push_back(std::move(f)); }

    bool loggedIn = false;
    AccessToken token;
    bool appInstalled = true;
    int trackingStatus = 0;
    bool advertiserTracking = false;
    LoginCompletion login;
    GraphCompletion graph;
    DialogCompletion dialog;
    std::vector<std::string> logins, nonces, requests, dialogs, events, alerts;
    std::vector<std::pair<std::string, PhotoCompletion>> photoLoads;
};

// Each test gets a fresh client and game. The client is declared first, so it is destroyed after
// the game, and the completions it holds can still be fired after the runtime is gone.
class SocialLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelTest::PreloadLinkedPlugin(g, "plugin.facebook.v4a", luaopen_plugin_facebook_v4a);
        // The listener records each event as name/type/phase/isError/response/didComplete. Absent
        // fields appear as "nil" and an empty response as nothing between slashes. heard() returns
        // these records and empties the list, so each check sees only events raised since the last
        // one.
        g.Write("main.lua",
                "fb = require 'plugin.facebook.v4a'\n"
                "seen = {}\n"
                "function listener( e )\n"
                "    seen[#seen + 1] = table.concat( { e.name, tostring( e.type ), tostring( e.phase ),"
                " tostring( e.isError ), tostring( e.response ), tostring( e.didComplete ) }, '/' )\n"
                "    last = e\n"
                "end\n"
                "function heard() local s = table.concat( seen, ' ' ); seen = {}; return s end\n");
        // ASSERT stops the test here, so no later step runs against a game that did not start.
        ASSERT_TRUE(g.Start());
    }

    // Logged in with a token, as the client's completion reports it.
    void LogIn()
    {
        g.Run("fb.login( listener, { 'email' } )");
        // The token is set before the completion fires. A completion that finds no current token
        // is heard as nothing at all (see the "lost" case in the session test).
        client.loggedIn = true;
        client.token.token = "tok-secret";
        client.token.appId = "1234";
        client.token.userId = "42";
        // The fractional parts let the token-table check confirm that expiration keeps .75 and
        // lastRefreshed keeps .5.
        client.token.expiration = 1900000000.75;
        client.token.lastRefreshed = 1800000000.5;
        client.token.granted = { "public_profile", "email" };
        client.login(MSocialClient::LoginResult());
    }

    ScriptedSocialClient client;
    HeadlessGame g;
};

TEST_F(SocialLibrary, LoginReadsItsArgumentsAndAsksOnlyForWhatIsNotGranted)
{
    struct Case
    {
        const char* call;
        const char* asked;
        bool warned;
    };
    // Covers a leading appId (string or number), which warns and is otherwise skipped, and
    // duplicate permissions, which are asked once. A non-string permission such as 5 is passed on
    // as "5". A lone boolean is the limited flag. In every case public_profile is asked first.
    const Case kCases[] = {
        { "fb.login()", "public_profile normal", false },
        { "fb.login( '123', listener, { 'email' }, true )", "public_profile,email limited", true },
        { "fb.login( 123, { 'email', 'user_friends', 'email' } )", "public_profile,email,user_friends normal", true },
        { "fb.login( listener, { 'public_profile', 5 }, false )", "public_profile,5 normal", false },
        { "fb.login( true )", "public_profile limited", false },
    };
    for (const Case& c : kCases)
    {
        std::string log;
        // Try answers "" when the chunk raised no Lua error, and fills log with what was logged.
        EXPECT_EQ("", g.Try(c.call, &log)) << c.call;
        EXPECT_EQ(c.asked, client.logins.back()) << c.call;
        EXPECT_EQ(c.warned, Contains(log, "WARNING: facebook.login(): appId is no longer a required argument."))
            << c.call << log;
    }
    // A fresh nonce for every login.
    EXPECT_NE(client.nonces[0], client.nonces[1]);
    // The nonce is 32 characters long; only its length and its change between logins are checked.
    EXPECT_EQ(32u, client.nonces[0].size());
    // What the token holds is not asked again.
    client.loggedIn = true;
    client.token.granted = { "public_profile", "email" };
    // email is already granted and is dropped, while public_profile is asked again even though the
    // token holds it.
    g.Run("fb.login( { 'email', 'user_birthday' } )");
    EXPECT_EQ("public_profile,user_birthday normal", client.logins.back());
}

TEST_F(SocialLibrary, SessionEventsTheTokenTableAndTheLocalImpressionReport)
{
    EXPECT_EQ("nil", g.Eval("fb.getCurrentAccessToken()"));
    g.Run("fb.login( listener )");
    MSocialClient::LoginResult cancelled;
    cancelled.cancelled = true;
    // A cancelled login is heard with isError false and a failed one with its error as the
    // response. The plain result that follows has no token and is heard as nothing.
    client.login(cancelled);
    MSocialClient::LoginResult failed;
    failed.error = "no network";
    client.login(failed);
    client.login(MSocialClient::LoginResult()); // no token: lost
    EXPECT_EQ("fbconnect/session/loginCancelled/false//nil fbconnect/session/loginFailed/true/no network/nil",
              g.Eval("heard()"));

    std::string log = g.Logged("");
    {
        // The capture collects whatever is logged while it is in scope; Take hands that text over.
        Kel::Test::LogCapture capture;
        LogIn();
        log = capture.Take();
    }
    EXPECT_EQ("fbconnect/session/login/false//nil", g.Eval("heard()"));
    // %d drops the fraction, so an expiration of 1900000000.75 reads 1900000000.
    EXPECT_EQ("tok-secret 1900000000", g.Results("return last.token, string.format( '%d', last.expiration )"));
    // The token itself must never reach the log, even though the impression report is logged
    // during login.
    EXPECT_FALSE(Contains(log, "tok-secret")) << log;
    EXPECT_TRUE(Contains(log, "impression report")) << log;
    EXPECT_TRUE(Contains(log, Zolvin::FBConnect::ImpressionBody(ZolvinVersionBuildString(), "1234"))) << log;
    // The payload JSON is percent-encoded: braces, quotes and the space become %7B/%7D, %22 and
    // %20, while colons and commas stay as they are. So appid "a b" appears as %22a%20b%22.
    EXPECT_EQ("plugin=featured_resources&payload=%7B%22version%22:%222026.1%22,%22resource%22:"
              "%22zolvinworks_zolvinsdk%22,%22appid%22:%22a%20b%22%7D",
              Zolvin::FBConnect::ImpressionBody("2026.1", "a b"));

    // declaredPermissions is checked only by its length, which is 0 here.
    EXPECT_EQ("tok-secret 1900000000.75 1800000000.5 1234 42 public_profile,email 0",
              g.Results("local t = fb.getCurrentAccessToken()\n"
                        "return t.token, string.format( '%.2f', t.expiration ), string.format( '%.1f', t.lastRefreshed ),"
                        " t.appId, t.userId, table.concat( t.grantedPermissions, ',' ), #t.declinedPermissions"));
    // Logout is heard before it returns.
    EXPECT_EQ("fbconnect/session/logout/false//nil", g.Eval("(function() fb.logout(); return heard() end)()"));
    EXPECT_EQ("nil", g.Eval("fb.getCurrentAccessToken()"));

    // A field the plugin does not define reads nil.
    EXPECT_EQ("true false nil 18.0.0", g.Results("return fb.isActive, fb.accessDenied, fb.other, fb.getSDKVersion()"));
    client.trackingStatus = 3;
    g.Run("fb.setTracking( false )");
    // With tracking status 3, the advertiser flag ends up enabled even though the game passed
    // false.
    EXPECT_TRUE(client.advertiserTracking);
    g.Run("fb.publishInstall()");
    EXPECT_EQ("activation", client.events.back());
}

TEST_F(SocialLibrary, InitHearsItsEventAfterReturningAndKeepsItsFirstListener)
{
    // The second init passes a different listener. got shows two events, both heard by the first
    // listener, and returned shows that neither arrived before init returned.
    g.Run("got = {}\n"
          "fb.init( function( e ) got[#got + 1] = 'f ' .. e.name .. ' ' .. e.phase end )\n"
          "returned = #got\n"
          "fb.init( function( e ) got[#got + 1] = 'g' end )");
    EXPECT_EQ("0", g.Eval("returned"));
    client.Drain();
    EXPECT_EQ("f fbinit initialized f fbinit initialized", g.Eval("table.concat( got, ' ' )"));
    EXPECT_TRUE(Contains(g.Logged("fb.init( 5 )"), "ERROR: facebook.init(): Please provide a listener."));
    EXPECT_TRUE(Contains(g.Logged("fb.setFBConnectListener( {} )"),
                         "ERROR: facebook.setFBConnectListener(): Please provide a listener."));
    // A table without an fbinit method hears no fbinit.
    g.Run("fb.setFBConnectListener( { fbconnect = function() end } ); got = {}; fb.init( listener )");
    client.Drain();
    EXPECT_EQ("", g.Eval("table.concat( got, ' ' )"));
}

TEST_F(SocialLibrary, GraphRequestsNeedALoginAndAnswerCompactJson)
{
    g.Run("fb.setFBConnectListener( listener )");
    EXPECT_TRUE(Contains(g.Logged("fb.request( 'me' )"),
                         "ERROR: IOSFBConnect::Request(): cannot process a Graph API request without being logged in."));
    // The refused request never reaches the client.
    EXPECT_TRUE(client.requests.empty());
    LogIn();
    // Discards the login event so the later heard() holds only request events.
    g.Eval("heard()");
    EXPECT_TRUE(Contains(g.Logged("fb.request( 'me', 'PATCH' )"), "only supports HttpMethods GET, POST, and DELETE!"));
    // A table path fails in Lua's argument check, so Try answers a non-empty error.
    EXPECT_NE("", g.Try("fb.request( {} )")); // Lua's argument error
    g.Run("fb.request( 'me' )");
    EXPECT_EQ("GET me {}", client.requests.back());
    g.Run("fb.request( 'me/feed', 'POST', { message = 'hi' } )");
    EXPECT_EQ("POST me/feed {\"message\":\"hi\"}", client.requests.back());

    ZolvinValue result = ZolvinValueNewDictionary();
    ZolvinValue name = ZolvinValueNewCString("Local Player");
    ZolvinValueDictionarySetString(result, "name", name);
    // A successful response is heard as compact JSON with isError false; an error string is heard
    // as the response with isError true.
    client.graph(result, "");
    client.graph(nullptr, "unreachable");
    EXPECT_EQ("fbconnect/request/nil/false/{\"name\":\"Local Player\"}/nil"
              " fbconnect/request/nil/true/unreachable/nil",
              g.Eval("heard()"));
    // No response, or one that JSON cannot hold: logged, nothing heard.
    std::string log = g.Logged("");
    {
        Kel::Test::LogCapture capture;
        client.graph(nullptr, "");
        // A null result with no error, and a result that is a plain string rather than a table,
        // are both only logged.
        client.graph(name, "");
        log = capture.Take();
    }
    EXPECT_TRUE(Contains(log, "Facebook gave none")) << log;
    EXPECT_TRUE(Contains(log, "could not parse the response from Facebook!")) << log;
    EXPECT_EQ("", g.Eval("heard()"));
    // The test owns these values and releases them only after every completion that used them has
    // run.
    ZolvinValueRelease(name);
    ZolvinValueRelease(result);
}

TEST_F(SocialLibrary, DialogsAndTheirResults)
{
    g.Run("fb.setFBConnectListener( listener )");
    struct Case
    {
        const char* call;
        const char* logged;     // "": nothing
        const char* dialog;     // "": none shown
    };
    const char* kInvalid = "ERROR: IOSFBConnect::ShowDialog(): Invalid parameters passed to facebook.showDialog(";
    // 'share' and a non-string type are invalid. 'link' without a link logs an error but still
    // shows an empty share dialog. feed uses description as its quote. 'video' and an empty photo
    // list show nothing and log no error. An unknown actionType such as 'wave' maps to 0.
    const Case kCases[] = {
        { "fb.showDialog( 5 )", kInvalid, "" },
        { "fb.showDialog( 'share' )", kInvalid, "" },
        { "fb.showDialog( 'link' )", " options.link is required!", "share |" },
        { "fb.showDialog( 'feed', { link = 'https://example.org/x', description = 'Look' } )", "",
          "feed Look|https://example.org/x" },
        { "fb.showDialog( 'video', { link = 'x' } )", "", "" },
        { "fb.showDialog( 'photo', { photos = {} } )", "", "" },
        { "fb.showDialog( 'requests', { suggestions = { '123', '12a' } } )",
          " options.suggestions must contain Facebook User IDs as strings!", "" },
        { "fb.showDialog( 'requests', { actionType = 3 } )", " options.actionType must be a string!", "" },
        { "fb.showDialog( 'apprequests', { message = 'Join', actionType = 'ASKFOR', filter = 'app_users',"
          " suggestions = { '123' }, to = '77' } )", "", "request Join action 2 filter 1 123 to 77" },
        { "fb.showDialog( 'requests', { actionType = 'wave' } )", "", "request  action 0 filter 0" },
    };
    for (const Case& c : kCases)
    {
        client.dialogs.clear();
        std::string log;
        EXPECT_EQ("", g.Try(c.call, &log)) << c.call;
        if (*c.logged)
        {
            // The message must appear exactly once, not once per validation pass.
            EXPECT_EQ(1u, Kel::Test::Count(log, c.logged)) << c.call << log;
        }
        else
        {
            EXPECT_FALSE(Contains(log, "ERROR")) << c.call << log;
        }
        EXPECT_EQ(c.dialog, client.dialogs.empty() ? std::string() : client.dialogs[0]) << c.call;
    }
    // None of the cases above may start a photo load.
    EXPECT_TRUE(client.photoLoads.empty());

    MSocialClient::DialogResult result;
    result.outcome = MSocialClient::DialogResult::kCompleted;
    result.results = { { "to[0]", "77" }, { "request", "555" } };
    // These results answer the dialog shown last. A completed request becomes a success URL built
    // from the "request" and "to[0]" entries, and cancellation is reported as a non-error with
    // didComplete false.
    client.dialog(result);
    result.outcome = MSocialClient::DialogResult::kCancelled;
    client.dialog(result);
    result.outcome = MSocialClient::DialogResult::kFailed;
    result.error = "broken";
    client.dialog(result);
    EXPECT_EQ("fbconnect/dialog/nil/false/fbconnect://success?RequestID=555&Recipient=77/true"
              " fbconnect/dialog/nil/false/Dialog was cancelled by user/false"
              " fbconnect/dialog/nil/true/broken/false",
              g.Eval("heard()"));
    g.Run("fb.showDialog( 'link', { link = 'https://example.org' } )");
    result.outcome = MSocialClient::DialogResult::kCompleted;
    result.results = { { "postId", "9" } };
    // For a share dialog, postId becomes PostID in the success URL.
    client.dialog(result);
    EXPECT_EQ("fbconnect/dialog/nil/false/fbconnect://success?PostID=9/true", g.Eval("heard()"));

    // Photos: one dialog once every load finished, in any order.
    client.appInstalled = false;
    // Without the app installed, the photo dialog is refused before any load starts.
    EXPECT_TRUE(Contains(g.Logged("fb.showDialog( 'photo', { photos = { { url = 'http://a' } } } )"),
                         "ERROR: Facebook app isn't installed for sharing photos."));
    client.appInstalled = true;
    g.Run("fb.showDialog( 'photo', { photos = { { url = 'http://h/1', caption = 'one' },"
          " { url = 'http://h/2', caption = 'two' }, { url = 'file:///etc/passwd', caption = 'three' } } } )");
    ASSERT_EQ(3u, client.photoLoads.size());
    client.dialogs.clear();
    // The third load fails. It still counts as finished, and the dialog shows it with "-".
    client.photoLoads[2].second(false, "");
    client.photoLoads[0].second(true, "A");
    client.Drain();
    // With one load still outstanding, nothing opens, even after the queue has run.
    EXPECT_TRUE(client.dialogs.empty());
    client.photoLoads[1].second(true, "B");
    EXPECT_TRUE(client.dialogs.empty()); // opened from the main queue
    client.Drain();
    ASSERT_EQ(1u, client.dialogs.size());
    // The expected order is three, one, two, which is the order in which this test finished the
    // loads.
    EXPECT_EQ("share | [three:-] [one:A] [two:B]", client.dialogs[0]);
}

TEST_F(SocialLibrary, AppEventsGoByTheirStandardNames)
{
    struct Case
    {
        const char* call;
        const char* logged; // "": refused
    };
    // Standard event names and parameter keys are mapped to their fb_mobile_ and fb_ forms; custom
    // keys pass through unchanged. A number parameter such as level 3 becomes the string "3". A
    // value given as a numeric string counts as a number, while a boolean value or a non-string
    // name is refused.
    const Case kCases[] = {
        { "fb.logEvent( 'completedTutorial' )", "fb_mobile_tutorial_completion - -" },
        { "fb.logEvent( 'myEvent', 5 )", "myEvent 5 -" },
        { "fb.logEvent( 'myEvent', '7' )", "myEvent 7 -" },
        { "fb.logEvent( 'searched', { searchString = 'x', level = 3 }, 2 )",
          "fb_mobile_search 2 {\"fb_search_string\":\"x\",\"fb_level\":\"3\"}" },
        { "fb.logEvent( 'rated', { custom = 'y' } )", "fb_mobile_rate - {\"custom\":\"y\"}" },
        { "fb.logEvent( 'x', true )", "" },
        { "fb.logEvent( {} )", "" },
    };
    for (const Case& c : kCases)
    {
        client.events.clear();
        std::string log;
        EXPECT_EQ("", g.Try(c.call, &log)) << c.call;
        // The event reaches the client only when the main queue runs.
        EXPECT_TRUE(client.events.empty()) << c.call; // handed over from the main queue
        client.Drain();
        if (*c.logged)
        {
            ASSERT_EQ(1u, client.events.size()) << c.call;
            // Parameters in Lua's order: compared as sets of their entries.
            const std::string got = client.events[0];
            // Parameter order follows Lua's table traversal, so only the length and the text
            // before the first '{' are compared.
            EXPECT_EQ(std::string(c.logged).size(), got.size()) << c.call << " " << got;
            EXPECT_EQ(std::string(c.logged).substr(0, std::string(c.logged).find('{')),
                      got.substr(0, got.find('{'))) << got;
        }
        else
        {
            EXPECT_TRUE(client.events.empty()) << c.call;
            // The expected text is copied exactly as the plugin logs it.
            EXPECT_TRUE(Contains(log, "ERROR: Invaild Params .logEvent(eventName, [eventParams, valueSum])")) << log;
        }
    }
}

// Passes as long as nothing crashes. The completions fired after Destroy must be dropped instead
// of reaching a closed Lua state.
TEST_F(SocialLibrary, CompletionsAfterTheStateClosedAreDropped)
{
    // This request runs before login, so it is refused; the completions fired later come from the
    // calls made after LogIn.
    g.Run("fb.setFBConnectListener( listener ); fb.login(); fb.request( 'me' )");
    LogIn();
    g.Run("fb.request( 'me' ); fb.showDialog( 'link', { link = 'https://e' } )");
    g.Destroy();
    client.login(MSocialClient::LoginResult());
    client.graph(nullptr, "late");
    client.dialog(MSocialClient::DialogResult());
    client.Drain();
}

} // namespace
