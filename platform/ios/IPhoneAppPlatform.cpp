#include "platform/ios/IPhoneAppPlatform.h"

#include "Core/Log.h"
#include "ZolvinPlugin.h"
#include "Renderer/GL/GLRenderer.h"
#include "platform/ios/IPhoneActivityOverlay.h"
#include "platform/ios/IPhoneGLVideoTexture.h"
#include "platform/ios/IPhoneImagePickerProvider.h"
#include "platform/ios/IPhoneVideoPickerProvider.h"
#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhoneMailComposer.h"
#include "platform/ios/IPhoneNativeMap.h"
#include "platform/ios/IPhoneNativeWebView.h"
#include "platform/ios/IPhoneWebPopup.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitLocale.h"
#include "platform/ios/kit/KitPresenter.h"
#include "platform/ios/IPhoneFullscreenVideoPlayer.h"
#include "RunLoop/KitRunLoop.h"
#include "platform/ios/kit/KitWebView.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Kel {

IPhoneAppPlatform::IPhoneAppPlatform(IPhoneHostView* view, const char* bundlePath)
:   Super(view, bundlePath),
    fStatusBarHidden(false),
    fStatusBarStyle(kStyleDefault),
    fActivityOverlay(new IPhoneActivityOverlay()),
    fPrefersHomeIndicatorAutoHidden(false),
    fScreenEdgesDeferringSystemGestures(0),
    fTapDelay(0.0),
    fLastErrorAlert()
{
    // Camera fills show the camera's picture (or keep their test pattern
    // where no camera exists).
    GLRenderer::SetVideoTextureMaker(&IPhoneGLVideoTexture::Make);
}

IPhoneAppPlatform::~IPhoneAppPlatform() = default;

PlatformModalInteraction* IPhoneAppPlatform::CreateVideoPlayer(const LuaStateHandle& handle) const
{
    // Without a view there is nothing to show a video on.
    if (!GetView() || !GetView()->GetOverlayView())
    {
        return nullptr;
    }
    // One player, made on first use and reused by every call.
    if (!fVideoPlayer)
    {
        fVideoPlayer.reset(new IPhoneFullscreenVideoPlayer(handle, GetView()));
    }
    return fVideoPlayer.get();
}

std::function<KitGLView*()> IPhoneAppPlatform::OverlayViewGetter() const
{
    return [this]() -> KitGLView* {
        IPhoneHostView* view = GetView();
        return view ? view->GetOverlayView() : nullptr;
    };
}

PlatformModalInteraction* IPhoneAppPlatform::GetImageProvider(const LuaStateHandle& handle) const
{
    if (!fImageProvider)
    {
        fImageProvider.reset(new IPhoneImagePickerProvider(handle, GetPhotoLibraryFolder(), OverlayViewGetter()));
    }
    return fImageProvider.get();
}

PlatformModalInteraction* IPhoneAppPlatform::GetVideoProvider(const LuaStateHandle& handle) const
{
    if (!fVideoProvider)
    {
        const PlatformString temporary = GetTemporaryDirectory(nullptr);
        fVideoProvider.reset(new IPhoneVideoPickerProvider(handle, GetPhotoLibraryFolder(), OverlayViewGetter(),
                                                           temporary.GetString() ? temporary.GetString() : ""));
    }
    return fVideoProvider.get();
}

void IPhoneAppPlatform::SetStatusBarMode(int newValue) const
{
    if (kHiddenStatusBar == newValue)
    {
        fStatusBarHidden = true;
    }
    else if (newValue >= kDefaultStatusBar && newValue <= kDarkTransparentStatusBar)
    {
        fStatusBarHidden = false;
        switch (newValue)
        {
            case kDefaultStatusBar:
            case kLightTransparentStatusBar:
                fStatusBarStyle = kStyleDefault;
                break;
            case kTranslucentStatusBar:
                fStatusBarStyle = kStyleLightContent;
                break;
            default: // dark and dark transparent
                fStatusBarStyle = kStyleDarkContent;
                break;
        }
    }
    if (GetView())
    {
        GetView()->StatusBarDidChange(fStatusBarHidden, fStatusBarStyle);
    }
}

int IPhoneAppPlatform::GetStatusBarMode() const
{
    if (fStatusBarHidden)
    {
        return kHiddenStatusBar;
    }
    switch (fStatusBarStyle)
    {
        case kStyleDefault: return kDefaultStatusBar;
        case kStyleLightContent: return kTranslucentStatusBar;
        case kStyleDarkContent: return kDarkStatusBar;
        default: return kHiddenStatusBar;
    }
}

