/*
 * Drops one intrusive reference and deletes the object once none remain.
 */
#include "Core/RefCounted.h"

namespace Kel {

void RefCounted::Release()
{
    const int old = fCount--;
    if (old <= 1)
    {
        delete this;
    }
}

} // namespace Kel
