// Native web views and the web popup through the application platform with
// the real runtime, on an X server of the test's own (Xvfb) and pages from a
// small HTTP server of the test's own on 127.0.0.1: the urlRequest events a
// game gets for each kind of navigation and for failures, the base folder
// rule for files, cookies, the page's pixels on screen, the loading cover,
// the wheel, a finger's taps and drags, and the bounce past the page's edge,
// the idle view's redraw rule, and the popup's callback rules and fades.

#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/VirtualDisplay.h"

#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/IPhoneNativeWebView.h"
#include "platform/ios/IPhoneWebPopup.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitWebView.h"

#include "Runtime/Runtime.h"
#include "Native/PlatformDisplayObject.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

// One X server for the whole program: GTK keeps its connection to the
// display it started on, so the server lives until the program ends.
Kel::Test::VirtualDisplay& SharedXServer()
{
    static Kel::Test::VirtualDisplay sServer;
    return sServer;
}

// The pages' server: files of its folder, every request logged with the
// cookies it carried; /a.html sets a cookie; pages under /slow arrive after
// two seconds and a half.
const char kServer[] = R"(
import os, sys, time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
folder, portfile = sys.argv[1], sys.argv[2]
class Handler(SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=folder, **k)
    def log_message(self, *a):
        pass
    def note(self):
        with open(portfile + ".log", "a") as log:
            log.write("%s %s cookie=%s\n" % (self.command, self.path.split("?")[0], self.headers.get("Cookie") or ""))
    def end_headers(self):
        if self.path.startswith("/a.html"):
            self.send_header("Set-Cookie", "flavour=plum; Path=/")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()
    def do_GET(self):
        self.note()
        if self.path.startswith("/slow"):
            time.sleep(2.5)
        super().do_GET()
    def do_POST(self):
        self.note()
        n = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(n)
        body = b"<html><body style='background:#00ff00'>posted</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
s = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(s.server_address[1]))
os.rename(portfile + ".tmp", portfile)
s.serve_forever()
)";

const char kPageStyle[] = "<style>html,body{margin:0;height:100%}a{display:block;width:100%;height:100%}</style>";

