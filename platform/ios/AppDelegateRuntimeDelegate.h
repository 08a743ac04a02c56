// Kel::AppDelegateRuntimeDelegate: the application delegate's runtime
// delegate. Besides the host view's work it preloads the file-system and
// socket cores, and reports the loading of the main chunk to the
// application delegate (which fades the splash out) and to the plugins'
// delegates through the ZolvinAppDelegate it owns.
#ifndef KEL_PLATFORM_IOS_APPDELEGATERUNTIMEDELEGATE_H
#define KEL_PLATFORM_IOS_APPDELEGATERUNTIMEDELEGATE_H

#include "platform/ios/ZolvinViewRuntimeDelegate.h"

#include <memory>

namespace Kel {

class AppDelegate;
class ZolvinAppDelegate;
class ZolvinDelegate;

class AppDelegateRuntimeDelegate : public ZolvinViewRuntimeDelegate
{
public:
    AppDelegateRuntimeDelegate(ZolvinView* view, AppDelegate* app, ZolvinDelegate* extraDelegate);
    ~AppDelegateRuntimeDelegate() override;

    void DidInitializeLuaLibraries(Runtime& runtime) override;
    void WillLoadMain(Runtime& runtime) override;
    void DidLoadMain(Runtime& runtime) override;

    ZolvinAppDelegate* GetZolvinAppDelegate() const { return fZolvinAppDelegate.get(); }

private:
    AppDelegate* fApp;
    std::unique_ptr<ZolvinAppDelegate> fZolvinAppDelegate;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPDELEGATERUNTIMEDELEGATE_H
