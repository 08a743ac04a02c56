// The GL view in a real window on an X server of the test's own (Xvfb):
// pictures go straight into the window's frame buffer with no copy while
// nothing is drawn over them; overlays are drawn over a kept copy, also on
// frames that draw no picture, and go again when removed; a picture the
// view did not keep is drawn again when an overlay appears over a still
// scene or the window is exposed; a finished picture is held back until
// the run loop is about to wait, then shown. What the window shows is read
// from the X server.
#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"
#include "RunLoop/KitRunLoop.h"

#include "tests/Support/VirtualDisplay.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL.h>
// After the test framework: the X headers define names it uses (None).
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kel::Test::VirtualDisplay;

// Clears its picture to a colour; counts the pictures it was asked to draw
// again.
class ColourView : public Kel::KitGLView
{
public:
    ColourView(float w, float h, Kel::KitGLContext* context) : KitGLView(w, h, context) {}

    void DrawRect() override
    {
        if (fDraws)
        {
            Paint();
        }
    }
    void RedrawPicture() override
    {
        ++fRedraws;
        Paint();
    }

    void Paint()
    {
        WillDrawPicture();
        glClearColor(fColour[0], fColour[1], fColour[2], 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        DidDrawPicture();
    }

    float fColour[3] = { 1.f, 0.f, 0.f };
    bool fDraws = true;
    int fRedraws = 0;
};

const int kWidth = 64;
const int kHeight = 48;

class WindowPresent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fServer.reset(new VirtualDisplay("320x240x24"));
        if (fServer->Display().empty())
        {
            GTEST_SKIP() << "needs Xvfb";
        }
        setenv("DISPLAY", fServer->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(Kel::KitGLContext::IsDisplayAvailable());
        std::string error;
        fContext = Kel::KitGLContext::CreateWindowed("WindowPresent", kWidth, kHeight, error);
        ASSERT_TRUE(fContext) << error;
        if (!fContext->HasDrawableFormat())
        {
            GTEST_SKIP() << "the window's frame buffer has not the drawable's format here";
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(fContext->GetWindow(), &info));
        fWindow = info.info.x11.window;
        fX = XOpenDisplay(fServer->Display().c_str());
        ASSERT_TRUE(fX);
        fView.reset(new ColourView((float)kWidth, (float)kHeight, fContext.get()));
    }

    void TearDown() override
    {
        fView.reset();
        fContext.reset();
        if (fX)
        {
            XCloseDisplay(fX);
        }
        Kel::KitGLContext::ShutDownWindowSystem();
    }

    // One redraw, then what the run loop does before it waits.
    void Frame()
    {
        fView->Display();
        Kel::KitGLContext::ShowHeldPictures();
    }

    // 0xRRGGBB at (x, y) of what the window shows, read until it is the
    // expected colour (the X server may take a moment to show a swap) or a
    // few seconds passed.
    uint32_t Shown(int x, int y, uint32_t expected)
    {
        uint32_t pixel = 0xdeadbeef;
        for (int i = 0; i < 200 && pixel != expected; ++i)
        {
            if (i > 0)
            {
                usleep(10000);
            }
            XSync(fX, False);
            XImage* image = XGetImage(fX, fWindow, x, y, 1, 1, AllPlanes, ZPixmap);
            if (image)
            {
                pixel = (uint32_t)XGetPixel(image, 0, 0) & 0xffffffu;
                XDestroyImage(image);
            }
        }
        return pixel;
    }

    std::unique_ptr<VirtualDisplay> fServer;
    std::unique_ptr<Kel::KitGLContext> fContext;
    std::unique_ptr<ColourView> fView;
    ::Display* fX = nullptr;
    Window fWindow = 0;
};

} // anonymous namespace

