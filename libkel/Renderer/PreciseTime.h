#ifndef KEL_RENDERER_PRECISETIME_H
#define KEL_RENDERER_PRECISETIME_H

// The clock the renderer times its frame statistics with: ticks of the
// platform's monotonic clock, converted to whole milliseconds or
// microseconds (returned as floats).

#include <cstdint>

uint64_t Kel_GetPreciseAbsoluteTime();
float Kel_PreciseAbsoluteToMilliseconds(uint64_t ticks);
float Kel_PreciseAbsoluteToMicroseconds(uint64_t ticks);

#endif // KEL_RENDERER_PRECISETIME_H
