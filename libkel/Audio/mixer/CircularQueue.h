// A fixed-capacity ring of items: the order in which a stream's buffers were
// queued on its source (access-data loads). Two variants with one logic:
// unsigned ints (buffer ids) and pointers.
#ifndef KEL_AUDIO_MIXER_CIRCULAR_QUEUE_H
#define KEL_AUDIO_MIXER_CIRCULAR_QUEUE_H

#include <cstdint>
#include <cstdio>
#include <new>

// Items sit at fItems[fHead] onward, wrapping modulo fCapacity, and fTail is the next write slot.
// fSize is what tells full from empty, since head equals tail in both states: with capacity 3,
// pushing 1, 2, 3 wraps tail back to 0, equal to head, with size 3.
template <typename T>
class CircularQueue
{
public:
    // Null for capacity 0 or when out of memory.
    static CircularQueue* Create(uint32_t capacity)
    {
        if (0 == capacity)
        {
            return nullptr;
        }
        // Value-initialized, so untouched slots hold 0 or null.
        T* items = new (std::nothrow) T[capacity]();
        if (!items)
        {
            return nullptr;
        }
        CircularQueue* queue = new (std::nothrow) CircularQueue(capacity, items);
        // If the queue object cannot be allocated, the items are freed so Create leaks nothing.
        if (!queue)
        {
            delete[] items;
        }
        return queue;
    }
    static void Free(CircularQueue* queue) { delete queue; }

    ~CircularQueue() { delete[] fItems; }

    // Refuses (false) when full; the unsigned variant says so on stdout.
    bool PushBack(T value)
    {
        if (fSize >= fCapacity)
        {
            ReportFull(value);
            return false;
        }
        fItems[fTail] = value;
        fTail = (fTail + 1) % fCapacity;
        ++fSize;
        return true;
    }
    // Steps head back one slot, wrapping from 0 to capacity - 1. Unlike PushBack, it reports
    // nothing when full.
    bool PushFront(T value)
    {
        if (fSize >= fCapacity)
        {
            return false;
        }
        fHead = (0 == fHead) ? fCapacity - 1 : fHead - 1;
        fItems[fHead] = value;
        ++fSize;
        return true;
    }
    bool PopFront()
    {
        if (0 == fSize)
        {
            return false;
        }
        // Only the index moves; the popped value stays in its slot until overwritten.
        fHead = (fHead + 1) % fCapacity;
        --fSize;
        return true;
    }
    bool PopBack()
    {
        if (0 == fSize)
        {
            return false;
        }
        fTail = (0 == fTail) ? fCapacity - 1 : fTail - 1;
        --fSize;
        return true;
    }
    // On an empty queue, T() (0 or null) comes back, indistinguishable from a stored 0, so callers
    // check Size first.
    T Front() const { return fSize ? fItems[fHead] : T(); }
    T Back() const { return fSize ? fItems[(0 == fTail) ? fCapacity - 1 : fTail - 1] : T(); }
    uint32_t Size() const { return fSize; }
    uint32_t Capacity() const { return fCapacity; }
    // Resets only the indices; the slots keep their old values.
    void Clear() { fHead = fTail = fSize = 0; }
    // i counts from the front: with capacity 4 and head 3, i = 2 reads slot (3 + 2) % 4 = 1.
    T ValueAtIndex(uint32_t i) const { return i < fSize ? fItems[(fHead + i) % fCapacity] : T(); }
    void Print() const
    {
        fputs("Queue: ", stderr);
        for (uint32_t i = 0; i < fSize; ++i)
        {
            PrintItem(ValueAtIndex(i));
        }
        fputc('\n', stderr);
    }

private:
    CircularQueue(uint32_t capacity, T* items)
    :   fCapacity(capacity), fSize(0), fHead(0), fTail(0), fItems(items)
    {
    }
    // Copying is deleted because two copies would delete[] the same fItems.
    CircularQueue(const CircularQueue&) = delete;
    CircularQueue& operator=(const CircularQueue&) = delete;

    static void ReportFull(unsigned int value) { printf("failed to pushBack: %d\n", static_cast<int>(value)); }
    static void ReportFull(void*) {}
    static void PrintItem(unsigned int value) { fprintf(stderr, "%d ", static_cast<int>(value)); }
    static void PrintItem(void* value) { fprintf(stderr, "%p ", value); }

    uint32_t fCapacity;
    uint32_t fSize;
    uint32_t fHead;
    uint32_t fTail;
    T* fItems;
};

typedef CircularQueue<unsigned int> CircularQueueUnsignedInt;
typedef CircularQueue<void*> CircularQueueVoid;

#endif
