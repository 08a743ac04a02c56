// Content scaling: every scale mode on a range of devices, launch
// orientations and alignments, against values worked out here in exact
// fractions; orientation changes and window resizes against fresh launches;
// and the conversions from content to screen and window pixels.
#include "Display/Scene/GPUStream.h"
#include "Platform/PlatformSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>

using namespace Kel;

namespace {

typedef RenderingStream::ScaleMode ScaleMode;
typedef RenderingStream::Alignment Alignment;
typedef DeviceOrientation::Type Orientation;

// A screen of the given upright pixel size and pixel density, held in one
// orientation.
class TestSurface : public PlatformSurface
{
public:
    // Width and height are given upright and swap when the orientation is landscape. Scaled and
    // device sizes divide by the density; adaptive sizes never swap. For 640 x 1136 at density 2
    // held landscape: Width 1136, ScaledWidth 568, DeviceWidth 320, AdaptiveWidth 640.
    TestSurface(int width, int height, int pixelsPerPoint, Orientation orientation)
    :   fWidth(width), fHeight(height), fDensity(pixelsPerPoint), fOrientation(orientation)
    {
    }

    // No GL work is needed: the stream only reads sizes and orientation from the surface.
    void SetCurrent() override {}
    void Flush() override {}
    int Width() const override { return IsTurned() ? fHeight : fWidth; }
    int Height() const override { return IsTurned() ? fWidth : fHeight; }
    int ScaledWidth() const override { return Width() / fDensity; }
    int ScaledHeight() const override { return Height() / fDensity; }
    int DeviceWidth() const override { return fWidth / fDensity; }
    int DeviceHeight() const override { return fHeight / fDensity; }
    int GetOrientation() const override { return fOrientation; }
    int AdaptiveWidth() const override { return fWidth; }
    int AdaptiveHeight() const override { return fHeight; }

    // Resizing keeps the density and orientation; only the upright pixel size changes.
    void Resize(int width, int height) { fWidth = width; fHeight = height; }

private:
    bool IsTurned() const { return RenderingStream::IsLandscape(fOrientation); }

    int fWidth;
    int fHeight;
    int fDensity;
    Orientation fOrientation;
};

// Content size and alignments are given in portrait terms; Expect swaps them for a landscape
// launch.
struct Config
{
    ScaleMode mode;
    int width;      // content size as a portrait configuration gives it
    int height;
    Alignment xAlign;
    Alignment yAlign;
};

// What the display does with the content table, then at start.
void Launch(GPUStream& stream, const TestSurface& surface, const Config& c, Orientation o)
{
    // In kNone mode no content size, scale mode or alignment is set before preinitialising.
    // Adaptive content is the device size in points, e.g. 1080 x 1920 at density 3 gives 360 x
    // 640.
    if (RenderingStream::kNone != c.mode)
    {
        int w = c.width, h = c.height;
        if (RenderingStream::kAdaptive == c.mode)
        {
            w = surface.DeviceWidth();
            h = surface.DeviceHeight();
        }
        stream.SetContentSize(w, h);
        stream.Initialize(c.mode, Real(surface.AdaptiveWidth()), Real(surface.AdaptiveHeight()));
        stream.SetContentAlignment(c.xAlign, c.yAlign);
    }
    stream.Preinitialize(surface, o);
    stream.Initialize();
}

// Exact rational arithmetic.
struct Frac
{
    int64_t n;
    int64_t d;

