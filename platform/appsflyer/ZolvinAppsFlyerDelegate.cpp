/*
 * Passes every link the application continues to the installed attribution client and always
 * answers true, marking it handled.
 */
#include "platform/appsflyer/ZolvinAppsFlyerDelegate.h"

#include "plugins/appsflyer/MAttributionClient.h"

namespace Kel {

const char ZolvinAppsFlyerDelegate::kClassName[] = "ZolvinAppsFlyerDelegate";

bool ZolvinAppsFlyerDelegate::ContinueUserActivity(KitApplication&, const std::string& url)
{
    Zolvin::MAttributionClient::Installed().ContinueUserActivity(url);
    return true;
}

} // namespace Kel
