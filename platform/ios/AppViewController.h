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
    // The interface's orientation: the one the application launched in,
    // then the last one it turned to (the window has its shape).
    int InterfaceOrientation() const;

    // Autorotation: the device turned (device numbering). When it now
    // stands in one of the supported interface orientations other than the
    // current one, the interface turns to it: the window, the surface and
    // the content take its shape, then the layout pass follows. True when
    // it turned.
    bool DeviceOrientationDidChange(int deviceOrientation);
    // A layout pass: the runtime hears the interface's orientation (its
    // display turns the content to it), then the view checks the device's
    // orientation and the content's size (orientation and resize events).
    void ViewWillLayoutSubviews();

    bool fPrefersHomeIndicatorAutoHidden = false;
    bool fPrefersStatusBarHidden = false;
    long fPreferredStatusBarStyle = 0;
    unsigned long fPreferredScreenEdgesDeferringSystemGestures = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPVIEWCONTROLLER_H
