/*
 * Reads a monotonic tick count (Mach ticks on Apple, CLOCK_MONOTONIC nanoseconds elsewhere) and
 * converts it by scaling with the tick-to-nanosecond ratio of the timebase.
 */
#include "Core/AbsoluteTime.h"

#if defined(__APPLE__)
#include <mach/mach_time.h>
#else
#include <time.h>
#endif

uint64_t Kel_GetAbsoluteTime()
{
#if defined(__APPLE__)
    return mach_absolute_time();
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
#endif
}

void Kel_GetAbsoluteTimebase(uint32_t* numerator, uint32_t* denominator)
{
#if defined(__APPLE__)
    mach_timebase_info_data_t info;
    mach_timebase_info(&info);
    *numerator = info.numer;
    *denominator = info.denom;
#else
    // CLOCK_MONOTONIC already counts nanoseconds.
    *numerator = 1;
    *denominator = 1;
#endif
}

static double TicksToNanoseconds()
{
    uint32_t numer = 1, denom = 1;
    Kel_GetAbsoluteTimebase(&numer, &denom);
    return double(numer) / double(denom);
}

uint64_t Kel_AbsoluteToMilliseconds(uint64_t t)
{
    // Computed once, on the first call; with a 1/1 timebase the factor is 1e-6, so t = 2,500,000
    // becomes 2 ms after truncation.
    static const double factor = TicksToNanoseconds() / 1000000.0;
    return uint64_t(double(t) * factor);
}

uint64_t Kel_AbsoluteToMicroseconds(uint64_t t)
{
    static const double factor = TicksToNanoseconds() / 1000.0;
    return uint64_t(double(t) * factor);
}
