// The main thread's cost of a frame of the launched application (run loop
// turn, game frame, compositing of the native views) with no web view and
// with a 320x480 web view showing a still page. Once the page has painted,
// an idle view costs no copy of the page and no upload: the counters give
// the page pictures asked for and the view's redraws per frame (both 0).
// The application runs off screen on the kit's stepped clock, one frame a
// step, launched for each case and ended after it (a fixed number of
// frames, so that the page loads once a case); the pages need an X
// display, so the benchmark starts its own Xvfb, which lives as long as
// the process (GTK keeps its connection). Skipped without one.

#include "platform/ios/AppDelegate.h"
#include "platform/ios/IPhoneNativeWebView.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitScreen.h"
#include "platform/ios/kit/KitWebView.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "tests/Support/VirtualDisplay.h"

#include "Native/PlatformDisplayObject.h"
#include "Runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

const double kFrame = 1.0 / 30.0; // the game's frame rate

// An X server of the benchmark's own, for the pages.
Kel::Test::VirtualDisplay& SharedXServer()
{
    static Kel::Test::VirtualDisplay sServer;
    return sServer;
}

// The launched application, off screen on the stepped clock.
class Host
{
public:
    Host()
    {
        char folder[] = "/tmp/kel-webview-bench-XXXXXX";
        if (!mkdtemp(folder))
        {
            return;
        }
        fFolder = folder;
        std::ofstream(fFolder + "/main.lua") << "display.newRect( 160, 240, 100, 100 ):setFillColor( 0.2, 0.4, 0.6 )\n";
        // The game's own view stays off screen; only the page uses the display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        Kel::KitRunLoop::Main().Reset();
        Kel::KitApplication::Shared().Reset();
        Kel::KitClock::SetStepped(true);
        Kel::KitBundle::SetMainBundlePath(fFolder.c_str());
        Kel::KitScreen::Configure(320.f, 480.f, 1.f, false, "bench");
        fDelegate.reset(new Kel::AppDelegate());
        fDelegate->SetRuntimeSetup([](Kel::Runtime& runtime) {
            runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        });
        Kel::KitApplication& app = Kel::KitApplication::Shared();
        app.SetDelegate(fDelegate.get());
        app.Launch();
        fView = fDelegate->GetView();
        if (fView && fView->GetRuntime())
        {
            app.StartEvents(fView, false);
            Frames(3);
        }
        if (SharedXServer().IsRunning())
        {
            setenv("DISPLAY", SharedXServer().Display().c_str(), 1);
        }
    }
    ~Host()
    {
        Kel::KitApplication& app = Kel::KitApplication::Shared();
        if (fDelegate)
        {
            app.Terminate();
            app.SetDelegate(nullptr);
            app.StopEvents();
            fDelegate.reset();
            Kel::KitRunLoop::Main().Reset();
            app.Reset();
        }
        if (!fFolder.empty())
        {
            std::system(("rm -rf '" + fFolder + "'").c_str());
        }
    }

    bool IsRunning() const { return fView && fView->GetRuntime(); }
    bool HasDisplay() const { return SharedXServer().IsRunning(); }
    Kel::ZolvinView* View() const { return fView; }

    void Frames(int n)
    {
        Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
        for (int i = 0; i < n; ++i)
        {
            loop.ClearStop();
            loop.RunUntil(Kel::KitClock::Now() + kFrame);
        }
    }

    std::string Lua(const std::string& chunk)
    {
        lua_State* L = fView->GetRuntime()->L();
        if (0 != luaL_dostring(L, chunk.c_str()))
        {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // The web view of the Lua global W, or null.
    Kel::IPhoneNativeWebView* WebView()
    {
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "W");
        Kel::PlatformDisplayObject* object = Kel::PlatformDisplayObject::ToNativeObject(
            L, -1, &Kel::PlatformDisplayObject::GetWebViewObjectProxyVTable());
        lua_pop(L, 1);
        return dynamic_cast<Kel::IPhoneNativeWebView*>(object);
    }

    // Makes the web view and runs frames in real time until its page has
    // painted and no picture of it was asked for during the last 2.5 s.
    bool MakeIdleWebView()
    {
        if (WebView())
        {
            return true;
        }
        if (!HasDisplay()
            || "" != Lua("W = native.newWebView( 160, 240, 320, 480 )\n"
                         "if W then W:load( '<html><body style=\"background:#ff8000\"><h1>Still</h1>"
                         "<p>A page that does not change.</p></body></html>' ) end"))
        {
            return false;
        }
        Kel::IPhoneNativeWebView* view = WebView();
        if (!view || !view->GetWebView())
        {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        unsigned seen = ~0u;
        auto still = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end)
        {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const unsigned snapshots = view->GetWebView()->SnapshotCount();
            if (snapshots != seen)
            {
                seen = snapshots;
                still = std::chrono::steady_clock::now();
            }
            else if (snapshots > 0 && 0.f == view->GetWebView()->CoverAlpha()
                     && std::chrono::steady_clock::now() - still > std::chrono::milliseconds(2500))
            {
                return true;
            }
        }
        return false;
    }

private:
    std::string fFolder;
    std::unique_ptr<Kel::AppDelegate> fDelegate;
    Kel::ZolvinView* fView = nullptr;
};

void BM_FrameMainThreadWebView(benchmark::State& state)
{
    SharedXServer(); // before the launch, which must not see its display
    Host host;
    if (!host.IsRunning())
    {
        state.SkipWithError("the application did not launch");
        return;
    }
    const bool withView = 0 != state.range(0);
    if (withView && !host.MakeIdleWebView())
    {
        state.SkipWithError("no web view (no Xvfb or the page did not load)");
        return;
    }
    Kel::IPhoneNativeWebView* view = host.WebView();
    const unsigned snapshots = view ? view->GetWebView()->SnapshotCount() : 0;
    const unsigned draws = view ? view->GetView()->ContentDrawCount() : 0;
    const uint32_t presents = host.View()->GetPresentCount();
    for (auto _ : state)
    {
        host.Frames(1);
    }
    const double frames = (double)(host.View()->GetPresentCount() - presents);
    state.counters["frames/iter"] = frames / (double)state.iterations();
    state.counters["snapshots/frame"] = view ? (view->GetWebView()->SnapshotCount() - snapshots) / frames : 0.0;
    state.counters["redraws/frame"] = view ? (view->GetView()->ContentDrawCount() - draws) / frames : 0.0;
}
BENCHMARK(BM_FrameMainThreadWebView)
    ->ArgName("idleWebView")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

} // namespace