    // The sign moves into the numerator and the fraction is reduced, so a zero numerator becomes 0
    // / 1. A zero denominator, or dividing by a zero Frac, is not handled.
    Frac(int64_t n_ = 0, int64_t d_ = 1) : n(n_), d(d_)
    {
        if (d < 0) { n = -n; d = -d; }
        const int64_t g = std::gcd(n < 0 ? -n : n, d);
        if (g > 1) { n /= g; d /= g; }
    }
    Frac operator+(const Frac& o) const { return Frac(n * o.d + o.n * d, d * o.d); }
    Frac operator-(const Frac& o) const { return Frac(n * o.d - o.n * d, d * o.d); }
    Frac operator*(const Frac& o) const { return Frac(n * o.n, d * o.d); }
    Frac operator/(const Frac& o) const { return Frac(n * o.d, d * o.n); }
    bool operator<(const Frac& o) const { return n * o.d < o.n * d; }
    // Floor rounds towards negative infinity: -7 / 2 gives -((7 + 1) / 2) = -4.
    int64_t Floor() const { return n >= 0 ? n / d : -((-n + d - 1) / d); }
    double Value() const { return double(n) / double(d); }
};

struct Expected
{
    int contentWidth, contentHeight;
    Frac scaleX, scaleY;
    int screenWidth, screenHeight;
    Frac offsetX, offsetY;
    int pixelWidth, pixelHeight;
    int windowWidth, windowHeight;
};

bool IsLandscape(Orientation o)
{
    return DeviceOrientation::kLandscapeRight == o || DeviceOrientation::kLandscapeLeft == o;
}

// Worked out in the launch orientation's own frame: the content there, the
// device there, one scale rule per mode.
Expected Expect(const Config& c, int deviceWidth, int deviceHeight, int density, Orientation o)
{
    // Scales are content units per device pixel. Letterboxing 320 x 480 on 640 x 1136 gives fx =
    // 1/2 and fy = 30/71, so the scale is 1/2, the screen 320 x 568, the centred y offset (568 -
    // 480) / 2 = 44, and the pixel height 568 / (1/2) rounded, 1136.
    const bool turned = IsLandscape(o);
    int cw = c.width, ch = c.height;
    if (RenderingStream::kAdaptive == c.mode)
    {
        cw = deviceWidth / density;
        ch = deviceHeight / density;
    }
    else if (RenderingStream::kNone == c.mode)
    {
        // Without scaling the content is the device's pixel size, so the default branch gives a
        // scale of exactly 1.
        cw = deviceWidth;
        ch = deviceHeight;
    }
    // kNone ignores the configured alignments and centres the content.
    Alignment ax = RenderingStream::kNone == c.mode ? RenderingStream::kAlignmentCenter : c.xAlign;
    Alignment ay = RenderingStream::kNone == c.mode ? RenderingStream::kAlignmentCenter : c.yAlign;
    int W = deviceWidth, H = deviceHeight;
    // A landscape launch swaps the content, the device and the alignments together, so a portrait
    // x alignment becomes the y alignment.
    if (turned)
    {
        std::swap(cw, ch);
        std::swap(W, H);
        std::swap(ax, ay);
    }

    Expected e;
    e.contentWidth = cw;
    e.contentHeight = ch;
    const Frac fx(cw, W), fy(ch, H);
    switch (c.mode)
    {
        case RenderingStream::kLetterbox:
            e.scaleX = e.scaleY = fx < fy ? fy : fx; // the whole content fits
            break;
        case RenderingStream::kZoomEven:
            e.scaleX = e.scaleY = fx < fy ? fx : fy; // the screen is filled
            break;
        // Stretch, kNone and adaptive scale each axis on its own: kNone by 1, adaptive by 1 /
        // density.
        default:
            e.scaleX = fx;
            e.scaleY = fy;
            break;
    }
    // The floor is taken on exact fractions, so sizes that land just below a whole number in
    // floats still give the whole number here.
    e.screenWidth = int((e.scaleX * Frac(W)).Floor());
    e.screenHeight = int((e.scaleY * Frac(H)).Floor());

    // Under zoomEven the content can exceed the screen and the offset goes negative: 480 x 320 on
    // 1136 x 640 scales by 30/71, the screen height is floor(270.42) = 270, and the centred y
    // offset is (270 - 320) / 2 = -25.
    auto offset = [](Alignment a, int screen, int content) {
        switch (a)
        {
            case RenderingStream::kAlignmentLow:  return Frac(0);
            case RenderingStream::kAlignmentHigh: return Frac(screen - content);
            default:                              return Frac(screen - content, 2);
        }
    };
    e.offsetX = offset(ax, e.screenWidth, cw);
    e.offsetY = offset(ay, e.screenHeight, ch);

    // The screen in pixels, whatever the alignment.
    const Frac half(1, 2);
    // Pixels are the screen extent over the scale, rounded to the nearest whole number by adding
    // one half and flooring.
    e.pixelWidth = int((Frac(e.screenWidth) / e.scaleX + half).Floor());
    e.pixelHeight = int((Frac(e.screenHeight) / e.scaleY + half).Floor());
    // The window is the device's pixel size in the launch orientation's frame.
    e.windowWidth = W;
    e.windowHeight = H;
    return e;
}

// Scales are compared to a relative 1e-6 and offsets to an absolute 1e-4. The screen bounds are
// the screen rectangle shifted by minus the offset.
void ExpectStream(const Expected& e, const GPUStream& s, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(e.contentWidth, s.GetContentWidth());
    EXPECT_EQ(e.contentHeight, s.GetContentHeight());
    EXPECT_NEAR(e.scaleX.Value(), s.GetContentScaleX(), 1e-6 * e.scaleX.Value());
    EXPECT_NEAR(e.scaleY.Value(), s.GetContentScaleY(), 1e-6 * e.scaleY.Value());
    EXPECT_EQ(e.screenWidth, s.GetScreenContentWidth());
    EXPECT_EQ(e.screenHeight, s.GetScreenContentHeight());
    EXPECT_NEAR(e.offsetX.Value(), s.GetContentOffsetX(), 1e-4);
    EXPECT_NEAR(e.offsetY.Value(), s.GetContentOffsetY(), 1e-4);
    const Rect& b = s.GetScreenContentBounds();
    EXPECT_NEAR(-e.offsetX.Value(), b.xMin, 1e-4);
    EXPECT_NEAR(-e.offsetY.Value(), b.yMin, 1e-4);
    EXPECT_NEAR(e.screenWidth - e.offsetX.Value(), b.xMax, 1e-4);
    EXPECT_NEAR(e.screenHeight - e.offsetY.Value(), b.yMax, 1e-4);
    EXPECT_EQ(e.pixelWidth, s.GetScreenPixelWidth());
    EXPECT_EQ(e.pixelHeight, s.GetScreenPixelHeight());
    // The viewable content is the smaller of the screen extent and the content extent on each
    // axis.
    EXPECT_EQ(std::min(e.screenWidth, e.contentWidth), s.GetViewableContentWidth());
    EXPECT_EQ(std::min(e.screenHeight, e.contentHeight), s.GetViewableContentHeight());
    EXPECT_EQ(e.windowWidth, s.GetWindowWidth());
    EXPECT_EQ(e.windowHeight, s.GetWindowHeight());
}

struct Device
{
    // Pixel sizes as held upright, including the wider-than-tall 1024 x 768.
    int width, height, density;
};

const Device kDevices[] = {
    { 320, 480, 1 }, { 640, 1136, 2 }, { 750, 1334, 2 }, { 1024, 768, 1 }, { 1080, 1920, 3 },
};
const ScaleMode kModes[] = {
    RenderingStream::kNone, RenderingStream::kZoomEven, RenderingStream::kZoomStretch,
    RenderingStream::kLetterbox, RenderingStream::kAdaptive,
};
const Orientation kOrientations[] = {
    DeviceOrientation::kPortrait, DeviceOrientation::kLandscapeRight,
    DeviceOrientation::kPortraitUpsideDown, DeviceOrientation::kLandscapeLeft,
};
const Alignment kAlignments[] = {
    RenderingStream::kAlignmentLow, RenderingStream::kAlignmentCenter,
    RenderingStream::kAlignmentHigh,
};
// The second size lands just below whole numbers in float arithmetic
// (485 / 480 * 480 is 484.99997).
const int kContentSizes[][2] = { { 320, 480 }, { 485, 970 } };

std::string Describe(const Config& c, const Device& d, Orientation o)
{
    // Enum values print as integers so that each failing case can be identified.
    std::ostringstream s;
    s << "mode " << int(c.mode) << " content " << c.width << "x" << c.height << " device "
      << d.width << "x" << d.height << " orientation " << int(o) << " align " << int(c.xAlign)
      << "," << int(c.yAlign);
    return s.str();
}

template <typename F>
void ForEachCase(F f)
{
    // Every combination: 2 sizes x 5 modes x 5 devices x 4 orientations x 3 x 3 alignments, 1,800
    // calls.
    for (const auto& size : kContentSizes)
        for (ScaleMode mode : kModes)
            for (const Device& d : kDevices)
                for (Orientation o : kOrientations)
                    for (Alignment xa : kAlignments)
                        for (Alignment ya : kAlignments)
                            f(Config{ mode, size[0], size[1], xa, ya }, d, o);
}

} // namespace

