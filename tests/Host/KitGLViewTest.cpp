// The GL view's screen off screen: a Present whose drawable was not drawn
// and whose overlays are as the last composition showed them leaves the
// screen as it is, and any change composes it again, with the right
// picture.
#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the view's last composed picture as rows of GetScreenWidth pixels at 4 bytes each and
// packs the first three bytes as 0xRRGGBB. For example, (40, 40) on the 64-wide screen starts at
// byte (40*64+40)*4 = 10400. An index past the end gives a value above 24 bits, which no packed
// colour can equal, so the comparison fails instead of reading out of range.
uint32_t Pixel(Kel::KitGLView& view, int x, int y)
{
    const std::vector<uint8_t> picture = view.GetLastPicture();
    const size_t i = ((size_t)y * view.GetScreenWidth() + x) * 4;
    return i + 3 < picture.size() ? ((uint32_t)picture[i] << 16) | ((uint32_t)picture[i + 1] << 8) | picture[i + 2]
                                  : 0xdeadbeefu;
}

// Builds a 4x4 image of one opaque colour: 16 pixels of 4 bytes, 64 bytes in all.
std::shared_ptr<Kel::KitImage> Solid(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return Kel::KitImage::CreateWithPixels(4, 4, rgba.data());
}

} // namespace

TEST(KitGLView, OffScreenAnUnchangedFrameKeepsTheLastCompositionAndAChangeMakesANewOne)
{
    std::string error;
    // Without a headless GL context the test is skipped rather than failed.
    std::unique_ptr<Kel::KitGLContext> context = Kel::KitGLContext::CreateHeadless(64, 64, error);
    if (!context)
    {
        GTEST_SKIP() << "no headless GL: " << error;
    }
    // The stepped clock moves only through KitClock::Advance, so the fade below advances by exact
    // steps, and Reset drops run-loop work left by earlier tests.
    Kel::KitClock::SetStepped(true);
    Kel::KitRunLoop::Main().Reset();
    Kel::KitGLView view(64.f, 64.f, context.get());
    // Clears the drawable to one colour and marks it changed, which is what makes the next Present
    // compose. The ASSERT inside the lambda returns only from the lambda.
    const auto drawGame = [&view](float r, float g, float b) {
        ASSERT_TRUE(view.BindDrawable());
        glClearColor(r, g, b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.SetDrawableChanged();
    };
    // Red fills the whole drawable, so any point outside the overlays reads 0xFF0000.
    drawGame(1.f, 0.f, 0.f);
    view.Present();
    // Nothing over the drawable: no composition at all.
    EXPECT_EQ(0u, view.GetCompositionCount());
    EXPECT_EQ(0xFF0000u, Pixel(view, 40, 40));

    // AddOverlay takes ownership and returns a raw pointer that stays usable until RemoveOverlay
    // at the end.
    std::unique_ptr<Kel::KitOverlay> made(new Kel::KitOverlay(0.f, 0.f, 16.f, 16.f));
    made->SetBackgroundColor(0.f, 0.f, 1.f, 1.f);
    Kel::KitOverlay* overlay = view.AddOverlay(std::move(made));
    // This overlay spans x 32 to 48 and is filled by its drawer. shade is captured by reference,
    // so the later change to 0x90 shows only after SetNeedsDisplay asks for the content again.
    std::unique_ptr<Kel::KitOverlay> drawn(new Kel::KitOverlay(32.f, 0.f, 16.f, 16.f));
    uint8_t shade = 0x40;
    drawn->SetContentDrawer([&shade](uint8_t* rgba, int width, int height, int stride) {
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = rgba + (size_t)y * stride + (size_t)x * 4;
                p[0] = p[1] = p[2] = shade;
                p[3] = 255;
            }
        }
        return true;
    });
    Kel::KitOverlay* content = view.AddOverlay(std::move(drawn));
    // Adding two overlays composes once. (5,5) falls in the blue overlay, (40,5) in the drawn one
    // at shade 0x40, and (40,40) outside both shows the red drawable.
    view.Present();
    EXPECT_EQ(1u, view.GetCompositionCount());
    EXPECT_EQ(0x0000FFu, Pixel(view, 5, 5));
    EXPECT_EQ(0x404040u, Pixel(view, 40, 5));
    EXPECT_EQ(0xFF0000u, Pixel(view, 40, 40));

    // Each change composes once, then the screen stays as it is.
    const struct
    {
        const char* what;
        std::function<void()> change;
        int x, y;
        uint32_t expected;
    } changes[] = {
        { "nothing", [] {}, 5, 5, 0x0000FFu },
        { "the game drew", [&] { drawGame(0.f, 1.f, 0.f); }, 40, 40, 0x00FF00u },
        { "moved", [&] { overlay->SetFrame(0.f, 20.f, 16.f, 16.f); }, 5, 25, 0x0000FFu },
        { "recoloured", [&] { overlay->SetBackgroundColor(1.f, 1.f, 0.f, 1.f); }, 5, 25, 0xFFFF00u },
        { "faded", [&] { overlay->SetAlpha(0.f); }, 5, 25, 0x00FF00u },
        { "images twice between frames",
          [&] {
              // Alpha goes back to 1 and the background to transparent, so only the image decides
              // the pixel; of the two images set before one frame, the second must show.
              overlay->SetAlpha(1.f);
              overlay->SetBackgroundColor(0.f, 0.f, 0.f, 0.f);
              overlay->SetImage(Solid(0, 0, 0x80));
              overlay->SetImage(Solid(0x80, 0, 0x80));
          },
          5, 25, 0x800080u },
        { "hidden", [&] { overlay->SetHidden(true); }, 5, 25, 0x00FF00u },
        { "content marked stale", [&] { shade = 0x90; content->SetNeedsDisplay(); }, 40, 5, 0x909090u },
    };
    // Each change is followed by one Present that must compose exactly once (not at all for
    // "nothing"), then two more Presents that must not compose again and must leave the same
    // pixel. Entries run in order and build on each other: "faded" reads 0x00FF00 because "the
    // game drew" left the drawable green.
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        const uint32_t before = view.GetCompositionCount();
        c.change();
        view.Present();
        // The "nothing" entry is found by its name, and it alone expects no new composition.
        EXPECT_EQ(before + (std::string("nothing") == c.what ? 0u : 1u), view.GetCompositionCount());
        EXPECT_EQ(c.expected, Pixel(view, c.x, c.y));
        view.Present();
        view.Present();
        EXPECT_EQ(before + (std::string("nothing") == c.what ? 0u : 1u), view.GetCompositionCount());
        EXPECT_EQ(c.expected, Pixel(view, c.x, c.y));
    }

    // While an overlay's fade runs, every frame is composed.
    overlay->SetHidden(false);
    view.Present();
    // While the alpha animation runs, each of the three 0.1 s clock steps must give one
    // composition even though nothing else changes.
    overlay->AnimateAlpha(0.f, 1.0, 0.0, Kel::KitOverlay::kCurveLinear, nullptr);
    const uint32_t before = view.GetCompositionCount();
    for (int i = 0; i < 3; ++i)
    {
        Kel::KitClock::Advance(0.1);
        view.Present();
    }
    EXPECT_EQ(before + 3, view.GetCompositionCount());
    // Overlays and drawable are released while the context still exists; the context, declared
    // first, outlives the view.
    view.RemoveOverlay(overlay);
    view.RemoveOverlay(content);
    view.DeleteDrawable();
    Kel::KitRunLoop::Main().Reset();
}
