// Ending the process inside the call that asks for it (the game's
// os.exit): the call never returns, and nothing runs after it that the
// game could hear. The runtime is not torn down, since the call is made
// from inside Lua; instead what a run must not lose is kept first: the
// host's own last step (a player saves its screenshot of the last picture
// shown), then whatever is buffered for standard output and the log. The
// status is the game's, whatever that step did. The stores (preferences
// and the clients' own) write every change in a transaction of its own and
// lose nothing. exit() then runs the handlers the libraries registered for
// it (the sound device is closed, waiting crash reports are written).
#ifndef KEL_IMMEDIATE_EXIT_H
#define KEL_IMMEDIATE_EXIT_H

namespace Kel {

class ImmediateExit
{
public:
    // The host's last step, told the status the process exits with.
    using Handler = void (*)(int status);

    static void SetHandler(Handler handler);

    // Runs the handler once (a second request while it runs, or after,
    // skips it), flushes every output stream and exits with the status.
    [[noreturn]] static void Exit(int status);
};

} // namespace Kel

#endif // KEL_IMMEDIATE_EXIT_H
