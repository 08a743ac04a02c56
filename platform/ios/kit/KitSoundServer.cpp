/*
 * Answers whether another process plays sound by asking a PulseAudio-protocol server through
 * libpulse, loaded with dlopen on first use. Pulse resolves every needed function once.
 * IsOtherAudioPlaying first calls Connect, which keeps one mainloop and context between questions
 * and spaces out retries with fRetryAfter. It then lists sink inputs through CountStream and runs
 * Iterate until the listing finishes or the shared deadline passes. Reset tears down the context
 * and the loop.
 */
#include "platform/ios/kit/KitSoundServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace Kel {

namespace {

// X-macro naming every libpulse function used; it is expanded once to declare a pointer for each
// function and once to look each one up.
#define KEL_PULSE_CALLS(X)                                                                                    \
    X(pa_mainloop_new) X(pa_mainloop_free) X(pa_mainloop_get_api) X(pa_mainloop_prepare) X(pa_mainloop_poll)     \
    X(pa_mainloop_dispatch) X(pa_context_new) X(pa_context_unref) X(pa_context_connect) X(pa_context_disconnect) \
    X(pa_context_get_state) X(pa_context_get_sink_input_info_list) X(pa_operation_get_state)                    \
    X(pa_operation_cancel) X(pa_operation_unref) X(pa_proplist_gets)

// libpulse's functions, found once; all null when it cannot be opened.
struct PulseCalls
{
// Each pointer takes the exact type of the function declared in libpulse's headers, so calls
// through it are type-checked.
#define KEL_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    KEL_PULSE_CALLS(KEL_PULSE_POINTER)
#undef KEL_PULSE_POINTER
    bool loaded = false;
};

const PulseCalls& Pulse()
{
    static PulseCalls calls;
    static std::once_flag once;
    // call_once runs the lookup a single time, even when several threads ask first.
    std::call_once(once, []() {
        // Kept open for the life of the process, as the sound devices do.
        void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
        {
            return;
        }
        // Lookups fill a copy, and calls receives them only when every symbol resolved, so a
        // partial library leaves all pointers null and loaded false.
        PulseCalls found;
        bool all = true;
#define KEL_PULSE_FIND(name)                                                                  \
    found.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                  \
    all = all && found.name;
        KEL_PULSE_CALLS(KEL_PULSE_FIND)
#undef KEL_PULSE_FIND
        if (all)
        {
            calls = found;
            calls.loaded = true;
        }
    });
    return calls;
}

double Now()
{
    // steady_clock seconds, unaffected by wall-clock changes; only differences between two
    // readings are used.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Census
{
    // The process asking, so that its own streams can be skipped.
    pid_t self;
    bool otherPlays;
};

void CountStream(pa_context*, const pa_sink_input_info* info, int eol, void* data)
{
    Census* census = static_cast<Census*>(data);
    // Called once per sink input and once more with eol set; the end marker and paused or muted
    // streams are skipped.
    if (eol || !info || info->corked || info->mute)
    {
        return;
    }
    const char* pid = Pulse().pa_proplist_gets(info->proplist, "application.process.id");
    // A stream without a process id property counts as another program's.
    if (pid && census->self == (pid_t)atol(pid))
    {
        return;
    }
    census->otherPlays = true;
}

} // anonymous namespace

KitSoundServer& KitSoundServer::Shared()
{
    static KitSoundServer* sShared = new KitSoundServer();
    return *sShared;
}

KitSoundServer::KitSoundServer()
:   fLoop(nullptr),
    fContext(nullptr),
    fRetryAfter(0.0)
{
}

void KitSoundServer::Reset()
{
    const PulseCalls& pa = Pulse();
    if (fContext)
    {
        pa.pa_context_disconnect(fContext);
        pa.pa_context_unref(fContext);
        fContext = nullptr;
    }
    if (fLoop)
    {
        pa.pa_mainloop_free(fLoop);
        fLoop = nullptr;
    }
    fRetryAfter = 0.0;
}

bool KitSoundServer::Iterate(double deadline)
{
    const PulseCalls& pa = Pulse();
    const double left = deadline - Now();
    if (left <= 0.0)
    {
        return false;
    }
    // Blocks for at most the time left, in microseconds, plus one so the timeout is never zero:
    // 0.25 s left gives 250001. Any libpulse error ends the wait.
    return pa.pa_mainloop_prepare(fLoop, (int)(left * 1e6) + 1) >= 0 && pa.pa_mainloop_poll(fLoop) >= 0
        && pa.pa_mainloop_dispatch(fLoop) >= 0;
}

bool KitSoundServer::Connect(double deadline)
{
    const PulseCalls& pa = Pulse();
    // A ready connection is reused without consulting fRetryAfter.
    if (fContext && PA_CONTEXT_READY == pa.pa_context_get_state(fContext))
    {
        return true;
    }
    // A connection that failed or ended (the server restarted): a new one,
    // but not before its time.
    const double now = Now();
    if (now < fRetryAfter)
    {
        return false;
    }
    Reset();
    // Set before trying and cleared only on success, so a connection that fails at 10 s blocks new
    // attempts until 13 s.
    fRetryAfter = now + kRetrySeconds;
    fLoop = pa.pa_mainloop_new();
    fContext = fLoop ? pa.pa_context_new(pa.pa_mainloop_get_api(fLoop), "zolvin") : nullptr;
    // NOAUTOSPAWN: a missing server is not started.
    if (!fContext || pa.pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        return false;
    }
    for (;;)
    {
        const pa_context_state_t state = pa.pa_context_get_state(fContext);
        if (PA_CONTEXT_READY == state)
        {
            fRetryAfter = 0.0;
            return true;
        }
        // A failed or terminated state ends the attempt, and so does reaching the deadline.
        if (!PA_CONTEXT_IS_GOOD(state) || !Iterate(deadline))
        {
            return false;
        }
    }
}

bool KitSoundServer::IsOtherAudioPlaying()
{
    const PulseCalls& pa = Pulse();
    if (!pa.loaded)
    {
        return false;
    }
    // One deadline covers both connecting and listing, so a question waits about kTimeoutSeconds
    // in all.
    const double deadline = Now() + kTimeoutSeconds;
    if (!Connect(deadline))
    {
        return false;
    }
    Census census = { getpid(), false };
    pa_operation* listing = pa.pa_context_get_sink_input_info_list(fContext, CountStream, &census);
    if (!listing)
    {
        return false;
    }
    // Each Iterate may deliver several CountStream calls.
    while (PA_OPERATION_RUNNING == pa.pa_operation_get_state(listing) && Iterate(deadline))
    {
    }
    // Cancelled by a connection that ended, or still running at the
    // deadline: no answer.
    const bool done = PA_OPERATION_DONE == pa.pa_operation_get_state(listing);
    // Still running means the deadline passed; the operation is cancelled before its reference is
    // dropped, so CountStream is not called later with the stack census.
    if (PA_OPERATION_RUNNING == pa.pa_operation_get_state(listing))
    {
        pa.pa_operation_cancel(listing);
    }
    pa.pa_operation_unref(listing);
    // A listing that did not finish answers false, even if a playing stream was already seen.
    return done && census.otherPlays;
}

} // namespace Kel
