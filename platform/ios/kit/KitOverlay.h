// Kel::KitOverlay: a plain view drawn over the GL view's picture, the
// counterpart of a UIView with a background colour, an optional image
// shown aspect-fit, an opacity that can be animated, and subviews.
//
// Frames are in points of the GL view. A view may also carry a 2x2
// transform about its centre (x' = a*x + c*y, y' = b*x + d*y, y down, as a
// view transform acts on its bounds), content that its owner draws into
// an RGBA picture of its size in pixels (redrawn only when marked stale or
// when that size changes), and a touch handler: a touch that begins on a
// shown view with a handler goes to it, hit-tested through the transform.
//
// An alpha animation follows the
// kit's clock: the model value is the target at once, the presentation
// value moves from the value at the start to the target along the curve,
// and the completion runs on the main run loop when the animation ends.
#ifndef KEL_PLATFORM_IOS_KIT_KITOVERLAY_H
#define KEL_PLATFORM_IOS_KIT_KITOVERLAY_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Kel {

class KitImage;

class KitOverlay
{
public:
    enum Curve
    {
        kCurveEaseInOut = 0,
        kCurveEaseIn = 1,
        kCurveEaseOut = 2,
        kCurveLinear = 3,
    };

    KitOverlay(float x, float y, float width, float height);
    ~KitOverlay();
    KitOverlay(const KitOverlay&) = delete;
    KitOverlay& operator=(const KitOverlay&) = delete;

    float X() const { return fX; }
    float Y() const { return fY; }
    float Width() const { return fWidth; }
    float Height() const { return fHeight; }
    void SetFrame(float x, float y, float width, float height);
    void SetCenter(float x, float y);

    float CenterX() const { return fX + fWidth * 0.5f; }
    float CenterY() const { return fY + fHeight * 0.5f; }

    // The linear part of the view's transform about its centre; identity
    // (1, 0, 0, 1) at first.
    void SetTransform(float a, float b, float c, float d);
    const float* GetTransform() const { return fTransform; }
    bool HasIdentityTransform() const;
    // The four corners of the frame after the transform, in points of the
    // GL view: top left, top right, bottom left, bottom right (x, y each).
    void GetCorners(float out[8]) const;
    // Whether the point (points of the GL view) lies in the transformed
    // frame. A transform that collapses the view contains nothing.
    bool ContainsPoint(float x, float y) const;
    // The point (points of the GL view) in the view's own points, from the
    // top left of its frame, back through the transform; false when the
    // transform collapses the view.
    bool LocalPoint(float x, float y, float& localX, float& localY) const;

    void SetBackgroundColor(float r, float g, float b, float a);
    const float* GetBackgroundColor() const { return fBackground; }
    // Whether a background colour was ever set (clear included).
    bool HasBackgroundColor() const { return fHasBackground; }

    // Shown scaled to fit the frame, keeping its aspect, centred.
    void SetImage(std::shared_ptr<KitImage> image);
    const std::shared_ptr<KitImage>& GetImage() const { return fImage; }
    // A number no other SetImage of any view gave (0 before the first).
    uint64_t GetImageSerial() const { return fImageSerial; }

    void SetAlpha(float alpha);
    float GetAlpha() const { return fAlpha; }
    // What is on screen at the given clock reading.
    float GetPresentationAlpha(double now) const;

    // Animates the alpha from its value when the animation starts (after
    // the delay) to the target over the duration. The completion gets true
    // when the animation ran to its end, false when another one replaced
    // it. A negative delay starts at once.
    void AnimateAlpha(float target, double duration, double delay, Curve curve,
                      std::function<void(bool)> completion);
    bool IsAnimating() const { return fAnimating; }

    // Content drawn by the owner: the drawer fills rows top down of width x
    // height RGBA pixels (premultiplied by nothing; stride bytes a row) and
    // answers whether it drew. It runs when the picture is first shown,
    // after SetNeedsDisplay and when the view's size in pixels changes.
    typedef std::function<bool(uint8_t* rgba, int width, int height, int stride)> ContentDrawer;
    void SetContentDrawer(ContentDrawer drawer);
    bool HasContentDrawer() const { return (bool)fDrawer; }
    void SetNeedsDisplay() { fContentStale = true; }
    bool IsContentStale() const { return fContentStale; }
    // The content texture at that size in pixels, redrawn when stale (0
    // without a drawer or when it drew nothing).
    unsigned GetContentTexture(int width, int height);
    // How often the drawer ran (for tests of the redraw rule).
    unsigned ContentDrawCount() const { return fContentDraws; }

