#include "Core/UseCount.h"

namespace Kel {

bool UseCount::RetainStrongIfAlive()
{
    // The count only rises from a nonzero value, so a weak pointer cannot revive a disposed
    // object. A failed exchange reloads strong.
    std::int32_t strong = fStrong.load(std::memory_order_relaxed);
    while (strong > 0)
    {
        if (fStrong.compare_exchange_weak(strong, strong + 1, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
        {
            return true;
        }
    }
    return false;
}

void UseCount::ReleaseStrong()
{
    if (1 == fStrong.fetch_sub(1, std::memory_order_acq_rel))
    {
        // Dispose runs before the weak release, so this use count is still alive while the object
        // is deleted.
        Dispose();
        ReleaseWeak();
    }
}

void UseCount::ReleaseWeak()
{
    if (1 == fWeak.fetch_sub(1, std::memory_order_acq_rel))
    {
        delete this;
    }
}

} // namespace Kel
