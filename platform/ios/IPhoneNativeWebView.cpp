/*
 * Shows a KitWebView page as the picture of a native overlay view and exposes it to Lua. Lua calls
 * go through the kMethods table to Request, LoadHtml and the page's navigation calls. The page's
 * callbacks, set in Initialize, track fIsLoading, hide the loading cover and dispatch
 * UrlRequestEvents. Touches and wheel moves on the view are mapped to page pixels. The destructor
 * detaches all callbacks and defers deleting the page to the run loop.
 */
#include "platform/ios/IPhoneNativeWebView.h"

#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitWebView.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/String.h"
#include "Display/Scene/Display.h"
#include "Events/UrlRequestEvent.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/MPlatform.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/Runtime.h"

#include <glib.h>

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// How long the loading cover takes to fade in or out.
const double kCoverFade = 0.3;

// Returns null also when the page was never created (Initialize failed), so every method may call
// GetWebView without a check.
IPhoneNativeWebView* MethodObject(lua_State* L)
{
    PlatformDisplayObject* object =
        PlatformDisplayObject::ToNativeObject(L, 1, &PlatformDisplayObject::GetWebViewObjectProxyVTable());
    IPhoneNativeWebView* view = dynamic_cast<IPhoneNativeWebView*>(object);
    return view && view->GetWebView() ? view : nullptr;
}

int request(lua_State* L)
{
    IPhoneNativeWebView* view = MethodObject(L);
    if (view && LUA_TSTRING == lua_type(L, 2))
    {
        view->Request(L, lua_tostring(L, 2), 3);
    }
    return 0;
}

int load(lua_State* L)
{
    IPhoneNativeWebView* view = MethodObject(L);
    if (view && LUA_TSTRING == lua_type(L, 2))
    {
        view->LoadHtml(L, lua_tostring(L, 2), 3);
    }
    return 0;
}

int stop(lua_State* L)
{
    if (IPhoneNativeWebView* view = MethodObject(L))
    {
        view->StopLoading();
    }
    return 0;
}

int back(lua_State* L)
{
    // Pushes false when there is no usable view or no history entry to go to.
    IPhoneNativeWebView* view = MethodObject(L);
    lua_pushboolean(L, view && view->GetWebView()->Back());
    return 1;
}

int forward(lua_State* L)
{
    IPhoneNativeWebView* view = MethodObject(L);
    lua_pushboolean(L, view && view->GetWebView()->Forward());
    return 1;
}

int reload(lua_State* L)
{
    if (IPhoneNativeWebView* view = MethodObject(L))
    {
        view->GetWebView()->Reload();
    }
    return 0;
}

// Accepted as a method but does nothing and returns no values.
int resize(lua_State*)
{
    return 0;
}

int deleteCookies(lua_State* L)
{
    if (IPhoneNativeWebView* view = MethodObject(L))
    {
        view->GetWebView()->DeleteCookies();
    }
    return 0;
}

const struct
{
    const char* name;
    lua_CFunction f;
    bool settable; // a set is accepted and ignored
} kMethods[] = {
    { "request", KEL_LUA_CHECKED(request), true }, { "stop", KEL_LUA_CHECKED(stop), true },       { "back", KEL_LUA_CHECKED(back), true },
    { "forward", KEL_LUA_CHECKED(forward), true }, { "reload", KEL_LUA_CHECKED(reload), true },   { "resize", KEL_LUA_CHECKED(resize), true },
    { "load", KEL_LUA_CHECKED(load), false },      { "deleteCookies", KEL_LUA_CHECKED(deleteCookies), false },
};

} // namespace

// fBounces defaults to true and is applied to the page when Initialize creates it.
IPhoneNativeWebView::IPhoneNativeWebView(const Rect& bounds)
:   Super(bounds),
    fWebView(),
    fLoadingUrl(),
    fBounces(true),
    fIsLoading(false)
{
}

IPhoneNativeWebView::~IPhoneNativeWebView()
{
    if (GetView())
    {
        // Clears the drawer, whose lambda captures the page about to be released.
        GetView()->SetContentDrawer(nullptr);
    }
    if (fWebView)
    {
        // The object may go from inside one of the page's own reports (a
        // listener removing it): the page goes once that report is over.
        KitWebView* page = fWebView.release();
        page->onDecide = nullptr;
        page->onStarted = nullptr;
        page->onFinished = nullptr;
        page->onFailed = nullptr;
        page->onChanged = nullptr;
        page->Stop();
        KitRunLoop::Main().Post([page] { delete page; });
    }
}

const LuaProxyVTable& IPhoneNativeWebView::ProxyVTable() const
{
    return PlatformDisplayObject::GetWebViewObjectProxyVTable();
}

std::string IPhoneNativeWebView::DataFolder(const MPlatform& platform)
{
    String path;
    platform.PathForFile(nullptr, MPlatform::kApplicationSupportDir, 0, path);
    const char* folder = path.GetString();
    return std::string(folder ? folder : ".") + "/WebData";
}

