// zolvin: runs a game.
//
//   zolvin [--headless] [--frames N] GAME
//
// GAME is a game folder with main.lua (plain files) or a bundle folder with
// resource.zolvin-archive. There is no window yet: every run is headless.
// With --frames N the game runs N frames back to back on a stepped clock
// (each frame advances game time by exactly one frame period) and the
// program exits; without it the game runs in real time until interrupted.
//
// Exit status: 0 after a normal run; 1 when the game cannot be loaded (no
// game in the folder, no archive, a main chunk that is missing or does not
// compile); 2 for bad command-line arguments. A Lua error with exitOnError
// set in config.lua ends the process with a failure status from inside the
// engine.
#include "LinuxPlatform.h"
#include "Lua.h"
#include "Runtime.h"

extern "C" {
#include "lua.h"
}

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

const char kUsage[] =
    "usage: zolvin [--headless] [--frames N] GAME\n"
    "  GAME        a folder with main.lua, or a bundle folder with resource.zolvin-archive\n"
    "  --headless  run without a window (the only mode so far)\n"
    "  --frames N  run N frames as fast as possible, one frame period of game time each, then exit\n";

struct Options
{
    const char* game = nullptr;
    long frames = -1; // no limit
    bool headless = false;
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

// Returns 0 when the options are usable, else the exit status.
int ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (0 == strcmp(arg, "--headless"))
        {
            options.headless = true;
        }
        else if (0 == strcmp(arg, "--frames"))
        {
            if (i + 1 >= argc || !ParseCount(argv[++i], options.frames))
            {
                fprintf(stderr, "zolvin: --frames needs a count of 0 or more\n%s", kUsage);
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

Kel::LinuxPlatform* sPlatform = nullptr;

void StopOnSignal(int)
{
    if (sPlatform)
    {
        sPlatform->StopRunLoop();
    }
}

// Ctrl-C stops a runaway script when one runs, else ends the run loop (the
// runtime then tears down, applicationExit included); a second Ctrl-C ends
// the process at once.
void InterruptOnSignal(int signal)
{
    ::signal(signal, SIG_DFL);
    if (!Kel::Lua::InterruptRunningScript())
    {
        StopOnSignal(signal);
    }
}

} // namespace

int main(int argc, char** argv)
{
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

    // A frame count asks for a reproducible run: game time advances one
    // frame period per frame, however long the frame took.
    const bool stepped = options.frames >= 0;
    Kel::LinuxPlatform platform(folder.c_str(),
                                stepped ? Kel::LinuxPlatform::kSteppedClock : Kel::LinuxPlatform::kRealClock);
    sPlatform = &platform;
    signal(SIGTERM, StopOnSignal);
    signal(SIGINT, InterruptOnSignal);

    Kel::Runtime* runtime = new Kel::Runtime(platform);
    runtime->SetProperty(Kel::Runtime::kIsPlainFiles, !bundle);
    if (0 == options.frames)
    {
        runtime->SetProperty(Kel::Runtime::kDeferFirstFrame, true);
    }

    // The main chunk gets the launch arguments (none so far) as a table.
    if (lua_State* L = runtime->L())
    {
        runtime->PushLaunchArgs(L, true);
        lua_pop(L, 1);
    }

    int status = 0;
    if (Kel::Runtime::kLoadSuccess != runtime->LoadApplication(Kel::Runtime::LoadParameters()))
    {
        fprintf(stderr, "zolvin: cannot load the game in '%s'\n", options.game);
        status = 1;
    }
    else
    {
        runtime->BeginRunLoop(); // runs the first frame unless --frames 0
        if (!runtime->HasLaunchFailed() && options.frames != 0)
        {
            platform.RunLoop(options.frames > 0 ? options.frames - 1 : -1);
        }
        if (runtime->HasLaunchFailed())
        {
            fprintf(stderr, "zolvin: the game in '%s' failed to start: %s\n",
                    options.game, runtime->GetLaunchError());
            status = 1;
        }
    }

    delete runtime;
    sPlatform = nullptr;
    return status;
}
