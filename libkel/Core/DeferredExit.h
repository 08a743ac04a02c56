// Ending the process once the runtime has been torn down, for an error the
// game cannot go on from (a Lua error with exitOnError, an error alert's
// "OK"). Such an error is met inside a Lua call, where the runtime cannot
// be torn down; a host with a run loop offers a handler that does it on the
// next turn and then exits. Without one, the process ends at once. (The
// game's own os.exit ends the process inside its call: ImmediateExit.)
#ifndef KEL_DEFERRED_EXIT_H
#define KEL_DEFERRED_EXIT_H

namespace Kel {

class DeferredExit
{
public:
    // True when the handler has taken the exit upon itself.
    using Handler = bool (*)(int status);

    static void SetHandler(Handler handler);
    static Handler GetHandler();

    // Hands the exit to the handler; with none, or one that declines, exits
    // now with the status.
    static void Request(int status);
};

} // namespace Kel

#endif // KEL_DEFERRED_EXIT_H