TEST(ContentScaling, EveryModeDeviceOrientationAndAlignment)
{
    ForEachCase([](const Config& c, const Device& d, Orientation o) {
        TestSurface surface(d.width, d.height, d.density, o);
        GPUStream stream(nullptr);
        Launch(stream, surface, c, o);
        ExpectStream(Expect(c, d.width, d.height, d.density, o), stream, Describe(c, d, o));
        // The device size is reported upright whatever the launch orientation.
        EXPECT_EQ(d.width, stream.GetDeviceWidth());
        EXPECT_EQ(d.height, stream.GetDeviceHeight());
        EXPECT_EQ(o, stream.GetLaunchOrientation());
        EXPECT_EQ(o, stream.GetContentOrientation());
    });
}

TEST(ContentScaling, LetterboxOnARetinaPhoneShowsBarsAboveAndBelow)
{
    TestSurface surface(640, 1136, 2, DeviceOrientation::kPortrait);
    GPUStream stream(nullptr);
    Launch(stream, surface, Config{ RenderingStream::kLetterbox, 320, 480,
                                    RenderingStream::kAlignmentCenter,
                                    RenderingStream::kAlignmentCenter },
           DeviceOrientation::kPortrait);
    EXPECT_EQ(0.5f, stream.GetContentScaleX());
    EXPECT_EQ(320, stream.GetScreenContentWidth());
    EXPECT_EQ(568, stream.GetScreenContentHeight());
    EXPECT_EQ(Rect(0, -44, 320, 524), stream.GetScreenContentBounds());
    // The actual content height is the 568 of the screen, bars included, not the 480 of the
    // content.
    EXPECT_EQ(320, stream.GetActualContentWidth());
    EXPECT_EQ(568, stream.GetActualContentHeight());

    // The content rectangle covers the window between two 88-pixel bars.
    int x = 0, y = 0, w = 320, h = 480;
    // Each content unit is 2 pixels here: the 44 content units above the content become the
    // 88-pixel bar, and 480 rows become 960.
    stream.ContentToPixels(x, y, w, h);
    EXPECT_EQ(0, x);
    EXPECT_EQ(88, y);
    EXPECT_EQ(640, w);
    EXPECT_EQ(960, h);
}

