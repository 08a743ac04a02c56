#include "platform/ios/AppViewController.h"

#include "platform/ios/InterfaceOrientation.h"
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

} // namespace Kel
