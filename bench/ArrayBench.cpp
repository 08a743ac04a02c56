/*
 * Times Kel::Array appends into a reused array and into a fresh one, a front insert paired with a
 * front remove, and a page allocator handing out and taking back 256 blocks per iteration. The
 * items-processed counters count single appends or single allocations.
 */
#include "Core/Array.h"
#include "Core/PageAllocator.h"

#include <benchmark/benchmark.h>

// A warm array reused every frame: appends must not touch the heap.
static void BM_ArrayAppendWarm(benchmark::State& state)
{
    Kel::Array<int> a(nullptr);
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        a.Empty();
        for (int i = 0; i < n; ++i)
        {
            a.Append(i);
        }
        benchmark::DoNotOptimize(a.ReadAccess());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayAppendWarm)->Arg(64)->Arg(4096);

// Growth from empty, by the doubling-then-64 rule.
static void BM_ArrayAppendCold(benchmark::State& state)
{
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        Kel::Array<int> a(nullptr);
        for (int i = 0; i < n; ++i)
        {
            a.Append(i);
        }
        benchmark::DoNotOptimize(a.ReadAccess());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayAppendCold)->Arg(64)->Arg(4096);

// Insert and remove at the front: one block move per call.
static void BM_ArrayInsertRemoveFront(benchmark::State& state)
{
    Kel::Array<void*> a(nullptr);
    // The array is first filled to range(0) null entries; each pass then inserts one entry and
    // removes it again, so the length is the same on every pass.
    a.PadToSize((int)state.range(0), nullptr);
    for (auto _ : state)
    {
        a.Insert(0, &a);
        a.Remove(0, 1);
    }
}
BENCHMARK(BM_ArrayInsertRemoveFront)->Arg(16)->Arg(1024);

static void BM_PageAllocatorAllocateFree(benchmark::State& state)
{
    Kel_PageAllocator pool;
    pool.Init(32);
    void* blocks[256];
    for (auto _ : state)
    {
        for (void*& b : blocks)
        {
            // All 256 blocks are held at once before any is freed, so the pool must serve that
            // many live blocks.
            b = pool.Allocate();
        }
        for (void* b : blocks)
        {
            Kel_PageAllocator::Free(b);
        }
    }
    pool.Destroy();
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_PageAllocatorAllocateFree);