TEST(ContentScaling, ActualContentSizePerMode)
{
    // Landscape: the content is 480 x 320 on a 1136 x 640 pixel screen.
    TestSurface surface(640, 1136, 2, DeviceOrientation::kLandscapeRight);
    const struct { ScaleMode mode; float width, height; } cases[] = {
        { RenderingStream::kZoomEven, 480, 270 },     // the screen shows 270 of the 320 rows
        { RenderingStream::kZoomStretch, 480, 320 },
        { RenderingStream::kAdaptive, 568, 320 },     // the screen's points
        { RenderingStream::kLetterbox, 568, 320 },    // the content plus the bars
        { RenderingStream::kNone, 1136, 640 },        // the device, in the launch orientation
    };
    for (const auto& c : cases)
    {
        GPUStream stream(nullptr);
        Launch(stream, surface, Config{ c.mode, 320, 480, RenderingStream::kAlignmentCenter,
                                        RenderingStream::kAlignmentCenter },
               DeviceOrientation::kLandscapeRight);
        EXPECT_FLOAT_EQ(c.width, stream.GetActualContentWidth()) << int(c.mode);
        EXPECT_FLOAT_EQ(c.height, stream.GetActualContentHeight()) << int(c.mode);
    }
}

TEST(ContentScaling, TurningTheContentMatchesLaunchingTurned)
{
    ForEachCase([](const Config& c, const Device& d, Orientation o) {
        for (Orientation to : kOrientations)
        {
            TestSurface surface(d.width, d.height, d.density, o);
            GPUStream turned(nullptr);
            Launch(turned, surface, c, o);
            // SetContentOrientation answers true only when the orientation actually changes.
            EXPECT_EQ(to != o, turned.SetContentOrientation(to));

            TestSurface upright(d.width, d.height, d.density, to);
            GPUStream fresh(nullptr);
            Launch(fresh, upright, c, to);
            // A fresh launch in the target orientation gives everything but the window size.
            Expected e = Expect(c, d.width, d.height, d.density, to);
            // The window stays as the surface was held.
            e.windowWidth = surface.Width();
            e.windowHeight = surface.Height();
            ExpectStream(e, turned, Describe(c, d, o) + " turned to " + std::to_string(int(to)));
            EXPECT_EQ(to, turned.GetContentOrientation());
            EXPECT_EQ(o, turned.GetLaunchOrientation());
        }
    });
}

