#include "Core/ImmediateExit.h"

#include <cstdio>
#include <cstdlib>

namespace Kel {

namespace {

ImmediateExit::Handler sHandler = nullptr;

} // anonymous namespace

void ImmediateExit::SetHandler(Handler handler)
{
    sHandler = handler;
}

void ImmediateExit::Exit(int status)
{
    // Taken before it runs: an exit asked for from inside the handler goes
    // straight on.
    Handler handler = sHandler;
    sHandler = nullptr;
    if (handler)
    {
        handler(status);
    }
    fflush(nullptr);
    exit(status);
}

} // namespace Kel
