/*
 * Orientation handling for the root view controller. The supported orientations come from the
 * bundle's Info dictionary as a bit mask. A device turn is accepted only when it names a
 * different, supported interface orientation and TurnInterface succeeds. Each accepted turn is
 * followed by a layout pass that tells the runtime and the view.
 */
#include "platform/ios/AppViewController.h"

#include "platform/ios/InterfaceOrientation.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitScreen.h"

namespace Kel {

uint32_t AppViewController::SupportedInterfaceOrientations()
{
    plist_t value = KitBundle::MainBundle().ObjectForInfoDictionaryKey("ZolvinViewSupportedInterfaceOrientations");
    if (!value || PLIST_ARRAY != plist_get_node_type(value) || 0 == plist_array_get_size(value))
    {
        return kAllInterfaceOrientationsMask;
    }
    uint32_t mask = 0;
    const uint32_t n = plist_array_get_size(value);
    for (uint32_t i = 0; i < n; ++i)
    {
        std::string name;
        KitBundle::IsString(plist_array_get_item(value, i), &name);
        mask |= NameToInterfaceOrientationMask(name.c_str());
    }
    return mask;
}

int AppViewController::InterfaceOrientation() const
{
    return KitScreen::InterfaceOrientation();
}

bool AppViewController::DeviceOrientationDidChange(int deviceOrientation)
{
    // The device numbers 1 to 4 are the interface's of the same screen
    // position; lying flat (5, 6) or unknown turns nothing.
    if (deviceOrientation < 1 || deviceOrientation > 4 || deviceOrientation == InterfaceOrientation())
    {
        return false;
    }
    const int interfaceOrientation = deviceOrientation;
    // The mask holds one bit per interface orientation, so orientation 3 tests the bit of value 8.
    if (0 == (SupportedInterfaceOrientations() & (1u << interfaceOrientation)))
    {
        return false;
    }
    if (!TurnInterface(interfaceOrientation))
    {
        return false;
    }
    ViewWillLayoutSubviews();
    return true;
}

void AppViewController::ViewWillLayoutSubviews()
{
    // Before the view is loaded there is nothing to notify, and GetZolvinView is not asked.
    if (ZolvinView* view = IsViewLoaded() ? GetZolvinView() : nullptr)
    {
        view->NotifyRuntimeAboutOrientationChange(InterfaceOrientation());
        view->DidOrientationChange();
    }
}

} // namespace Kel
