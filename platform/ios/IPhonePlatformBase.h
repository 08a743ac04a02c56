// Kel::IPhonePlatformBase: the platform's operations that need the host view
// and the application: the screen surface and the frame timer, URLs, alerts,
// the idle timer, the safe area, native text objects and the keyboard. Only
// the device stays for the concrete platforms.
//
// The host view is not owned; without one (a platform that runs with no
// screen) the surface is null, the frame timer is the one of the level
// below, and the view's answers are those of an absent screen.
#ifndef KEL_PLATFORM_IOS_IPHONEPLATFORMBASE_H
#define KEL_PLATFORM_IOS_IPHONEPLATFORMBASE_H

#include "platform/ios/AppleCommonPlatform.h"

#include <memory>

namespace Kel {

class IPhoneHostView;
class IPhoneNativeAlerts;
class KitScreenSaver;

class IPhonePlatformBase : public AppleCommonPlatform
{
public:
    typedef AppleCommonPlatform Super;

    IPhonePlatformBase(IPhoneHostView* view, const char* bundlePath = nullptr);
    ~IPhonePlatformBase() override;

    IPhoneHostView* GetView() const { return fView; }

public:
    PlatformSurface* CreateScreenSurface() const override;
    PlatformTimer* CreateTimerWithCallback(MCallback& callback) const override;
    bool SaveImageToPhotoLibrary(const char* filePath) const override;
    bool SaveBitmap(PlatformBitmap* bitmap, const char* filePath, float jpegQuality) const override;
    bool AddBitmapToPhotoLibrary(PlatformBitmap* bitmap) const override;
    bool OpenUrl(const char* url) const override;
    int CanOpenUrl(const char* url) const override;
    // Whether a game's requests start the desktop's programs (its opener,
    // its mail composer): only in a window. Off screen (--headless, or no
    // display) nothing is started and nothing can open, whatever the
    // machine has installed, so that a run answers the same everywhere;
    // what would have opened is logged instead.
    static bool StartsDesktopPrograms();
    // Whether the desktop's opener can open URLs of the scheme: the web and
    // mail schemes, and others that have a handler registered.
    static bool CanOpenScheme(const std::string& scheme);
    // Hands a URL to the desktop's opener, as OpenUrl does; also for the
    // host's own dialogs, which have no platform at hand.
    static bool OpenWithDesktop(const char* url);
    PlatformModalInteraction* CreateVideoPlayer(const LuaStateHandle& handle) const override;
    void SetIdleTimer(bool enabled) const override;
    bool GetIdleTimer() const override;
    void GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const override;
    NativeAlertRef ShowNativeAlert(const char* title, const char* message, const char** buttonLabels,
                                   unsigned numButtons, LuaResource* resource) const override;
    void CancelNativeAlert(NativeAlertRef alert, int index) const override;
    PlatformDisplayObject* CreateNativeTextBox(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeTextField(const Rect& bounds) const override;
    void SetKeyboardFocus(PlatformDisplayObject* textObject) const override;
    PlatformDisplayObject* CreateNativeVideo(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeObject(const Rect& bounds, const ZolvinNativeObject& object) const override;
    int ReservedB() const override;
    float GetStandardFontSize() const override;
    int GetFontNames(lua_State* L, int index) const override;
    PlatformString GetPluginsDirectory(const char* filename) const override;

    // What a platform without the application's UI answers: no pickers, no
    // popups, no status bar, no notifications, no native properties. The
    // application platform overrides them.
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

protected:
    float GetContentScaleFactor() const;

private:
    IPhoneHostView* fView;
    mutable bool fIdleTimerDisabled;
    // Keeps the desktop's screen awake while the idle timer is off; made
    // when it is first turned off, and lets the screen sleep again when
    // the platform goes.
    mutable std::unique_ptr<KitScreenSaver> fScreenSaver;
    std::unique_ptr<IPhoneNativeAlerts> fAlerts;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEPLATFORMBASE_H
