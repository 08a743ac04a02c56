// The display's real frames on a headless GL context: content scaling puts
// the content where the scaling rules say, the frame clears with the
// defaults' background colour, and the draw modes change what is drawn.
#include "QuadObject.h"

#include "Display/Scene/Display.h"
#include "Display/Scene/CPUResourceSet.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Scene/Scene.h"
#include "Display/Objects/StageObject.h"
#include "Platform/OffscreenGPUSurface.h"

#include <gtest/gtest.h>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;
using KelTest::QuadObject;

namespace
{

const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);

// Rows [y0, y1) of columns [x0, x1) all of colour c.
::testing::AssertionResult Filled(const Pixels& px, int x0, int y0, int x1, int y1, Color c)
{
    const int expected = (x1 - x0) * (y1 - y0);
    const int got = px.Count(x0, y0, x1, y1, c);
    if (got == expected)
    {
        return ::testing::AssertionSuccess();
    }
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            if (px.At(x, y) != c)
            {
                return ::testing::AssertionFailure()
                    << got << " of " << expected << " pixels are " << c << "; first other at (" << x
                    << ", " << y << "): " << px.At(x, y);
            }
        }
    }
    return ::testing::AssertionFailure();
}

TEST(DisplayRender, ContentRectangleLandsWhereTheScaleModeAndAlignmentPutIt)
{
    // 640 x 1136 pixels: letterbox scales 320 x 480 content by 2, leaving
    // 176 rows of bars (88 each when centred); zoomEven scales by 1136/480
    // and crops 58.5 content units of width each side when centred.
    struct Case
    {
        const char* content;
        int top;    // first content row in pixels
        int bottom; // one past the last
        int left;
        int right;
    };
    const Case cases[] = {
        { "scale = 'letterbox'", 88, 1048, 0, 640 },
        { "scale = 'letterbox', yAlign = 'top'", 0, 960, 0, 640 },
        { "scale = 'LetterBox', yAlign = 'bottom'", 176, 1136, 0, 640 },
        { "scale = 'zoomEven'", 0, 1136, 0, 640 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        HeadlessGame d(640, 1136, std::string("content = { width = 320, height = 480, ") + c.content + " }");
        KEL_REQUIRE_HEADLESS_GAME(d);
        d.Stage().Insert(-1, QuadObject::At(d, 0, 0, 320, 480, kRed), false);
        d.RunFrames();
        const Pixels px = d.ReadPixels();

        EXPECT_TRUE(Filled(px, c.left, c.top, c.right, c.bottom, kRed));
        EXPECT_TRUE(Filled(px, 0, 0, 640, c.top, kBlack)) << "bar above";
        EXPECT_TRUE(Filled(px, 0, c.bottom, 640, 1136, kBlack)) << "bar below";
    }
}

TEST(DisplayRender, ObjectsAreScaledAndOffsetIntoPixelsAndDrawnInOrder)
{
    HeadlessGame d(640, 1136, "content = { width = 320, height = 480, scale = 'letterbox' }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    d.Stage().Insert(-1, QuadObject::At(d, 10, 20, 20, 20, kRed), false);
    // Above the red one, overlapping its right half.
    d.Stage().Insert(-1, QuadObject::At(d, 20, 20, 20, 20, kGreen), false);
    d.RunFrames();
    const Pixels px = d.ReadPixels();

    // Content (10, 20) is pixel (20, 88 + 40).
    EXPECT_TRUE(Filled(px, 20, 128, 40, 168, kRed));
    EXPECT_TRUE(Filled(px, 40, 128, 80, 168, kGreen));
    EXPECT_TRUE(Filled(px, 0, 120, 20, 176, kBlack));
    EXPECT_TRUE(Filled(px, 80, 120, 100, 176, kBlack));
    EXPECT_TRUE(Filled(px, 20, 168, 80, 176, kBlack));
}

TEST(DisplayRender, BackgroundColourDrawModesAndSkippedFrames)
{
    HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    Kel::Display& display = d.Display();
    d.Stage().Insert(-1, QuadObject::At(d, 8, 8, 48, 48, kRed), false);
    d.RunFrames();
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32));
    EXPECT_EQ(kBlack, d.ReadPixels().At(2, 2));

    // A frame that would look the same is not drawn: the background change
    // shows only once the display is invalidated.
    display.GetDefaults().clearColor = { 0, 0, 255, 255 };
    const uint32_t drawn = display.GetScene().GetDrawnFrameCount();
    d.RunFrames();
    EXPECT_EQ(drawn, display.GetScene().GetDrawnFrameCount());
    EXPECT_EQ(kBlack, d.ReadPixels().At(2, 2));
    d.Invalidate();
    d.RunFrames();
    EXPECT_EQ(Color(0, 0, 255, 255), d.ReadPixels().At(2, 2));

    // Wireframe draws the edges of the triangles in white, not their
    // insides.
    display.SetDrawMode("wireframe");
    d.Invalidate();
    d.RunFrames();
    Pixels px = d.ReadPixels();
    const Color white(255, 255, 255, 255);
    EXPECT_EQ(Color(0, 0, 255, 255), px.At(20, 40)) << "inside";
    EXPECT_EQ(0, px.Count(0, 0, 64, 64, kRed));
    EXPECT_GT(px.Count(0, 0, 64, 64, white), 48 * 3) << "the edges";
    EXPECT_LT(px.Count(0, 0, 64, 64, white), 48 * 8);

    // Debug shows only the physics debug drawing: no display objects.
    display.SetDrawMode("debug");
    d.Invalidate();
    d.RunFrames();
    EXPECT_EQ(0, d.ReadPixels().Count(0, 0, 64, 64, kRed));

    display.SetDrawMode("hybrid");
    d.Invalidate();
    d.RunFrames();
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32));
}

} // namespace