void IPhoneAppPlatform::SetActivityIndicator(bool visible) const
{
    fActivityOverlay->SetVisible(GetView(), visible);
}

bool IPhoneAppPlatform::IsActivityIndicatorVisible() const
{
    return fActivityOverlay->IsVisible();
}

PlatformWebPopup* IPhoneAppPlatform::GetWebPopup() const
{
    // Made on first use and kept; it starts nothing until it is shown.
    if (!fWebPopup && GetView())
    {
        fWebPopup.reset(new IPhoneWebPopup(GetView()));
    }
    return fWebPopup.get();
}

namespace {

// The store's pages, where the app's page URL starts.
const char kStoreUrl[] = "itms-apps://apps.apple.com/";

// The country of the user's locale, lower case, as the store's pages name
// it ("us" for a locale without a region).
std::string LocaleCountry()
{
    std::string country = KitLocale::Country();
    for (char& c : country)
    {
        c = (char)std::tolower((unsigned char)c);
    }
    return country.empty() ? "us" : country;
}

} // namespace

bool IPhoneAppPlatform::CanShowPopup(const char* name) const
{
    if (!name)
    {
        return false;
    }
    if (0 == std::strcmp(name, "mail"))
    {
        return IPhoneMailComposer::IsAvailable();
    }
    // No messaging here; a store page shows when the desktop's opener has
    // a handler for the store's URLs, which ShowPopup hands it.
    if (0 == std::strcmp(name, "rateApp") || 0 == std::strcmp(name, "appStore"))
    {
        return 1 == CanOpenUrl(kStoreUrl);
    }
    return false;
}

bool IPhoneAppPlatform::ShowPopup(lua_State* L, const char* name, int optionsIndex) const
{
    if (!name || KitPresenter::Shared().IsPresenting())
    {
        return false;
    }
    const int options = optionsIndex > 0 && lua_istable(L, optionsIndex) ? optionsIndex : 0;
    if (0 == std::strcmp(name, "mail"))
    {
        return IPhoneMailComposer::Compose(L, options);
    }
    if (0 == std::strcmp(name, "rateApp") || 0 == std::strcmp(name, "appStore"))
    {
        if (!options)
        {
            return false;
        }
        lua_getfield(L, options, "iOSAppId");
        const std::string appId = LUA_TSTRING == lua_type(L, -1) ? lua_tostring(L, -1) : "";
        const bool hasId = LUA_TSTRING == lua_type(L, -1);
        lua_pop(L, 1);
        if (!hasId)
        {
            return false;
        }
        // The app's page in the user's country; rating is done there too.
        const std::string url = std::string(kStoreUrl) + LocaleCountry() + "/app/id" + appId;
        if (url.size() > 255)
        {
            return false;
        }
        if (OpenUrl(url.c_str()))
        {
            return true;
        }
        // Nothing on this desktop opens the store's URLs (or the id made no
        // URL): the page asked for is named.
        Kel_Log("WARNING: native.showPopup() cannot open %s\n", url.c_str());
        return false;
    }
    return false;
}

bool IPhoneAppPlatform::HidePopup(const char*) const
{
    return false;
}

PlatformDisplayObject* IPhoneAppPlatform::CreateNativeMapView(const Rect& bounds) const
{
    // Without a view there is nothing to lay a map on.
    if (!GetView() || !GetView()->GetOverlayView())
    {
        return nullptr;
    }
    return new IPhoneNativeMap(bounds);
}

PlatformDisplayObject* IPhoneAppPlatform::CreateNativeWebView(const Rect& bounds) const
{
    // Web views need a display; GTK starts with the first one.
    if (!GetView() || !GetView()->GetOverlayView() || !KitWebView::IsAvailable())
    {
        return nullptr;
    }
    return new IPhoneNativeWebView(bounds);
}

void IPhoneAppPlatform::SetTapDelay(float delay) const
{
    fTapDelay = delay;
    if (GetView())
    {
        GetView()->SetTapDelay(delay);
    }
}

float IPhoneAppPlatform::GetTapDelay() const
{
    return (float)(GetView() ? GetView()->GetTapDelay() : fTapDelay);
}

