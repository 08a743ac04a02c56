/*
 * Keeps one error entry per thread in a singly linked list under a mutex, along with a pointer to
 * whichever entry was written last. The setters format the message outside the lock, into a
 * 512-byte stack buffer or, when that is too small, a heap buffer sized from vsnprintf's return.
 * SetFormatted then finds or creates the caller's entry and stores the text, number and pending
 * flag. GetError first copies the last-written entry into the caller's entry when the two differ,
 * then hands the message out once by clearing its pending flag. The pointer returned is the
 * entry's own buffer, so Store's realloc or the entry's removal ends its life.
 */
#include "ErrorPool.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// capacity is the allocated size of message including the terminator; available marks a message
// that has not yet been read.
struct ErrorEntry
{
    pthread_t thread;
    bool available;
    int number;
    char* message;
    size_t capacity;
    ErrorEntry* next;
};

const char kEmpty[] = "";

// Copies text into the entry, growing its message as needed. Under the lock.
void Store(ErrorEntry* entry, const char* text)
{
    // The buffer only grows; a shorter message reuses it.
    const size_t length = text ? strlen(text) : 0;
    if (length + 1 > entry->capacity)
    {
        char* grown = static_cast<char*>(realloc(entry->message, length + 1));
        if (!grown)
        {
            // If realloc fails, the entry keeps its previous message unchanged.
            return;
        }
        entry->message = grown;
        entry->capacity = length + 1;
    }
    // A null text copies kEmpty: length 0, so one byte, the terminator.
    memcpy(entry->message, text ? text : kEmpty, length + 1);
}

} // namespace

struct ErrorPool
{
    pthread_mutex_t mutex;
    ErrorEntry* head;
    // The entry set most recently, by any thread; cleared when that entry is removed.
    ErrorEntry* recent;
};

ErrorPool* ErrorPool_Create()
{
    ErrorPool* pool = new (std::nothrow) ErrorPool;
    if (!pool)
    {
        return nullptr;
    }
    pthread_mutex_init(&pool->mutex, nullptr);
    pool->head = nullptr;
    pool->recent = nullptr;
    return pool;
}

void ErrorPool_Free(ErrorPool* pool)
{
    if (!pool)
    {
        return;
    }
    for (ErrorEntry* e = pool->head; e;)
    {
        ErrorEntry* next = e->next;
        free(e->message);
        delete e;
        e = next;
    }
    pthread_mutex_destroy(&pool->mutex);
    delete pool;
}

namespace {

// Linear search by pthread_equal; the caller must hold the mutex.
ErrorEntry* FindLocked(ErrorPool* pool, pthread_t self)
{
    for (ErrorEntry* e = pool->head; e; e = e->next)
    {
        if (pthread_equal(e->thread, self))
        {
            return e;
        }
    }
    return nullptr;
}

// The calling thread's entry, made (outside the lock) when missing. Returns
// with the lock held.
ErrorEntry* LockOwnEntry(ErrorPool* pool)
{
    const pthread_t self = pthread_self();
    pthread_mutex_lock(&pool->mutex);
    ErrorEntry* entry = FindLocked(pool, self);
    if (entry)
    {
        return entry;
    }
    // The lock is dropped during allocation. No duplicate can appear meanwhile, since entries are
    // created only here and only for the calling thread itself.
    pthread_mutex_unlock(&pool->mutex);

    ErrorEntry* fresh = new (std::nothrow) ErrorEntry{self, false, 0, nullptr, 0, nullptr};
    pthread_mutex_lock(&pool->mutex);
    if (fresh)
    {
        fresh->next = pool->head;
        pool->head = fresh;
    }
    // Null when allocation failed, but the lock is held either way, so the caller must unlock in
    // both cases.
    return fresh;
}

void SetFormatted(ErrorPool* pool, int number, const char* text, bool clearWithoutText)
{
    if (!pool)
    {
        return;
    }
    ErrorEntry* entry = LockOwnEntry(pool);
    if (entry)
    {
        if (text)
        {
            Store(entry, text);
            entry->available = true;
        }
        else
        {
            Store(entry, kEmpty);
            // With no text, a nonzero number leaves an error pending with an empty message, while
            // number 0 clears it.
            entry->available = clearWithoutText ? (0 != number) : true;
        }
        entry->number = number;
        pool->recent = entry;
    }
    pthread_mutex_unlock(&pool->mutex);
}

} // namespace

