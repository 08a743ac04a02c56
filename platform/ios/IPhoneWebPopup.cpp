/*
 * Shows a web page in a KitWebView that is drawn into an overlay on the host's GL view, placed
 * over the stage's screen bounds. Show resolves the URL against a base folder or base URL, creates
 * the web view once and wires its navigation, load and failure callbacks. On opening it adds the
 * overlay, whose drawer copies the page's picture and whose touch and wheel handlers map overlay
 * points into page pixels. Close marks the popup closed, stops loading and fades the overlay;
 * FinishClose removes the overlay at the end of that fade or at destruction.
 */
#include "platform/ios/IPhoneWebPopup.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhoneNativeWebView.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitWebView.h"

#include "Display/Scene/Display.h"
#include "Core/Log.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"
#include "PlatformInterface/MPlatform.h"
#include "Core/String.h"

#include <glib.h>

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The fades of the popup and of its loading cover.
const double kFade = 0.3;

} // namespace

IPhoneWebPopup::IPhoneWebPopup(IPhoneHostView* host)
:   Super(),
    fHost(host),
    fDisplay(nullptr),
    fWebView(),
    fOverlay(nullptr),
    fIsOpen(false),
    fIsLoading(false),
    fLoadingUrl(),
    fBaseUrl(),
    fHasBaseUrl(false),
    fBaseDirectory(-1),
    fOpaque(true)
{
}

IPhoneWebPopup::~IPhoneWebPopup()
{
    // Closed at once, without a fade.
    fIsOpen = false;
    if (fWebView)
    {
        fWebView->Stop();
    }
    FinishClose();
    // The web view goes only after FinishClose has removed the overlay, whose drawer and handlers
    // hold a plain pointer to it.
    fWebView.reset();
}

void IPhoneWebPopup::Preinitialize(const Display& display)
{
    Super::Preinitialize(display);
    // Kept as a pointer: Show reads its screen bounds and its runtime's display later.
    fDisplay = &display;
}

int IPhoneWebPopup::ValueForKey(lua_State* L, const char* key) const
{
    // Only hasBackground can be read; any other key pushes nothing and returns 0.
    if (key && 0 == std::strcmp(key, "hasBackground"))
    {
        lua_pushboolean(L, fOpaque);
        return 1;
    }
    return 0;
}

bool IPhoneWebPopup::SetValueForKey(lua_State* L, const char* key, int valueIndex)
{
    if (!key)
    {
        return false;
    }
    if (0 == std::strcmp(key, "baseUrl"))
    {
        const int type = lua_type(L, valueIndex);
        if (LUA_TSTRING == type || LUA_TNUMBER == type)
        {
            fBaseUrl = lua_tostring(L, valueIndex);
            fHasBaseUrl = true;
            // A URL base cancels any folder; a directory constant below leaves fHasBaseUrl set,
            // but Show checks the folder first, so the folder wins. Values of other types are
            // ignored yet still reported as handled.
            fBaseDirectory = -1;
        }
        else if (LUA_TLIGHTUSERDATA == type)
        {
            // A value that is no directory gives -1, so no folder is used and a base URL set
            // earlier applies again.
            fBaseDirectory = LuaLibSystem::ToDirectoryOrDefault(L, valueIndex, -1);
        }
        return true;
    }
    if (0 == std::strcmp(key, "hasBackground"))
    {
        fOpaque = lua_toboolean(L, valueIndex);
        if (fWebView)
        {
            fWebView->SetOpaque(fOpaque);
            // Before the page is in, the overlay keeps its transparent background under the cover.
            if (fOverlay && fWebView->IsPageShown())
            {
                fOverlay->SetBackgroundColor(1.f, 1.f, 1.f, fOpaque ? 1.f : 0.f);
            }
        }
        return true;
    }
    return false;
}

