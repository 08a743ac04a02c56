/*
 * Holds one on-screen rectangle: a frame, a 2x2 transform about its centre, a background, an image
 * and a drawn-content bitmap each cached as a GL texture, an alpha that can animate, touch
 * handlers and owned child overlays. Textures are built on request and kept until the image,
 * drawer or size changes. An animation stores only start, duration and curve, so
 * GetPresentationAlpha computes the shown alpha for any time while fAlpha already holds the
 * target. Hit tests run points back through the inverse transform.
 */
#include "platform/ios/kit/KitOverlay.h"

#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitImage.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace Kel {

KitOverlay::KitOverlay(float x, float y, float width, float height)
:   fX(x), fY(y), fWidth(width), fHeight(height),
    fBackground{ 0.f, 0.f, 0.f, 0.f },
    fImage(),
    fTexture(0),
    fAlpha(1.f),
    fZPosition(0.f),
    fHidden(false),
    fSwallowsInput(false),
    fAnimating(false),
    fFromAlpha(1.f),
    fStart(0.0),
    fDuration(0.0),
    fCurve(kCurveEaseInOut),
    fCompletionTimer(0),
    fCompletion(),
    fDrawer(),
    fContentTexture(0),
    fContentWidth(0),
    fContentHeight(0),
    fContentStale(true),
    fContentDraws(0),
    fTouchHandler()
{
    // Identity transform; a, b, c, d act as x' = a·x + c·y, y' = b·x + d·y.
    fTransform[0] = 1.f;
    fTransform[1] = 0.f;
    fTransform[2] = 0.f;
    fTransform[3] = 1.f;
}

KitOverlay::~KitOverlay()
{
    // A pending completion timer captures this, so it is cancelled first.
    if (fCompletionTimer)
    {
        KitRunLoop::Main().Cancel(fCompletionTimer);
    }
    ReleaseTexture();
    ReleaseContentTexture();
}

void KitOverlay::SetFrame(float x, float y, float width, float height)
{
    fX = x;
    fY = y;
    fWidth = width;
    fHeight = height;
}

void KitOverlay::SetCenter(float x, float y)
{
    // Moves the frame so its centre lands on the point, keeping the size.
    fX = x - fWidth * 0.5f;
    fY = y - fHeight * 0.5f;
}

void KitOverlay::SetTransform(float a, float b, float c, float d)
{
    fTransform[0] = a;
    fTransform[1] = b;
    fTransform[2] = c;
    fTransform[3] = d;
}

bool KitOverlay::HasIdentityTransform() const
{
    return 1.f == fTransform[0] && 0.f == fTransform[1] && 0.f == fTransform[2] && 1.f == fTransform[3];
}

void KitOverlay::GetCorners(float out[8]) const
{
    const float cx = CenterX(), cy = CenterY();
    const float hw = fWidth * 0.5f, hh = fHeight * 0.5f;
    // Corners relative to the centre, in the order (-w/2,-h/2), (w/2,-h/2), (-w/2,h/2), (w/2,h/2);
    // with a=0, b=1, c=-1, d=0 the first maps to (cx+h/2, cy-w/2).
    const float local[8] = { -hw, -hh, hw, -hh, -hw, hh, hw, hh };
    const float a = fTransform[0], b = fTransform[1], c = fTransform[2], d = fTransform[3];
    for (int i = 0; i < 4; ++i)
    {
        const float x = local[2 * i], y = local[2 * i + 1];
        out[2 * i] = cx + a * x + c * y;
        out[2 * i + 1] = cy + b * x + d * y;
    }
}

bool KitOverlay::ContainsPoint(float x, float y) const
{
    float lx, ly;
    // Edges count as inside; a transform that cannot be inverted contains no point.
    return LocalPoint(x, y, lx, ly) && lx >= 0.f && ly >= 0.f && lx <= fWidth && ly <= fHeight;
}

