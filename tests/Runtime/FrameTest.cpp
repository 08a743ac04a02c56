// Frames: enterFrame and lateUpdate with the frame count and game time, the
// frame's steps, and game time on clocks that misbehave.
#include "tests/Support/HeadlessGame.h"

#include "Runtime/Scheduler.h"
#include "Core/Task.h"
#include "Display/Scene/Display.h"
#include "Engine/Engine.h"

#include <gtest/gtest.h>

using namespace Kel::Test;

namespace {

// The recorder fills global Lua tables that the tests read back through Number. frames and late
// hold event.frame from enterFrame and lateUpdate, and times holds event.time.
const char kFrameRecorder[] = R"(
frames, times, late = {}, {}, {}
Runtime:addEventListener( "enterFrame", function( event )
	frames[#frames + 1] = event.frame
	times[#times + 1] = event.time
end )
Runtime:addEventListener( "lateUpdate", function( event )
	late[#late + 1] = event.frame
end )
)";

TEST(Frames, EnterFrameCountsFramesAndGameTimeAdvancesOneFramePeriodPerFrame)
{
    for (int fps : { 30, 60 })
    {
        HeadlessGame h;
        h.Write("config.lua", "application = { content = { fps = " + std::to_string(fps) + " } }");
        h.Write("main.lua", kFrameRecorder);
        h.Start();
        // Start already ran frame 0, so the 9 frames run here bring the total to 10.
        EXPECT_EQ(9, h.RunFrames(9)) << fps;

        ASSERT_EQ(10, h.Number("#frames")) << fps;
        EXPECT_EQ(10, h.Number("#late")) << fps;
        EXPECT_EQ(10u, h.Runtime().GetFrame()) << fps;
        const double period = 1000.0 / fps;
        for (int i = 1; i <= 10; ++i)
        {
            const std::string n = std::to_string(i);
            // Entry i holds frame i − 1, because counting starts at 0.
            EXPECT_EQ(i - 1, h.Number("frames[" + n + "]")) << fps << " fps, frame " << i;
            EXPECT_EQ(i - 1, h.Number("late[" + n + "]")) << fps << " fps, frame " << i;
            // At 30 frames a second, frame i − 1 comes at (i − 1) × 33.333 ms. The 0.002 ms
            // tolerance absorbs event.time being cut to three decimals.
            EXPECT_NEAR((i - 1) * period, h.Number("times[" + n + "]"), 0.002) << fps << " fps, frame " << i;
        }
        // Game time after the tenth frame is 9 periods: 300 ms at 30 frames a second, 150 ms at
        // 60.
        EXPECT_NEAR(9 * period, h.Runtime().GetElapsedMS(), 0.002) << fps;
    }
}

// When the scheduler runs this task during a frame, it suspends the runtime that owns that
// scheduler.
class SuspendingTask : public Kel::Task
{
public:
    void operator()(Kel::Scheduler& scheduler) override { scheduler.GetOwner().Suspend(); }
};

TEST(Frames, ATaskThatSuspendsTheRuntimeCancelsThatFramesUpdateButNotItsRender)
{
    HeadlessGame h;
    h.Write("main.lua", kFrameRecorder);
    h.Start();
    // This is the render count after Start's first frame, so each later check counts from it.
    const uint32_t renders = h.Runtime().GetDisplay().GetRenderCount();

    h.Runtime().GetScheduler().Append(new SuspendingTask());
    h.Runtime()();
    EXPECT_TRUE(h.Runtime().IsSuspended());
    // The count of 1 is Start's frame alone: the suspending task's frame delivered no enterFrame.
    EXPECT_EQ(1, h.Number("#frames"));
    EXPECT_EQ(1u, h.Runtime().GetFrame());
    EXPECT_EQ(renders + 1, h.Runtime().GetDisplay().GetRenderCount());

    // A suspended runtime still updates when a frame is driven.
    h.Runtime()();
    EXPECT_EQ(2, h.Number("#frames"));

    h.Runtime().SetProperty(Kel::Runtime::kRenderDisabled, true);
    // This third driven frame does not render. The count stays at renders + 2, from the two frames
    // before it.
    h.Runtime()();
    EXPECT_EQ(renders + 2, h.Runtime().GetDisplay().GetRenderCount());
}

TEST(Frames, EveryFrameRunsInsideTheRuntimeGuardAndCollects)
{
    HeadlessGame h;
    h.Write("main.lua", "Runtime:addEventListener( 'enterFrame', function() record( 'frame' ) end )");
    h.Start();
    const uint32_t collects = h.Runtime().GetDisplay().GetCollectCount();

    h.RunFrames(3);
    // A depth of 0 after three frames shows every frame left the runtime guard it entered.
    EXPECT_EQ(0, h.Platform().GetRuntimeDepth());
    // The count must grow by at least 3 over the three frames run, one collection for each.
    EXPECT_GE(h.Runtime().GetDisplay().GetCollectCount(), collects + 3);
}

// One frame's steps as the game hears them: the sprites advance first, then
// the physics world steps (a collision of this frame is heard), and only then
// enterFrame and lateUpdate.
TEST(Frames, SpritesAdvanceThenTheWorldStepsThenEnterFrameAndLateUpdate)
{
    HeadlessGame h;
    // The strip is 32 by 8 pixels, which the sheet below cuts into four 8 by 8 frames.
    h.WritePNG("strip.png", 32, 8, 0xffffffffu);
    h.Write("main.lua", R"(
log = {}
local function note( name ) log[#log + 1] = name end
local physics = require( "physics" )
physics.start()
local ground = display.newRect( 100, 200, 200, 10 )
physics.addBody( ground, "static" )
local box = display.newRect( 100, 150, 10, 10 )
physics.addBody( box, "dynamic" )
Runtime:addEventListener( "collision", function( event )
	if event.phase == "began" then note( "collision" ) end
end )
local sheet = graphics.newImageSheet( "strip.png", { width = 8, height = 8, numFrames = 4 } )
local sprite = display.newSprite( sheet, { start = 1, count = 4, time = 4 } )
sprite:addEventListener( "sprite", function( event )
	if event.phase ~= "began" then note( "sprite" ) end
end )
sprite:play()
Runtime:addEventListener( "enterFrame", function() note( "enterFrame" ) end )
Runtime:addEventListener( "lateUpdate", function() note( "lateUpdate" ) ; note( "|" ) end )
)");
    h.Start();
    // At the default 30 frames a second, 60 frames give the box two seconds of game time to land
    // on the ground.
    h.RunFrames(60);

    // The frame in which the box lands.
    const std::string log = h.Eval("table.concat( log, ' ' )");
    const size_t collision = log.find("collision");
    ASSERT_NE(std::string::npos, collision) << log;
    // The log separates frames with "|". The frame holding the collision lies between the bars
    // before and after it. If the collision came in the first frame there is no bar before it, and
    // the assertion below fails.
    const size_t begin = log.rfind("|", collision);
    const size_t end = log.find("|", collision);
    ASSERT_NE(std::string::npos, begin) << log;
    // begin + 2 skips the "| " separator. If there is no bar after the collision, end is npos, and
    // substr then takes the rest of the log.
    const std::string frame = log.substr(begin + 2, end - begin - 2);
    EXPECT_EQ(0u, frame.find("sprite ")) << frame;
    EXPECT_NE(std::string::npos, frame.find("sprite collision enterFrame lateUpdate")) << frame;
}

class TimerlessPlatform : public TestPlatform
{
public:
    using TestPlatform::TestPlatform;
    // Returning no timer makes the runtime run without a timer.
    Kel::PlatformTimer* CreateTimerWithCallback(Kel::MCallback&) const override { return nullptr; }
};

TEST(Frames, ARuntimeWithoutATimerSaysSoAndStillRunsTheFramesItIsGiven)
{
    GameFolder game;
    game.Write("main.lua", kFrameRecorder);
    TimerlessPlatform platform(game.Path());
    Kel::Engine engine(platform);
    Kel::Runtime& runtime = engine.GetRuntime();
    // Constructing the engine raises exactly one error about the missing timer.
    EXPECT_EQ(1, platform.GetRaisedErrorCount());

    // The game is loaded from main.lua in the folder rather than from an archive.
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    ASSERT_EQ(Kel::Runtime::kLoadSuccess, runtime.LoadApplication(Kel::Runtime::LoadParameters()));
    runtime.BeginRunLoop();
    runtime();
    runtime.Suspend();
    runtime.Resume();
    // BeginRunLoop runs the first frame and runtime() runs the second. Suspend and Resume add no
    // frame, even with no timer to stop or start.
    EXPECT_EQ(2u, runtime.GetFrame());
}

// Clock readings are compared before they are subtracted: unsigned
// differences of a clock that went backwards would add nearly 2^64.
TEST(Frames, AClockThatGoesBackwardsNeitherJumpsNorRewindsGameTime)
{
    // This converts one millisecond into the platform's clock units.
    const uint64_t ms = Kel::LinuxPlatform::UnitsForNanoseconds(1000000);
    HeadlessGame h; // constructed at clock 0
    h.Write("main.lua", kFrameRecorder);

    h.Platform().SetClock(1000 * ms);
    h.Start();
    // Game time counts from the harness's construction at clock 0, so it starts at 1000 ms, not 0.
    EXPECT_NEAR(1000.0, h.Runtime().GetElapsedMS(), 0.01);

    // Backwards while running: time holds until the clock catches up.
    h.Platform().SetClock(400 * ms);
    h.Runtime()();
    // Entry 2 is the frame driven at clock 400, earlier than the last reading of 1000. Its time
    // stays at 1000.
    EXPECT_NEAR(1000.0, h.Number("times[2]"), 0.01);
    h.Platform().SetClock(1100 * ms);
    h.Runtime()();
    // Once the clock passes 1000 again, time moves on from there: 1100, with no jump.
    EXPECT_NEAR(1100.0, h.Number("times[3]"), 0.01);

    // Backwards across a suspension: the suspension adds nothing.
    h.Runtime().Suspend();
    h.Platform().SetClock(900 * ms);
    h.Runtime().Resume();
    h.Platform().SetClock(1200 * ms);
    // The clock went from 1100 back to 900 while suspended. That gap counts as no suspension, so
    // at 1200 game time is 1200.
    EXPECT_NEAR(1200.0, h.Runtime().GetElapsedMS(), 0.01);

    // Before the start time.
    h.Platform().SetClock(0);
    EXPECT_NEAR(1200.0, h.Runtime().GetElapsedMS(), 0.01);
    // Game time in clock units stays well below ten seconds' worth, so no unsigned difference
    // wrapped around.
    EXPECT_LT(h.Runtime().GetElapsedTime(), 10000 * ms);
}

} // namespace
