// The main thread's time per frame of a launched game off screen on the
// stepped clock, with nothing but a rectangle on screen, and with the same
// plus an idle 320x480 map view whose tiles (a game folder of zoom-2 tiles)
// are all in: once they are, the map's picture is neither drawn again nor
// uploaded, nor is the screen composed again over the game's picture, so
// a frame costs what it costs without the map. Counters: the map picture's
// redraws and the screen's compositions per frame (both 0 when idle).
// Skipped where no headless GL context can be made.
#include "platform/ios/AppDelegate.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitImageWriter.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitScreen.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

const double kFrame = 1.0 / 60.0;

// A game folder with 60 frames a second, a rectangle, and (for the map)
// the 16 tiles of zoom 2 and an Info.plist naming them.
std::string MakeGame(bool withMap)
{
    char path[] = "/tmp/kel-map-bench-XXXXXX";
    if (!mkdtemp(path))
    {
        return std::string();
    }
    const std::string folder = path;
    std::ofstream(folder + "/config.lua") << "application = { content = { width = 320, height = 480, fps = 60 } }\n";
    std::string main = "FRAMES = 0\n"
                       "Runtime:addEventListener( 'enterFrame', function() FRAMES = FRAMES + 1 end )\n"
                       "display.newRect( 160, 240, 100, 100 )\n";
    if (withMap)
    {
        std::ofstream(folder + "/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
               "<key>ZolvinMapTiles</key><string>tiles</string>\n</dict></plist>\n";
        std::vector<uint8_t> rgba(256 * 256 * 4);
        for (int x = 0; x < 4; ++x)
        {
            std::filesystem::create_directories(folder + "/tiles/2/" + std::to_string(x));
            for (int y = 0; y < 4; ++y)
            {
                for (size_t i = 0; i < rgba.size(); i += 4)
                {
                    rgba[i] = (uint8_t)(30 + 60 * x);
                    rgba[i + 1] = (uint8_t)(30 + 60 * y);
                    rgba[i + 2] = 200;
                    rgba[i + 3] = 255;
                }
                std::string error;
                const std::string tile = folder + "/tiles/2/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
                Kel::KitImageWriter::WritePNG(tile.c_str(), 256, 256, rgba.data(), error);
            }
        }
        main += "M = native.newMapView( 160, 240, 320, 480 )\n"
                "M:setRegion( 40, -100, 1, 112.5 )\n"
                "M:addMarker( 40, -100, { title = 'Here' } )\n";
    }
    std::ofstream(folder + "/main.lua") << main;
    return folder;
}

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A launched application, as the host tests launch one.
class LaunchedGame
{
public:
    explicit LaunchedGame(const std::string& folder)
    {
        Kel::KitRunLoop::Main().Reset();
        Kel::KitApplication::Shared().Reset();
        Kel::KitClock::SetStepped(true);
        Kel::KitBundle::SetMainBundlePath(folder.c_str());
        Kel::KitScreen::Configure(320.f, 480.f, 1.f, false, "bench");
        fDelegate = new Kel::AppDelegate();
        fDelegate->SetRuntimeSetup([](Kel::Runtime& runtime) {
            runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        });
        Kel::KitApplication& app = Kel::KitApplication::Shared();
        app.SetDelegate(fDelegate);
        app.Launch();
        fView = fDelegate->GetView();
        if (fView && fView->GetRuntime())
        {
            app.StartEvents(fView, false);
        }
    }
    ~LaunchedGame()
    {
        Kel::KitApplication& app = Kel::KitApplication::Shared();
        app.Terminate();
        app.SetDelegate(nullptr);
        app.StopEvents();
        delete fDelegate;
        Kel::KitRunLoop::Main().Reset();
        app.Reset();
    }
    bool Running() const { return fView && fView->GetRuntime(); }
    void RunFor(double seconds)
    {
        Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
        loop.ClearStop();
        loop.RunUntil(Kel::KitClock::Now() + seconds);
    }
    double Frames()
    {
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "FRAMES");
        const double frames = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return frames;
    }
    // How often the map's picture was drawn (0 without a map).
    unsigned MapDraws() const { return fView->OverlayCount() > 0 ? fView->OverlayAt(0)->ContentDrawCount() : 0; }
    unsigned Compositions() const { return fView->GetCompositionCount(); }

private:
    Kel::AppDelegate* fDelegate = nullptr;
    Kel::ZolvinView* fView = nullptr;
};

void RunFrames(benchmark::State& state, bool withMap)
{
    const std::string folder = MakeGame(withMap);
    if (folder.empty())
    {
        state.SkipWithError("no game folder");
        return;
    }
    {
        LaunchedGame game(folder);
        if (!game.Running())
        {
            state.SkipWithError("the game did not launch (no headless GL?)");
        }
        else
        {
            // The tiles come in from the folder on the loader's thread; then
            // the map has nothing left to draw.
            game.RunFor(1.0);
            const unsigned drawsBefore = game.MapDraws();
            const unsigned compositionsBefore = game.Compositions();
            const double framesBefore = game.Frames();
            for (auto _ : state)
            {
                const double start = ThreadSeconds();
                game.RunFor(kFrame);
                state.SetIterationTime(ThreadSeconds() - start);
            }
            const double frames = game.Frames() - framesBefore;
            state.counters["frames/iteration"] = frames / (double)state.iterations();
            state.counters["map redraws/frame"] = frames > 0 ? (game.MapDraws() - drawsBefore) / frames : 0.0;
            state.counters["compositions/frame"] =
                frames > 0 ? (game.Compositions() - compositionsBefore) / frames : 0.0;
        }
    }
    std::filesystem::remove_all(folder);
}

void BM_HostFrameMainThreadNoMap(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_HostFrameMainThreadNoMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HostFrameMainThreadIdleMap(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_HostFrameMainThreadIdleMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
