/*
 * Converts absolute-clock ticks to whole milliseconds or microseconds through the platform
 * timebase.
 */
#include "Renderer/PreciseTime.h"

#include "Core/AbsoluteTime.h"

namespace {

double TicksToNanoseconds()
{
    uint32_t numerator = 1, denominator = 1;
    Kel_GetAbsoluteTimebase(&numerator, &denominator);
    return denominator > 0 ? (double)numerator / (double)denominator : 1.0;
}

} // anonymous namespace

uint64_t Kel_GetPreciseAbsoluteTime()
{
    return Kel_GetAbsoluteTime();
}

float Kel_PreciseAbsoluteToMilliseconds(uint64_t ticks)
{
    static const double sFactor = TicksToNanoseconds() / 1000000.0;
    // The factor is computed on the first call. The uint64_t cast truncates, so at a 1/1 timebase
    // 2,500,000 ticks give 2 ms.
    return (float)(uint64_t)((double)ticks * sFactor);
}

float Kel_PreciseAbsoluteToMicroseconds(uint64_t ticks)
{
    static const double sFactor = TicksToNanoseconds() / 1000.0;
    return (float)(uint64_t)((double)ticks * sFactor);
}
