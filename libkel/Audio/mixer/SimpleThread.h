// Thin wrappers over POSIX threads for the mixer: a joinable thread and a
// plain (non-recursive) mutex.
#ifndef KEL_AUDIO_MIXER_SIMPLE_THREAD_H
#define KEL_AUDIO_MIXER_SIMPLE_THREAD_H

#include <pthread.h>

struct SimpleThread
{
    pthread_t nativeThread;
    int (*function)(void*);
    void* userData;
    int result;
};

// Null when the thread cannot start.
SimpleThread* SimpleThread_CreateThread(int (*function)(void*), void* userData);
// Joins and frees the handle; result (optional) receives fn's result.
void SimpleThread_WaitThread(SimpleThread* thread, int* result);
// Normal time-sharing policy with the given priority; -1 on failure.
int SimpleThread_GetThreadPriority(SimpleThread* thread);
void SimpleThread_SetThreadPriority(SimpleThread* thread, int priority);

struct SimpleMutex
{
    pthread_mutex_t nativeMutex;
};

SimpleMutex* SimpleMutex_CreateMutex();
void SimpleMutex_DestroyMutex(SimpleMutex* mutex);
int SimpleMutex_LockMutex(SimpleMutex* mutex); // 1 on success
void SimpleMutex_UnlockMutex(SimpleMutex* mutex);

// Case-insensitive comparison: same pointer 0, null first -1, null second 1.
int SimpleThread_CaseCompare(const char* a, const char* b);

#endif