void ErrorPool_SetErrorV(ErrorPool* pool, int number, const char* format, va_list arguments)
{
    if (!format)
    {
        SetFormatted(pool, number, nullptr, true);
        return;
    }
    char small[512];
    va_list copy;
    // The copy is needed because the first vsnprintf consumes arguments, and the second pass must
    // start from a fresh list.
    va_copy(copy, arguments);
    const int n = vsnprintf(small, sizeof small, format, arguments);
    // vsnprintf returns the full length: a 600-character message returns 600, which is at least
    // 512, so 601 bytes are allocated. If malloc fails, the 511 characters already truncated into
    // small are stored.
    if (n >= 0 && static_cast<size_t>(n) >= sizeof small)
    {
        char* big = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
        if (big)
        {
            vsnprintf(big, static_cast<size_t>(n) + 1, format, copy);
            SetFormatted(pool, number, big, true);
            free(big);
            va_end(copy);
            return;
        }
    }
    va_end(copy);
    // A negative result, a formatting error, stores an empty message.
    SetFormatted(pool, number, n < 0 ? kEmpty : small, true);
}

void ErrorPool_SetError(ErrorPool* pool, int number, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ErrorPool_SetErrorV(pool, number, format, arguments);
    va_end(arguments);
}

void ErrorPool_SetErrorNumber(ErrorPool* pool, int number)
{
    SetFormatted(pool, number, nullptr, true);
}

void ErrorPool_SetErrorString(ErrorPool* pool, int number, const char* message)
{
    // The message is stored as text directly, with no format parsing, so any % in it is kept
    // literally.
    SetFormatted(pool, number, message ? message : kEmpty, true);
}

const char* ErrorPool_GetError(ErrorPool* pool, int* number)
{
    // Zeroed first so that every early return reports number 0.
    if (number)
    {
        *number = 0;
    }
    if (!pool)
    {
        return kEmpty;
    }
    const pthread_t self = pthread_self();
    const char* result = kEmpty;
    pthread_mutex_lock(&pool->mutex);
    ErrorEntry* own = FindLocked(pool, self);
    // A thread without an entry gets "" even when another thread has set an error, because only
    // the setters create entries.
    if (own)
    {
        ErrorEntry* recent = pool->recent;
        // After copying, own becomes recent, so a read by another thread copies from it, and a
        // second read by this thread skips the copy.
        if (recent && recent != own)
        {
            own->available = recent->available;
            own->number = recent->number;
            Store(own, recent->message);
            pool->recent = own;
        }
        if (own->available)
        {
            // Cleared so the next call from this thread returns "" until a new error is set.
            own->available = false;
            if (number)
            {
                *number = own->number;
            }
            result = own->message ? own->message : kEmpty;
        }
    }
    pthread_mutex_unlock(&pool->mutex);
    return result;
}

const char* ErrorPool_GetErrorString(ErrorPool* pool)
{
    return ErrorPool_GetError(pool, nullptr);
}

int ErrorPool_GetErrorNumber(ErrorPool* pool)
{
    int number = 0;
    ErrorPool_GetError(pool, &number);
    return number;
}

void ErrorPool_RemoveCurrentThread(ErrorPool* pool)
{
    if (!pool)
    {
        return;
    }
    const pthread_t self = pthread_self();
    pthread_mutex_lock(&pool->mutex);
    // Walking the links by address unlinks the entry without tracking a previous node; the loop
    // stops at the first match since each thread has one entry.
    for (ErrorEntry** link = &pool->head; *link; link = &(*link)->next)
    {
        ErrorEntry* e = *link;
        if (pthread_equal(e->thread, self))
        {
            *link = e->next;
            if (pool->recent == e)
            {
                pool->recent = nullptr;
            }
            free(e->message);
            delete e;
            break;
        }
    }
    pthread_mutex_unlock(&pool->mutex);
}