bool IPhoneNativeWebView::Initialize()
{
    const Display* display = GetDisplay();
    if (!display || !KitWebView::IsAvailable())
    {
        return false;
    }
    KitOverlay* view = MakeView();
    if (!view)
    {
        return false;
    }
    view->SetBackgroundColor(1.f, 1.f, 1.f, 1.f);
    // The page is sized in view points rounded to nearest, e.g. a width of 99.6 points gives 100.
    fWebView.reset(new KitWebView((int)(view->Width() + 0.5f), (int)(view->Height() + 0.5f),
                                  DataFolder(display->GetRuntime().GetPlatform())));
    KitWebView* page = fWebView.get();
    page->SetBounces(fBounces);
    // The cover is up from the start, its indicator still.
    page->ShowCover(0.0);
    // A new picture of the page needs a new frame, even of a still scene.
    Display& scene = display->GetRuntime().GetDisplay();
    // Captures the runtime's display by reference, so it relies on that display outliving the
    // page; the destructor clears this callback.
    page->onChanged = [view, &scene] {
        view->SetNeedsDisplay();
        scene.Invalidate();
    };
    page->onDecide = [this](const std::string& url, int navigation) {
        // Only these navigation kinds mark a load in progress, so only they are later answered
        // with kLoaded. Every navigation is reported and allowed, since true is always returned.
        if (KitWebView::kLink == navigation || KitWebView::kHistory == navigation
            || KitWebView::kReload == navigation || KitWebView::kOther == navigation)
        {
            fIsLoading = true;
        }
        Dispatch(url.c_str(), navigation);
        return true;
    };
    page->onStarted = [page] { page->SetIndicatorAnimating(true); };
    page->onFinished = [this](const std::string& url) {
        // A finish with no load in progress, e.g. after StopLoading or a second finish, sends no
        // event and leaves the cover alone.
        if (fIsLoading)
        {
            fIsLoading = false;
            HideLoadingCover();
            Dispatch(url.c_str(), UrlRequestEvent::kLoaded);
        }
    };
    // Every failure sends an error event with the message and code, whether or not a load was
    // marked.
    page->onFailed = [this](const std::string& url, const std::string& message, int code) {
        fIsLoading = false;
        HideLoadingCover();
        UrlRequestEvent e(url.c_str(), message.c_str(), code);
        DispatchEventWithTarget(e);
    };
    view->SetContentDrawer([page, view](uint8_t* rgba, int width, int height, int stride) {
        // The page follows the view's size in points.
        page->SetSize((int)(view->Width() + 0.5f), (int)(view->Height() + 0.5f));
        return page->CopyPicture(rgba, width, height, stride);
    });
    return true;
}

void IPhoneNativeWebView::HideLoadingCover()
{
    if (fWebView)
    {
        fWebView->SetIndicatorAnimating(false);
        fWebView->HideCover(kCoverFade);
    }
}

void IPhoneNativeWebView::StopLoading()
{
    if (fWebView)
    {
        // A stopped page reports nothing more: the cover goes now.
        fWebView->Stop();
        HideLoadingCover();
    }
}

// True only when the URLs differ but match before any '#', compared without ASCII case. E.g.
// "a.html#x" to "a.html#y" is true and "a.html" to "a.html" is false. An empty current URL is
// always false, so the first load shows the cover.
bool IPhoneNativeWebView::IsFragmentMove(const std::string& current, const std::string& next)
{
    const std::string a = current.substr(0, current.find('#'));
    const std::string b = next.substr(0, next.find('#'));
    return !current.empty() && 0 == g_ascii_strcasecmp(a.c_str(), b.c_str())
           && 0 != g_ascii_strcasecmp(current.c_str(), next.c_str());
}

void IPhoneNativeWebView::Dispatch(const char* url, int type)
{
    UrlRequestEvent e(url, type);
    DispatchEventWithTarget(e);
}

void IPhoneNativeWebView::TouchOnView(int phase, float x, float y)
{
    KitOverlay* view = GetView();
    if (fWebView && view && view->Width() > 0.f && view->Height() > 0.f)
    {
        // Points of the GL view to pixels of the page.
        const float px = (x - view->X()) * fWebView->Width() / view->Width();
        const float py = (y - view->Y()) * fWebView->Height() / view->Height();
        fWebView->SendTouch(phase, px, py);
    }
}

void IPhoneNativeWebView::WheelOnView(float x, float y, float notches)
{
    KitOverlay* view = GetView();
    if (fWebView && view && view->Width() > 0.f && view->Height() > 0.f)
    {
        const float px = (x - view->X()) * fWebView->Width() / view->Width();
        const float py = (y - view->Y()) * fWebView->Height() / view->Height();
        fWebView->SendWheel(px, py, notches);
    }
}