void IPhoneWebPopup::Show(const MPlatform& platform, const char* url)
{
    KitGLView* glView = fHost ? fHost->GetOverlayView() : nullptr;
    if (!url || !glView)
    {
        return;
    }
    if (!KitWebView::IsAvailable())
    {
        Kel_Log("WARNING: native.showWebPopup() needs a display (X11 or Wayland); no web popup is shown.\n");
        return;
    }

    // The base: a folder of the game (which is then all the page may read)
    // or a URL.
    std::string base;
    std::string folder;
    if (fBaseDirectory >= 0)
    {
        String path;
        platform.PathForFile(nullptr, fBaseDirectory, 0, path);
        folder = path.GetString() ? path.GetString() : "";
        gchar* uri = folder.empty() ? nullptr : g_filename_to_uri(folder.c_str(), nullptr, nullptr);
        if (uri)
        {
            base = std::string(uri) + "/";
            g_free(uri);
        }
    }
    else if (fHasBaseUrl)
    {
        base = fBaseUrl;
    }
    std::string target = url;
    if (!base.empty())
    {
        // If the URL cannot be resolved, it is loaded as given.
        gchar* resolved = g_uri_resolve_relative(base.c_str(), url, G_URI_FLAGS_NONE, nullptr);
        if (resolved)
        {
            target = resolved;
            g_free(resolved);
        }
    }

    // The frame: the stage bounds on screen, or the whole view.
    float x = 0.f, y = 0.f, w = glView->BoundsWidth(), h = glView->BoundsHeight();
    // Without a display, or with empty screen bounds, the popup covers the whole view.
    if (fDisplay)
    {
        Rect screen;
        GetScreenBounds(*fDisplay, screen);
        if (!screen.IsEmpty())
        {
            x = screen.xMin;
            y = screen.yMin;
            w = screen.xMax - screen.xMin;
            h = screen.yMax - screen.yMin;
        }
    }

    if (!fWebView)
    {
        // Sizes are rounded to the nearest pixel: 320.6 points give 321.
        fWebView.reset(new KitWebView((int)(w + 0.5f), (int)(h + 0.5f), IPhoneNativeWebView::DataFolder(platform)));
        fWebView->SetOpaque(fOpaque);
        // The URL being loaded, and any navigation while closed, always pass; any other URL is put
        // to ShouldLoadUrl, and a refusal drops the Lua callback, closes the popup and cancels the
        // navigation.
        fWebView->onDecide = [this](const std::string& next, int) {
            if (next == fLoadingUrl || !fIsOpen)
            {
                return true;
            }
            if (ShouldLoadUrl(next.c_str()))
            {
                return true;
            }
            SetCallback(nullptr);
            Close();
            return false;
        };
        KitWebView* page = fWebView.get();
        fWebView->onStarted = [page] { page->SetIndicatorAnimating(true); };
        // Only the first finish after a Show reveals the page; later finishes find fIsLoading
        // false and do nothing.
        fWebView->onFinished = [this](const std::string&) {
            if (fIsLoading)
            {
                fIsLoading = false;
                ShowPage();
            }
        };
        fWebView->onFailed = [this](const std::string& failed, const std::string& message, int code) {
            // What failed shows (the page as far as it came), not the cover.
            fIsLoading = false;
            ShowPage();
            // A false answer from DidFailLoadUrl closes the popup after the page is shown.
            if (!DidFailLoadUrl(failed.c_str(), message.c_str(), code))
            {
                Close();
            }
        };
    }
    fWebView->SetSize((int)(w + 0.5f), (int)(h + 0.5f));
    fLoadingUrl = target;
    fIsLoading = true;
    // An open popup only reloads with the new frame and target; the cover is not shown again.
    if (!fIsOpen)
    {
        fIsOpen = true;
        KitWebView* page = fWebView.get();
        if (!fOverlay)
        {
            // The GL view owns the overlay; fOverlay only borrows it until FinishClose.
            fOverlay = glView->AddOverlay(std::unique_ptr<KitOverlay>(new KitOverlay(x, y, w, h)));
            KitOverlay* overlay = fOverlay;
            overlay->SetContentDrawer([page](uint8_t* rgba, int width, int height, int stride) {
                return page->CopyPicture(rgba, width, height, stride);
            });
            // Until its first page is in, the popup shows only its cover,
            // which takes touches and the wheel and does nothing with them.
            overlay->SetTouchHandler([page, overlay](int phase, float tx, float ty) {
                if (!page->IsPageShown())
                {
                    return;
                }
                // Overlay points become page pixels: overlay at x 20 and 200 wide over a page 400
                // wide maps a touch at x 120 to (120 - 20) * 400 / 200 = 200.
                page->SendTouch(phase, (tx - overlay->X()) * page->Width() / overlay->Width(),
                                (ty - overlay->Y()) * page->Height() / overlay->Height());
            });
            overlay->SetWheelHandler([page, overlay](float tx, float ty, float notches) {
                if (!page->IsPageShown())
                {
                    return;
                }
                page->SendWheel((tx - overlay->X()) * page->Width() / overlay->Width(),
                                (ty - overlay->Y()) * page->Height() / overlay->Height(), notches);
            });
        }
        else
        {
            // Shown again while fading out: the views stay, the fade ends.
            fOverlay->AnimateAlpha(1.f, 0.0, 0.0, KitOverlay::kCurveLinear, nullptr);
        }
        KitOverlay* overlay = fOverlay;
        Display* scene = fDisplay ? &fDisplay->GetRuntime().GetDisplay() : nullptr;
        // Set on each opening because FinishClose clears it; a page change redraws the overlay and
        // the game's scene.
        page->onChanged = [overlay, scene] {
            overlay->SetNeedsDisplay();
            if (scene)
            {
                scene->Invalidate();
            }
        };
        // Nothing of the page yet: the cover fades in over the game.
        fOverlay->SetBackgroundColor(1.f, 1.f, 1.f, 0.f);
        page->SetPageShown(false);
        // Hiding at once then fading in restarts the cover from hidden, even when reopened
        // mid-fade.
        page->HideCover(0.0);
        page->ShowCover(kFade);
    }
    // The frame is set on every Show so the popup follows the current stage bounds.
    fOverlay->SetFrame(x, y, w, h);
    // folder is empty when the base is a URL or no base is set.
    fWebView->Load(target, folder);
}

