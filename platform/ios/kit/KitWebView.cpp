#include "platform/ios/kit/KitWebView.h"

#include "platform/ios/kit/KitTouch.h"
#include "platform/ios/kit/KitGLibPump.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include "platform/ios/kit/KitGtkLibrary.h"
#include "platform/ios/kit/KitGtkCalls.h"

extern "C" {
#include "lua.h"
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>

namespace Kel {

namespace {

// What a file outside the readable folder gives (the system's "no
// permission to read the file").
const int kNoPermissionToReadFile = -1102;
const char kNoPermissionMessage[] = "The page may not read files outside its base folder.";
// What a port the browser will not connect to gives.
const char kRestrictedPortMessage[] = "Not allowed to use restricted network port";

WebKitWebView* View(void* p) { return WEBKIT_WEB_VIEW(p); }

// The loading cover: a mid-grey veil; its indicator 37 points across, of
// twelve white spokes, turning one spoke a twelfth of a second.
const double kCoverGrey = 0.5;
const double kIndicatorSize = 37.0;
const int kIndicatorSpokes = 12;
const double kIndicatorStepsPerSecond = 12.0;

// The overscroll: pixels of pull per wheel notch past the edge, the rubber
// band's stiffness (the shown offset approaches the view's height, never
// reaching it), how long the pull holds after the last notch, and how long
// it takes to settle back.
const float kOverscrollPerNotch = 40.f;
const float kRubberBand = 0.55f;
const double kOverscrollHold = 0.15;
const double kOverscrollSettle = 0.4;

// How long, in milliseconds, a finger is to be held for a long press: far
// longer than any touch.
const int kNoLongPress = 24 * 60 * 60 * 1000;

// Answers whether nothing under the point can scroll further that way:
// no scrolling box around the element there, and not the document.
const char kAtEdgeScript[] = R"((function(x, y, down) {
  for (var e = document.elementFromPoint(x, y); e && e !== document.body && e !== document.documentElement;
       e = e.parentElement) {
    var o = getComputedStyle(e).overflowY;
    if ((o === 'auto' || o === 'scroll') && e.scrollHeight > e.clientHeight)
      if (down ? e.scrollTop + e.clientHeight < e.scrollHeight - 1 : e.scrollTop > 0) return false;
  }
  var d = document.scrollingElement || document.documentElement;
  return down ? window.scrollY + window.innerHeight >= d.scrollHeight - 1 : window.scrollY <= 0;
})(%g, %g, %s))";

float EaseOutCubic(float t)
{
    t = std::min(1.f, std::max(0.f, t));
    const float u = 1.f - t;
    return 1.f - u * u * u;
}

int NavigationOf(WebKitNavigationType type)
{
    switch (type)
    {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return KitWebView::kLink;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return KitWebView::kForm;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return KitWebView::kHistory;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return KitWebView::kReload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return KitWebView::kFormResubmit;
        case WEBKIT_NAVIGATION_TYPE_OTHER: return KitWebView::kOther;
        default: return -1;
    }
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The real place of a path whose last names may not exist: that of its
// nearest existing folder with the missing names after it. Empty when a
// missing name is "." or ".." (nothing can be there either way).
std::string RealPathOfMaybeMissing(const std::string& path)
{
    std::string existing = path;
    std::string missing;
    for (;;)
    {
        const std::string real = RealPath(existing);
        if (!real.empty())
        {
            return missing.empty() ? real : ("/" == real ? std::string() : real) + missing;
        }
        const size_t slash = existing.find_last_of('/');
        if (std::string::npos == slash)
        {
            return std::string();
        }
        const std::string name = existing.substr(slash + 1);
        if ("." == name || ".." == name)
        {
            return std::string();
        }
        if (!name.empty())
        {
            missing = "/" + name + missing;
        }
        existing = 0 == slash ? "/" : existing.substr(0, slash);
    }
}

} // namespace

namespace {
int sGtkState = 0; // 0 not started, 1 started, -1 refused by GTK
}

