/*
 * Sets the environment options the GL driver reads when it starts: its own GL thread, and how many
 * rasterizer threads it runs. The rasterizer count is set only when the environment leaves it
 * unset, and it is cleared again when a window asks after an off-screen display set it.
 * QuietNotices points the standard error at a temporary file while it lives. When it ends, it
 * copies the held lines back, dropping those that begin with the driver's override notice for that
 * option.
 */
#include "Renderer/GL/GLDriverThread.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

const char kOption[] = "mesa_glthread";
const char kRasterizers[] = "LP_NUM_THREADS";
// Tells an LP_NUM_THREADS value set by this code apart from one the user's environment gave, so
// only a value set here is ever unset again.
bool sRasterizersAsked = false; // set here, not by the environment

} // anonymous namespace

void GLDriverThread::Request(bool forWindow)
{
    // What the environment says already holds.
    setenv(kOption, "true", 0);
    // The cores this process may run on (its affinity mask), or the online processor count when
    // the mask cannot be read.
    cpu_set_t usable;
    const int cores = 0 == sched_getaffinity(0, sizeof(usable), &usable) ? CPU_COUNT(&usable)
                                                                          : (int)sysconf(_SC_NPROCESSORS_ONLN);
    const int threads = RasterizerThreadsFor(cores, forWindow);
    // Example: an off-screen display on 8 cores sets 6; a later window gets 0 and unsets that 6 so
    // the driver picks its own count, while a value from the user's environment stays.
    if (sRasterizersAsked && 0 == threads)
    {
        // An earlier display asked for fewer; the window has its own.
        unsetenv(kRasterizers);
        sRasterizersAsked = false;
    }
    // The getenv check keeps any existing value, whether from the user or from an earlier request,
    // despite the overwrite flag of 1.
    if (threads > 0 && !getenv(kRasterizers))
    {
        char text[16];
        snprintf(text, sizeof(text), "%d", threads);
        setenv(kRasterizers, text, 1);
        sRasterizersAsked = true;
    }
}

int GLDriverThread::RasterizerThreadsFor(int cores, bool forWindow)
{
    // Example: 8 cores off screen give 6; 3 cores, or any window, give 0.
    return !forWindow && cores >= 4 ? cores - 2 : 0;
}

bool GLDriverThread::IsOn()
{
    // The driver's own reading of a boolean option.
    const char* value = getenv(kOption);
    // Only "true" or "1" count as on; unset or any other text is off.
    return value && (0 == strcmp(value, "true") || 0 == strcmp(value, "1"));
}

GLDriverThread::QuietNotices::QuietNotices() : fSaved(-1), fHeld(nullptr)
{
    fflush(stderr);
    // The standard error goes to an unnamed temporary file; if any step here fails, everything is
    // undone and the destructor does nothing.
    fHeld = tmpfile();
    fSaved = fHeld ? dup(STDERR_FILENO) : -1;
    if (fSaved < 0 || dup2(fileno(fHeld), STDERR_FILENO) < 0)
    {
        if (fSaved >= 0)
        {
            close(fSaved);
            fSaved = -1;
        }
        if (fHeld)
        {
            fclose(fHeld);
            fHeld = nullptr;
        }
    }
}

GLDriverThread::QuietNotices::~QuietNotices()
{
    if (!fHeld)
    {
        return;
    }
    fflush(stderr);
    dup2(fSaved, STDERR_FILENO);
    close(fSaved);
    rewind(fHeld);
    // The notice is matched only at the start of a line: a line longer than the buffer arrives in
    // pieces, and lineStart keeps the later pieces from being matched.
    char notice[96];
    snprintf(notice, sizeof(notice), "ATTENTION: default value of option %s overridden by environment.", kOption);
    const size_t noticeLength = strlen(notice);
    char line[1024];
    bool lineStart = true;
    while (fgets(line, sizeof(line), fHeld))
    {
        const bool skip = lineStart && 0 == strncmp(line, notice, noticeLength);
        lineStart = strchr(line, '\n') != nullptr;
        if (!skip)
        {
            fputs(line, stderr);
        }
    }
    fflush(stderr);
    fclose(fHeld);
}

} // namespace Kel