bool KitOverlay::LocalPoint(float x, float y, float& localX, float& localY) const
{
    const float a = fTransform[0], b = fTransform[1], c = fTransform[2], d = fTransform[3];
    const float det = a * d - b * c;
    // The negated comparison also rejects a NaN determinant.
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det))
    {
        return false;
    }
    // Back through the inverse of the linear part, about the centre.
    const float px = x - CenterX(), py = y - CenterY();
    // Example: a 10x10 frame at (0,0) with a=d=2; point (15,5) lies 10 right of the centre and
    // maps to local (10,5), on the right edge.
    localX = (d * px - c * py) / det + fWidth * 0.5f;
    localY = (-b * px + a * py) / det + fHeight * 0.5f;
    return true;
}

void KitOverlay::SetContentDrawer(ContentDrawer drawer)
{
    fDrawer = std::move(drawer);
    // Marked stale so the next GetContentTexture redraws even at the same size.
    fContentStale = true;
}

void KitOverlay::HandleTouch(int phase, float x, float y, uintptr_t finger, int tapCount, uint32_t modifiers)
{
    // Set before: the handler may end the view.
    fTouchTapCount = tapCount;
    fTouchModifiers = modifiers;
    // A finger handler takes precedence; the touch handler is used only when there is none.
    if (fFingerHandler)
    {
        FingerHandler handler = fFingerHandler;
        handler(finger, phase, x, y);
    }
    else if (fTouchHandler)
    {
        // A copy: the handler may replace itself or end the view's owner.
        TouchHandler handler = fTouchHandler;
        handler(phase, x, y);
    }
}

unsigned KitOverlay::GetContentTexture(int width, int height)
{
    if (!fDrawer || width <= 0 || height <= 0)
    {
        return 0;
    }
    // A view larger than any texture draws nothing rather than asking the
    // driver for more than it has.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (width > maxSize || height > maxSize))
    {
        return 0;
    }
    // Reused only when it was drawn for the same size and has not been marked stale since.
    if (fContentTexture && !fContentStale && width == fContentWidth && height == fContentHeight)
    {
        return fContentTexture;
    }
    const int stride = width * 4;
    // The drawer gets a zero-filled RGBA buffer with 4 bytes per pixel in each row.
    std::vector<uint8_t> pixels((size_t)stride * (size_t)height, 0);
    ++fContentDraws;
    const bool drew = fDrawer(pixels.data(), width, height, stride);
    fContentStale = false;
    fContentWidth = width;
    fContentHeight = height;
    // A drawer answering false drops any earlier texture and yields 0.
    if (!drew)
    {
        ReleaseContentTexture();
        fContentWidth = width;
        fContentHeight = height;
        fContentStale = false;
        return 0;
    }
    KitGLContext::UploadTexture(fContentTexture, width, height, pixels.data());
    return fContentTexture;
}

void KitOverlay::ReleaseContentTexture()
{
    if (fContentTexture)
    {
        glDeleteTextures(1, &fContentTexture);
        fContentTexture = 0;
    }
    fContentWidth = 0;
    fContentHeight = 0;
    fContentStale = true;
}

void KitOverlay::SetBackgroundColor(float r, float g, float b, float a)
{
    fBackground[0] = r;
    fBackground[1] = g;
    fBackground[2] = b;
    fBackground[3] = a;
    // fHasBackground tells a colour that was set apart from the transparent default.
    fHasBackground = true;
}

void KitOverlay::SetImage(std::shared_ptr<KitImage> image)
{
    // Main thread only, as every view.
    static uint64_t sImageSerial = 0;
    // The old texture is freed, so GetTexture uploads the new image on its next call.
    ReleaseTexture();
    fImage = std::move(image);
    // The serial counter is shared by all overlays, so each SetImage gets a number not handed out
    // before.
    fImageSerial = ++sImageSerial;
}

void KitOverlay::SetAlpha(float alpha)
{
    // Clamped to [0, 1]: 1.5 becomes 1.
    fAlpha = std::min(1.f, std::max(0.f, alpha));
}

