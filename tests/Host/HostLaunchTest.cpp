// Launch through the application delegate: the splash image over the first
// seconds, the runtime suspended behind it, and the fade's timing on the
// kit's stepped clock.
#include "HostFixture.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitOverlay.h"

#include "Runtime/Runtime.h"

#include <cmath>

using namespace KelTest;

namespace {

const double kTick = 1.0 / 60.0;

struct SplashTimes
{
    double firstFaded = -1.0; // first picture that is no longer pure splash
    double removed = -1.0;    // the splash is gone and the runtime runs again
};

} // anonymous namespace

class SplashTest : public HostTest
{
protected:
    // Steps one frame at a time until the splash is gone (or 5 s passed).
    SplashTimes Watch()
    {
        SplashTimes times;
        for (int i = 0; i < 300 && times.removed < 0.0; ++i)
        {
            RunFor(kTick);
            if (times.firstFaded < 0.0 && (ScreenPixel(160, 240) >> 16) < 250)
            {
                times.firstFaded = SinceLaunch();
            }
            if (!fDelegate->GetSplashView())
            {
                times.removed = SinceLaunch();
                EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
            }
            else
            {
                EXPECT_TRUE(fView->GetRuntime()->IsSuspended()) << "at " << SinceLaunch();
            }
        }
        return times;
    }
};

TEST_F(SplashTest, CoversTheGameUntilItFadesOutOverTheLastFourTenthsOfTwoAndAHalfSeconds)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0xff0000ff);
    Launch(game.Path());

    // The main chunk ran in the first frame, then the splash suspended the game.
    EXPECT_TRUE(fView->GetRuntime()->IsSuspended());
    EXPECT_EQ(0xff0000u, ScreenPixel(160, 240));
    // Smaller than the screen: shown at its own size, centred, on black.
    EXPECT_EQ(0xff0000u, ScreenPixel(160 - 31, 240 - 31));
    EXPECT_EQ(0x000000u, ScreenPixel(160 - 33, 240));
    EXPECT_EQ(0x000000u, ScreenPixel(5, 5));

    const SplashTimes times = Watch();
    // Ease in: the first visible step comes a few frames into the fade.
    EXPECT_GT(times.firstFaded, 2.1);
    EXPECT_LT(times.firstFaded, 2.1 + 0.1);
    EXPECT_GE(times.removed, 2.5 - 1e-6);
    EXPECT_LT(times.removed, 2.5 + kTick);

    const std::vector<std::string> system = EventsStartingWith("system");
    EXPECT_EQ((std::vector<std::string>{ "system applicationStart", "system applicationSuspend",
                                         "system applicationResume" }),
              system);
}

TEST_F(SplashTest, FadesAlongAnEaseInCurve)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0xff0000ff);
    Launch(game.Path());

    RunFor(2.3 + 1e-9); // half way through the fade
    const double t = (SinceLaunch() - 2.1) / 0.4;
    const double alpha = 1.0 - Kel::KitOverlay::EvaluateCurve(Kel::KitOverlay::kCurveEaseIn, (float)t);
    const double red = (double)(ScreenPixel(160, 240) >> 16);
    // Ease in: still mostly covered half way (a linear fade would be at 0.5).
    EXPECT_NEAR(255.0 * alpha, red, 3.0);
    EXPECT_GT(red, 0.6 * 255.0);
}

TEST_F(SplashTest, AMainChunkThatFinishesLateFadesAtOnce)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 64, 64, 0xff0000ff);
    Launch(game.Path(), 3.0); // main finishes 3 s after the delegate was made

    const SplashTimes times = Watch();
    EXPECT_GT(times.firstFaded, 3.0);
    EXPECT_LT(times.firstFaded, 3.0 + 0.1) << "the fade starts at once";
    EXPECT_GE(times.removed, 3.4 - 1e-6);
    EXPECT_LT(times.removed, 3.4 + kTick);
}

TEST_F(SplashTest, AnImageAsLargeAsTheScreenIsFittedToIt)
{
    GameFolder game;
    CopyRecorder(game);
    game.WritePNG("_ZolvinSplashScreen.png", 640, 320, 0x00ff00ff); // wider than the screen
    Launch(game.Path());

    // Aspect fit into 320 x 480: 320 x 160, centred vertically.
    EXPECT_EQ(0x00ff00u, ScreenPixel(2, 240));
    EXPECT_EQ(0x00ff00u, ScreenPixel(160, 240 - 78));
    EXPECT_EQ(0x000000u, ScreenPixel(160, 240 - 82));
}

TEST_F(SplashTest, WithoutASplashImageTheGameIsNeverSuspended)
{
    GameFolder game;
    CopyRecorder(game);
    Launch(game.Path());

    EXPECT_EQ(nullptr, fDelegate->GetSplashView());
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
    RunFor(0.5);
    EXPECT_EQ((std::vector<std::string>{ "system applicationStart" }), EventsStartingWith("system"));
    EXPECT_GE(fView->GetRuntime()->GetFrame(), 30u);
}
