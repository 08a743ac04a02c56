#ifndef KEL_GLDRIVERTHREAD_H
#define KEL_GLDRIVERTHREAD_H

namespace Kel {

// Mesa's drivers can run the GL calls of a context on a thread of their own
// (the driver option "mesa_glthread"): a call returns once queued, and the
// vertex work of a draw, all of it on the calling thread otherwise, runs
// while the game's next frame does. The engine asks for it before its first
// display or window is made, unless the environment already says either way
// (mesa_glthread=false turns it off). Other drivers ignore the option.
//
// Such a driver waits for its thread at any call that must answer at once:
// queries, and draws reading vertices from client memory (it cannot know
// how much to copy). The renderer streams those vertices through buffers
// when the thread is on (see GLCommandBuffer).
class GLDriverThread
{
public:
    // Sets the option for this process: call before the first EGL display
    // is initialized or GL window opened (the driver reads it then).
    static void Request();

    // Whether the option is on for this process.
    static bool IsOn();
};

} // namespace Kel

#endif // KEL_GLDRIVERTHREAD_H
