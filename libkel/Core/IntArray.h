// Kel::IntArray: a fixed number of signed 32-bit values, sized once by Allocate.
#ifndef KEL_CORE_INTARRAY_H
#define KEL_CORE_INTARRAY_H

#include "Core/FixedArray.h"

namespace Kel {

using IntArray = FixedArray<std::int32_t>;

} // namespace Kel

#endif
