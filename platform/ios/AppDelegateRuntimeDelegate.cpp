/*
 * Runtime delegate for the application's host view. It adds library preloads after the view
 * delegate's own library setup, and forwards the main chunk's load events to the application
 * delegate and to a ZolvinAppDelegate that it builds from the extra delegate and owns.
 */
#include "platform/ios/AppDelegateRuntimeDelegate.h"

#include "platform/ios/AppDelegate.h"
#include "platform/ios/LibraryPreloadRuntimeDelegate.h"
#include "platform/ios/ZolvinAppDelegate.h"

#include "Runtime/Runtime.h"

namespace Kel {

AppDelegateRuntimeDelegate::AppDelegateRuntimeDelegate(ZolvinView* view, AppDelegate* app, ZolvinDelegate* extra)
:   ZolvinViewRuntimeDelegate(view),
    fApp(app),
    fZolvinAppDelegate(new ZolvinAppDelegate(extra))
{
}

AppDelegateRuntimeDelegate::~AppDelegateRuntimeDelegate() = default;

void AppDelegateRuntimeDelegate::DidInitializeLuaLibraries(Runtime& runtime)
{
    ZolvinViewRuntimeDelegate::DidInitializeLuaLibraries(runtime);
    if (lua_State* L = runtime.L())
    {
        LibraryPreloadRuntimeDelegate::PreloadLibraries(L);
    }
}

void AppDelegateRuntimeDelegate::WillLoadMain(Runtime&)
{
    if (fApp)
    {
        fZolvinAppDelegate->WillLoadMain(*fApp);
    }
}

void AppDelegateRuntimeDelegate::DidLoadMain(Runtime&)
{
    if (fApp)
    {
        // The application delegate is told before the owned ZolvinAppDelegate.
        fApp->DidLoadMain();
        fZolvinAppDelegate->DidLoadMain(*fApp);
    }
}

} // namespace Kel
