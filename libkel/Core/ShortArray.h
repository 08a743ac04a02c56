// Kel::ShortArray: a fixed number of signed 16-bit values, sized once by Allocate.
#ifndef KEL_CORE_SHORTARRAY_H
#define KEL_CORE_SHORTARRAY_H

#include "Core/FixedArray.h"

namespace Kel {

using ShortArray = FixedArray<std::int16_t>;

} // namespace Kel

#endif
