// Kel::ZolvinFacebookDelegate: the application delegate of the social
// plugin (Info.plist's ZolvinDelegates names it). Without the application's
// FacebookClientToken, activation shows the client-token alert; with it,
// launch and opened URLs are the client's, and this client has no deferred
// app links to fetch nor URLs of its own to take.
#ifndef KEL_PLATFORM_FACEBOOK_ZOLVINFACEBOOKDELEGATE_H
#define KEL_PLATFORM_FACEBOOK_ZOLVINFACEBOOKDELEGATE_H

#include "platform/ios/ZolvinDelegate.h"

namespace Kel {

class ZolvinFacebookDelegate : public ZolvinDelegate
{
public:
    static const char kClassName[]; // "ZolvinFacebookDelegate"
    static const char kDocumentation[];

    bool DidFinishLaunching(KitApplication& app) override;
    bool OpenURL(const char* url) override;
    void DidBecomeActive(KitApplication& app) override;

private:
    static bool HasClientToken();
};

} // namespace Kel

#endif // KEL_PLATFORM_FACEBOOK_ZOLVINFACEBOOKDELEGATE_H
