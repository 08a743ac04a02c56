// The engine's real number and the tolerance its geometry code compares with.
#ifndef KEL_CORE_REAL_H
#define KEL_CORE_REAL_H

#include <cmath>

namespace Kel
{

typedef float Real;

// 2^-23: magnitudes below this count as zero in matrix and geometry code.
constexpr Real kRealEpsilon = 1.1920929e-7f;

inline bool IsRealZero(Real x)
{
    return std::fabs(x) < kRealEpsilon;
}

template <typename T>
inline T Clamp(T low, T value, T high)
{
    T upper = value < high ? value : high;
    return low > upper ? low : upper;
}

} // namespace Kel

#endif
