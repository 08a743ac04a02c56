#include "platform/ios/ZolvinHostPlatform.h"

#include "platform/ios/IPhoneViewTimer.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/ZolvinViewController.h"
#include "platform/ios/kit/KitClock.h"

namespace Kel {

ZolvinHostPlatform::ZolvinHostPlatform(ZolvinView& view, const char* resourceDirectory)
:   LinuxPlatform(resourceDirectory, kRealClock),
    fView(view)
{
}

ZolvinHostPlatform::~ZolvinHostPlatform() = default;

PlatformTimer* ZolvinHostPlatform::CreateTimerWithCallback(MCallback& callback) const
{
    return new IPhoneViewTimer(callback, fView.GetViewController());
}

uint64_t ZolvinHostPlatform::GetAbsoluteTime() const
{
    return KitClock::NowAbsolute();
}

void ZolvinHostPlatform::SetResourcePath(const char*)
{
    // The resource folder is the bundle's, given at construction.
}

} // namespace Kel
