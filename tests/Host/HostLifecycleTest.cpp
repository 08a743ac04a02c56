// The window's life-cycle changes (focus, minimise, memory, termination)
// as the game sees them, and the nesting of suspensions.
#include "HostFixture.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"

#include "Runtime/Runtime.h"

using namespace KelTest;
using Strings = std::vector<std::string>;

// Every test starts from a freshly launched recorder game.
class LifecycleTest : public HostTest
{
protected:
    void SetUp() override
    {
        CopyRecorder(fGame);
        Launch(fGame.Path());
    }

    // Keeps the "system ..." lines and exact "memoryWarning" lines, in the order recorded.
    Strings System()
    {
        Strings out;
        for (const std::string& e : Events())
        {
            if (0 == e.compare(0, 6, "system") || "memoryWarning" == e)
            {
                out.push_back(e);
            }
        }
        return out;
    }

    GameFolder fGame;
};

TEST_F(LifecycleTest, LosingTheFocusSuspendsAndGettingItBackResumes)
{
    // Launching counts as started without adding a resume to the game's events.
    EXPECT_TRUE(fDelegate->IsAppStarted()) << "the launch's activation resumes nothing";
    Replay("0.1 focus lost\n0.5 focus gained\n");
    // Focus is lost at 0.1 s and regained at 0.5 s, so at 0.3 s the runtime is suspended and its
    // frame count must not move over the next 0.1 s.
    RunFor(0.3);
    EXPECT_TRUE(fView->GetRuntime()->IsSuspended());
    const uint32_t frames = fView->GetRuntime()->GetFrame();
    RunFor(0.1);
    EXPECT_EQ(frames, fView->GetRuntime()->GetFrame()) << "no frames while suspended";
    RunFor(0.3);
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
    EXPECT_EQ((Strings{ "system applicationStart", "system applicationSuspend", "system applicationResume" }),
              System());
}

TEST_F(LifecycleTest, MinimisingSuspendsOnceAndRestoringResumes)
{
    // Losing focus at 0.2 s, while already minimised, adds no second suspend; the check at 0.25 s
    // falls between the minimise and the restore at 0.3 s.
    Replay("0.1 minimize\n0.2 focus lost\n0.3 restore\n");
    RunFor(0.25);
    EXPECT_TRUE(fDelegate->HasEnteredBackground());
    RunFor(0.2);
    EXPECT_FALSE(fDelegate->HasEnteredBackground());
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
    EXPECT_EQ((Strings{ "system applicationStart", "system applicationSuspend", "system applicationResume" }),
              System());
}

TEST_F(LifecycleTest, AMemoryWarningReachesTheGame)
{
    Replay("0.1 memorywarning\n");
    RunFor(0.2);
    EXPECT_EQ((Strings{ "system applicationStart", "memoryWarning" }), System());
}

TEST_F(LifecycleTest, TerminationTearsTheRuntimeDownAndStopsTheRunLoop)
{
    // After termination the view no longer has a runtime.
    Replay("0.1 terminate\n");
    RunFor(0.5);
    EXPECT_EQ(nullptr, fView->GetRuntime());
    EXPECT_EQ(Kel::KitApplication::kTerminated, Kel::KitApplication::Shared().GetState());
}

TEST_F(LifecycleTest, SuspensionsThroughThePluginContextNest)
{
    // Suspensions count: two suspends need two resumes before the runtime runs. Each source,
    // delegate or view, adds just one suspend and resume pair to the game's events, however deep
    // the nesting.
    fDelegate->Suspend();
    fDelegate->Suspend();
    fDelegate->Resume();
    EXPECT_TRUE(fView->GetRuntime()->IsSuspended());
    fDelegate->Resume();
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
    fDelegate->Resume(); // one too many: nothing
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());

    fView->Suspend();
    fView->Suspend();
    fView->Resume();
    EXPECT_TRUE(fView->GetRuntime()->IsSuspended());
    fView->Resume();
    EXPECT_FALSE(fView->GetRuntime()->IsSuspended());
    EXPECT_EQ((Strings{ "system applicationStart", "system applicationSuspend", "system applicationResume",
                        "system applicationSuspend", "system applicationResume" }),
              System());
}