NotificationRef IPhoneAppPlatform::ScheduleNotification(lua_State* L, int index) const
{
    if (!L)
    {
        return nullptr;
    }
    const int top = lua_gettop(L);
    const int first = index < 0 ? top + index + 1 : index;

    // Local notifications are the notifications plugin's.
    lua_getglobal(L, "require");
    lua_pushstring(L, "plugin.notifications");
    if (0 != lua_pcall(L, 1, 1, 0) || !lua_istable(L, -1))
    {
        lua_settop(L, top);
        ZolvinLuaError(L, "system.scheduleNotification: Notifications plugin not found, you need to include the "
                          "plugin in your build.settings file.  This function has been deprecated.");
        return nullptr;
    }

    NotificationRef result = nullptr;
    lua_getfield(L, -1, "scheduleNotification");
    for (int i = first; i <= top; ++i)
    {
        lua_pushvalue(L, i);
    }
    if (0 == lua_pcall(L, top - first + 1, 1, 0) && lua_isuserdata(L, -1) && lua_getmetatable(L, -1))
    {
        // Only the plugin's own notification objects are handles.
        luaL_getmetatable(L, "notification");
        if (lua_rawequal(L, -1, -2))
        {
            result = lua_touserdata(L, -3);
        }
    }
    lua_settop(L, top);
    return result;
}

void IPhoneAppPlatform::ReleaseNotification(NotificationRef notificationId) const
{
    // A handle of the notifications plugin holds a reference to its local
    // notification (a plugin value): collecting the handle releases it. The
    // notification stays scheduled.
    ZolvinValueRelease(static_cast<ZolvinValue>(notificationId));
}

void IPhoneAppPlatform::CancelNotification(NotificationRef notificationId) const
{
    // Scheduling is the plugin's, so nothing is scheduled here to cancel;
    // cancelling everything still clears the badge, as it does on a phone.
    if (!notificationId)
    {
        SetBadgeNumber(0);
    }
}

// The Lua chunk positions the error handler leaves in messages of errors
// raised from C ("?:0: ") mean nothing to the reader of an alert.
static std::string WithoutUnknownPositions(const char* message)
{
    std::string text(message ? message : "");
    static const char kUnknown[] = "?:0: ";
    for (size_t at = text.find(kUnknown); at != std::string::npos; at = text.find(kUnknown, at))
    {
        text.erase(at, sizeof(kUnknown) - 1);
    }
    return text;
}

void IPhoneAppPlatform::RuntimeErrorNotification(const char* errorType, const char* message, const char*) const
{
    fLastErrorAlert = WithoutUnknownPositions(message);
    if (GetView())
    {
        GetView()->ShowRuntimeErrorAlert(errorType ? errorType : "", fLastErrorAlert.c_str());
    }
}

void IPhoneAppPlatform::SetNativeProperty(lua_State* L, const char* key, int valueIndex) const
{
    if (L && key && 0 == strcmp(key, "prefersHomeIndicatorAutoHidden"))
    {
        fPrefersHomeIndicatorAutoHidden = lua_toboolean(L, valueIndex);
    }
    else if (L && key && 0 == strcmp(key, "preferredScreenEdgesDeferringSystemGestures"))
    {
        fScreenEdgesDeferringSystemGestures = lua_toboolean(L, valueIndex) ? 15 : 0;
    }
    else
    {
        Super::SetNativeProperty(L, key, valueIndex);
    }
}

int IPhoneAppPlatform::GetNativeProperty(lua_State* L, const char* key) const
{
    if (L && key && 0 == strcmp(key, "prefersHomeIndicatorAutoHidden"))
    {
        lua_pushboolean(L, fPrefersHomeIndicatorAutoHidden);
        return 1;
    }
    if (L && key && 0 == strcmp(key, "preferredScreenEdgesDeferringSystemGestures"))
    {
        lua_pushboolean(L, 0 != fScreenEdgesDeferringSystemGestures);
        return 1;
    }
    return Super::GetNativeProperty(L, key);
}

bool IPhoneAppPlatform::RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const
{
    // Only an application with a view has a window to close; without one
    // the name is not handled.
    if (GetView() && actionName && 0 == strcmp(actionName, "exitApplication"))
    {
        KitRunLoop::Main().Post([]() { KitApplication::Shared().Terminate(); });
        return true;
    }
    return Super::RequestSystem(L, actionName, optionsIndex);
}

} // namespace Kel
