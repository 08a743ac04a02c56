/*
 * Acts as the social plugin's application delegate: launch always reports success, no opened URL
 * is ever claimed, and each activation checks the main bundle for a non-empty FacebookClientToken,
 * showing a configuration alert through the installed social client when it is empty or absent.
 */
#include "platform/facebook/ZolvinFacebookDelegate.h"

#include "platform/ios/kit/KitBundle.h"
#include "plugins/facebook/MSocialClient.h"

namespace Kel {

const char ZolvinFacebookDelegate::kClassName[] = "ZolvinFacebookDelegate";
const char ZolvinFacebookDelegate::kDocumentation[] = "see the social plugin's page of the engine's documentation";

bool ZolvinFacebookDelegate::HasClientToken()
{
    return !KitBundle::MainBundle().InfoString("FacebookClientToken").empty();
}

bool ZolvinFacebookDelegate::DidFinishLaunching(KitApplication&)
{
    return true;
}

bool ZolvinFacebookDelegate::OpenURL(const char*)
{
    // The local client opens no login pages, so no URL comes back to it.
    return false;
}

void ZolvinFacebookDelegate::DidBecomeActive(KitApplication&)
{
    // The check runs on every activation, so the alert comes again each time the application
    // becomes active while the token is missing.
    if (HasClientToken())
    {
        return;
    }
    Zolvin::MSocialClient::Installed().ShowConfigurationAlert(
        "Missing Facebook Client Token",
        std::string("Facebook now requires a client token which you are missing in your build.settings, see "
                    "documentation for more information ")
            + kDocumentation,
        { "OK" });
}

} // namespace Kel
