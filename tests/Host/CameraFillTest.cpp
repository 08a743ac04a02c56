// Camera fills through the application platform with the real runtime: the
// test camera source's numbered frames (rows padded past their pixels) fill
// a rectangle, the front camera's picture is mirrored, choosing the camera
// already in use does not restart the capture, and ending the game stops
// the capture. Without a camera the fill keeps its test pattern.
#include "HostFixture.h"

#include "platform/ios/AVCaptureController.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitCameraSource.h"

#include "Display/Textures/VideoTestPatternTexture.h"
#include "Runtime/Runtime.h"

#include "lauxlib.h"
#include "lua.h"

#include <chrono>
#include <thread>

using namespace KelTest;

namespace {

// The camera picture is turned a quarter on screen: the frame's left half
// (red) fills the top of the screen, its right half (green) the bottom.
const char kGame[] = R"(
R = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
R.fill = { type = "camera" }
)";

class CameraFillTest : public HostTest
{
protected:
    void SetUp() override { fGame.Write("main.lua", kGame); }
    void TearDown() override
    {
        HostTest::TearDown();
        Kel::KitCameraSource::SetConfiguredSource("");
    }

    void Start(const char* source)
    {
        Kel::KitCameraSource::SetConfiguredSource(source);
        Launch(fGame.Path());
        RunFor(0.1);
    }

    // Draws until a newer frame shows (the capture thread runs in real
    // time: a loaded machine may be slow to make one), at most 10 s.
    void NextFrames()
    {
        const uint32_t shown = Blue();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            RunFor(0.05);
        } while (Blue() == shown && std::chrono::steady_clock::now() < end);
        // One more frame, in case the upload came during the last draw.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        RunFor(0.05);
    }

    uint32_t Blue() { return ScreenPixel(fView->GetScreenWidth() / 2, fView->GetScreenHeight() / 4) & 0xff; }

    // Pixels of the top and bottom halves (away from the seam) that are
    // exactly the colour, the frame's number in blue.
    struct Halves
    {
        int topRed = 0, topGreen = 0, bottomRed = 0, bottomGreen = 0, other = 0;
        uint32_t blue = 0;
    };
    Halves Read()
    {
        Halves h;
        const int w = fView->GetScreenWidth();
        const int ht = fView->GetScreenHeight();
        h.blue = ScreenPixel(w / 2, ht / 4) & 0xff;
        for (int y = 2; y < ht - 2; y += 3)
        {
            if (y > ht / 2 - 4 && y < ht / 2 + 4)
            {
                continue;
            }
            for (int x = 2; x < w - 2; x += 3)
            {
                const uint32_t p = ScreenPixel(x, y);
                const bool top = y < ht / 2;
                if (p == (0xff0000u | h.blue))
                {
                    (top ? h.topRed : h.bottomRed)++;
                }
                else if (p == (0x00ff00u | h.blue))
                {
                    (top ? h.topGreen : h.bottomGreen)++;
                }
                else
                {
                    h.other++;
                }
            }
        }
        return h;
    }

    GameFolder fGame;
};

// Run once with the pictures going up as BGRA with their row length, once
// repacked into tight RGBA (the road of a GL without those extensions).
class CameraFillUploadTest : public CameraFillTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CameraFillTest::SetUp();
        Kel::AVCaptureController::SetAlwaysRepack(GetParam());
    }
    void TearDown() override
    {
        CameraFillTest::TearDown();
        Kel::AVCaptureController::SetAlwaysRepack(false);
    }
};

INSTANTIATE_TEST_SUITE_P(Roads, CameraFillUploadTest, ::testing::Values(false, true));

TEST_P(CameraFillUploadTest, TestSourceFramesFillTheObjectWithPaddedRowsAndTheFrontCameraMirrored)
{
    const int starts = Kel::KitCameraSource::GetStartCount();
    Start("test");
    NextFrames();
    Halves back = Read();
    // Every pixel is the frame's: the padding bytes never show and the rows
    // do not drift (a stride taken as tight would shear the halves).
    EXPECT_EQ(0, back.other);
    EXPECT_GT(back.topRed, 1000);
    EXPECT_GT(back.bottomGreen, 1000);
    EXPECT_EQ(0, back.topGreen + back.bottomRed);
    EXPECT_GE(back.blue, 1u);
    EXPECT_EQ(starts + 1, Kel::KitCameraSource::GetStartCount());
    EXPECT_EQ(1, Kel::KitCameraSource::GetRunningCount());

    // Newer frames replace the picture without a restart.
    NextFrames();
    NextFrames();
    Halves later = Read();
    EXPECT_EQ(0, later.other);
    EXPECT_GT(later.topRed, 1000);
    EXPECT_NE(back.blue, later.blue);
    EXPECT_EQ(starts + 1, Kel::KitCameraSource::GetStartCount());

    // The front camera: restarted once, its picture mirrored (the halves
    // swap); choosing it again restarts nothing.
    ASSERT_EQ("", Lua("display.setDefault( 'cameraSource', 'front' )"));
    NextFrames();
    Halves front = Read();
    EXPECT_EQ(0, front.other);
    EXPECT_GT(front.topGreen, 1000);
    EXPECT_GT(front.bottomRed, 1000);
    EXPECT_EQ(0, front.topRed + front.bottomGreen);
    EXPECT_EQ(starts + 2, Kel::KitCameraSource::GetStartCount());
    ASSERT_EQ("", Lua("display.setDefault( 'cameraSource', 'front' )"));
    NextFrames();
    EXPECT_EQ(starts + 2, Kel::KitCameraSource::GetStartCount());
    EXPECT_EQ(1, Kel::KitCameraSource::GetRunningCount());

    // Ending the game stops the capture.
    Shutdown();
    EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());
}

TEST_F(CameraFillTest, WithoutACameraTheFillKeepsItsTestPattern)
{
    Start("/nonexistent/video9");
    EXPECT_FALSE(Kel::KitCameraSource::IsAvailable());
    RunFor(0.1);
    EXPECT_EQ(0, Kel::KitCameraSource::GetRunningCount());
    // The pattern's blocks, turned: red at the top left corner's block.
    uint8_t rgba[4];
    Kel::VideoTestPatternTexture::BlockColor(0, 0, rgba);
    const uint32_t red = ((uint32_t)rgba[0] << 16) | ((uint32_t)rgba[1] << 8) | rgba[2];
    int found = 0;
    const int w = fView->GetScreenWidth();
    const int h = fView->GetScreenHeight();
    for (int y = 0; y < h; y += 4)
    {
        for (int x = 0; x < w; x += 4)
        {
            found += red == ScreenPixel(x, y);
        }
    }
    EXPECT_GT(found, 100);
    Kel::KitCameraSource::SetConfiguredSource("test");
    EXPECT_TRUE(Kel::KitCameraSource::IsAvailable());
}

} // namespace