void IPhoneWebPopup::ShowPage()
{
    if (!fWebView || !fOverlay)
    {
        return;
    }
    fWebView->SetIndicatorAnimating(false);
    fWebView->SetPageShown(true);
    fWebView->HideCover(kFade);
    fOverlay->SetBackgroundColor(1.f, 1.f, 1.f, fOpaque ? 1.f : 0.f);
    fOverlay->SetNeedsDisplay();
}

bool IPhoneWebPopup::Close()
{
    // Returns false when already closed, so a second Close does nothing.
    if (!fIsOpen)
    {
        return false;
    }
    fIsOpen = false;
    fIsLoading = false;
    fLoadingUrl.clear();
    // fWebView and fOverlay exist here: Show creates both before it sets fIsOpen.
    fWebView->Stop();
    fWebView->SetIndicatorAnimating(false);
    // The popup fades out; it goes at the end unless shown again by then.
    fOverlay->AnimateAlpha(0.f, kFade, 0.0, KitOverlay::kCurveEaseInOut, [this](bool finished) {
        if (finished && !fIsOpen)
        {
            FinishClose();
        }
    });
    return true;
}

void IPhoneWebPopup::FinishClose()
{
    if (!fOverlay)
    {
        return;
    }
    // onChanged captures the overlay that is about to be removed, so it is cleared first.
    fWebView->onChanged = nullptr;
    KitGLView* glView = fHost ? fHost->GetOverlayView() : nullptr;
    if (glView)
    {
        glView->RemoveOverlay(fOverlay);
    }
    fOverlay = nullptr;
}

} // namespace Kel
