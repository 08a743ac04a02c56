// zolvin: runs a game.
//
//   zolvin [--headless] [--frames N] [--screenshot FILE.png] [--size WxH]
//          [--events FILE] [--camera test|DEVICE] [--url URL]
//          [--startup-time] GAME
//
// GAME is a game folder with main.lua (plain files) or a bundle folder with
// resource.zolvin-archive (and, for either, an optional Info.plist and
// splash image _ZolvinSplashScreen.png). The game runs in a window when a
// display is available, else (or with --headless) off screen.
//
// With --frames N the game runs N frames on a stepped clock (each redraw
// advances the clock by exactly one frame period, however long it took)
// and the program exits; without it the game runs in real time until the
// window is closed. Either way SIGTERM or SIGINT ends the game: Lua code
// running at the time raises "interrupted!" (so a game that never returns
// ends too), the game hears applicationExit; a second signal ends the
// process at once. Frames during which the game is suspended (while the
// splash shows, while the window is minimised or has lost the focus) do not
// count.
//
// --screenshot saves the last picture shown (the game with anything drawn
// over it) as a PNG, however the run ends (a Lua error's end included).
// --size sets the window (or the off-screen surface) in pixels; without it
// the screen is the content size of config.lua (a bundle's compiled
// config.lu) or else 320x480, held upright, turned for a game that
// launches in landscape (Info.plist, or build.settings in a game folder
// without one). --events replays timed input and life-cycle changes from a
// text file; see KitEventScript.h for its format.
// --camera picks what camera fills show: "test" a test source of numbered
// frames, else a V4L2 device (default /dev/video0; without one camera fills
// show a fixed test pattern).
// --url launches the game as one opened with URL: the game reads it as
// the launch arguments' url.
// --startup-time prints, at the end, how long after start the first frame
// was shown.
//
// Exit status: 0 after a normal run; 1 when the game cannot be loaded (no
// game in the folder, no archive, a main chunk that is missing or does not
// compile) or an input script or screenshot fails; 2 for bad command-line
// arguments. A Lua error with exitOnError set in config.lua tears the game
// down (it hears applicationExit) and ends the process with status 1; so
// does pressing "OK" on the runtime-error alert of a Lua error, and a run
// that ends while that alert shows ends with status 1 too, as does one that
// ends after a signal had to interrupt the game's Lua code. The game's own
// os.exit(n) ends the process inside the call with status n, as on a
// phone, whatever the options: the game is not torn down and hears nothing
// more, but the screenshot of the last picture shown is saved first (before
// the first frame was shown, the splash or black, as with --frames 0; one
// that cannot be saved is only said). A second signal ends the process
// with status 128 + the signal's number.
#include "platform/analytics/KitAnalytics.h"
#include "platform/applovin/KitAdsClient.h"
#include "platform/appsflyer/KitAttributionClient.h"
#include "platform/crashlytics/KitCrashReporter.h"
#include "platform/facebook/KitSocialClient.h"
#include "platform/gamecenter/LocalGameService.h"
#include "platform/ios/AppDelegate.h"
#include "platform/ios/AppleKeyServices.h"
#include "platform/ios/AppViewController.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitCameraSource.h"
#include "RunLoop/KitClock.h"
#include "platform/ios/kit/KitEventScript.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitGLView.h"
#include "RunLoop/KitRunLoop.h"
#include "platform/ios/kit/KitScreen.h"
#include "platform/notifications/KitNotificationCenter.h"
#include "platform/tracking/KitTrackingManager.h"

#include "Core/DeferredExit.h"
#include "Core/ImmediateExit.h"
#include "Core/Log.h"
#include "Lua/LuaInterrupt.h"
#include "plugins/gamecenter/GameServiceRegistry.h"
#include "Runtime/Archive.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The status a request to end the process asked for (a Lua error with
// exitOnError, the runtime-error alert's "OK"), as the process exits with
// it (exit() keeps its low 8 bits); -1 while none came.
int gRequestedExit = -1;

// Such a request ends the run loop rather than the process: the run then
// ends as every other does (the game torn down, the screenshot of the last
// picture saved) and the process exits with the status asked for.
bool EndRunForExit(int status)
{
    if (gRequestedExit < 0)
    {
        gRequestedExit = status & 0xff;
    }
    Kel::KitRunLoop::Main().Stop();
    return true;
}

