// Kel::KitWebView: a browser page drawn off screen, the counterpart of a
// system web view. The page lives in an off-screen GTK window of the view's
// size; its picture is copied out on request and marked changed when the
// window is damaged; touches are sent to it as a touch screen's, so that
// WebKit itself scrolls the page under a dragged finger (on a little after
// a quick one) and clicks where it is tapped.
//
// GTK starts with the first web view (never at launch) and only when a
// display (X11 or Wayland) is there; while a web view lives, it holds the
// kit's GLib pump (KitGLibPump), which runs GLib's main context at the
// start of every turn of the kit's main run loop.
//
// The picture the view shows is the page's with two things of the player's
// own over it: a loading cover (a grey veil with a spinning indicator that
// fades in and out on the kit's clock) and, when bounces are on, an elastic
// overscroll: the wheel turned or a finger dragged past the page's edge
// pulls the picture away from that edge, and it settles back once the wheel
// rests or the finger lifts. While neither moves and the page does not
// change, nothing is copied again.
//
// Navigation reports go through the handlers. A failure to load is
// reported whether or not a page had started to arrive (a refused
// connection, an unknown host and a port the browser will not use
// included). Cookies and local storage are
// kept in the data folder given at construction.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITWEBVIEW_H
#define KEL_PLATFORM_IOS_KIT_KITWEBVIEW_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct lua_State;

namespace Kel {

class KitWebView
{
public:
    // Navigation types, as the engine's url request types.
    enum Navigation
    {
        kLink = 0,
        kForm = 1,
        kHistory = 2,
        kReload = 3,
        kFormResubmit = 4,
        kOther = 5,
    };

    // Whether web views can be made here: a display is there and GTK
    // starts (started on the first call).
    static bool IsAvailable();
    // Whether GTK has started in this process.
    static bool HasStarted();

    // width x height pixels; dataFolder keeps cookies and storage.
    KitWebView(int width, int height, const std::string& dataFolder);
    ~KitWebView();
    KitWebView(const KitWebView&) = delete;
    KitWebView& operator=(const KitWebView&) = delete;

    // Asked before each navigation; false cancels it.
    std::function<bool(const std::string& url, int navigation)> onDecide;
    std::function<void()> onStarted;
    std::function<void(const std::string& url)> onFinished;
    std::function<void(const std::string& url, const std::string& message, int code)> onFailed;
    // The picture changed.
    std::function<void()> onChanged;

    // Loads the URL. A file URL loads only when its path lies inside
    // readAccessFolder (when one is given); otherwise it fails.
    void Load(const std::string& url, const std::string& readAccessFolder);
    void LoadHtml(const std::string& html, const std::string& baseUrl);
    void Stop();
    bool Back();
    bool Forward();
    void Reload();
    bool CanGoBack() const;
    bool CanGoForward() const;
    bool IsLoading() const;
    std::string Url() const;

    void SetSize(int width, int height);
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    void SetOpaque(bool opaque);
    bool IsOpaque() const { return fOpaque; }

    // Copies the page into rows of RGBA pixels; false when nothing was
    // drawn yet.
    bool CopyPicture(uint8_t* rgba, int width, int height, int stride) const;
    // A touch (KitTouch's phases) at x, y pixels of the page: one finger
    // at a time, as on a phone's web view (a tap clicks, a drag scrolls
    // what is under the finger). With bounces on, a drag the page cannot
    // follow (nothing under the finger can move that way) pulls instead.
    void SendTouch(int phase, float x, float y);
    // The mouse wheel at x, y pixels of the page, notches away from the
    // user positive (towards the top of the page). With bounces on, notches
    // that the page cannot scroll (nothing under the pointer can move that
    // way) overscroll instead.
    void SendWheel(float x, float y, float notches);
    void SetBounces(bool bounces);
    bool Bounces() const { return fBounces; }

    // The loading cover. Show and Hide fade it from where it is to fully
    // shown or gone over that many seconds (0: at once).
    void ShowCover(double fadeSeconds);
    void HideCover(double fadeSeconds);
    float CoverAlpha() const;
    // The indicator spins on the cover while animating; stopped, it hides.
    void SetIndicatorAnimating(bool animating) { fIndicatorAnimating = animating; }
    bool IsIndicatorAnimating() const { return fIndicatorAnimating; }
    // Whether the page itself is in the picture (the popup keeps it out
    // until its first page has loaded).
    void SetPageShown(bool shown) { fPageShown = shown; }
    bool IsPageShown() const { return fPageShown; }

