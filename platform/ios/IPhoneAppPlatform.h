// Kel::IPhoneAppPlatform: the platform of the application: the hosted
// platform plus the status bar, the native UI factories, popups, the
// activity indicator, tap delay, local notifications and the runtime-error
// alert.
//
// Full-screen video, maps, web views (which also need a display) and the
// web popup are drawn in the host's view and answer as absent without one:
// null objects and false. The image and video pickers show over that view;
// the mail popup goes to the desktop's mail composer (xdg-email). There
// are no message popups; the store popups hand the app's store page to the
// desktop's opener, and answer false when nothing there opens the store's
// URLs. Off screen neither program starts (see StartsDesktopPrograms):
// the mail and store popups answer false.
#ifndef KEL_PLATFORM_IOS_IPHONEAPPPLATFORM_H
#define KEL_PLATFORM_IOS_IPHONEAPPPLATFORM_H

#include "platform/ios/IPhoneHostedPlatform.h"

#include <functional>
#include <memory>

namespace Kel {

class IPhoneActivityOverlay;
class IPhoneFullscreenVideoPlayer;
class KitGLView;
class PlatformImageProvider;
class PlatformVideoProvider;
class IPhoneWebPopup;

class IPhoneAppPlatform : public IPhoneHostedPlatform
{
public:
    typedef IPhoneHostedPlatform Super;

    // The status bar's style values (application status-bar styles).
    enum { kStyleDefault = 0, kStyleLightContent = 1, kStyleDarkContent = 2 };

    explicit IPhoneAppPlatform(IPhoneHostView* view, const char* bundlePath = nullptr);
    ~IPhoneAppPlatform() override;

public:
    PlatformModalInteraction* CreateVideoPlayer(const LuaStateHandle& handle) const override;
    PlatformModalInteraction* GetImageProvider(const LuaStateHandle& handle) const override;
    PlatformModalInteraction* GetVideoProvider(const LuaStateHandle& handle) const override;
    void SetStatusBarMode(int newValue) const override;
    int GetStatusBarMode() const override;
    void SetActivityIndicator(bool visible) const override;
    PlatformWebPopup* GetWebPopup() const override;
    bool CanShowPopup(const char* name) const override;
    bool ShowPopup(lua_State* L, const char* name, int optionsIndex) const override;
    bool HidePopup(const char* name) const override;
    PlatformDisplayObject* CreateNativeMapView(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeWebView(const Rect& bounds) const override;
    void SetTapDelay(float delay) const override;
    float GetTapDelay() const override;
    NotificationRef ScheduleNotification(lua_State* L, int index) const override;
    void ReleaseNotification(NotificationRef notificationId) const override;
    void CancelNotification(NotificationRef notificationId) const override;
    void RuntimeErrorNotification(const char* errorType, const char* message,
                                  const char* stackTraceback) const override;
    void SetNativeProperty(lua_State* L, const char* key, int valueIndex) const override;
    int GetNativeProperty(lua_State* L, const char* key) const override;
    // Also "exitApplication" (native.requestExit): the application ends as
    // when its window closes, once the Lua call that asked has returned
    // (with a host view only).
    bool RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const override;

    // The UI state the host shows.
    bool IsStatusBarHidden() const { return fStatusBarHidden; }
    int GetStatusBarStyle() const { return fStatusBarStyle; }
    bool IsActivityIndicatorVisible() const;
    // The last runtime-error alert's text, as shown ("?:0: " removed).
    const std::string& GetLastErrorAlertMessage() const { return fLastErrorAlert; }

private:
    mutable bool fStatusBarHidden;
    mutable int fStatusBarStyle;
    std::unique_ptr<IPhoneActivityOverlay> fActivityOverlay;
    mutable bool fPrefersHomeIndicatorAutoHidden;
    mutable int fScreenEdgesDeferringSystemGestures;
    mutable double fTapDelay; // used when there is no host view
    // The view the pickers' capture screen shows on.
    std::function<KitGLView*()> OverlayViewGetter() const;

    mutable std::string fLastErrorAlert;
    mutable std::unique_ptr<IPhoneFullscreenVideoPlayer> fVideoPlayer;
    // Made on first use and kept.
    mutable std::unique_ptr<PlatformImageProvider> fImageProvider;
    mutable std::unique_ptr<PlatformVideoProvider> fVideoProvider;
    mutable std::unique_ptr<IPhoneWebPopup> fWebPopup;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEAPPPLATFORM_H