TEST(ContentScaling, WindowResizeRecomputesEverythingALaunchWould)
{
    const Device sizes[] = { { 640, 1136, 2 }, { 750, 1334, 2 }, { 1080, 1920, 3 },
                             { 1024, 768, 1 } };
    for (const Device& from : sizes)
    {
        for (const Device& to : sizes)
        {
            // Resizes are tried only between devices of equal density.
            if (from.density != to.density)
            {
                continue; // a window resize keeps the screen's density
            }
            for (Orientation o : kOrientations)
            {
                for (ScaleMode mode : kModes)
                {
                    const Config c{ mode, 320, 480, RenderingStream::kAlignmentHigh,
                                    RenderingStream::kAlignmentLow };
                    TestSurface surface(from.width, from.height, from.density, o);
                    GPUStream stream(nullptr);
                    Launch(stream, surface, c, o);

                    // What the display does when the window changes size.
                    surface.Resize(to.width, to.height);
                    // The surface's new size already reflects its orientation; the adaptive and
                    // point sizes are swapped below into the launch frame before the scale is
                    // recomputed.
                    stream.SetWindowSize(surface.Width(), surface.Height());
                    int a = surface.AdaptiveWidth(), b = surface.AdaptiveHeight();
                    int pw = surface.DeviceWidth(), ph = surface.DeviceHeight();
                    if (IsLandscape(o))
                    {
                        std::swap(a, b);
                        std::swap(pw, ph);
                    }
                    // Only adaptive and kNone content follow the window, as in Launch: adaptive
                    // takes the points, kNone the pixels.
                    if (RenderingStream::kAdaptive == mode)
                    {
                        stream.SetContentSize(pw, ph);
                    }
                    else if (RenderingStream::kNone == mode)
                    {
                        stream.SetContentSize(a, b);
                    }
                    stream.UpdateContentScale(Real(a), Real(b));

                    std::ostringstream what;
                    what << "resized from " << from.width << "x" << from.height << " to "
                         << to.width << "x" << to.height << " mode " << int(mode)
                         << " orientation " << int(o);
                    ExpectStream(Expect(c, to.width, to.height, to.density, o), stream,
                                 what.str());
                    // Nothing is left looking changed.
                    EXPECT_EQ(surface.AdaptiveWidth(), stream.GetDeviceWidth());
                    EXPECT_EQ(surface.AdaptiveHeight(), stream.GetDeviceHeight());
                }
            }
        }
    }
}

TEST(ContentScaling, ScreenContentExtentRoundsOnlyWholeValues)
{
    // Products just below a whole number count as that number; the two fractional cases are
    // floored; NaN gives 0.
    EXPECT_EQ(480, GPUStream::ScreenContentExtent(479.99997f / 1334.0f, 1334));
    EXPECT_EQ(485, GPUStream::ScreenContentExtent(485.0f / 480.0f, 480));
    EXPECT_EQ(270, GPUStream::ScreenContentExtent(480.0f / 1136.0f, 640)); // 270.42
    EXPECT_EQ(568, GPUStream::ScreenContentExtent(320.0f / 1080.0f, 1920)); // 568.89
    EXPECT_EQ(1334, GPUStream::ScreenContentExtent(1.0f + 1e-8f, 1334));
    EXPECT_EQ(0, GPUStream::ScreenContentExtent(NAN, 100));
}

TEST(ContentScaling, ScaleRulesForDegenerateSizes)
{
    Real sx = 0, sy = 0;
    // A zero-sized screen and an unknown mode both leave the scales at 1.
    RenderingStream::CalculateContentScale(320, 480, RenderingStream::kLetterbox, 0, 0, sx, sy);
    EXPECT_EQ(1, sx);
    EXPECT_EQ(1, sy);
    RenderingStream::CalculateContentScale(320, 480, ScaleMode(9), 640, 960, sx, sy);
    EXPECT_EQ(1, sx);
    EXPECT_EQ(1, sy);
    RenderingStream::CalculateContentScale(320, 480, RenderingStream::kZoomStretch, 640, 1136,
                                           sx, sy);
    // Stretch scales each axis on its own: 320 / 640 and 480 / 1136.
    EXPECT_FLOAT_EQ(0.5f, sx);
    EXPECT_FLOAT_EQ(480.0f / 1136.0f, sy);
}