bool KitWebView::IsAvailable()
{
    if (0 == sGtkState)
    {
        // Without a display nothing is started (one may come later).
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!(x11 && *x11) && !(wayland && *wayland))
        {
            return false;
        }
        // The pages are painted in software: WebKit's own GL display in
        // this process would share, and end, the EGL display the game's
        // context draws on.
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        if (!KitGtkLibrary::Open())
        {
            Kel_Log("WARNING: web views cannot start: %s\n", KitGtkLibrary::Error().c_str());
            sGtkState = -1;
            return false;
        }
        sGtkState = KitGtkLibrary::InitCheck() ? 1 : -1;
    }
    return 1 == sGtkState;
}

bool KitWebView::HasStarted()
{
    return 1 == sGtkState;
}

KitWebView::KitWebView(int width, int height, const std::string& dataFolder)
:   fWebView(nullptr),
    fWindow(nullptr),
    fContext(nullptr),
    fWidth(width > 0 ? width : 1),
    fHeight(height > 0 ? height : 1),
    fOpaque(true),
    fFailed(false),
    fPressTime(0),
    fRefreshUntil(0.0),
    fNextRefresh(0.0),
    fSnapshot(nullptr),
    fSnapshotSlot(nullptr),
    fSnapshotPending(false),
    fSnapshotCount(0),
    fCoverFrom(0.f),
    fCoverTo(0.f),
    fCoverStart(0.0),
    fCoverDuration(0.0),
    fIndicatorAnimating(false),
    fPageShown(true),
    fBounces(true),
    fOverscroll(0.f),
    fPullHeldUntil(0.0),
    fTouchscreen(nullptr),
    fTouchSequence(0),
    fTouching(false),
    fTouchX(0.f),
    fTouchY(0.f),
    fTouchShift(0.f),
    fDrawn{ 0, -1, 0, true },
    fAlive(std::make_shared<KitWebView*>(this)),
    fRefreshSource(0)
{
    // GLib's context runs first in each turn, then the picture follows
    // what the page did in it.
    KitGLibPump::Hold();
    fRefreshSource = KitRunLoop::Main().AddSource([this] {
        RefreshIfDue();
        Animate();
    });
    g_mkdir_with_parents(dataFolder.c_str(), 0700);
    const std::string cacheFolder = dataFolder + "/Cache";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    const std::string cookies = dataFolder + "/Cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    fContext = context;

    // A finger held still before it moves still scrolls the page, and one
    // held and lifted still taps, as the mouse's button standing for a
    // finger is often held a while: a long press has nothing to show here.
    g_object_set(gtk_settings_get_default(), "gtk-long-press-time", kNoLongPress, nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    // The page is painted in software into the off-screen window, whose
    // picture is what the view shows; the game's GL context stays the only
    // one on this thread.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), fWidth, fHeight);
    gtk_widget_set_size_request(view, fWidth, fHeight);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    fWebView = view;
    fWindow = window;

    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) -> gboolean {
                         KitWebView* me = static_cast<KitWebView*>(self);
                         if (WEBKIT_POLICY_DECISION_TYPE_RESPONSE == type)
                         {
                             return FALSE;
                         }
                         WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                             WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                         const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                         const std::string url = uri ? uri : "";
                         if (!me->MayRead(url))
                         {
                             webkit_policy_decision_ignore(decision);
                             me->Fail(url, kNoPermissionMessage, kNoPermissionToReadFile);
                             return TRUE;
                         }
                         const int navigation = NavigationOf(webkit_navigation_action_get_navigation_type(action));
                         bool allow = true;
                         if (WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION == type)
                         {
                             // A page asking for a new window opens it here.
                             webkit_policy_decision_ignore(decision);
                             webkit_web_view_load_uri(View(me->fWebView), url.c_str());
                             return TRUE;
                         }
                         if (me->onDecide)
                         {
                             allow = me->onDecide(url, navigation);
                         }
                         if (allow)
                         {
                             webkit_policy_decision_use(decision);
                         }
                         else
                         {
                             webkit_policy_decision_ignore(decision);
                         }
                         return TRUE;
                     }),
                     this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                         KitWebView* me = static_cast<KitWebView*>(self);
                         me->KeepRefreshing();
                         const char* uri = webkit_web_view_get_uri(v);
                         if (WEBKIT_LOAD_STARTED == event)
                         {
                             me->fFailed = false;
                             me->fStartedUrl = uri ? uri : "";
                             if (me->onStarted)
                             {
                                 me->onStarted();
                             }
                         }
                         else if (WEBKIT_LOAD_COMMITTED == event && uri && 0 == std::strcmp(uri, "about:blank")
                                  && 0 != g_ascii_strncasecmp(me->fStartedUrl.c_str(), "about:", 6))
                         {
                             // The browser refuses some ports without a
                             // report of its own: the page it was sent to
                             // became a blank one.
                             me->Fail(me->fStartedUrl, kRestrictedPortMessage,
                                      WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT);
                         }
                         else if (WEBKIT_LOAD_FINISHED == event && !me->fFailed && me->onFinished)
                         {
                             me->onFinished(uri ? uri : "");
                         }
                     }),
                     this);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
                                    -> gboolean {
                         KitWebView* me = static_cast<KitWebView*>(self);
                         me->fFailed = true;
                         // A load stopped or replaced by another is no failure.
                         if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
                             || g_error_matches(error, WEBKIT_POLICY_ERROR,
                                                WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
                         {
                             return TRUE;
                         }
                         me->Fail(uri ? uri : "", error ? error->message : "", error ? error->code : 0);
                         return TRUE;
                     }),
                     this);
    // A finger held still on a page asks for its context menu, which has
    // no place on the game's screen (a menu would open on the desktop).
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) -> gboolean { return TRUE; }),
                     this);
    g_signal_connect(window, "damage-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         KitWebView* me = static_cast<KitWebView*>(self);
                         me->KeepRefreshing();
                         return FALSE;
                     }),
                     this);
}

