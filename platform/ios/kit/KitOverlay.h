// Kel::KitOverlay: a plain view drawn over the GL view's picture, the
// counterpart of a UIView with a background colour, an optional image
// shown aspect-fit, an opacity that can be animated, and subviews.
//
// Frames are in points of the GL view. An alpha animation follows the
// kit's clock: the model value is the target at once, the presentation
// value moves from the value at the start to the target along the curve,
// and the completion runs on the main run loop when the animation ends.
#ifndef KEL_PLATFORM_IOS_KIT_KITOVERLAY_H
#define KEL_PLATFORM_IOS_KIT_KITOVERLAY_H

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

    void SetBackgroundColor(float r, float g, float b, float a);
    const float* GetBackgroundColor() const { return fBackground; }

    // Shown scaled to fit the frame, keeping its aspect, centred.
    void SetImage(std::shared_ptr<KitImage> image);
    const std::shared_ptr<KitImage>& GetImage() const { return fImage; }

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

    // A hidden view and its subviews are not drawn.
    void SetHidden(bool hidden) { fHidden = hidden; }
    bool IsHidden() const { return fHidden; }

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

    static float EvaluateCurve(Curve curve, float t);

private:
    float fX, fY, fWidth, fHeight;
    float fBackground[4];
    std::shared_ptr<KitImage> fImage;
    unsigned fTexture;
    float fAlpha;
    float fZPosition;
    bool fHidden;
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
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITOVERLAY_H