float KitOverlay::EvaluateCurve(Curve curve, float t)
{
    t = std::min(1.f, std::max(0.f, t));
    // The standard timing functions as cubic Bezier curves from (0, 0) to
    // (1, 1); solve x(s) = t for s, answer y(s).
    float x1, y1, x2, y2;
    switch (curve)
    {
        case kCurveLinear: return t;
        case kCurveEaseIn: x1 = 0.42f; y1 = 0.f; x2 = 1.f; y2 = 1.f; break;
        case kCurveEaseOut: x1 = 0.f; y1 = 0.f; x2 = 0.58f; y2 = 1.f; break;
        // Any other curve, kCurveEaseInOut included, uses the ease-in-out control points.
        default: x1 = 0.42f; y1 = 0.f; x2 = 0.58f; y2 = 1.f; break;
    }
    auto bezier = [](float a, float b, float s) {
        const float u = 1.f - s;
        // One coordinate of a cubic Bezier with end values 0 and 1 and control values a and b.
        return 3.f * u * u * s * a + 3.f * u * s * s * b + s * s * s;
    };
    float lo = 0.f, hi = 1.f, s = t;
    // Forty halvings narrow s to within 2^-40, past float precision; x(s) rises on [0, 1] for
    // these control points, so bisection finds the one s.
    for (int i = 0; i < 40; ++i)
    {
        s = 0.5f * (lo + hi);
        if (bezier(x1, x2, s) < t)
        {
            lo = s;
        }
        else
        {
            hi = s;
        }
    }
    return bezier(y1, y2, s);
}

float KitOverlay::GetPresentationAlpha(double now) const
{
    if (!fAnimating)
    {
        return fAlpha;
    }
    // During the delay the old alpha still shows; after the end, or with no duration, the target
    // does.
    if (now <= fStart)
    {
        return fFromAlpha;
    }
    if (fDuration <= 0.0 || now >= fStart + fDuration)
    {
        return fAlpha;
    }
    // Example: from 0 to 1, linear over 2 s, 0.5 s after the start gives 0.25.
    const float p = EvaluateCurve(fCurve, (float)((now - fStart) / fDuration));
    return fFromAlpha + (fAlpha - fFromAlpha) * p;
}

void KitOverlay::AnimateAlpha(float target, double duration, double delay, Curve curve,
                              std::function<void(bool)> completion)
{
    KitRunLoop& loop = KitRunLoop::Main();
    const double now = KitClock::Now();
    if (fAnimating)
    {
        // The replaced animation ends where it is on screen now.
        fAlpha = GetPresentationAlpha(now);
        loop.Cancel(fCompletionTimer);
        fCompletionTimer = 0;
        fAnimating = false;
        if (fCompletion)
        {
            auto replaced = std::move(fCompletion);
            fCompletion = nullptr;
            // The replaced completion is told false on a later run-loop turn, not inside this
            // call.
            loop.Post([replaced]() { replaced(false); });
        }
    }
    delay = std::max(0.0, delay);
    duration = std::max(0.0, duration);
    fFromAlpha = fAlpha;
    fStart = now + delay;
    fDuration = duration;
    fCurve = curve;
    fAnimating = true;
    // fAlpha becomes the target at once; only the presented alpha moves over time.
    SetAlpha(target);
    fCompletion = std::move(completion);
    // Fires after delay plus duration and reports true.
    fCompletionTimer = loop.PerformAfterDelay(this, delay + duration, [this]() {
        fCompletionTimer = 0;
        fAnimating = false;
        if (fCompletion)
        {
            auto done = std::move(fCompletion);
            fCompletion = nullptr;
            done(true); // may delete this overlay
        }
    });
}

KitOverlay* KitOverlay::AddSubview(std::unique_ptr<KitOverlay> child)
{
    fChildren.push_back(std::move(child));
    // The overlay keeps the child; the returned pointer stays valid while it does.
    return fChildren.back().get();
}

unsigned KitOverlay::GetTexture()
{
    // Decoded and uploaded once; with a texture already, no image or an empty image, the current
    // name, possibly 0, is answered.
    if (fTexture || !fImage || 0 == fImage->Width() || 0 == fImage->Height())
    {
        return fTexture;
    }
    std::vector<uint8_t> pixels((size_t)fImage->Width() * fImage->Height() * 4, 0);
    fImage->DecodeRGBA(pixels.data());
    unsigned name = 0;
    KitGLContext::UploadTexture(name, (int)fImage->Width(), (int)fImage->Height(), pixels.data());
    fTexture = name;
    return fTexture;
}

void KitOverlay::ReleaseTexture()
{
    if (fTexture)
    {
        glDeleteTextures(1, &fTexture);
        fTexture = 0;
    }
}

} // namespace Kel
