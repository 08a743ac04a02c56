// Kel::ZolvinHostPlatform: the platform the host view runs its runtime on:
// the Linux platform's paths and log, with the host's own frame timer (the
// view controller's redraw) and clock (the kit's, so that game time, the
// splash fade and replayed input agree, stepped or real).
#ifndef KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H
#define KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H

#include "platform/linux/LinuxPlatform.h"

namespace Kel {

class ZolvinView;

class ZolvinHostPlatform : public LinuxPlatform
{
public:
    ZolvinHostPlatform(ZolvinView& view, const char* resourceDirectory);
    ~ZolvinHostPlatform() override;

    PlatformTimer* CreateTimerWithCallback(MCallback& callback) const override;
    uint64_t GetAbsoluteTime() const override;

    void SetResourcePath(const char* path);
    ZolvinView& GetView() const { return fView; }

private:
    ZolvinView& fView;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINHOSTPLATFORM_H