namespace
{

TEST(DisplayRender, ReleasedAndReloadedGPUResourcesAreMadeAgainByTheNextFrame)
{
    HeadlessGame d(64, 64, "content = { width = 64, height = 64 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    Kel::Display& display = d.Display();
    d.Stage().Insert(-1, QuadObject::At(d, 8, 8, 48, 48, kRed), false);
    d.RunFrames();
    auto* set = static_cast<Kel::CPUResourceSet*>(display.GetRenderer()->GetCPUResourceObserver());
    ASSERT_NE(nullptr, set);
    EXPECT_GE(set->Size(), 2u) << "the program and the texture have GPU halves";

    display.ReleaseGPUResources();
    EXPECT_EQ(0u, set->Size());
    display.ReloadGPUResources();
    d.RunFrames(); // reloading asks for a frame
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32));
    EXPECT_GE(set->Size(), 2u) << "resources register again with their new GPU halves";

    // Twice: a set that forgot its resources would miss them now.
    display.ReleaseGPUResources();
    EXPECT_EQ(0u, set->Size());
    display.ReloadGPUResources();
    d.RunFrames();
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32));
}

TEST(OffscreenSurface, TextureIsThePowerOfTwoAboveTheSizeAndTooLargeSurfacesHaveNone)
{
    EXPECT_EQ(512, Kel::OffscreenGPUSurface::TextureSide(512));
    EXPECT_EQ(512, Kel::OffscreenGPUSurface::TextureSide(300));
    EXPECT_EQ(4096, Kel::OffscreenGPUSurface::TextureSide(3379));

    HeadlessGame d(512, 300, "");
    KEL_REQUIRE_HEADLESS_GAME(d);
    struct Parent : Kel::PlatformSurface
    {
        Parent(int w, int h) : w(w), h(h) {}
        void SetCurrent() override {}
        void Flush() override {}
        int Width() const override { return w; }
        int Height() const override { return h; }
        int w, h;
    };
    const struct { int w, h; bool made; } cases[] = {
        { 512, 300, true }, { 3380, 16, false }, { 16, 3380, false }, { 0, 16, false },
    };
    for (const auto& c : cases)
    {
        Kel::OffscreenGPUSurface surface(Parent(c.w, c.h));
        EXPECT_EQ(c.made, surface.IsValid()) << c.w << " x " << c.h;
        EXPECT_EQ(c.w, surface.Width());
        EXPECT_EQ(c.h, surface.Height());
        EXPECT_EQ(1, surface.GetOrientation());
        EXPECT_EQ(c.w, surface.AdaptiveWidth());
        EXPECT_EQ(c.h, surface.DeviceHeight());
    }

    // Content without a size takes the surface's pixel size.
    EXPECT_EQ(512, d.Display().GetContentWidth());
    EXPECT_EQ(300, d.Display().GetContentHeight());
}

} // namespace