KitWebView::~KitWebView()
{
    *fAlive = nullptr; // answers still on their way find nobody
    if (fSnapshotSlot)
    {
        *static_cast<KitWebView**>(fSnapshotSlot) = nullptr; // a snapshot on its way finds nobody
    }
    if (fSnapshot)
    {
        cairo_surface_destroy(static_cast<cairo_surface_t*>(fSnapshot));
    }
    KitRunLoop::Main().RemoveSource(fRefreshSource);
    g_signal_handlers_disconnect_by_data(fWebView, this);
    g_signal_handlers_disconnect_by_data(fWindow, this);
    webkit_web_view_stop_loading(View(fWebView));
    gtk_widget_destroy(GTK_WIDGET(fWindow));
    g_object_unref(fContext);
    if (fTouchscreen)
    {
        g_object_unref(fTouchscreen);
    }
    KitGLibPump::Release();
}

bool KitWebView::MayRead(const std::string& url) const
{
    if (0 != g_ascii_strncasecmp(url.c_str(), "file:", 5))
    {
        return true;
    }
    if (fReadAccessFolder.empty())
    {
        return false;
    }
    // The file the URL names: a query or a fragment is the page's own.
    const std::string named = url.substr(0, url.find_first_of("?#"));
    gchar* path = g_filename_from_uri(named.c_str(), nullptr, nullptr);
    if (!path)
    {
        return false;
    }
    // The file's real place, so that ".." and links cannot leave the
    // folder. A file that is not there may still be asked for: the load
    // then reports that it was not found.
    std::string file = RealPathOfMaybeMissing(path);
    g_free(path);
    const std::string folder = RealPath(fReadAccessFolder);
    if (file.empty() || folder.empty())
    {
        return false;
    }
    return file == folder || (0 == file.compare(0, folder.size(), folder) && '/' == file[folder.size()])
           || ("/" == folder);
}

void KitWebView::Fail(const std::string& url, const std::string& message, int code)
{
    fFailed = true;
    if (onFailed)
    {
        onFailed(url, message, code);
    }
}