// A string base is used as the base URL, with a local folder only for file: URLs. A light userdata
// naming a system directory gives that folder and its file URL. Anything else, or an empty
// directory path, leaves both empty.
void IPhoneNativeWebView::ReadBase(lua_State* L, int index, std::string& baseUrl, std::string& folder) const
{
    baseUrl.clear();
    folder.clear();
    const int type = lua_type(L, index);
    if (LUA_TSTRING == type)
    {
        baseUrl = lua_tostring(L, index);
        if (0 == g_ascii_strncasecmp(baseUrl.c_str(), "file:", 5))
        {
            gchar* path = g_filename_from_uri(baseUrl.c_str(), nullptr, nullptr);
            folder = path ? path : "";
            g_free(path);
        }
        return;
    }
    const int directory = LUA_TLIGHTUSERDATA == type ? LuaLibSystem::ToDirectoryOrDefault(L, index, -1) : -1;
    const Display* display = GetDisplay();
    if (directory < 0 || !display)
    {
        return;
    }
    String path;
    display->GetRuntime().GetPlatform().PathForFile(nullptr, directory, 0, path);
    if (!path.GetString() || !*path.GetString())
    {
        return;
    }
    folder = path.GetString();
    // If the folder cannot be turned into a URL, folder stays set while baseUrl stays empty.
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri)
    {
        // A folder's URL ends with "/" so that names resolve inside it.
        baseUrl = uri;
        if (baseUrl.empty() || '/' != baseUrl.back())
        {
            baseUrl += '/';
        }
        g_free(uri);
    }
}

void IPhoneNativeWebView::Request(lua_State* L, const char* url, int baseIndex)
{
    std::string base, folder;
    ReadBase(L, baseIndex, base, folder);
    std::string target = url;
    if (!base.empty())
    {
        gchar* resolved = g_uri_resolve_relative(base.c_str(), url, G_URI_FLAGS_NONE, nullptr);
        if (resolved)
        {
            target = resolved;
            g_free(resolved);
        }
    }
    if (!IsFragmentMove(fLoadingUrl, target))
    {
        // Fades in from where it is (already up: it stays).
        fWebView->ShowCover(kCoverFade);
    }
    fLoadingUrl = target;
    // Marks the load so onFinished hides the cover and reports kLoaded.
    fIsLoading = true;
    fWebView->Load(target, folder);
}

void IPhoneNativeWebView::LoadHtml(lua_State* L, const char* html, int baseIndex)
{
    std::string base, folder;
    ReadBase(L, baseIndex, base, folder);
    // An empty fLoadingUrl makes the next Request never count as a fragment move.
    fLoadingUrl.clear();
    fIsLoading = true;
    fWebView->LoadHtml(html, base);
}

int IPhoneNativeWebView::ValueForKey(lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    // Method names are looked up first, so no property can shadow them.
    for (const auto& method : kMethods)
    {
        if (0 == std::strcmp(key, method.name))
        {
            lua_pushcfunction(L, method.f);
            return 1;
        }
    }
    if (0 == std::strcmp(key, "bounces"))
    {
        lua_pushboolean(L, fBounces);
        return 1;
    }
    if (0 == std::strcmp(key, "canGoBack") || 0 == std::strcmp(key, "canGoForward"))
    {
        const bool back = 0 == std::strcmp(key, "canGoBack");
        // False when there is no page.
        lua_pushboolean(L, fWebView && (back ? fWebView->CanGoBack() : fWebView->CanGoForward()));
        return 1;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        // Reported as true when there is no page, matching the opaque white background set in
        // Initialize.
        lua_pushboolean(L, !fWebView || fWebView->IsOpaque());
        return 1;
    }
    return Super::ValueForKey(L, key);
}

bool IPhoneNativeWebView::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    // Only entries marked settable swallow the set; "load" and "deleteCookies" fall through to the
    // other keys and then to Super.
    for (const auto& method : kMethods)
    {
        if (method.settable && 0 == std::strcmp(key, method.name))
        {
            return true;
        }
    }
    if (0 == std::strcmp(key, "bounces"))
    {
        fBounces = lua_toboolean(L, valueIndex);
        if (fWebView)
        {
            fWebView->SetBounces(fBounces);
        }
        return true;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        const bool opaque = lua_toboolean(L, valueIndex);
        if (fWebView)
        {
            fWebView->SetOpaque(opaque);
        }
        if (GetView())
        {
            // The view's background alpha follows the flag, so a see-through page also shows
            // through the view.
            GetView()->SetBackgroundColor(1.f, 1.f, 1.f, opaque ? 1.f : 0.f);
            GetView()->SetNeedsDisplay();
        }
        return true;
    }
    return Super::SetValueForKey(L, key, valueIndex);
}

int IPhoneNativeWebView::GetNativeProperty(lua_State* L, const char* key) const
{
    // A count of 0 from the page means it has no such setting, and the key goes to Super.
    const int pushed = fWebView ? fWebView->PushSetting(L, key) : 0;
    return pushed ? pushed : Super::GetNativeProperty(L, key);
}

bool IPhoneNativeWebView::SetNativeProperty(lua_State* L, const char* key, int valueIndex)
{
    if (fWebView && fWebView->SetSetting(L, key, valueIndex))
    {
        return true;
    }
    return Super::SetNativeProperty(L, key, valueIndex);
}

} // namespace Kel
