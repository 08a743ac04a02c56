/*
 * Tests for Kel_PageAllocator, which carves fixed-size blocks out of 4096-byte aligned pages
 * linked through their headers. Blocks start after a 48-byte header, block sizes round up to a
 * multiple of 8, and the page that serves an allocation swaps places with the front page. Free is
 * static and needs only the block pointer. Init refuses a size of zero and any size too large to
 * fit one block in a page.
 */
#include "Core/PageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Pages are 4096-byte aligned, so clearing the low 12 bits of a block address gives its page.
uintptr_t PageOf(void* block)
{
    return reinterpret_cast<uintptr_t>(block) & ~(uintptr_t)4095;
}

// The sixth header word links a page to the next one.
void* NextPage(void* page)
{
    // This is index 5 in an array of pointers; a null link ends the walk in Pages.
    return static_cast<void**>(page)[5];
}

std::vector<void*> Pages(const Kel_PageAllocator& pool)
{
    std::vector<void*> pages;
    for (void* p = pool.firstPage; p; p = NextPage(p))
    {
        pages.push_back(p);
    }
    return pages;
}

struct Pool
{
    Kel_PageAllocator pool;
    // Keeps Init's result so tests can check refusal; Destroy runs whether or not Init succeeded.
    explicit Pool(size_t blockSize) { init = pool.Init(blockSize); }
    ~Pool() { pool.Destroy(); }
    bool init;
};

} // namespace

TEST(PageAllocator, SixteenByteBlocksFillOnePageBeforeTheNext)
{
    Pool p(16);
    ASSERT_TRUE(p.init);
    void* first = p.pool.firstPage;
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 4096);

    std::set<void*> blocks;
    // (4096 - 48) / 16 = 253 blocks fit in the first page, each 48 + 16k bytes from its start.
    for (int i = 0; i < 253; ++i)
    {
        void* b = p.pool.Allocate();
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first), PageOf(b));
        EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(first) - 48) % 16);
        blocks.insert(b);
    }
    EXPECT_EQ(253u, blocks.size());
    EXPECT_EQ(first, p.pool.firstPage);

    // The 254th request needs a new page, which makes a list of two.
    void* next = p.pool.Allocate();
    EXPECT_NE(reinterpret_cast<uintptr_t>(first), PageOf(next));
    EXPECT_EQ(0u, PageOf(next) % 4096);
    EXPECT_EQ(2u, Pages(p.pool).size());
}

TEST(PageAllocator, FreedBlocksAreServedBeforeANewPage)
{
    Pool p(16);
    std::vector<void*> blocks;
    for (int i = 0; i < 253; ++i)
    {
        blocks.push_back(p.pool.Allocate());
    }
    Kel_PageAllocator::Free(blocks[10]);
    Kel_PageAllocator::Free(blocks[200]);
    Kel_PageAllocator::Free(nullptr);
    // Freed blocks come back last-freed first, and both are served before any new page is taken.
    EXPECT_EQ(blocks[200], p.pool.Allocate());
    EXPECT_EQ(blocks[10], p.pool.Allocate());
    EXPECT_EQ(1u, Pages(p.pool).size());
}

TEST(PageAllocator, ThePageThatServesMovesToTheFront)
{
    // The 4048 usable bytes hold one 2048-byte block, so each Allocate adds a page. New pages go
    // on the front, giving d, c, b, a.
    Pool p(2048); // one block per page
    void* a = p.pool.Allocate();
    void* b = p.pool.Allocate();
    void* c = p.pool.Allocate();
    void* d = p.pool.Allocate();
    void* pa = (void*)PageOf(a);
    void* pb = (void*)PageOf(b);
    void* pc = (void*)PageOf(c);
    void* pd = (void*)PageOf(d);
    ASSERT_EQ((std::vector<void*>{pd, pc, pb, pa}), Pages(p.pool));

    Kel_PageAllocator::Free(c); // second page: adjacent to the front
    EXPECT_EQ(c, p.pool.Allocate());
    EXPECT_EQ((std::vector<void*>{pc, pd, pb, pa}), Pages(p.pool));

    Kel_PageAllocator::Free(a); // last page: swaps places with the first
    // pa and pc, the front at that moment, trade places while pd and pb stay put.
    EXPECT_EQ(a, p.pool.Allocate());
    EXPECT_EQ((std::vector<void*>{pa, pd, pb, pc}), Pages(p.pool));
}

TEST(PageAllocator, BlocksAreNeverSmallerThanAskedFor)
{
    struct Case { size_t size; size_t stride; int perPage; };
    // The stride is the size rounded up to a multiple of 8, and perPage is 4048 / stride: 18
    // rounds to 24 and 4048 / 24 = 168; 2025 rounds to 2032, so only one fits.
    const Case cases[] = {
        {1, 8, 506}, {16, 16, 253}, {18, 24, 168}, {2024, 2024, 2}, {2025, 2032, 1}, {4048, 4048, 1},
    };
    for (const Case& c : cases)
    {
        Pool p(c.size);
        ASSERT_TRUE(p.init) << c.size;
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < c.perPage + 1; ++i)
        {
            blocks.push_back(static_cast<unsigned char*>(p.pool.Allocate()));
            memset(blocks.back(), i & 0xFF, c.size); // the whole requested size is usable
        }
        // Each block must still hold its own fill byte across the full requested size, showing
        // that strides never overlap.
        for (int i = 0; i < c.perPage; ++i)
        {
            EXPECT_EQ(PageOf(blocks[0]), PageOf(blocks[i])) << c.size << " block " << i;
            if (i > 0)
            {
                EXPECT_EQ(c.stride, (size_t)(blocks[i] - blocks[i - 1])) << c.size;
            }
            for (size_t k = 0; k < c.size; ++k)
            {
                ASSERT_EQ(i & 0xFF, blocks[i][k]) << c.size << " block " << i << " overwritten";
            }
        }
        EXPECT_NE(PageOf(blocks[0]), PageOf(blocks[c.perPage])) << c.size;
    }
}

TEST(PageAllocator, SizesThatCannotFitARefused)
{
    // Zero and anything above 4048 bytes fail Init. A failed pool returns nullptr from Allocate,
    // and NewPage refuses the same sizes.
    for (size_t size : {(size_t)0, (size_t)4049, (size_t)100000})
    {
        Pool p(size);
        EXPECT_FALSE(p.init) << size;
        EXPECT_EQ(nullptr, p.pool.Allocate()) << size;
        EXPECT_EQ(nullptr, Kel_PageAllocator::NewPage(size, nullptr)) << size;
    }
}
