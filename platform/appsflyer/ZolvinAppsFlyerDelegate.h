// Kel::ZolvinAppsFlyerDelegate: the application delegate of the
// attribution plugin (Info.plist's ZolvinDelegates names it): it hands a
// link the application continues to the attribution client.
#ifndef KEL_PLATFORM_APPSFLYER_ZOLVINAPPSFLYERDELEGATE_H
#define KEL_PLATFORM_APPSFLYER_ZOLVINAPPSFLYERDELEGATE_H

#include "platform/ios/ZolvinDelegate.h"

namespace Kel {

class ZolvinAppsFlyerDelegate : public ZolvinDelegate
{
public:
    static const char kClassName[]; // "ZolvinAppsFlyerDelegate"

    bool ContinueUserActivity(KitApplication& app, const std::string& url) override;
};

} // namespace Kel

#endif // KEL_PLATFORM_APPSFLYER_ZOLVINAPPSFLYERDELEGATE_H
