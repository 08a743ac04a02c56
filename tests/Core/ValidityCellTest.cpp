/*
 * Tests ValidityCell, holders that share one counter cell, where each holder adds 256 and
 * invalidation adds 255 to fill the low byte, so one int carries both the holder count and
 * validity. Copies, assignment, copies made on several threads and the plain
 * RetainCount/ReleaseCount helpers all work on that one cell.
 */
#include "Core/ValidityCell.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Kel::ValidityCell;

TEST(ValidityCell, HoldersCountIn256sAndInvalidationTouchesOnlyTheLowByte)
{
    ValidityCell first = ValidityCell::Create();
    ASSERT_NE(nullptr, first.GetCell());
    const std::int32_t* cell = first.GetCell();
    EXPECT_EQ(256, *cell);
    EXPECT_TRUE(first.IsValid());

    auto* second = new ValidityCell(first);
    EXPECT_EQ(512, *cell);
    first.Invalidate();
    // 512 + 255; the shared cell makes both holders invalid.
    EXPECT_EQ(767, *cell);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(second->IsValid());

    ValidityCell third;
    third = *second;
    // Three holders plus the low byte: 3 * 256 + 255; assigning third to itself leaves it so.
    EXPECT_EQ(1023, *cell);
    ValidityCell& self = third;
    third = self;
    EXPECT_EQ(1023, *cell);
    third = ValidityCell();
    delete second;
    // third's reset and second's delete each remove 256, leaving 256 + 255.
    EXPECT_EQ(511, *cell);
    // The last holder, `first`, frees the cell when it goes (checked by the
    // sanitizer builds).
}

TEST(ValidityCell, EmptyHoldersAreInvalidAndHarmless)
{
    ValidityCell none;
    EXPECT_FALSE(none.IsValid());
    none.Invalidate();
    ValidityCell copy(none);
    EXPECT_EQ(nullptr, copy.GetCell());
}

TEST(ValidityCell, HoldersCopiedOnSeveralThreadsKeepTheCount)
{
    ValidityCell cell = ValidityCell::Create();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                ValidityCell copy(cell);
                EXPECT_TRUE(copy.IsValid());
            }
        });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    // Each of 4 x 20000 copies is undone at its scope's end, leaving only the original 256.
    EXPECT_EQ(256, *cell.GetCell());
}

TEST(ValidityCell, PlainUseCountCells)
{
    std::int32_t* cell = ValidityCell::NewCell();
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(0, *cell);
    ValidityCell::RetainCount(cell);
    ValidityCell::RetainCount(cell);
    // Two retains from 0 make 2; the first release leaves 1 and returns false, the second returns
    // true as the cell goes.
    EXPECT_FALSE(ValidityCell::ReleaseCount(cell));
    EXPECT_EQ(1, *cell);
    EXPECT_TRUE(ValidityCell::ReleaseCount(cell)); // freed
    EXPECT_FALSE(ValidityCell::ReleaseCount(nullptr));
}
