// Kel::ZolvinHostPlatform: the application's platform over the host view,
// reading its clock from the kit, so that game time, the splash fade,
// delayed taps and replayed input share one clock, real or stepped.
#ifndef KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H
#define KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H

#include "platform/ios/IPhoneAppPlatform.h"

namespace Kel {

class ZolvinHostPlatform : public IPhoneAppPlatform
{
public:
    ZolvinHostPlatform(IPhoneHostView* view, const char* bundlePath);
    ~ZolvinHostPlatform() override;

    uint64_t GetAbsoluteTime() const override;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H
