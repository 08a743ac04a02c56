// Kel::AppleGameInputAxis: an axis of a game controller. While its flag is
// set (from creation) it normalises by the base rule; otherwise it maps
// [minimum, maximum] linearly onto [-1, 1], clamped.
#ifndef KEL_PLATFORM_IOS_APPLEGAMEINPUTAXIS_H
#define KEL_PLATFORM_IOS_APPLEGAMEINPUTAXIS_H

#include "Input/PlatformInputAxis.h"

namespace Kel {

class AppleGameInputAxis : public PlatformInputAxis
{
public:
    explicit AppleGameInputAxis(const InputAxisDescriptor& descriptor);

    float GetNormalizedValue(float rawValue) const override;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEGAMEINPUTAXIS_H
