/*
 * Tests the use count behind the allocator handle. Each Kel_AllocatorCreate returns the same live
 * handle and adds one use, and each release takes one away. A release with no users left changes
 * nothing.
 */
#include "Core/Allocator.h"

#include <gtest/gtest.h>

TEST(Allocator, HandleLivesWhileAnyUserHoldsIt)
{
    const std::int32_t* count = Kel_AllocatorGetUseCount();
    // Other users may already hold the handle, so the first test checks its counts against base
    // rather than zero.
    const std::int32_t base = *count;

    Kel_Allocator* a = Kel_AllocatorCreate();
    Kel_Allocator* b = Kel_AllocatorCreate();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(base + 2, *count);
    Kel_AllocatorRelease(a);
    EXPECT_EQ(base + 1, *count);
    EXPECT_EQ(a, Kel_AllocatorCreate()); // still the same live handle
    Kel_AllocatorRelease(a);
    Kel_AllocatorRelease(b);
    EXPECT_EQ(base, *count);
}

TEST(Allocator, ReleaseWithoutUsersIsIgnored)
{
    const std::int32_t* count = Kel_AllocatorGetUseCount();
    if (*count != 0)
    {
        GTEST_SKIP() << "another user holds the handle";
    }
    Kel_AllocatorRelease(nullptr);
    EXPECT_EQ(0, *count);
    Kel_Allocator* a = Kel_AllocatorCreate();
    Kel_AllocatorRelease(nullptr); // a null handle still gives back the use
    EXPECT_EQ(0, *count);
    Kel_Allocator* b = Kel_AllocatorCreate();
    Kel_Allocator* c = Kel_AllocatorCreate();
    Kel_AllocatorRelease(b);
    EXPECT_EQ(1, *count);
    // a is never released here: the null release above already gave its use back.
    Kel_AllocatorRelease(c);
    (void)a;
}