TEST(ContentScaling, ContentToScreenConversions)
{
    TestSurface surface(640, 960, 2, DeviceOrientation::kPortrait);
    GPUStream stream(nullptr);
    Launch(stream, surface, Config{ RenderingStream::kLetterbox, 320, 480,
                                    RenderingStream::kAlignmentCenter,
                                    RenderingStream::kAlignmentCenter },
           DeviceOrientation::kPortrait);
    // 320 x 480 letterboxed on 640 x 960 fits exactly, so there is no offset and each content unit
    // is 2 pixels.
    ASSERT_EQ(0.5f, stream.GetContentScaleX());

    int x = 10, y = -3, w = 3, h = 1;
    // Content values are divided by the 0.5 scale: (10, -3, 3, 1) becomes (20, -6, 6, 2).
    stream.ContentToScreen(x, y, w, h);
    EXPECT_EQ(20, x);
    EXPECT_EQ(-6, y);
    EXPECT_EQ(6, w);
    EXPECT_EQ(2, h);

    // Rounding is to the nearest pixel on both sides of zero.
    GPUStream coarse(nullptr);
    TestSurface small(160, 240, 1, DeviceOrientation::kPortrait);
    Launch(coarse, small, Config{ RenderingStream::kZoomStretch, 320, 480,
                                  RenderingStream::kAlignmentCenter,
                                  RenderingStream::kAlignmentCenter },
           DeviceOrientation::kPortrait);
    // 320 x 480 stretched on 160 x 240 gives a scale of 2, so every value is halved.
    ASSERT_EQ(2.0f, coarse.GetContentScaleX());
    int px = 3, py = -7, pw = 3, ph = 5;
    coarse.ContentToScreen(px, py, pw, ph);
    EXPECT_EQ(2, px);   // 1.5 rounds up
    EXPECT_EQ(-3, py);  // -3.5 rounds up too
    EXPECT_EQ(2, pw);
    // 5 / 2 is 2.5, which rounds up to 3.
    EXPECT_EQ(3, ph);

    Real fx = 7.9f, fy = -1.2f, fw = 9.99f, fh = 2.5f;
    // Unlike ContentToScreen, the inputs lose their fractions before the division and the results
    // are truncated towards zero.
    coarse.ContentToScreenTruncated(fx, fy, fw, fh);
    EXPECT_EQ(3, fx);   // 7 / 2
    EXPECT_EQ(0, fy);   // -1 / 2
    EXPECT_EQ(4, fw);   // 9 / 2
    EXPECT_EQ(1, fh);
}

TEST(ContentScaling, ContentToPixelsFollowsTheSurfaceTurnAndMirrors)
{
    // Content turned against a surface held upright: the whole screen still
    // maps to the whole window, and the content's top-left corner lands on a
    // window corner that depends on the turn.
    const struct { Orientation content; bool right; bool bottom; } cases[] = {
        { DeviceOrientation::kPortrait, false, false },
        { DeviceOrientation::kPortraitUpsideDown, true, true },
        { DeviceOrientation::kLandscapeRight, false, true },
        { DeviceOrientation::kLandscapeLeft, true, false },
    };
    for (const auto& c : cases)
    {
        TestSurface surface(640, 1136, 2, DeviceOrientation::kPortrait);
        GPUStream stream(nullptr);
        Launch(stream, surface, Config{ RenderingStream::kLetterbox, 320, 480,
                                        RenderingStream::kAlignmentCenter,
                                        RenderingStream::kAlignmentCenter },
               DeviceOrientation::kPortrait);
        stream.SetContentOrientation(c.content);

        const Rect& b = stream.GetScreenContentBounds();
        int x = int(b.xMin), y = int(b.yMin);
        int w = int(b.xMax - b.xMin), h = int(b.yMax - b.yMin);
        // Whatever the turn, the full screen bounds map onto the full 640 x 1136 window.
        stream.ContentToPixels(x, y, w, h);
        EXPECT_EQ(0, x) << int(c.content);
        EXPECT_EQ(0, y) << int(c.content);
        EXPECT_EQ(640, w) << int(c.content);
        EXPECT_EQ(1136, h) << int(c.content);

        x = int(b.xMin);
        y = int(b.yMin);
        w = h = 10;
        // A 10 x 10 content square becomes 20 x 20 pixels, so the far-corner cases expect 640 - 20
        // and 1136 - 20.
        stream.ContentToPixels(x, y, w, h);
        EXPECT_EQ(c.right ? 640 - 20 : 0, x) << int(c.content);
        EXPECT_EQ(c.bottom ? 1136 - 20 : 0, y) << int(c.content);

        stream.SetFlag(RenderingStream::kMirrorHorizontally, true);
        // Mirroring both axes moves the content's corner to the opposite window corner in every
        // case.
        stream.SetFlag(RenderingStream::kMirrorVertically, true);
        x = int(b.xMin);
        y = int(b.yMin);
        w = h = 10;
        stream.ContentToPixels(x, y, w, h);
        EXPECT_EQ(c.right ? 0 : 640 - 20, x) << int(c.content);
        EXPECT_EQ(c.bottom ? 0 : 1136 - 20, y) << int(c.content);
    }
}

