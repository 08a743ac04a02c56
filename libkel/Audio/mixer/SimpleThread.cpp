/*
 * Wraps pthreads behind heap-allocated handles. CreateThread starts Run, which calls the user
 * function and stores its int result in the handle. WaitThread joins the thread, copies that
 * result out and deletes the handle, so each created thread must be waited on exactly once to free
 * it.
 */
#include "SimpleThread.h"

#include <cctype>
#include <new>
#include <sched.h>

namespace {

void* Run(void* argument)
{
    SimpleThread* thread = static_cast<SimpleThread*>(argument);
    thread->result = thread->function(thread->userData);
    return nullptr;
}

} // namespace

SimpleThread* SimpleThread_CreateThread(int (*function)(void*), void* userData)
{
    SimpleThread* thread = new (std::nothrow) SimpleThread{};
    if (!thread)
    {
        return nullptr;
    }
    thread->function = function;
    thread->userData = userData;
    // The handle is Run's argument and must outlive the thread; WaitThread deletes it only after
    // the join.
    if (0 != pthread_create(&thread->nativeThread, nullptr, Run, thread))
    {
        delete thread;
        return nullptr;
    }
    return thread;
}

void SimpleThread_WaitThread(SimpleThread* thread, int* result)
{
    if (!thread)
    {
        return;
    }
    pthread_join(thread->nativeThread, nullptr);
    if (result)
    {
        *result = thread->result;
    }
    delete thread;
}

int SimpleThread_GetThreadPriority(SimpleThread* thread)
{
    int policy = 0;
    sched_param parameters{};
    if (!thread || 0 != pthread_getschedparam(thread->nativeThread, &policy, &parameters))
    {
        return -1;
    }
    return parameters.sched_priority;
}

void SimpleThread_SetThreadPriority(SimpleThread* thread, int priority)
{
    if (!thread)
    {
        return;
    }
    sched_param parameters{};
    parameters.sched_priority = priority;
    // The policy is always set to SCHED_OTHER, whatever the thread had before; the call's result
    // is ignored.
    pthread_setschedparam(thread->nativeThread, SCHED_OTHER, &parameters);
}

SimpleMutex* SimpleMutex_CreateMutex()
{
    SimpleMutex* mutex = new (std::nothrow) SimpleMutex;
    if (mutex && 0 != pthread_mutex_init(&mutex->nativeMutex, nullptr))
    {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void SimpleMutex_DestroyMutex(SimpleMutex* mutex)
{
    if (mutex)
    {
        pthread_mutex_destroy(&mutex->nativeMutex);
        delete mutex;
    }
}

int SimpleMutex_LockMutex(SimpleMutex* mutex)
{
    // pthread returns 0 on success; this maps 0 to 1 and any error code to 0.
    return 0 == pthread_mutex_lock(&mutex->nativeMutex) ? 1 : 0;
}

void SimpleMutex_UnlockMutex(SimpleMutex* mutex)
{
    pthread_mutex_unlock(&mutex->nativeMutex);
}

int SimpleThread_CaseCompare(const char* a, const char* b)
{
    if (a == b)
    {
        return 0;
    }
    if (!a)
    {
        return -1;
    }
    if (!b)
    {
        return 1;
    }
    for (;; ++a, ++b)
    {
        const int ca = tolower(static_cast<unsigned char>(*a));
        const int cb = tolower(static_cast<unsigned char>(*b));
        // Stops at the first differing character or at the end of both strings: "WAV" and "wav"
        // give 0, while "ab" against "abc" gives 0 minus 'c', a negative value.
        if (ca != cb || 0 == ca)
        {
            return ca - cb;
        }
    }
}
