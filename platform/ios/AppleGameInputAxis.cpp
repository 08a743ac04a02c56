/*
 * A game-controller axis that starts with range normalisation on. Once that is off, it maps raw
 * values linearly from [minimum, maximum] onto [-1, 1].
 */
#include "platform/ios/AppleGameInputAxis.h"

#include <algorithm>

namespace Kel {

AppleGameInputAxis::AppleGameInputAxis(const InputAxisDescriptor& descriptor)
:   PlatformInputAxis(descriptor)
{
    SetNormalizedByRange(true);
}

float AppleGameInputAxis::GetNormalizedValue(float raw) const
{
    if (IsNormalizedByRange())
    {
        return PlatformInputAxis::GetNormalizedValue(raw);
    }
    const float min = GetMinimum(), max = GetMaximum();
    // An empty or inverted range, or a NaN raw value (the only value unequal to itself), gives 0.
    if (!(max > min) || raw != raw)
    {
        return 0.0f;
    }
    // E.g. min 0, max 255, raw 64: 64/255*2-1 ≈ -0.498; values outside the range clamp to ±1.
    return std::min(1.0f, std::max(-1.0f, (raw - min) / (max - min) * 2.0f - 1.0f));
}

} // namespace Kel
