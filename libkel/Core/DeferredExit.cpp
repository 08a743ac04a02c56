/*
 * Keeps one process-wide exit handler; a request falls back to flushing every open output stream
 * and exiting when the handler is absent or declines.
 */
#include "Core/DeferredExit.h"

#include <cstdio>
#include <cstdlib>

namespace Kel {

namespace {

DeferredExit::Handler sHandler = nullptr;

} // anonymous namespace

void DeferredExit::SetHandler(Handler handler)
{
    sHandler = handler;
}

DeferredExit::Handler DeferredExit::GetHandler()
{
    return sHandler;
}

void DeferredExit::Request(int status)
{
    if (sHandler && sHandler(status))
    {
        return;
    }
    fflush(nullptr);
    exit(status);
}

} // namespace Kel