TEST(ContentScaling, PreinitialiseOnceAndReinitialiseWithoutSwapping)
{
    TestSurface surface(640, 1136, 2, DeviceOrientation::kLandscapeLeft);
    GPUStream stream(nullptr);
    const Config c{ RenderingStream::kZoomStretch, 320, 480, RenderingStream::kAlignmentLow,
                    RenderingStream::kAlignmentHigh };
    // Launched landscape, the 320-wide portrait content becomes 480 wide and the low/high
    // alignments swap axes.
    Launch(stream, surface, c, DeviceOrientation::kLandscapeLeft);
    EXPECT_EQ(480, stream.GetContentWidth());
    EXPECT_EQ(RenderingStream::kAlignmentHigh, stream.GetXAlign());
    EXPECT_EQ(RenderingStream::kAlignmentLow, stream.GetYAlign());
    EXPECT_EQ(DeviceOrientation::kLandscapeLeft, stream.GetSurfaceOrientation());

    // A second preinitialisation changes nothing.
    TestSurface other(100, 100, 1, DeviceOrientation::kPortrait);
    // This second call reads nothing from the other surface: the content and device sizes stay as
    // they were.
    stream.Preinitialize(other, DeviceOrientation::kPortrait);
    EXPECT_EQ(480, stream.GetContentWidth());
    EXPECT_EQ(640, stream.GetDeviceWidth());

    // Reinitialising keeps the already-turned content as it is.
    stream.Reinitialize(surface, DeviceOrientation::kLandscapeRight);
    EXPECT_EQ(480, stream.GetContentWidth());
    EXPECT_EQ(RenderingStream::kAlignmentHigh, stream.GetXAlign());
    EXPECT_EQ(DeviceOrientation::kLandscapeRight, stream.GetLaunchOrientation());
    EXPECT_FALSE(stream.IsFlag(RenderingStream::kOrientationChanging));
    ExpectStream(Expect(c, 640, 1136, 2, DeviceOrientation::kLandscapeRight), stream,
                 "reinitialised");
}

TEST(GPUStream, AlphaAndClearColor)
{
    GPUStream stream(nullptr);
    EXPECT_EQ(255, stream.GetAlpha());
    // SetAlpha answers the previous alpha. With accumulation it multiplies, 255 * 128 >> 8 = 127,
    // and multiplying by 255 leaves 127; without accumulation it replaces.
    EXPECT_EQ(255, stream.SetAlpha(128, true));
    EXPECT_EQ(127, stream.GetAlpha()); // 255 * 128 >> 8
    EXPECT_EQ(127, stream.SetAlpha(255, true));
    EXPECT_EQ(127, stream.GetAlpha());
    EXPECT_EQ(127, stream.SetAlpha(10, false));
    EXPECT_EQ(10, stream.GetAlpha());

    EXPECT_EQ(0xFF000000u, stream.GetClearColor());
    stream.SetClearColor(1, 0.5f, -3, 2);
    // Channels are clamped to 0 to 1 and packed with red in the low byte: red FF, green 0.5 as 7F,
    // blue -3 as 00, alpha 2 as FF, which gives 0xFF007FFF.
    EXPECT_EQ(0xFF007FFFu, stream.GetClearColor());
}