TEST_F(WindowPresent, PicturesGoStraightToTheWindowAndOverlaysOverAKeptCopy)
{
    Frame();
    ASSERT_TRUE(fView->DrawsInWindow());
    EXPECT_EQ(0u, fView->GetDrawableFramebuffer());
    fView->fColour[1] = 1.f; // yellow
    fView->Display();
    // Held back until the loop is about to wait, then shown.
    EXPECT_TRUE(fContext->IsHoldingPicture());
    Kel::KitGLContext::ShowHeldPictures();
    EXPECT_FALSE(fContext->IsHoldingPicture());
    EXPECT_EQ(0xffff00u, Shown(kWidth / 2, kHeight / 2, 0xffff00u));
    EXPECT_EQ(0u, fView->GetPictureCopyCount()) << "nothing over the picture: no copy";
    EXPECT_EQ(2u, fView->GetPresentCount());

    // An overlay over the left half, on a frame that draws: the picture is
    // kept, the overlay drawn over it.
    auto overlay = std::make_unique<Kel::KitOverlay>(0.f, 0.f, kWidth / 2.f, (float)kHeight);
    overlay->SetBackgroundColor(0.f, 0.f, 1.f, 1.f);
    Kel::KitOverlay* shown = fView->AddOverlay(std::move(overlay));
    fView->fColour[0] = 0.f; // green
    Frame();
    EXPECT_EQ(0x0000ffu, Shown(4, kHeight / 2, 0x0000ffu));
    EXPECT_EQ(0x00ff00u, Shown(kWidth - 4, kHeight / 2, 0x00ff00u));
    EXPECT_EQ(1u, fView->GetPictureCopyCount());

    // Frames that draw no picture show the kept one under the overlay.
    fView->fDraws = false;
    shown->SetBackgroundColor(1.f, 1.f, 1.f, 1.f);
    Frame();
    EXPECT_EQ(0xffffffu, Shown(4, kHeight / 2, 0xffffffu));
    EXPECT_EQ(0x00ff00u, Shown(kWidth - 4, kHeight / 2, 0x00ff00u));

    // The overlay goes: the picture shows again whole, still not redrawn.
    fView->RemoveOverlay(shown);
    Frame();
    EXPECT_EQ(0x00ff00u, Shown(4, kHeight / 2, 0x00ff00u));
    EXPECT_EQ(0x00ff00u, Shown(kWidth - 4, kHeight / 2, 0x00ff00u));
    EXPECT_EQ(0, fView->fRedraws);

    // Pictures drawn with nothing over them are not copied again.
    const uint32_t copies = fView->GetPictureCopyCount();
    fView->fDraws = true;
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_EQ(copies, fView->GetPictureCopyCount());
}

TEST_F(WindowPresent, APictureNotKeptIsDrawnAgainWhenAnOverlayComesOrTheWindowIsExposed)
{
    fView->fColour[2] = 1.f; // magenta
    Frame();
    fView->fDraws = false;
    Frame();
    EXPECT_EQ(0, fView->fRedraws) << "a still picture needs no drawing";

    auto overlay = std::make_unique<Kel::KitOverlay>(0.f, 0.f, 8.f, 8.f);
    overlay->SetBackgroundColor(0.f, 1.f, 0.f, 1.f);
    Kel::KitOverlay* shown = fView->AddOverlay(std::move(overlay));
    Frame();
    EXPECT_EQ(1, fView->fRedraws);
    EXPECT_EQ(0x00ff00u, Shown(2, 2, 0x00ff00u));
    EXPECT_EQ(0xff00ffu, Shown(kWidth / 2, kHeight / 2, 0xff00ffu));
    fView->RemoveOverlay(shown);
    Frame();
    EXPECT_EQ(0xff00ffu, Shown(2, 2, 0xff00ffu));
    EXPECT_EQ(1, fView->fRedraws) << "the copy kept under the overlay serves";

    // Exposed: shown again from the kept copy while it is current...
    fView->ScreenLost();
    Frame();
    EXPECT_EQ(1, fView->fRedraws);
    EXPECT_EQ(0xff00ffu, Shown(kWidth / 2, kHeight / 2, 0xff00ffu));
    // ...and drawn again once a newer picture went straight to the window.
    fView->fDraws = true;
    fView->fColour[0] = 0.f; // blue
    Frame();
    fView->fDraws = false;
    fView->ScreenLost();
    Frame();
    EXPECT_EQ(2, fView->fRedraws);
    EXPECT_EQ(0x0000ffu, Shown(kWidth / 2, kHeight / 2, 0x0000ffu));
}

TEST_F(WindowPresent, AViewKeepingScreenshotsDrawsIntoItsDrawable)
{
    fView->SetKeepsLastPicture(true);
    Frame();
    EXPECT_FALSE(fView->DrawsInWindow());
    EXPECT_NE(0u, fView->GetDrawableFramebuffer());
    const std::vector<uint8_t> picture = fView->GetLastPicture();
    ASSERT_EQ((size_t)kWidth * kHeight * 4, picture.size());
    EXPECT_EQ(255, picture[0]);
    EXPECT_EQ(0, picture[1]);
    EXPECT_EQ(0xff0000u, Shown(kWidth / 2, kHeight / 2, 0xff0000u));
}