void KitWebView::Load(const std::string& url, const std::string& readAccessFolder)
{
    fReadAccessFolder = readAccessFolder;
    webkit_web_view_load_uri(View(fWebView), url.c_str());
}

void KitWebView::LoadHtml(const std::string& html, const std::string& baseUrl)
{
    fReadAccessFolder.clear();
    if (0 == g_ascii_strncasecmp(baseUrl.c_str(), "file:", 5))
    {
        gchar* path = g_filename_from_uri(baseUrl.c_str(), nullptr, nullptr);
        if (path)
        {
            fReadAccessFolder = path;
            g_free(path);
        }
    }
    webkit_web_view_load_html(View(fWebView), html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void KitWebView::Stop() { webkit_web_view_stop_loading(View(fWebView)); }

bool KitWebView::Back()
{
    if (!webkit_web_view_can_go_back(View(fWebView)))
    {
        return false;
    }
    webkit_web_view_go_back(View(fWebView));
    return true;
}

bool KitWebView::Forward()
{
    if (!webkit_web_view_can_go_forward(View(fWebView)))
    {
        return false;
    }
    webkit_web_view_go_forward(View(fWebView));
    return true;
}

void KitWebView::Reload() { webkit_web_view_reload(View(fWebView)); }
bool KitWebView::CanGoBack() const { return webkit_web_view_can_go_back(View(fWebView)); }
bool KitWebView::CanGoForward() const { return webkit_web_view_can_go_forward(View(fWebView)); }
bool KitWebView::IsLoading() const { return webkit_web_view_is_loading(View(fWebView)); }

std::string KitWebView::Url() const
{
    const char* uri = webkit_web_view_get_uri(View(fWebView));
    return uri ? uri : "";
}

void KitWebView::SetSize(int width, int height)
{
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (width == fWidth && height == fHeight)
    {
        return;
    }
    fWidth = width;
    fHeight = height;
    gtk_widget_set_size_request(GTK_WIDGET(fWebView), fWidth, fHeight);
    gtk_window_resize(GTK_WINDOW(fWindow), fWidth, fHeight);
}

void KitWebView::SetOpaque(bool opaque)
{
    fOpaque = opaque;
    GdkRGBA colour = { 1.0, 1.0, 1.0, opaque ? 1.0 : 0.0 };
    webkit_web_view_set_background_color(View(fWebView), &colour);
}

bool KitWebView::CopyPicture(uint8_t* rgba, int width, int height, int stride) const
{
    const Shown shown = ShownAt(KitClock::Now());
    fDrawn = shown;
    const bool page = shown.page && fSnapshot;
    if (width <= 0 || height <= 0 || (!page && shown.cover <= 0))
    {
        return false;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    // The page at its own size, scaled to the picture's; what the pull
    // uncovers stays clear (the view's background shows there).
    cairo_scale(cr, (double)width / fWidth, (double)height / fHeight);
    if (page)
    {
        cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(fSnapshot), 0, shown.offset);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    if (shown.cover > 0)
    {
        DrawCover(cr, shown.cover / 255.f, shown.indicator);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const uint8_t* data = cairo_image_surface_get_data(image);
    const int sourceStride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(data + y * sourceStride);
        uint8_t* out = rgba + y * stride;
        for (int x = 0; x < width; ++x)
        {
            // Premultiplied native-endian ARGB to straight RGBA.
            const uint32_t p = in[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a > 0 && a < 255)
            {
                r = r * 255 / a;
                g = g * 255 / a;
                b = b * 255 / a;
            }
            out[4 * x] = (uint8_t)r;
            out[4 * x + 1] = (uint8_t)g;
            out[4 * x + 2] = (uint8_t)b;
            out[4 * x + 3] = (uint8_t)a;
        }
    }
    cairo_surface_destroy(image);
    return true;
}

void KitWebView::DrawCover(void* cairo, float alpha, int step) const
{
    cairo_t* cr = static_cast<cairo_t*>(cairo);
    cairo_set_source_rgba(cr, kCoverGrey, kCoverGrey, kCoverGrey, alpha);
    cairo_rectangle(cr, 0, 0, fWidth, fHeight);
    cairo_fill(cr);
    if (step < 0)
    {
        return;
    }
    // Spokes from the top clockwise; the one at the step is brightest, those
    // behind it fainter and fainter.
    const double outer = kIndicatorSize * 0.5 - 1.5;
    const double inner = outer * 0.5;
    cairo_save(cr);
    cairo_translate(cr, fWidth * 0.5, fHeight * 0.5);
    cairo_set_line_width(cr, kIndicatorSize * 0.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < kIndicatorSpokes; ++i)
    {
        const int behind = (step - i + kIndicatorSpokes) % kIndicatorSpokes;
        const double spoke = std::max(0.2, 1.0 - (double)behind / kIndicatorSpokes);
        cairo_save(cr);
        cairo_rotate(cr, 2.0 * M_PI * i / kIndicatorSpokes);
        cairo_move_to(cr, 0.0, -inner);
        cairo_line_to(cr, 0.0, -outer);
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, spoke * alpha);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void KitWebView::FadeCover(float to, double fadeSeconds)
{
    const double now = KitClock::Now();
    fCoverFrom = CoverAlphaAt(now);
    fCoverTo = to;
    fCoverStart = now;
    fCoverDuration = std::max(0.0, fadeSeconds);
}

void KitWebView::ShowCover(double fadeSeconds)
{
    FadeCover(1.f, fadeSeconds);
}

void KitWebView::HideCover(double fadeSeconds)
{
    FadeCover(0.f, fadeSeconds);
}

float KitWebView::CoverAlpha() const
{
    return CoverAlphaAt(KitClock::Now());
}

float KitWebView::CoverAlphaAt(double now) const
{
    if (fCoverDuration <= 0.0 || now >= fCoverStart + fCoverDuration)
    {
        return fCoverTo;
    }
    if (now <= fCoverStart)
    {
        return fCoverFrom;
    }
    // Eased in and out, as a view's fade is.
    const float t = (float)((now - fCoverStart) / fCoverDuration);
    return fCoverFrom + (fCoverTo - fCoverFrom) * t * t * (3.f - 2.f * t);
}

namespace {

// The offset shown for a pull: it gives less and less the further it goes,
// and never reaches the view's extent.
float RubberBand(float pull, float extent)
{
    const float shown = (1.f - 1.f / (std::fabs(pull) * kRubberBand / extent + 1.f)) * extent;
    return pull < 0.f ? -shown : shown;
}

float RubberBandInverse(float shown, float extent)
{
    const float part = std::min(std::fabs(shown) / extent, 0.99f);
    const float pull = extent / kRubberBand * (1.f / (1.f - part) - 1.f);
    return shown < 0.f ? -pull : pull;
}

} // namespace

float KitWebView::OverscrollAt(double now) const
{
    if (0.f == fOverscroll)
    {
        return 0.f;
    }
    const float pulled = RubberBand(fOverscroll, (float)fHeight);
    if (fTouching || now <= fPullHeldUntil)
    {
        return pulled;
    }
    return pulled * (1.f - EaseOutCubic((float)((now - fPullHeldUntil) / kOverscrollSettle)));
}

KitWebView::Shown KitWebView::ShownAt(double now) const
{
    Shown shown;
    shown.cover = (int)std::lround(CoverAlphaAt(now) * 255.f);
    shown.indicator = fIndicatorAnimating && shown.cover > 0
                          ? (int)std::floor(now * kIndicatorStepsPerSecond) % kIndicatorSpokes
                          : -1;
    shown.offset = (int)std::lround(OverscrollAt(now));
    shown.page = fPageShown;
    return shown;
}

void KitWebView::Animate()
{
    const Shown now = ShownAt(KitClock::Now());
    if (now != fDrawn && onChanged)
    {
        fDrawn = now;
        onChanged();
    }
}

void KitWebView::SetBounces(bool bounces)
{
    fBounces = bounces;
    if (!bounces)
    {
        fOverscroll = 0.f;
    }
}

void KitWebView::SendWheel(float x, float y, float notches)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(notches) || 0.f == notches)
    {
        return;
    }
    KeepRefreshing();
    if (!fBounces)
    {
        SendScroll(x, y, notches);
        return;
    }
    if (0.f != OverscrollAt(KitClock::Now()))
    {
        // Still pulled: the page is at that edge.
        ApplyWheel(x, y, notches, true);
        return;
    }
    // Whether the page can take the notches is the page's to say.
    AskAtEdge(x, y, notches < 0.f, [this, x, y, notches](bool atEdge) { ApplyWheel(x, y, notches, atEdge); });
}

void KitWebView::AskAtEdge(float x, float y, bool down, std::function<void(bool atEdge)> then)
{
    struct Ask
    {
        std::shared_ptr<KitWebView*> alive;
        std::function<void(bool)> then;
    };
    char script[sizeof(kAtEdgeScript) + 64];
    std::snprintf(script, sizeof(script), kAtEdgeScript, (double)x, (double)y, down ? "true" : "false");
    webkit_web_view_evaluate_javascript(
        View(fWebView), script, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            Ask* ask = static_cast<Ask*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // Without an answer (scripts turned off) the page just scrolls.
            const bool atEdge = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
            if (value)
            {
                g_object_unref(value);
            }
            if (error)
            {
                g_error_free(error);
            }
            if (*ask->alive)
            {
                ask->then(atEdge);
            }
            delete ask;
        },
        new Ask{ fAlive, std::move(then) });
}

void KitWebView::ApplyWheel(float x, float y, float notches, bool atEdge)
{
    const double now = KitClock::Now();
    const float extent = (float)fHeight;
    const float pulled = RubberBandInverse(OverscrollAt(now), extent);
    const float pull = pulled + notches * kOverscrollPerNotch;
    if (0.f != pulled && (pull < 0.f) != (pulled < 0.f))
    {
        // Turned back past the pull: it is undone and the rest scrolls.
        fOverscroll = 0.f;
        SendScroll(x, y, pull / kOverscrollPerNotch);
        return;
    }
    if (0.f == pulled && !atEdge)
    {
        SendScroll(x, y, notches);
        return;
    }
    fOverscroll = pull;
    fPullHeldUntil = now + kOverscrollHold;
}

void KitWebView::SendScroll(float x, float y, float notches)
{
    if (0.f == notches)
    {
        return;
    }
    GtkWidget* widget = GTK_WIDGET(fWebView);
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDisplay* display = gdk_display_get_default();
    if (!window || !display)
    {
        return;
    }
    fPressTime += 20;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.send_event = TRUE;
    event->scroll.time = (guint32)fPressTime;
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.x_root = x;
    event->scroll.y_root = y;
    // Smooth deltas count notches towards the bottom of the page.
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    event->scroll.delta_x = 0.0;
    event->scroll.delta_y = -notches;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

namespace {
double RealSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void KitWebView::KeepRefreshing()
{
    // The page paints in steps after each report (its pictures arrive from
    // its own process): its picture is copied again a few times a second
    // for a while, and not at all while the page is still.
    fRefreshUntil = RealSeconds() + 2.0;
    fNextRefresh = 0.0;
}

void KitWebView::RefreshIfDue()
{
    const double now = RealSeconds();
    if (now < fRefreshUntil && now >= fNextRefresh)
    {
        fNextRefresh = now + 0.1;
        RequestSnapshot();
    }
}

void KitWebView::RequestSnapshot()
{
    if (fSnapshotPending)
    {
        return;
    }
    // The web process paints the visible part of the page for us.
    fSnapshotPending = true;
    ++fSnapshotCount;
    webkit_web_view_get_snapshot(
        View(fWebView), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            KitWebView** slot = static_cast<KitWebView**>(data);
            KitWebView* me = *slot;
            delete slot;
            if (!me)
            {
                if (surface)
                {
                    cairo_surface_destroy(surface);
                }
                return;
            }
            me->fSnapshotPending = false;
            me->fSnapshotSlot = nullptr;
            if (surface)
            {
                if (me->fSnapshot)
                {
                    cairo_surface_destroy(static_cast<cairo_surface_t*>(me->fSnapshot));
                }
                me->fSnapshot = surface;
                if (me->onChanged)
                {
                    me->onChanged();
                }
            }
        },
        fSnapshotSlot = new KitWebView*(this));
}

void KitWebView::SendTouch(int phase, float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        return;
    }
    KeepRefreshing();
    if (KitTouch::kBegan == phase)
    {
        if (fTouching)
        {
            // A finger that never lifted goes first: the page follows one.
            PostTouch(GDK_TOUCH_CANCEL, fTouchX, fTouchY - fTouchShift);
        }
        fTouching = true;
        if (0 == ++fTouchSequence)
        {
            ++fTouchSequence; // no touch is sequence 0 (null)
        }
        fTouchX = x;
        fTouchY = y;
        fTouchShift = 0.f;
        // A finger on a pull still settling holds it where it is.
        fOverscroll = fBounces ? RubberBandInverse(OverscrollAt(KitClock::Now()), (float)fHeight) : 0.f;
        PostTouch(GDK_TOUCH_BEGIN, x, y);
        return;
    }
    if (!fTouching)
    {
        return;
    }
    const float dy = y - fTouchY;
    fTouchX = x;
    fTouchY = y;
    const bool lifted = KitTouch::kEnded == phase || KitTouch::kCancelled == phase;
    if (fBounces && 0.f != dy && 0.f != fOverscroll)
    {
        // Pulled: the finger moves the pull, and the page only with what
        // is left once the pull is undone.
        fTouchShift += PullByDrag(dy);
    }
    else if (fBounces && 0.f != dy && !lifted)
    {
        // Whether the page could follow is the page's to say (about what is
        // under the finger); the move goes to it meanwhile (at its edge it
        // does nothing with it).
        const unsigned sequence = fTouchSequence;
        AskAtEdge(x, y, dy < 0.f, [this, sequence, dy](bool atEdge) { DragAtEdge(sequence, dy, atEdge); });
    }
    if (lifted)
    {
        fTouching = false;
        // The pull settles back from now.
        fPullHeldUntil = KitClock::Now();
        PostTouch(KitTouch::kEnded == phase ? GDK_TOUCH_END : GDK_TOUCH_CANCEL, x, y - fTouchShift);
        return;
    }
    PostTouch(GDK_TOUCH_UPDATE, x, y - fTouchShift);
}

float KitWebView::PullByDrag(float dy)
{
    const float pull = fOverscroll + dy;
    if (0.f != fOverscroll && (pull < 0.f) != (fOverscroll < 0.f))
    {
        // Back past where it was pulled from: the rest scrolls the page.
        fOverscroll = 0.f;
        return dy - pull;
    }
    fOverscroll = pull;
    return dy;
}

void KitWebView::DragAtEdge(unsigned sequence, float dy, bool atEdge)
{
    // The move reached the page already, which could not follow it: the
    // pull takes it (the page's idea of the finger stays as it was).
    if (atEdge && fTouching && fBounces && sequence == fTouchSequence)
    {
        PullByDrag(dy);
    }
}

void KitWebView::PostTouch(int type, float x, float y)
{
    GtkWidget* widget = GTK_WIDGET(fWebView);
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDisplay* display = gdk_display_get_default();
    if (!window || !display)
    {
        return;
    }
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!fTouchscreen)
    {
        // WebKit scrolls and taps by gestures only for touches that come
        // from a touch screen; a device of the display's own kind stands for
        // one (the display need not have any).
        GObject* manager = nullptr;
        g_object_get(pointer, "device-manager", &manager, nullptr);
        fTouchscreen = g_object_new(G_OBJECT_TYPE(pointer), "display", display, "device-manager", manager, "name",
                                    "Touch screen", "type", GDK_DEVICE_TYPE_SLAVE, "input-source",
                                    GDK_SOURCE_TOUCHSCREEN, "input-mode", GDK_MODE_SCREEN, "has-cursor", FALSE,
                                    nullptr);
        if (manager)
        {
            g_object_unref(manager);
        }
    }
    GdkEvent* event = gdk_event_new((GdkEventType)type);
    event->touch.window = GDK_WINDOW(g_object_ref(window));
    event->touch.send_event = TRUE;
    // Milliseconds of the kit's clock: a quick drag's speed, and so how far
    // the page carries on after it, is the finger's own.
    event->touch.time = (guint32)(KitClock::Now() * 1000.0);
    event->touch.x = x;
    event->touch.y = y;
    event->touch.x_root = x;
    event->touch.y_root = y;
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>((uintptr_t)fTouchSequence);
    event->touch.emulating_pointer = TRUE;
    event->touch.state = GDK_TOUCH_BEGIN == type ? 0 : GDK_BUTTON1_MASK;
    gdk_event_set_device(event, pointer);
    gdk_event_set_source_device(event, static_cast<GdkDevice*>(fTouchscreen));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

int KitWebView::PushSetting(lua_State* L, const char* name) const
{
    WebKitSettings* settings = webkit_web_view_get_settings(View(fWebView));
    auto* setting = name ? g_object_class_find_property(G_OBJECT_GET_CLASS(settings), name) : nullptr;
    if (!setting)
    {
        return 0;
    }
    GValue value = G_VALUE_INIT;
    g_value_init(&value, setting->value_type);
    g_object_get_property(G_OBJECT(settings), name, &value);
    int pushed = 1;
    switch (G_TYPE_FUNDAMENTAL(setting->value_type))
    {
        case G_TYPE_BOOLEAN: lua_pushboolean(L, g_value_get_boolean(&value)); break;
        case G_TYPE_UINT: lua_pushnumber(L, g_value_get_uint(&value)); break;
        case G_TYPE_INT: lua_pushnumber(L, g_value_get_int(&value)); break;
        case G_TYPE_DOUBLE: lua_pushnumber(L, g_value_get_double(&value)); break;
        case G_TYPE_ENUM: lua_pushnumber(L, g_value_get_enum(&value)); break;
        case G_TYPE_STRING:
        {
            const char* text = g_value_get_string(&value);
            lua_pushstring(L, text ? text : "");
            break;
        }
        default: pushed = 0; break;
    }
    g_value_unset(&value);
    return pushed;
}

bool KitWebView::SetSetting(lua_State* L, const char* name, int valueIndex)
{
    WebKitSettings* settings = webkit_web_view_get_settings(View(fWebView));
    auto* setting = name ? g_object_class_find_property(G_OBJECT_GET_CLASS(settings), name) : nullptr;
    if (!setting || !(setting->flags & G_PARAM_WRITABLE))
    {
        return false;
    }
    const int type = lua_type(L, valueIndex);
    switch (G_TYPE_FUNDAMENTAL(setting->value_type))
    {
        case G_TYPE_BOOLEAN:
            g_object_set(settings, name, (gboolean)lua_toboolean(L, valueIndex), nullptr);
            return true;
        case G_TYPE_UINT:
        case G_TYPE_INT:
        {
            if (LUA_TNUMBER != type)
            {
                return false;
            }
            const double n = lua_tonumber(L, valueIndex);
            if (!(n >= 0.0 && n <= 1.0e6))
            {
                return false;
            }
            if (G_TYPE_UINT == G_TYPE_FUNDAMENTAL(setting->value_type))
            {
                g_object_set(settings, name, (guint)n, nullptr);
            }
            else
            {
                g_object_set(settings, name, (gint)n, nullptr);
            }
            return true;
        }
        case G_TYPE_STRING:
            if (LUA_TSTRING != type)
            {
                return false;
            }
            g_object_set(settings, name, lua_tostring(L, valueIndex), nullptr);
            return true;
        default: return false;
    }
}

void KitWebView::DeleteCookies()
{
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(WEBKIT_WEB_CONTEXT(fContext));
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
}

} // namespace Kel