const char kUsage[] =
    "usage: zolvin [--headless] [--frames N] [--screenshot FILE.png] [--size WxH] [--events FILE] [--camera test|DEVICE] [--url URL] [--startup-time] GAME\n"
    "  GAME               a folder with main.lua, or a bundle folder with resource.zolvin-archive\n"
    "  --headless         run off screen even when a display is available\n"
    "  --frames N         run N frames, one frame period of game time each, as fast as possible, then exit\n"
    "  --screenshot FILE  save the last picture shown as a PNG file\n"
    "  --size WxH         the window's size in pixels (default: config.lua's content size, else 320x480,\n"
    "                     turned for a landscape game)\n"
    "  --events FILE      replay timed touches, keys and life-cycle changes from FILE\n"
    "  --camera SOURCE    camera pictures from \"test\" (numbered test frames) or a V4L2 device (default /dev/video0)\n"
    "  --url URL          launch the game as opened with URL (its launch arguments' url)\n"
    "  --startup-time     print how long after start the first frame was shown\n";

struct Options
{
    const char* game = nullptr;
    long frames = -1; // no limit
    bool headless = false;
    bool startupTime = false;
    const char* screenshot = nullptr;
    const char* events = nullptr;
    const char* camera = nullptr;
    const char* url = nullptr;
    int width = 0;
    int height = 0;
};

bool ParseCount(const char* text, long& out)
{
    if (!text || !*text)
    {
        return false;
    }
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (*end || value < 0)
    {
        return false;
    }
    out = value;
    return true;
}

bool ParseSize(const char* text, int& width, int& height)
{
    if (!text)
    {
        return false;
    }
    char* end = nullptr;
    const long w = strtol(text, &end, 10);
    if (!end || ('x' != *end && 'X' != *end))
    {
        return false;
    }
    const char* rest = end + 1;
    const long h = strtol(rest, &end, 10);
    if (*end || end == rest || w < 1 || h < 1 || w > 8192 || h > 8192)
    {
        return false;
    }
    width = (int)w;
    height = (int)h;
    return true;
}

