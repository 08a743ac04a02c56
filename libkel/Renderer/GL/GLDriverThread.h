#ifndef KEL_GLDRIVERTHREAD_H
#define KEL_GLDRIVERTHREAD_H

#include <cstdio>

namespace Kel {

// Mesa's drivers can run the GL calls of a context on a thread of their own
// (the driver option "mesa_glthread"): a call returns once queued, and the
// vertex work of a draw, all of it on the calling thread otherwise, runs
// while the game's next frame does. The engine asks for it before its first
// display or window is made, unless the environment already says either way
// (mesa_glthread=false turns it off). Other drivers ignore the option.
//
// Mesa's software driver also draws pixels on threads of its own, one per
// core by default. Off screen, with the game's thread and the GL thread
// busy too, two of those rasterizer threads would only take cores from
// them: the engine asks for two fewer (LP_NUM_THREADS) on machines of four
// cores or more, unless the environment already says. In a window the
// driver finishes each picture before the next frame draws (the swap waits
// for it), so the rasterizers are what the frame waits for: there they
// keep one per core.
//
// Such a driver waits for its thread at any call that must answer at once:
// queries, and draws reading vertices from client memory (it cannot know
// how much to copy). The renderer streams those vertices through buffers
// when the thread is on (see GLCommandBuffer).
class GLDriverThread
{
public:
    // Sets the options for this process: call before the first EGL
    // display is initialized or GL window opened (the driver reads them
    // then), saying which.
    static void Request(bool forWindow);

    // The rasterizer threads asked for on a machine of that many cores; 0:
    // the driver's own choice.
    static int RasterizerThreadsFor(int cores, bool forWindow);

    // Whether the option is on for this process.
    static bool IsOn();

    // While one lives, what the process writes to the standard error is
    // held back; then it is written out without the notice the driver
    // prints for each option the engine asked for, which is no news to the
    // user. Made around the calls that start the driver.
    class QuietNotices
    {
    public:
        QuietNotices();
        ~QuietNotices();

        QuietNotices(const QuietNotices&) = delete;
        QuietNotices& operator=(const QuietNotices&) = delete;

    private:
        int fSaved;
        FILE* fHeld;
    };
};

} // namespace Kel

#endif // KEL_GLDRIVERTHREAD_H
