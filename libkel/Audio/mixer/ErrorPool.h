// A per-thread error slot pool: each thread that reports an error gets its
// own entry, so messages set on the mixer's bookkeeping thread never
// overwrite the one the main thread is about to read. A reader that did not
// write the most recent message gets a copy of it in its own entry; a
// pending message is answered once.
//
// Messages are formatted outside the pool's lock; the list, the most-recent
// pointer and every entry's fields are only touched under it.
#ifndef KEL_AUDIO_MIXER_ERROR_POOL_H
#define KEL_AUDIO_MIXER_ERROR_POOL_H

#include "Core/Log.h"

#include <cstdarg>

struct ErrorPool;

ErrorPool* ErrorPool_Create();
void ErrorPool_Free(ErrorPool* pool);

// Sets the calling thread's error: number and printf-style message. A null
// format clears the message; the error is then available when number != 0.
void ErrorPool_SetError(ErrorPool* pool, int number, const char* format, ...) KEL_PRINTF_LIKE(3, 4);
void ErrorPool_SetErrorV(ErrorPool* pool, int number, const char* format, va_list arguments) KEL_PRINTF_LIKE(3, 0);
void ErrorPool_SetErrorNumber(ErrorPool* pool, int number);
void ErrorPool_SetErrorString(ErrorPool* pool, int number, const char* message);

// The calling thread's pending message, once; "" when there is none (also
// for a thread that never set an error). The text stays valid until the
// calling thread's next call into the pool.
const char* ErrorPool_GetErrorString(ErrorPool* pool);
int ErrorPool_GetErrorNumber(ErrorPool* pool);
// Both at once: the message (or "") and, when number is given, its number.
const char* ErrorPool_GetError(ErrorPool* pool, int* number);

// Forgets the calling thread's entry (a thread about to end).
void ErrorPool_RemoveCurrentThread(ErrorPool* pool);

#endif