// Returns 0 when the options are usable, else the exit status.
int ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc)
            {
                fprintf(stderr, "zolvin: %s needs %s\n%s", arg, what, kUsage);
                return nullptr;
            }
            return argv[++i];
        };
        if (0 == strcmp(arg, "--headless"))
        {
            options.headless = true;
        }
        else if (0 == strcmp(arg, "--startup-time"))
        {
            options.startupTime = true;
        }
        else if (0 == strcmp(arg, "--frames"))
        {
            if (i + 1 >= argc || !ParseCount(argv[++i], options.frames))
            {
                fprintf(stderr, "zolvin: --frames needs a count of 0 or more\n%s", kUsage);
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--screenshot"))
        {
            if (!(options.screenshot = value("a file name")))
            {
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--events"))
        {
            if (!(options.events = value("a file name")))
            {
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--camera"))
        {
            if (!(options.camera = value("\"test\" or a device path")))
            {
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--url"))
        {
            if (!(options.url = value("a URL")))
            {
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--size"))
        {
            const char* size = value("a size such as 320x480");
            if (!size)
            {
                return 2;
            }
            if (!ParseSize(size, options.width, options.height))
            {
                fprintf(stderr, "zolvin: --size needs a size such as 320x480, not '%s'\n%s", size, kUsage);
                return 2;
            }
        }
        else if (0 == strcmp(arg, "--help") || 0 == strcmp(arg, "-h"))
        {
            fputs(kUsage, stdout);
            exit(0);
        }
        else if ('-' == arg[0] && arg[1])
        {
            fprintf(stderr, "zolvin: unknown option '%s'\n%s", arg, kUsage);
            return 2;
        }
        else if (options.game)
        {
            fprintf(stderr, "zolvin: only one game can run at a time\n%s", kUsage);
            return 2;
        }
        else
        {
            options.game = arg;
        }
    }
    if (!options.game)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    return 0;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info) && S_ISREG(info.st_mode);
}

bool IsDirectory(const char* path)
{
    struct stat info;
    return 0 == stat(path, &info) && S_ISDIR(info.st_mode);
}

// The content size of a game's config.lua (a bundle's compiled config.lu),
// read in a throwaway Lua state with nothing but the base library; false
// when it gives none.
bool ReadContentSize(const std::string& folder, int& width, int& height)
{
    const std::string config = folder + "/" + Kel::Runtime::kConfigFile;
    const std::string archivePath = folder + "/" + Kel::Runtime::kArchiveName;
    const bool plain = IsFile(config);
    if (!plain && !IsFile(archivePath))
    {
        return false;
    }
    lua_State* L = luaL_newstate();
    if (!L)
    {
        return false;
    }
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    bool found = false;
    int status;
    if (plain)
    {
        status = luaL_loadfile(L, config.c_str());
    }
    else
    {
        Kel::Archive archive(nullptr, archivePath.c_str());
        status = archive.LoadResource(L, Kel::Runtime::kConfigChunk);
    }
    if (0 == status && 0 == lua_pcall(L, 0, 0, 0))
    {
        lua_getglobal(L, "application");
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "content");
            if (lua_istable(L, -1))
            {
                lua_getfield(L, -1, "width");
                lua_getfield(L, -2, "height");
                const lua_Number w = lua_tonumber(L, -2);
                const lua_Number h = lua_tonumber(L, -1);
                if (w >= 1 && h >= 1 && w <= 8192 && h <= 8192)
                {
                    width = (int)w;
                    height = (int)h;
                    found = true;
                }
            }
        }
    }
    lua_close(L);
    return found;
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds from the process's start to now, from the kernel's record of the
// start (in clock ticks, 10 ms here); below 0 when it cannot be read.
double SecondsSinceProcessStart()
{
    FILE* file = fopen("/proc/self/stat", "r");
    if (!file)
    {
        return -1.0;
    }
    char line[1024];
    const bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    // Field 22 is the start time; the name in field 2 may hold spaces, so
    // count from the parenthesis that closes it.
    const char* p = read ? strrchr(line, ')') : nullptr;
    unsigned long long ticks = 0;
    for (int field = 2; p && field < 22; ++field)
    {
        p = strchr(p + 1, ' ');
    }
    if (!p || 1 != sscanf(p + 1, "%llu", &ticks))
    {
        return -1.0;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9 - (double)ticks / (double)sysconf(_SC_CLK_TCK);
}

// What the end of a run reports, however the run ends: the screenshot of
// the last picture shown and the time to the first frame, when asked for.
struct RunEnd
{
    const char* screenshot = nullptr;
    bool startupTime = false;
    double mainBegan = 0.0;
    double sinceProcessStart = -1.0;
    Kel::AppDelegate* delegate = nullptr;
};
RunEnd gRunEnd;

// False (after saying why) when the screenshot cannot be saved.
bool SaveScreenshot(Kel::ZolvinView* view, const char* path)
{
    std::string error = "the game has no view";
    if (view && view->SaveLastPicture(path, error))
    {
        return true;
    }
    fprintf(stderr, "zolvin: no screenshot: %s\n", error.c_str());
    return false;
}

void ReportStartupTime(const RunEnd& run)
{
    const double shown = Kel::KitGLView::GetFirstPresentTime();
    if (shown < 0.0)
    {
        fprintf(stderr, "zolvin: no frame was shown\n");
    }
    else if (run.sinceProcessStart < 0.0)
    {
        fprintf(stderr, "zolvin: first frame shown %.1f ms after main began\n", (shown - run.mainBegan) * 1000.0);
    }
    else
    {
        fprintf(stderr, "zolvin: first frame shown %.1f ms after main began, %.0f ms after the process started\n",
                (shown - run.mainBegan) * 1000.0, (shown - run.mainBegan + run.sinceProcessStart) * 1000.0);
    }
}

// The game's os.exit ends the process inside its call, the game not torn
// down: the run's end is reported here, before the process ends with the
// game's status.
void ReportRunEndForExit(int)
{
    Kel::ZolvinView* view = gRunEnd.delegate ? gRunEnd.delegate->GetView() : nullptr;
    if (gRunEnd.screenshot)
    {
        // Called from config.lua, or from main.lua inside the first frame,
        // before anything was shown: the screen is what a run of no frame
        // shows, the splash or black, whatever the game drew into the
        // drawable meanwhile (a capture), and none of the native views or
        // alerts it made, which no frame has laid out.
        if (view && 0 == view->GetPresentCount())
        {
            view->PresentBlank(gRunEnd.delegate->GetSplashView());
        }
        SaveScreenshot(view, gRunEnd.screenshot);
    }
    if (gRunEnd.startupTime)
    {
        ReportStartupTime(gRunEnd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    gRunEnd.mainBegan = SteadySeconds();
    gRunEnd.sinceProcessStart = SecondsSinceProcessStart();
    Options options;
    if (int status = ParseOptions(argc, argv, options))
    {
        return status;
    }

    std::string folder = options.game;
    while (folder.size() > 1 && '/' == folder.back())
    {
        folder.pop_back();
    }
    if (!IsDirectory(folder.c_str()))
    {
        fprintf(stderr, "zolvin: '%s' is not a folder\n", options.game);
        return 1;
    }
    const bool bundle = IsFile(folder + "/" + Kel::Runtime::kArchiveName);
    if (!bundle && !IsFile(folder + "/" + Kel::Runtime::kMainFile))
    {
        fprintf(stderr, "zolvin: '%s' holds no game: neither %s nor %s\n",
                options.game, Kel::Runtime::kMainFile, Kel::Runtime::kArchiveName);
        return 1;
    }

    // The log of a player is its standard output, however it was started (a
    // launcher, make or a test runner may not look like a shell).
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    Kel::KitBundle::SetMainBundlePath(folder.c_str());
    // The local clients of the service plugins, for this game.
    Kel::KitCrashReporter::InstallShared();
    Kel::KitAnalytics::InstallShared();
    Kel::KitTrackingManager::InstallShared();
    Kel::KitNotificationCenter::InstallShared();
    // Game Center is the local game service: the game's own store, played
    // by the local player. It starts working only when a game asks.
    Kel::LocalGameService gameService(Kel::KitBundle::MainBundle(), Kel::LocalGameService::AliasFromEnvironment());
    Kel::GameServiceRegistry::Install(&gameService);
    Kel::KitAdsClient::InstallShared();
    Kel::KitAttributionClient::InstallShared();
    Kel::KitSocialClient::InstallShared();
    if (options.camera)
    {
        Kel::KitCameraSource::SetConfiguredSource(options.camera);
    }

    Kel::KitEventScript script;
    if (options.events)
    {
        std::string error;
        auto keys = [](const std::string& name) { return Kel::AppleKeyServices::GetKeyForName(name.c_str()); };
        if (!script.Load(options.events, keys, error))
        {
            fprintf(stderr, "zolvin: %s: %s\n", options.events, error.c_str());
            return 1;
        }
        // The sensors it names exist from the start, as the game asks.
        script.DeclareSources();
    }

    // --size is the window's size whatever the game's orientation; the
    // content size (or 320x480) is the screen held upright, which a
    // landscape game turns.
    int width = options.width, height = options.height;
    const bool fixedWindowSize = 0 != width;
    if (!width && !ReadContentSize(folder, width, height))
    {
        width = 320;
        height = 480;
    }
    const bool windowed = !options.headless && Kel::KitGLContext::IsDisplayAvailable();
    std::string title;
    if (!Kel::KitBundle::MainBundle().GetString("CFBundleDisplayName", title))
    {
        const size_t slash = folder.rfind('/');
        title = std::string::npos == slash ? folder : folder.substr(slash + 1);
    }
    Kel::KitScreen::Configure((float)width, (float)height, 1.f, windowed, title.c_str(), fixedWindowSize);

    // A frame count asks for a reproducible run: the clock advances one
    // frame period per redraw, however long the redraw took.
    Kel::KitClock::SetStepped(options.frames >= 0);

    // A window's picture is gone after it is shown: keep a copy of each.
    Kel::KitGLView::SetKeepsLastPictureByDefault(windowed && options.screenshot);

    Kel::KitApplication& app = Kel::KitApplication::Shared();
    Kel::AppDelegate* delegate = new Kel::AppDelegate();
    delegate->SetRuntimeSetup([&](Kel::Runtime& runtime) {
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, !bundle);
        // Games here may compile Lua at run time, as they always could.
        runtime.SetProperty(Kel::Runtime::kIsLuaParserAvailable, true);
        if (0 == options.frames)
        {
            runtime.SetProperty(Kel::Runtime::kDeferFirstFrame, true);
        }
    });
    if (options.url)
    {
        delegate->SetLaunchURL(options.url);
    }
    app.SetDelegate(delegate);
    app.InstallSignalHandlers();
    Kel::DeferredExit::SetHandler(&EndRunForExit);
    gRunEnd.screenshot = options.screenshot;
    gRunEnd.startupTime = options.startupTime;
    gRunEnd.delegate = delegate;
    Kel::ImmediateExit::SetHandler(&ReportRunEndForExit);
    app.Launch();

    Kel::ZolvinView* view = delegate->GetView();
    Kel::Runtime* runtime = view ? view->GetRuntime() : nullptr;
    int status = 0;
    if (!runtime || !runtime->IsProperty(Kel::Runtime::kIsApplicationLoaded))
    {
        fprintf(stderr, "zolvin: cannot load the game in '%s'\n", options.game);
        status = 1;
    }
    else if (!runtime->HasLaunchFailed())
    {
        Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
        app.StartEvents(view, windowed);
        // The kernel's memory pressure reaches the game as memoryWarning.
        app.StartMemoryWarnings();
        if (options.events)
        {
            script.Start(app);
        }
        const long frames = options.frames;
        // The redraws while a Lua error's alert shows count as frames: the
        // game stands behind it until its "OK", which may never come.
        long alertFrames = 0;
        auto done = [&](Kel::Runtime* r) {
            return !r || r->HasLaunchFailed() || (frames >= 0 && (long)r->GetFrame() + alertFrames >= frames);
        };
        view->SetAfterFrame([&]() {
            if (done(view->GetRuntime()))
            {
                loop.Stop();
            }
        });
        delegate->GetViewController()->SetAfterTick([&]() {
            if (view->IsShowingRuntimeErrorAlert())
            {
                ++alertFrames;
                if (done(view->GetRuntime()))
                {
                    loop.Stop();
                }
            }
        });
        if (0 != frames && (frames < 0 || (long)runtime->GetFrame() < frames) && gRequestedExit < 0)
        {
            loop.Run();
        }
        app.HandlePendingSignals();
        app.StopEvents();
        view->SetAfterFrame(nullptr);
        delegate->GetViewController()->SetAfterTick(nullptr);
        runtime = view->GetRuntime();
        if (runtime && runtime->HasLaunchFailed())
        {
            fprintf(stderr, "zolvin: the game in '%s' failed to start: %s\n", options.game, runtime->GetLaunchError());
            status = 1;
        }
        else if (gRequestedExit < 0 && view->IsShowingRuntimeErrorAlert())
        {
            // As if its "OK" had been pressed: the error ends the game.
            fprintf(stderr, "zolvin: the run ended with a Lua error's alert shown\n");
            status = 1;
        }
        if (gRequestedExit > 0)
        {
            status = gRequestedExit;
        }
        if (options.screenshot && !SaveScreenshot(view, options.screenshot))
        {
            status = 1;
        }
    }
    else
    {
        fprintf(stderr, "zolvin: the game in '%s' failed to start: %s\n", options.game, runtime->GetLaunchError());
        status = 1;
    }

    if (options.startupTime)
    {
        ReportStartupTime(gRunEnd);
    }

    // Ends the game as the system would: the runtime is deleted (the game
    // gets applicationExit), then the views and the context. The run's end
    // is reported: an os.exit from here on reports nothing more.
    Kel::ImmediateExit::SetHandler(nullptr);
    app.Terminate();
    app.SetDelegate(nullptr);
    delete delegate;
    Kel::KitRunLoop::Main().Reset();
    Kel::GameServiceRegistry::Install(nullptr);
    Kel::KitGameControllers::Shared().Reset();
    if (windowed)
    {
        Kel::KitGLContext::ShutDownWindowSystem();
    }
    Kel::DeferredExit::SetHandler(nullptr);
    if (0 == status && gRequestedExit > 0)
    {
        status = gRequestedExit; // asked for while the game was torn down
    }
    if (0 == status && Kel::LuaInterrupt::HasInterrupted())
    {
        fprintf(stderr, "zolvin: the game's Lua code was interrupted\n");
        status = 1;
    }
    return status;
}
