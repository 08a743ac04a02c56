/*
 * Tests for Kel::ObjectPool, the size-class allocator that KEL_POOLED_OBJECT classes draw their
 * blocks from. They check that blocks are distinct, 16-byte aligned and keep their contents, and
 * that a freed block serves the next request of its size. They also check that slabs and arenas go
 * back once all their blocks are freed, and that several threads share the pool without the
 * live-block count drifting. Tests that depend on slab behaviour skip when UsesSlabs reports the
 * system heap instead.
 */
#include "Core/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using Kel::ObjectPool;

namespace {

// A pooled class as the engine's are: its blocks come from the pool.
struct Pooled
{
    KEL_POOLED_OBJECT

    explicit Pooled(int v) : value(v) { std::memset(payload, v & 0xff, sizeof(payload)); }
    virtual ~Pooled() = default;

    int value;
    unsigned char payload[60];
};

// A larger derived type, so that objects of two sizes are interleaved in the pool and deleted
// through the Pooled base.
struct BiggerPooled : Pooled
{
    explicit BiggerPooled(int v) : Pooled(v), more(v) {}
    double extra[20] = {};
    int more;
};

} // namespace

TEST(ObjectPool, BlocksAreDistinctAlignedAndKeepTheirContents)
{
    std::vector<Pooled*> objects;
    std::set<void*> blocks;
    // Every third object (i % 3 == 0) is a BiggerPooled. The set catches any block handed out
    // twice while still live.
    for (int i = 0; i < 5000; ++i)
    {
        Pooled* p = (i % 3) ? new Pooled(i) : new BiggerPooled(i);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        objects.push_back(p);
        blocks.insert(p);
    }
    EXPECT_EQ(objects.size(), blocks.size());
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_EQ(i, objects[i]->value);
        // Each payload byte was filled with i & 0xff, so a neighbour overrunning its block shows
        // up as a wrong byte.
        for (unsigned char byte : objects[i]->payload)
        {
            ASSERT_EQ(i & 0xff, byte);
        }
    }
    for (Pooled* p : objects)
    {
        delete p; // through the base: the pool hears the object's own size
    }
}

TEST(ObjectPool, AFreedBlockServesTheNextObjectOfItsSize)
{
    // UsesSlabs is false in sanitizer builds, where reuse order and slab counts do not come from
    // the pool.
    if (!ObjectPool::UsesSlabs())
    {
        GTEST_SKIP() << "sanitizer build: blocks come from the system heap";
    }
    Pooled* a = new Pooled(1);
    Pooled* b = new Pooled(2);
    delete a;
    Pooled* c = new Pooled(3);
    // The block freed by a is offered to the next Pooled, while b stays untouched.
    EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(c));
    EXPECT_EQ(2, b->value);
    delete b;
    delete c;

    // Sizes past the largest class go to the system heap and back.
    const size_t live = ObjectPool::GetLiveBlockCount();
    void* big = ObjectPool::Allocate(ObjectPool::kMaxBlockSize + 1);
    ASSERT_NE(nullptr, big);
    std::memset(big, 7, ObjectPool::kMaxBlockSize + 1);
    EXPECT_EQ(live, ObjectPool::GetLiveBlockCount());
    ObjectPool::Free(big, ObjectPool::kMaxBlockSize + 1);
    ObjectPool::Free(nullptr, 16);
}

TEST(ObjectPool, EmptySlabsGoBackToTheHeapCycleAfterCycle)
{
    if (!ObjectPool::UsesSlabs())
    {
        GTEST_SKIP() << "sanitizer build: blocks come from the system heap";
    }
    const size_t slabs = ObjectPool::GetSlabCount();
    const size_t arenas = ObjectPool::GetArenaCount();
    const size_t live = ObjectPool::GetLiveBlockCount();
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        // About 20 MB of blocks: hundreds of slabs.
        std::vector<void*> blocks;
        // 100000 blocks of 200 bytes come to about 20 MB.
        for (int i = 0; i < 100000; ++i)
        {
            blocks.push_back(ObjectPool::Allocate(200));
        }
        EXPECT_GT(ObjectPool::GetSlabCount(), slabs + 250);
        EXPECT_GT(ObjectPool::GetArenaCount(), arenas + 5);
        EXPECT_EQ(live + 100000, ObjectPool::GetLiveBlockCount());
        // Freed out of order, as removed objects are.
        for (size_t i = 0; i < blocks.size(); i += 2)
        {
            ObjectPool::Free(blocks[i], 200);
        }
        for (size_t i = 1; i < blocks.size(); i += 2)
        {
            ObjectPool::Free(blocks[i], 200);
        }
        // At most the one empty slab the class keeps, its arena, and the
        // one free arena the pool keeps.
        EXPECT_LE(ObjectPool::GetSlabCount(), slabs + 1) << "cycle " << cycle;
        EXPECT_LE(ObjectPool::GetArenaCount(), arenas + 2) << "cycle " << cycle;
        EXPECT_EQ(live, ObjectPool::GetLiveBlockCount());
    }
}

TEST(ObjectPool, ThreadsShareThePoolWithoutLosingBlocks)
{
    const size_t live = ObjectPool::GetLiveBlockCount();
    std::vector<std::thread> threads;
    std::vector<int> errors(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // Each thread allocates 4000 objects per round for five rounds and stamps them with t *
        // 100000 + i, so a block handed to two threads would show the other thread's value. Errors
        // go to the thread's own slot, so no two threads write the same int.
        threads.emplace_back([t, &errors] {
            std::vector<Pooled*> mine;
            for (int round = 0; round < 5; ++round)
            {
                for (int i = 0; i < 4000; ++i)
                {
                    mine.push_back(new Pooled(t * 100000 + i));
                }
                for (size_t i = 0; i < mine.size(); ++i)
                {
                    if (mine[i]->value != t * 100000 + int(i))
                    {
                        ++errors[t];
                    }
                }
                for (Pooled* p : mine)
                {
                    delete p;
                }
                mine.clear();
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(std::vector<int>(4, 0), errors);
    // Every block has been freed by the time all threads join, so the live count returns to where
    // it began.
    EXPECT_EQ(live, ObjectPool::GetLiveBlockCount());
}
