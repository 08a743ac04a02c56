// Kel::AppViewController: the application's root view controller over the
// host view, with the status-bar and home-indicator settings the platform
// writes and the supported orientations of the Info.plist.
#ifndef KEL_PLATFORM_IOS_APPVIEWCONTROLLER_H
#define KEL_PLATFORM_IOS_APPVIEWCONTROLLER_H

#include "platform/ios/ZolvinViewController.h"

#include <cstdint>

namespace Kel {

class AppViewController : public ZolvinViewController
{
public:
    AppViewController() = default;

    // ZolvinViewSupportedInterfaceOrientations as a mask; 30 when it is
    // absent, not an array or empty.
    static uint32_t SupportedInterfaceOrientations();
    // The interface's orientation: the one the application launched in (the
    // window takes its shape; it does not turn afterwards).
    int InterfaceOrientation() const;

    bool fPrefersHomeIndicatorAutoHidden = false;
    bool fPrefersStatusBarHidden = false;
    long fPreferredStatusBarStyle = 0;
    unsigned long fPreferredScreenEdgesDeferringSystemGestures = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPVIEWCONTROLLER_H