    // How many pictures of the page were asked for (for tests of the
    // refresh rule).
    unsigned SnapshotCount() const { return fSnapshotCount; }

    // The web settings by their own names ("enable-javascript"...): pushes
    // the value (booleans, numbers, strings) and answers 1, or 0 for an
    // unknown name. Set answers whether the name was known.
    int PushSetting(lua_State* L, const char* name) const;
    bool SetSetting(lua_State* L, const char* name, int valueIndex);

    // Deletes every cookie of the view's data folder.
    void DeleteCookies();

    // Whether a file URL may load (its path inside the read-access folder,
    // whatever its query or fragment, and whether or not the file is there).
    bool MayRead(const std::string& url) const;
    void Fail(const std::string& url, const std::string& message, int code);
    void KeepRefreshing();
    void RefreshIfDue();
    void RequestSnapshot();
    // Asks for a new picture when the cover or the overscroll would look
    // different from the last one drawn (run every turn of the run loop).
    void Animate();
    // Wheel notches after the page answered whether it is at its edge.
    void ApplyWheel(float x, float y, float notches, bool atEdge);

private:
    // What the last picture showed of the player's own drawing.
    struct Shown
    {
        int cover;     // the cover's alpha, 0..255
        int indicator; // the indicator's step, -1 when hidden
        int offset;    // the overscroll, whole pixels
        bool page;
        bool operator!=(const Shown& o) const
        {
            return cover != o.cover || indicator != o.indicator || offset != o.offset || page != o.page;
        }
    };
    Shown ShownAt(double now) const;
    float CoverAlphaAt(double now) const;
    // Fades the cover from where it is to alpha to over fadeSeconds.
    void FadeCover(float to, double fadeSeconds);
    // How far the picture is pulled from its edge, in pixels of the page
    // (positive: down, away from the top edge).
    float OverscrollAt(double now) const;
    void SendScroll(float x, float y, float notches);
    // Asks the page whether nothing under x, y pixels can scroll further
    // down (or up); the answer comes to then, unless the view has gone.
    void AskAtEdge(float x, float y, bool down, std::function<void(bool atEdge)> then);
    // Hands a touch (a GdkEventType) to the page at x, y pixels.
    void PostTouch(int type, float x, float y);
    // A finger's move of dy pixels down the page that the page is not to
    // scroll: it goes into the pull (or undoes it). Answers how much of it
    // the pull took; the rest is left for the page.
    float PullByDrag(float dy);
    // The page's answer whether it was at its edge for a move of the finger.
    void DragAtEdge(unsigned sequence, float dy, bool atEdge);
    void DrawCover(void* cairo, float alpha, int step) const;

    void* fWebView;  // WebKitWebView
    void* fWindow;   // GtkOffscreenWindow
    void* fContext;  // WebKitWebContext
    int fWidth;
    int fHeight;
    bool fOpaque;
    bool fFailed;
    std::string fStartedUrl; // of the load under way
    std::string fReadAccessFolder;
    uint64_t fPressTime;
    double fRefreshUntil;
    double fNextRefresh;
    void* fSnapshot;     // cairo_surface_t: the page's last picture
    void* fSnapshotSlot; // where a snapshot on its way looks for the view
    bool fSnapshotPending;
    unsigned fSnapshotCount;
    // Cover: alpha animated from fCoverFrom at fCoverStart to fCoverTo.
    float fCoverFrom;
    float fCoverTo;
    double fCoverStart;
    double fCoverDuration;
    bool fIndicatorAnimating;
    bool fPageShown;
    // Overscroll: how far the wheel or the finger went past the edge
    // (pixels of the page, before the rubber band's give); it holds while
    // a finger is down and until fPullHeldUntil, then settles back.
    bool fBounces;
    float fOverscroll;
    double fPullHeldUntil;
    // The finger on the page: its touch sequence (one more for each), where
    // it was last, and how far down it has moved into the pull, which the
    // page is not told of (the page sees the finger that much higher).
    void* fTouchscreen; // GdkDevice the touches come from
    unsigned fTouchSequence;
    bool fTouching;
    float fTouchX;
    float fTouchY;
    float fTouchShift;
    mutable Shown fDrawn;
    // Where answers from the page look for the view (null once it is gone).
    std::shared_ptr<KitWebView*> fAlive;
    uint64_t fRefreshSource;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITWEBVIEW_H
