/*
 * Passes construction to IPhoneAppPlatform and overrides only the absolute time, which it reads
 * from the kit's clock.
 */
#include "platform/ios/ZolvinHostPlatform.h"

#include "RunLoop/KitClock.h"

namespace Kel {

ZolvinHostPlatform::ZolvinHostPlatform(IPhoneHostView* view, const char* bundlePath)
:   IPhoneAppPlatform(view, bundlePath)
{
}

ZolvinHostPlatform::~ZolvinHostPlatform() = default;

uint64_t ZolvinHostPlatform::GetAbsoluteTime() const
{
    return KitClock::NowAbsolute();
}

} // namespace Kel
