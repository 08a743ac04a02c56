// The engine's monotonic clock, in the platform's own tick units, and its
// conversion to whole milliseconds and microseconds.
#ifndef KEL_ABSOLUTE_TIME_H
#define KEL_ABSOLUTE_TIME_H

#include <cstdint>

uint64_t Kel_GetAbsoluteTime();

// Nanoseconds per tick as numerator / denominator.
void Kel_GetAbsoluteTimebase(uint32_t* numerator, uint32_t* denominator);

// Both truncate toward zero.
uint64_t Kel_AbsoluteToMilliseconds(uint64_t t);
uint64_t Kel_AbsoluteToMicroseconds(uint64_t t);

#endif
