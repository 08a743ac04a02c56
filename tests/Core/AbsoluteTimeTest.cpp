/*
 * Checks that the absolute-time conversions truncate to whole milliseconds and microseconds, and
 * that two clock readings in a row never go backwards.
 */
#include "Core/AbsoluteTime.h"

#include <gtest/gtest.h>

namespace {

TEST(AbsoluteTime, ConversionsTruncateWholeUnits)
{
    uint32_t numer = 0, denom = 0;
    Kel_GetAbsoluteTimebase(&numer, &denom);
    ASSERT_GT(numer, 0u);
    ASSERT_GT(denom, 0u);

    // Ticks for a given number of nanoseconds in this platform's units.
    auto ticks = [&](double ns) { return uint64_t(ns * denom / numer); };
    // 1.9 ms worth of ticks gives 1, not 2, and 0.9 ms gives 0: the conversion drops the fraction
    // instead of rounding.
    EXPECT_EQ(1u, Kel_AbsoluteToMilliseconds(ticks(1.9e6)));
    EXPECT_EQ(0u, Kel_AbsoluteToMilliseconds(ticks(0.9e6)));
    EXPECT_EQ(2500u, Kel_AbsoluteToMilliseconds(ticks(2.5e9)));
    // ticks() truncates too, so the tick count may be a little under 1899.5 µs, but it stays above
    // 1899.
    EXPECT_EQ(1899u, Kel_AbsoluteToMicroseconds(ticks(1.8995e6)));
    EXPECT_EQ(0u, Kel_AbsoluteToMicroseconds(0));

    const uint64_t a = Kel_GetAbsoluteTime();
    const uint64_t b = Kel_GetAbsoluteTime();
    EXPECT_LE(a, b);
}

} // namespace