class PageServer
{
public:
    PageServer()
    {
        fFolder.Write("server.py", kServer);
        fFolder.Write("a.html", std::string("<html><head>") + kPageStyle
                                        + "</head><body style='background:#ff0000'>"
                                          "<a href='b.html'>&nbsp;</a></body></html>");
        fFolder.Write("b.html", "<html><body style='background:#0000ff'>b</body></html>");
        fFolder.Write("form.html", "<html><body onload='document.forms[0].submit()'>"
                                       "<form method='post' action='posted'><input name='q' value='1'></form>"
                                       "</body></html>");
        fFolder.Write("cookies.html", "<html><body>c</body></html>");
        fFolder.Write("slow.html", "<html><body style='background:#00ff00'>slow</body></html>");
        // 3000 pixels tall: red at the top, green at the bottom, blue between.
        fFolder.Write("tall.html", "<html><head><style>html,body{margin:0;background:#0000ff}"
                                   "div{height:100px}</style></head><body>"
                                   "<div style='background:#ff0000'></div><div style='height:2800px'></div>"
                                   "<div style='background:#00ff00'></div></body></html>");
        // The same 3000 pixels with a link from 300 to 400 down the page; it
        // reports where it is scrolled to as its fragment ("#y150").
        fFolder.Write("scroll.html", "<html><head><style>html,body{margin:0;background:#0000ff}"
                                     "div,a{display:block;height:100px}</style>"
                                     "<script>onscroll=function(){location.hash='y'+Math.round(scrollY)}</script>"
                                     "</head><body><div style='background:#ff0000'></div><div></div><div></div>"
                                     "<a href='b.html'>&nbsp;</a><div style='height:2500px'></div>"
                                     "<div style='background:#00ff00'></div></body></html>");
        const std::string portFile = fFolder.Path() + "/port";
        fLog = portFile + ".log";
        fPid = fork();
        if (0 == fPid)
        {
            execlp("python3", "python3", (fFolder.Path() + "/server.py").c_str(), fFolder.Path().c_str(),
                   portFile.c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(portFile);
            std::getline(in, port);
            if (port.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    }
    ~PageServer()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port + "/" + path; }
    std::string Log() const
    {
        std::ifstream in(fLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string port;

private:
    GameFolder fFolder;
    std::string fLog;
    pid_t fPid = -1;
};

const char kPrelude[] = R"(
EVENTS = {}
function add( text ) EVENTS[#EVENTS + 1] = text end
function record( e )
    local url = e.url and e.url:gsub( "^http://127%.0%.0%.1:%d+/", "/" ) or "-"
    if e.errorCode then
        add( string.format( "error %s %s", url, tostring( e.errorCode ) ) )
        LASTERROR = e.errorMessage
    else
        add( string.format( "%s %s", tostring( e.type ), url ) )
    end
end
-- Where the page last said it was scrolled to.
function scrolled()
    local y = 0
    for _, t in ipairs( EVENTS ) do y = tonumber( t:match( "#y(%d+)$" ) ) or y end
    return y
end
function count( text )
    local n = 0
    for _, t in ipairs( EVENTS ) do if t == text then n = n + 1 end end
    return n
end
)";

class NativeWebViewTest : public HostTest
{
protected:
    void SetUp() override
    {
        if (!SharedXServer().IsRunning())
        {
            GTEST_SKIP() << "Xvfb did not start";
        }
        // The game's own view stays off screen; only the pages use the display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        fGame.Write("main.lua", kPrelude);
        fGame.Write("inside.html", "<html><body style='background:#00ffff'>in</body></html>");
        Launch(fGame.Path());
        RunFor(0.05);
        setenv("DISPLAY", SharedXServer().Display().c_str(), 1);
    }

    // Runs frames in real time (the page loads in processes of its own)
    // until the Lua condition holds; whether it did within the time.
    bool WaitFor(const std::string& condition, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
        while (std::chrono::steady_clock::now() < end)
        {
            RunFor(0.02);
            if ("" == Lua("assert( " + condition + " )"))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Runs frames in real time for a while.
    void Settle(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
        while (std::chrono::steady_clock::now() < end)
        {
            RunFor(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs frames until the screen's pixel is within 3 of the colour in
    // every channel; whether it was within the time.
    bool WaitForPixel(int x, int y, uint32_t colour, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
        while (std::chrono::steady_clock::now() < end)
        {
            RunFor(0.01);
            if (Near(ScreenPixel(x, y), colour))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    static bool Near(uint32_t a, uint32_t b)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            if (std::abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > 3)
            {
                return false;
            }
        }
        return true;
    }

    // Every channel strictly between the two colours' (a fade's middle).
    static bool Between(uint32_t c, uint32_t a, uint32_t b)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int v = (c >> shift) & 0xff, x = (a >> shift) & 0xff, y = (b >> shift) & 0xff;
            if (x != y && !(v > std::min(x, y) + 3 && v < std::max(x, y) - 3))
            {
                return false;
            }
        }
        return true;
    }

    // The native web view that the Lua global holds.
    Kel::IPhoneNativeWebView* WebView(const char* global)
    {
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, global);
        Kel::PlatformDisplayObject* object = Kel::PlatformDisplayObject::ToNativeObject(
            L, -1, &Kel::PlatformDisplayObject::GetWebViewObjectProxyVTable());
        lua_pop(L, 1);
        return dynamic_cast<Kel::IPhoneNativeWebView*>(object);
    }

    // Where the page last said it was scrolled to (scroll.html).
    int Scrolled()
    {
        lua_State* L = fView->GetRuntime()->L();
        EXPECT_EQ("", Lua("SCROLLED = scrolled()"));
        lua_getglobal(L, "SCROLLED");
        const int y = (int)lua_tonumber(L, -1);
        lua_pop(L, 1);
        return y;
    }

    std::string Joined()
    {
        std::string out;
        for (const std::string& e : Events())
        {
            out += e + "\n";
        }
        return out;
    }

    GameFolder fGame;
    PageServer fServer;
};

} // namespace

TEST_F(NativeWebViewTest, WithoutADisplayNoWebViewIsMadeAndThePopupWarns)
{
    if (Kel::KitWebView::HasStarted())
    {
        GTEST_SKIP() << "GTK already started on a display in this program";
    }
    unsetenv("DISPLAY");
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    EXPECT_EQ("", Lua("assert( select( '#', native.newWebView( 160, 240, 320, 480 ) ) == 0 )\n"
                      "native.showWebPopup( 'http://127.0.0.1:1/' )"));
    EXPECT_NE(std::string::npos, log->Take().find("WARNING: native.showWebPopup() needs a display"));
    setenv("DISPLAY", SharedXServer().Display().c_str(), 1);
}

TEST_F(NativeWebViewTest, NavigationsReachTheListenerWithTheirTypesAndThePageShows)
{
    ASSERT_FALSE(fServer.port.empty());
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 ); assert( W )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "assert( W:back() == false and W.canGoBack == false )\n"
                      "W:request( '" + fServer.Url("a.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /a.html' ) == 1")) << Joined();
    EXPECT_EQ((Strings{ "other /a.html", "loaded /a.html" }), Events());
    // The page's red fills the view on screen.
    ASSERT_TRUE(WaitFor("true", 0.5));
    for (int i = 0; i < 200 && 0xff0000u != ScreenPixel(160, 240); ++i)
    {
        Settle(0.05);
    }
    EXPECT_EQ(0xff0000u, ScreenPixel(160, 240));

    // A click on the link.
    Replay("0.0 click 160 240\n");
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    for (int i = 0; i < 200 && 0x0000ffu != ScreenPixel(160, 240); ++i)
    {
        Settle(0.05);
    }
    EXPECT_EQ(0x0000ffu, ScreenPixel(160, 240));

    ASSERT_EQ("", Lua("assert( W.canGoBack ); EVENTS = {}; assert( W:back() == true )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /a.html' ) == 1")) << Joined();
    ASSERT_EQ("", Lua("EVENTS = {}; W:reload()"));
    ASSERT_TRUE(WaitFor("count( 'loaded /a.html' ) == 1")) << Joined();
    ASSERT_EQ("", Lua("EVENTS = {}; W:request( '" + fServer.Url("form.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'form /posted' ) == 1")) << Joined();
    Settle(0.3);
    const Strings events = Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ("other /form.html", events[0]);
    EXPECT_EQ("loaded /form.html", events[1]);
    EXPECT_EQ("form /posted", events[2]);
}

TEST_F(NativeWebViewTest, HistoryAndReloadHaveTheirTypes)
{
    ASSERT_FALSE(fServer.port.empty());
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( '" + fServer.Url("b.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    ASSERT_EQ("", Lua("W:request( '" + fServer.Url("cookies.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /cookies.html' ) == 1")) << Joined();
    ASSERT_EQ("", Lua("EVENTS = {}; W:back()"));
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    EXPECT_EQ("history /b.html", Events().at(0));
    ASSERT_EQ("", Lua("EVENTS = {}; W:reload()"));
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    EXPECT_EQ("reload /b.html", Events().at(0));

    // A listener may remove the view while the page reports to it.
    ASSERT_EQ("", Lua("W:addEventListener( 'urlRequest', function( e ) if e.type == 'other' then W:removeSelf(); "
                      "W = nil; GONE = true end end )\n"
                      "W:request( '" + fServer.Url("a.html") + "' )"));
    ASSERT_TRUE(WaitFor("GONE == true")) << Joined();
    Settle(0.5);
    EXPECT_EQ("", Lua("collectgarbage(); assert( W == nil )"));
}

TEST_F(NativeWebViewTest, FailuresAndTheBaseFolderRule)
{
    ASSERT_FALSE(fServer.port.empty());
    // A port nobody listens on: the connection is refused before any page.
    int refused = 0;
    {
        PageServer gone;
        refused = atoi(gone.port.c_str());
    }
    ASSERT_GT(refused, 0);
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( 'http://127.0.0.1:" + std::to_string(refused) + "/x.html' )"));
    ASSERT_TRUE(WaitFor("#EVENTS >= 2 and EVENTS[2]:match( '^error ' )")) << Joined();
    EXPECT_EQ("", Lua("assert( type( LASTERROR ) == 'string' and #LASTERROR > 0, tostring( LASTERROR ) )"));

    // A relative URL with a folder as base loads from that folder; a file
    // outside it is refused.
    ASSERT_EQ("", Lua("EVENTS = {}; W:request( 'inside.html', system.ResourceDirectory )"));
    ASSERT_TRUE(WaitFor("#EVENTS >= 2")) << Joined();
    EXPECT_EQ("", Lua("assert( EVENTS[2]:match( '^loaded file://.*/inside%.html$' ), EVENTS[2] )"));
    ASSERT_EQ("", Lua("EVENTS = {}; W:request( '../outside.html', system.ResourceDirectory )"));
    ASSERT_TRUE(WaitFor("#EVENTS >= 1")) << Joined();
    Settle(0.3);
    EXPECT_EQ("", Lua("assert( EVENTS[#EVENTS]:match( '^error file://.*/outside%.html %-1102$' ), EVENTS[#EVENTS] )"))
        << Joined();
    EXPECT_EQ("", Lua("for _, e in ipairs( EVENTS ) do assert( not e:match( '^loaded' ), e ) end")) << Joined();
}

// Pages of the game's folder follow links to their own anchors and send
// GET forms (the query and the fragment are no part of the file's name); a
// file that is not there fails as the load reports it, and a port the
// browser will not use fails too, with no blank page reported as loaded.
TEST_F(NativeWebViewTest, LocalAnchorsAndFormsLoadAndMissingFilesAndRefusedPortsFail)
{
    fGame.Write("anchors.html", std::string("<html><head>") + kPageStyle
                                    + "</head><body style='background:#00ffff'><a href='#part'>&nbsp;</a>"
                                      "<div id='part'>p</div></body></html>");
    fGame.Write("get.html", "<html><body onload='document.forms[0].submit()'>"
                            "<form method='get' action='result.html'><input name='q' value='1'></form>"
                            "</body></html>");
    fGame.Write("result.html", "<html><body style='background:#00ff00'>r</body></html>");
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( 'anchors.html', system.ResourceDirectory )"));
    ASSERT_TRUE(WaitFor("#EVENTS >= 2")) << Joined();
    ASSERT_TRUE(WaitForPixel(160, 240, 0x00ffff)) << std::hex << ScreenPixel(160, 240);
    Replay("0.0 click 160 240\n");
    ASSERT_TRUE(WaitFor("#EVENTS >= 3")) << Joined();
    Settle(0.3);
    EXPECT_EQ("", Lua("assert( EVENTS[3]:match( '^link file://.*/anchors%.html#part$' ), EVENTS[3] )")) << Joined();

    ASSERT_EQ("", Lua("EVENTS = {}; W:request( 'get.html', system.ResourceDirectory )"));
    ASSERT_TRUE(WaitFor("#EVENTS >= 3")) << Joined();
    EXPECT_EQ("", Lua("assert( EVENTS[3]:match( '^form file://.*/result%.html%?q=1$' ), EVENTS[3] )")) << Joined();
    EXPECT_TRUE(WaitForPixel(160, 240, 0x00ff00)) << std::hex << ScreenPixel(160, 240);
    Settle(0.3);
    EXPECT_EQ("", Lua("for _, e in ipairs( EVENTS ) do assert( not e:match( '^error' ), e ) end")) << Joined();

    const struct
    {
        const char* request;
        const char* failure; // the error event's URL and code, as a pattern
    } failures[] = {
        { "W:request( 'missing.html', system.ResourceDirectory )", "^error file://.*/missing%.html 1$" },
        { "W:request( 'http://127.0.0.1:25/x.html' )", "^error /x%.html 103$" },
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.request);
        ASSERT_EQ("", Lua(std::string("EVENTS = {}; LASTERROR = nil; ") + f.request));
        ASSERT_TRUE(WaitFor("#EVENTS >= 2")) << Joined();
        Settle(0.5);
        EXPECT_EQ("", Lua(std::string("assert( #EVENTS == 2 and EVENTS[2]:match( '") + f.failure + "' ) )")) << Joined();
        EXPECT_EQ("", Lua("assert( type( LASTERROR ) == 'string' and #LASTERROR > 0 )"));
    }
}

TEST_F(NativeWebViewTest, CookiesBackgroundAndSettings)
{
    ASSERT_FALSE(fServer.port.empty());
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "assert( W.hasBackground == true ); W.hasBackground = false; assert( W.hasBackground == false )\n"
                      "assert( W:getNativeProperty( 'enable-javascript' ) == true )\n"
                      "W:setNativeProperty( 'default-font-size', 21 )\n"
                      "assert( W:getNativeProperty( 'default-font-size' ) == 21 )\n"
                      "W:request( '" + fServer.Url("a.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /a.html' ) == 1")) << Joined();
    ASSERT_EQ("", Lua("W:request( '" + fServer.Url("cookies.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /cookies.html' ) == 1")) << Joined();
    EXPECT_NE(std::string::npos, fServer.Log().find("GET /cookies.html cookie=flavour=plum\n")) << fServer.Log();

    ASSERT_EQ("", Lua("W:deleteCookies()"));
    Settle(1.0);
    ASSERT_EQ("", Lua("EVENTS = {}; W:request( '" + fServer.Url("b.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    EXPECT_NE(std::string::npos, fServer.Log().find("GET /b.html cookie=\n")) << fServer.Log();
}

// A native-property function given an object first acts on that object,
// whichever object it was read from; given the key first, on its own.
TEST_F(NativeWebViewTest, NativePropertyFunctionsActOnTheObjectTheyAreGiven)
{
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    ASSERT_EQ("", Lua(R"(
A = native.newWebView( 80, 120, 100, 100 )
B = native.newWebView( 240, 360, 100, 100 )
R = display.newRect( 10, 10, 10, 10 )
local size = 'default-font-size'
A:setNativeProperty( size, 11 ); B:setNativeProperty( size, 12 )
RESULTS = {}
local function note( ... ) RESULTS[#RESULTS + 1] = select( '#', ... ) .. ':' .. table.concat( { tostring( ( ... ) ) } ) end
note( A.getNativeProperty( B, size ) )
note( A.getNativeProperty( size ) )
note( A.setNativeProperty( B, size, 22 ) )
note( B:getNativeProperty( size ) )
note( A:getNativeProperty( size ) )
note( A.setNativeProperty( size, 13 ) )
note( B.getNativeProperty( A, size ) )
note( A.getNativeProperty( R, size ) )
note( A.setNativeProperty( R, size, 5 ) )
note( A:getNativeProperty( size ) )
)"));
    EXPECT_EQ("", Lua("local got = table.concat( RESULTS, ' ' )\n"
                      "assert( got == '1:12 1:11 1:true 1:22 1:11 1:true 1:13 0:nil 1:false 1:13', got )"));
    const std::string logged = log->Take();
    EXPECT_NE(std::string::npos, logged.find("WARNING: [object.getNativeProperty()] The native object does not "
                                             "support the key (default-font-size) on this platform."))
        << logged;
}

TEST_F(NativeWebViewTest, APopupWhoseCallbackDeclinesALinkClosesAndCancelsIt)
{
    ASSERT_FALSE(fServer.port.empty());
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    ASSERT_EQ("", Lua("assert( native.cancelWebPopup() == false )\n"
                      "native.showWebPopup( '" + fServer.Url("a.html") + "', { urlRequest = function( e )\n"
                      "    record( e ); native.showWebPopup( 'x' ); CANCELLED = native.cancelWebPopup()\n"
                      "    return false\n"
                      "end } )"));
    auto* platform = static_cast<const Kel::IPhoneAppPlatform*>(&fView->GetRuntime()->GetPlatform());
    auto* popup = static_cast<Kel::IPhoneWebPopup*>(platform->GetWebPopup());
    ASSERT_TRUE(popup && popup->IsOpen());
    // Empty bounds: the whole view.
    EXPECT_EQ(0.f, popup->GetOverlay()->X());
    EXPECT_EQ(320.f, popup->GetOverlay()->Width());
    EXPECT_EQ(480.f, popup->GetOverlay()->Height());
    ASSERT_TRUE(WaitFor("true", 0.2));
    for (int i = 0; i < 600 && 0xff0000u != ScreenPixel(100, 100); ++i)
    {
        Settle(0.05);
    }
    EXPECT_EQ(0xff0000u, ScreenPixel(100, 100));
    Replay("0.0 click 100 100\n");
    ASSERT_TRUE(WaitFor("count( 'nil /b.html' ) == 1")) << Joined();
    Settle(1.0);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ("", Lua("assert( CANCELLED == nil )"));
    const std::string text = log->Take();
    EXPECT_NE(std::string::npos, text.find("ERROR: Cannot call native.showWebPopup() from another native.showWebPopup()"))
        << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: Cannot call native.cancelWebPopup() from native.showWebPopup() listener"))
        << text;
    // The link was never followed, and the callback is gone.
    EXPECT_EQ(std::string::npos, fServer.Log().find("GET /b.html")) << fServer.Log();
    EXPECT_EQ((Strings{ "nil /b.html" }), Events());
    EXPECT_EQ("", Lua("assert( native.cancelWebPopup() == false )"));

    // Framed and open: cancel answers true.
    ASSERT_EQ("", Lua("native.showWebPopup( 10, 20, 100, 50, '" + fServer.Url("b.html") + "' )"));
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(10.f, popup->GetOverlay()->X());
    EXPECT_EQ(100.f, popup->GetOverlay()->Width());
    EXPECT_EQ("", Lua("assert( native.cancelWebPopup() == true ); assert( native.cancelWebPopup() == false )"));
}


TEST_F(NativeWebViewTest, ALoadingCoverHidesThePageUntilItHasLoadedFailedOrStopped)
{
    ASSERT_FALSE(fServer.port.empty());
    const uint32_t grey = 0x808080u, green = 0x00ff00u;
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( '" + fServer.Url("slow.html") + "' )"));
    // Grey while the page is on its way, with the indicator spinning at the
    // centre: white spokes, not the same picture a quarter of a second on.
    ASSERT_TRUE(WaitForPixel(40, 40, grey, 1.0));
    auto spinner = [this] {
        std::vector<uint32_t> box;
        for (int y = 222; y <= 258; y += 2)
        {
            for (int x = 142; x <= 178; x += 2)
            {
                box.push_back(ScreenPixel(x, y));
            }
        }
        return box;
    };
    std::vector<uint32_t> first;
    for (int i = 0; i < 200 && first.end() == std::find(first.begin(), first.end(), 0xffffffu); ++i)
    {
        RunFor(0.01); // the indicator spins once the request has gone out
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        first = spinner();
    }
    EXPECT_NE(first.end(), std::find(first.begin(), first.end(), 0xffffffu));
    RunFor(0.25);
    EXPECT_NE(first, spinner());
    EXPECT_TRUE(Near(ScreenPixel(40, 40), grey));

    // Loaded: the cover fades out over 0.3 s.
    ASSERT_TRUE(WaitFor("count( 'loaded /slow.html' ) == 1")) << Joined();
    RunFor(0.1);
    EXPECT_FALSE(Near(ScreenPixel(40, 40), grey));
    ASSERT_TRUE(WaitForPixel(40, 40, green)) << std::hex << ScreenPixel(40, 40);

    // Another fragment of the same page: no cover at all.
    ASSERT_EQ("", Lua("W:request( '" + fServer.Url("slow.html#further") + "' )"));
    for (int i = 0; i < 30; ++i)
    {
        RunFor(0.02);
        ASSERT_TRUE(Near(ScreenPixel(40, 40), green)) << i << " " << std::hex << ScreenPixel(40, 40);
    }

    // A failure and a stop take it away too.
    int refused = 0;
    {
        PageServer gone;
        refused = atoi(gone.port.c_str());
    }
    // The fragment move's own event may still arrive after the list is
    // emptied, so the failure is looked for anywhere in it.
    ASSERT_EQ("", Lua("EVENTS = {}; W:request( 'http://127.0.0.1:" + std::to_string(refused) + "/x.html' )"));
    ASSERT_TRUE(WaitFor("count( 'other /x.html' ) == 1 and (function() for _, t in ipairs( EVENTS ) do if t:match( '^error /x.html' ) then return true end end end)()")) << Joined();
    RunFor(0.35);
    EXPECT_FALSE(Near(ScreenPixel(40, 40), grey));
    ASSERT_EQ("", Lua("W:request( '" + fServer.Url("slow.html?again") + "' )"));
    RunFor(0.35);
    EXPECT_TRUE(Near(ScreenPixel(40, 40), grey));
    ASSERT_EQ("", Lua("W:stop()"));
    RunFor(0.35);
    EXPECT_FALSE(Near(ScreenPixel(40, 40), grey));
}

TEST_F(NativeWebViewTest, TheWheelScrollsThePageWhichBouncesPastItsEdgesOnlyWithBounces)
{
    ASSERT_FALSE(fServer.port.empty());
    const uint32_t red = 0xff0000u, blue = 0x0000ffu, green = 0x00ff00u, white = 0xffffffu;
    for (const bool bounces : { true, false })
    {
        SCOPED_TRACE(bounces ? "bounces" : "no bounces");
        ASSERT_EQ("", Lua(std::string("if W then W:removeSelf() end\n"
                                      "W = native.newWebView( 160, 240, 320, 480 )\n"
                                      "assert( W.bounces == true )\n"
                                      "W.bounces = ") + (bounces ? "true" : "false") + "\n"
                          "assert( W.bounces == " + (bounces ? "true" : "false") + " )\n"
                          "W:request( '" + fServer.Url("tall.html") + "' )"));
        ASSERT_TRUE(WaitForPixel(160, 50, red)) << std::hex << ScreenPixel(160, 50);
        ASSERT_TRUE(WaitForPixel(160, 3, red)) << std::hex << ScreenPixel(160, 3);

        // Up at the top: pulled down, showing the view's white above the
        // page, then back; or nothing at all.
        // (Without bounces no answer of the page is awaited: a shorter look.)
        const int frames = bounces ? 300 : 100;
        Replay("0.0 wheel 160 240 3\n");
        bool pulled = false;
        for (int i = 0; i < frames && !pulled; ++i)
        {
            RunFor(0.01);
            pulled = Near(ScreenPixel(160, 3), white);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_EQ(bounces, pulled);
        if (pulled)
        {
            // About 58 pixels for three notches on a 480-pixel view.
            EXPECT_TRUE(Near(ScreenPixel(160, 45), white));
            EXPECT_TRUE(Near(ScreenPixel(160, 70), red));
            ASSERT_TRUE(WaitForPixel(160, 3, red, 5.0)) << std::hex << ScreenPixel(160, 3);
            RunFor(0.6);
        }
        EXPECT_TRUE(Near(ScreenPixel(160, 3), red));

        // Down: the page scrolls, as far as its bottom.
        Replay("0.0 wheel 160 240 -200\n");
        ASSERT_TRUE(WaitForPixel(160, 475, green)) << std::hex << ScreenPixel(160, 475);
        EXPECT_TRUE(Near(ScreenPixel(160, 50), blue));
        Settle(0.3);
        Replay("0.0 wheel 160 240 -3\n");
        pulled = false;
        for (int i = 0; i < frames && !pulled; ++i)
        {
            RunFor(0.01);
            pulled = Near(ScreenPixel(160, 476), white);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_EQ(bounces, pulled);
        ASSERT_TRUE(WaitForPixel(160, 476, green, 5.0)) << std::hex << ScreenPixel(160, 476);
    }
}

TEST_F(NativeWebViewTest, AFingerDraggedOnThePageScrollsItWithTheFingerAndATapClicks)
{
    ASSERT_FALSE(fServer.port.empty());
    const uint32_t red = 0xff0000u, blue = 0x0000ffu;
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( '" + fServer.Url("scroll.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /scroll.html' ) == 1")) << Joined();
    ASSERT_TRUE(WaitForPixel(160, 50, red)) << std::hex << ScreenPixel(160, 50);

    // A finger rests a second (as a mouse's button is often held before it
    // moves), goes 150 points up, slowly, and is held there: the page has
    // followed it.
    Replay("0.0 down 1 160 400\n");
    Settle(1.0);
    Replay("0.0 move 1 160 350\n0.05 move 1 160 300\n0.1 move 1 160 250\n");
    ASSERT_TRUE(WaitFor("scrolled() == 150")) << Joined();
    EXPECT_TRUE(WaitForPixel(160, 50, blue)) << std::hex << ScreenPixel(160, 50);
    // Lifted after a rest: the page stays where the finger left it.
    Replay("0.3 up 1 160 250\n");
    Settle(1.0);
    EXPECT_EQ(150, Scrolled()) << Joined();

    // The mouse's left button dragged 50 points down does the same.
    Replay("0.0 mouse down left 160 100\n0.05 mouse move 160 125\n0.1 mouse move 160 150\n"
           "0.4 mouse up left 160 150\n");
    ASSERT_TRUE(WaitFor("scrolled() == 100")) << Joined();
    Settle(0.5);
    EXPECT_EQ(100, Scrolled()) << Joined();

    // A tap on the link, now 200 to 300 down the view, follows it.
    ASSERT_TRUE(WaitForPixel(160, 3, blue)) << std::hex << ScreenPixel(160, 3);
    Replay("0.0 down 2 160 250\n0.05 up 2 160 250\n");
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    const Strings events = Events();
    EXPECT_EQ(1, (int)std::count(events.begin(), events.end(), "link /b.html")) << Joined();
}

TEST_F(NativeWebViewTest, AQuickDragCarriesOnAndAFingerPullsThePagePastItsEdgeOnlyWithBounces)
{
    ASSERT_FALSE(fServer.port.empty());
    const uint32_t red = 0xff0000u, blue = 0x0000ffu, white = 0xffffffu;
    const struct
    {
        bool bounces;
        // Where the page is once the finger, 100 points down at the top,
        // goes back 160 points up: the pull takes the first 100 of them.
        int scrolledBack;
    } cases[] = { { true, 60 }, { false, 160 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounces ? "bounces" : "no bounces");
        ASSERT_EQ("", Lua(std::string("if W then W:removeSelf() end\n"
                                      "EVENTS = {}\n"
                                      "W = native.newWebView( 160, 240, 320, 480 )\n"
                                      "W:addEventListener( 'urlRequest', record )\n"
                                      "W.bounces = ") + (c.bounces ? "true" : "false") + "\n"
                          "W:request( '" + fServer.Url("scroll.html") + "' )"));
        ASSERT_TRUE(WaitFor("count( 'loaded /scroll.html' ) == 1")) << Joined();
        ASSERT_TRUE(WaitForPixel(160, 3, red)) << std::hex << ScreenPixel(160, 3);

        // 100 points down at the top: pulled, the view's white above the
        // page (about 49 pixels of it), held while the finger is down; or
        // nothing at all.
        Replay("0.0 down 1 160 100\n0.05 move 1 160 150\n0.1 move 1 160 200\n");
        bool pulled = false;
        for (int i = 0; i < (c.bounces ? 300 : 100) && !pulled; ++i)
        {
            RunFor(0.01);
            pulled = Near(ScreenPixel(160, 3), white) && Near(ScreenPixel(160, 40), white);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ASSERT_EQ(c.bounces, pulled) << std::hex << ScreenPixel(160, 40);
        if (pulled)
        {
            Settle(0.6);
            EXPECT_TRUE(Near(ScreenPixel(160, 40), white)) << std::hex << ScreenPixel(160, 40);
            EXPECT_TRUE(Near(ScreenPixel(160, 60), red)) << std::hex << ScreenPixel(160, 60);
        }
        EXPECT_EQ(0, Scrolled()) << Joined();

        // Back up past where it started, then lifted after a rest: the page
        // scrolls with what the pull did not take, the pull is gone.
        Replay("0.0 move 1 160 120\n0.05 move 1 160 40\n0.3 up 1 160 40\n");
        ASSERT_TRUE(WaitFor("scrolled() == " + std::to_string(c.scrolledBack))) << Joined();
        const uint32_t top = c.scrolledBack < 100 ? red : blue;
        ASSERT_TRUE(WaitForPixel(160, 3, top, 5.0)) << std::hex << ScreenPixel(160, 3);
        Settle(0.6);
        EXPECT_TRUE(Near(ScreenPixel(160, 3), top)) << std::hex << ScreenPixel(160, 3);
        EXPECT_EQ(c.scrolledBack, Scrolled()) << Joined();

        // 150 points up quickly and lifted at speed: the page goes on after
        // the finger, further than it was dragged, and comes to rest.
        Replay("0.0 down 1 160 400\n0.02 move 1 160 350\n0.04 move 1 160 300\n0.06 move 1 160 250\n"
               "0.07 up 1 160 250\n");
        const int dragged = c.scrolledBack + 150;
        ASSERT_TRUE(WaitFor("scrolled() > " + std::to_string(dragged + 30))) << Joined();
        int last = -1;
        for (int i = 0; i < 100 && last != Scrolled(); ++i)
        {
            last = Scrolled();
            Settle(0.5);
        }
        EXPECT_EQ(last, Scrolled());
        EXPECT_GT(last, dragged + 30);
    }
}

TEST_F(NativeWebViewTest, AnIdleViewCopiesAndUploadsNothing)
{
    ASSERT_FALSE(fServer.port.empty());
    ASSERT_EQ("", Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                      "W:addEventListener( 'urlRequest', record )\n"
                      "W:request( '" + fServer.Url("b.html") + "' )"));
    ASSERT_TRUE(WaitFor("count( 'loaded /b.html' ) == 1")) << Joined();
    ASSERT_TRUE(WaitForPixel(160, 240, 0x0000ffu));
    // The page has painted and the cover has gone; after the last change
    // the picture is looked at for two seconds more. Once that is over,
    // frames go on without a copy of the page or an upload.
    Kel::IPhoneNativeWebView* view = WebView("W");
    ASSERT_TRUE(view && view->GetView() && view->GetWebView());
    bool still = false;
    for (int i = 0; i < 8 && !still; ++i)
    {
        const unsigned before = view->GetWebView()->SnapshotCount();
        Settle(2.5);
        still = before == view->GetWebView()->SnapshotCount();
    }
    ASSERT_TRUE(still);
    const unsigned draws = view->GetView()->ContentDrawCount();
    const unsigned snapshots = view->GetWebView()->SnapshotCount();
    const uint32_t presents = fView->GetPresentCount();
    Settle(1.0);
    EXPECT_GT(fView->GetPresentCount(), presents + 3);
    EXPECT_EQ(draws, view->GetView()->ContentDrawCount());
    EXPECT_EQ(snapshots, view->GetWebView()->SnapshotCount());
}

TEST_F(NativeWebViewTest, ThePopupFadesInWithItsCoverAndOutWhenClosed)
{
    ASSERT_FALSE(fServer.port.empty());
    const uint32_t black = 0x000000u, grey = 0x808080u, green = 0x00ff00u;
    auto* platform = static_cast<const Kel::IPhoneAppPlatform*>(&fView->GetRuntime()->GetPlatform());
    RunFor(0.05);
    ASSERT_TRUE(Near(ScreenPixel(40, 40), black));
    ASSERT_EQ("", Lua("native.showWebPopup( '" + fServer.Url("slow.html") + "' )"));
    auto* popup = static_cast<Kel::IPhoneWebPopup*>(platform->GetWebPopup());
    ASSERT_TRUE(popup && popup->IsOpen());
    RunFor(0.15);
    EXPECT_TRUE(Between(ScreenPixel(40, 40), black, grey)) << std::hex << ScreenPixel(40, 40);
    RunFor(0.25);
    EXPECT_TRUE(Near(ScreenPixel(40, 40), grey)) << std::hex << ScreenPixel(40, 40);
    ASSERT_TRUE(WaitForPixel(40, 40, green)) << std::hex << ScreenPixel(40, 40);

    // Closed at once, faded out over 0.3 s, then gone.
    EXPECT_EQ("", Lua("assert( native.cancelWebPopup() == true ); assert( native.cancelWebPopup() == false )"));
    EXPECT_FALSE(popup->IsOpen());
    RunFor(0.15);
    EXPECT_TRUE(Between(ScreenPixel(40, 40), black, green)) << std::hex << ScreenPixel(40, 40);
    EXPECT_EQ(1u, fView->OverlayCount());
    RunFor(0.3);
    EXPECT_TRUE(Near(ScreenPixel(40, 40), black));
    EXPECT_EQ(0u, fView->OverlayCount());
    EXPECT_EQ(nullptr, popup->GetOverlay());

    // Shown again while fading out: the same view stays.
    ASSERT_EQ("", Lua("native.showWebPopup( '" + fServer.Url("b.html") + "' )"));
    ASSERT_TRUE(WaitForPixel(40, 40, 0x0000ffu));
    Kel::KitOverlay* overlay = popup->GetOverlay();
    ASSERT_EQ("", Lua("native.cancelWebPopup()"));
    RunFor(0.1);
    ASSERT_EQ("", Lua("native.showWebPopup( '" + fServer.Url("b.html") + "' )"));
    RunFor(0.5);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_EQ(overlay, popup->GetOverlay());
    EXPECT_EQ(1u, fView->OverlayCount());
    ASSERT_TRUE(WaitForPixel(40, 40, 0x0000ffu));

    // Its page bounces too, under the wheel and under a finger.
    ASSERT_TRUE(WaitForPixel(40, 3, 0x0000ffu));
    Replay("0.0 wheel 100 100 3\n");
    EXPECT_TRUE(WaitForPixel(40, 3, 0xffffffu));
    EXPECT_TRUE(WaitForPixel(40, 3, 0x0000ffu));
    Replay("0.0 down 1 100 100\n0.05 move 1 100 150\n0.1 move 1 100 200\n");
    EXPECT_TRUE(WaitForPixel(40, 3, 0xffffffu));
    Replay("0.0 up 1 100 200\n");
    EXPECT_TRUE(WaitForPixel(40, 3, 0x0000ffu));
}