    // Phases as KitTouch's; x and y in points of the GL view.
    typedef std::function<void(int phase, float x, float y)> TouchHandler;
    void SetTouchHandler(TouchHandler handler) { fTouchHandler = std::move(handler); }
    // The same with the finger: a value that names the touch from its
    // landing until it lifts, for views that follow several fingers at
    // once. It takes the place of the touch handler.
    typedef std::function<void(uintptr_t finger, int phase, float x, float y)> FingerHandler;
    void SetFingerHandler(FingerHandler handler) { fFingerHandler = std::move(handler); }
    bool TakesTouches() const { return fTouchHandler || fFingerHandler; }
    // tapCount is the touch's as KitInput counts taps (2 for the second
    // touch of a double tap), modifiers the keys held as it landed
    // (KitPress's bits); a handler reads them with TouchTapCount and
    // TouchModifierFlags.
    void HandleTouch(int phase, float x, float y, uintptr_t finger = 0, int tapCount = 1, uint32_t modifiers = 0);
    // The tap count of the touch handled last (1 before any).
    int TouchTapCount() const { return fTouchTapCount; }
    uint32_t TouchModifierFlags() const { return fTouchModifiers; }
    // Whether a further finger that lands on the view while others are
    // down reaches it, even when the host view takes one touch at a time
    // (a map follows two fingers to zoom).
    void SetMultipleTouchEnabled(bool enabled) { fMultipleTouchEnabled = enabled; }
    bool IsMultipleTouchEnabled() const { return fMultipleTouchEnabled; }

    // The mouse wheel over a view that takes touches; x and y in points of
    // the GL view, notches away from the user positive.
    typedef std::function<void(float x, float y, float notches)> WheelHandler;
    void SetWheelHandler(WheelHandler handler) { fWheelHandler = std::move(handler); }
    void HandleWheel(float x, float y, float notches)
    {
        if (fWheelHandler)
        {
            fWheelHandler(x, y, notches);
        }
    }

    // A hidden view and its subviews are not drawn.
    void SetHidden(bool hidden) { fHidden = hidden; }
    bool IsHidden() const { return fHidden; }
    // What the view's owner passes on from its own parents: hidden with
    // them, and their opacity times the view's own. Kept apart from the
    // view's own hidden state and alpha, which its owner's game sets.
    void SetInheritedHidden(bool hidden) { fInheritedHidden = hidden; }
    void SetInheritedOpacity(float opacity) { fInheritedOpacity = opacity; }
    bool IsShown() const { return !fHidden && !fInheritedHidden; }
    // Runs before each picture the view is drawn in (and before hit tests),
    // so that its owner can pass on what it inherits.
    void SetWillDraw(std::function<void()> willDraw) { fWillDraw = std::move(willDraw); }
    void WillDraw()
    {
        if (fWillDraw)
        {
            fWillDraw();
        }
    }
    float GetInheritedOpacity() const { return fInheritedOpacity; }

    // While it shows, the view takes every touch and key, so that nothing
    // under it (the game, native views) gets any: modal layers, the
    // activity overlay.
    void SetSwallowsInput(bool swallows) { fSwallowsInput = swallows; }
    bool SwallowsInput() const { return fSwallowsInput; }

    void SetZPosition(float z) { fZPosition = z; }
    float GetZPosition() const { return fZPosition; }

    // Takes ownership; children are drawn after (over) their parent.
    KitOverlay* AddSubview(std::unique_ptr<KitOverlay> child);
    size_t SubviewCount() const { return fChildren.size(); }
    KitOverlay* SubviewAt(size_t i) const { return fChildren[i].get(); }

    // The GL texture of the image, made on first use (0 without an image).
    unsigned GetTexture();
    void ReleaseTexture();
    void ReleaseContentTexture();

    static float EvaluateCurve(Curve curve, float t);

private:
    float fX, fY, fWidth, fHeight;
    float fTransform[4];
    float fBackground[4];
    std::shared_ptr<KitImage> fImage;
    uint64_t fImageSerial = 0;
    unsigned fTexture;
    float fAlpha;
    float fZPosition;
    bool fHidden;
    bool fHasBackground = false;
    bool fInheritedHidden = false;
    float fInheritedOpacity = 1.f;
    bool fSwallowsInput;
    // Animation of the alpha.
    bool fAnimating;
    float fFromAlpha;
    double fStart;
    double fDuration;
    Curve fCurve;
    uint64_t fCompletionTimer;
    std::function<void(bool)> fCompletion;
    std::vector<std::unique_ptr<KitOverlay>> fChildren;
    ContentDrawer fDrawer;
    unsigned fContentTexture;
    int fContentWidth;
    int fContentHeight;
    bool fContentStale;
    unsigned fContentDraws;
    TouchHandler fTouchHandler;
    int fTouchTapCount = 1;
    uint32_t fTouchModifiers = 0;
    FingerHandler fFingerHandler;
    bool fMultipleTouchEnabled = false;
    WheelHandler fWheelHandler;
    std::function<void()> fWillDraw;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITOVERLAY_H
