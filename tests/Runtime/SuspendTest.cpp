// Suspension, resumption and teardown as the game and the host see them.
#include "tests/Support/HeadlessGame.h"

#include "LinuxTimer.h"
#include "Runtime/Scheduler.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "Core/Task.h"
#include "Engine/Engine.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

using namespace Kel::Test;

namespace {

// Counts enterFrame events in frames and records each system event with the game time in whole
// milliseconds.
const char kLifeRecorder[] = R"(
frames = 0
Runtime:addEventListener( "enterFrame", function() frames = frames + 1 end )
Runtime:addEventListener( "system", function( event )
	record( event.type .. " at " .. string.format( "%.0f", system.getTimer() ) )
end )
)";

// The test platform's clock is advanced in nanoseconds.
const uint64_t kMillisecond = 1000000; // nanoseconds

TEST(Suspend, NoFramesRunWhileSuspendedAndGameTimeExcludesTheSuspension)
{
    HeadlessGame h;
    h.Write("config.lua", "application = { content = { fps = 30 } }");
    h.Write("main.lua", kLifeRecorder);
    h.Start();
    h.RunFrames(2); // frames at 0, 33, 67 ms
    h.Recorded().clear();

    h.Runtime().Suspend();
    // The delegate's WillSuspend comes first, then the game's event at game time 67 ms, then
    // DidSuspend.
    EXPECT_EQ("WillSuspend, applicationSuspend at 67, DidSuspend", Join(h.Recorded()));
    EXPECT_EQ(1, h.Platform().GetSuspendCount());

    // Nothing is due while suspended: the run loop has nothing to fire.
    h.Platform().AdvanceClock(5000 * kMillisecond);
    // RunFrames returns how many frames ran: none do, frames stays at 3, and the 5000 ms are not
    // counted in the elapsed time.
    EXPECT_EQ(0, h.RunFrames(10));
    EXPECT_EQ(3, h.Number("frames"));
    EXPECT_NEAR(66.666, h.Runtime().GetElapsedMS(), 0.01);

    h.Recorded().clear();
    h.Runtime().Resume();
    // On resume the delegate calls come before the game's event, which still reports 67 ms.
    EXPECT_EQ("WillResume, DidResume, applicationResume at 67", Join(h.Recorded()));
    EXPECT_EQ(1, h.Platform().GetResumeCount());

    EXPECT_EQ(3, h.RunFrames(3));
    EXPECT_EQ(6, h.Number("frames"));
    // Three frames at 30 fps add 3 × 33.333 = 100 ms to the elapsed time.
    EXPECT_NEAR(66.666 + 100.0, h.Runtime().GetElapsedMS(), 0.01);
}

TEST(Suspend, RepeatedSuspendsAndResumesTellTheGameOnce)
{
    HeadlessGame h;
    h.Write("main.lua", kLifeRecorder);
    h.Start();
    h.Recorded().clear();

    h.Runtime().Resume(); // running already: nothing to tell
    EXPECT_EQ("", Join(h.Recorded()));
    // The platform counter still rises even though the game hears nothing.
    EXPECT_EQ(1, h.Platform().GetResumeCount()) << "the platform still hears of it";

    h.Runtime().Suspend();
    // The second Suspend adds nothing to the record.
    h.Runtime().Suspend();
    EXPECT_EQ("WillSuspend, applicationSuspend at 0, DidSuspend", Join(h.Recorded()));

    h.Recorded().clear();
    // Resume(false) makes the delegate calls without the game's applicationResume event, and the
    // following Resume finds the runtime already running.
    h.Runtime().Resume(false);
    h.Runtime().Resume();
    EXPECT_EQ("WillResume, DidResume", Join(h.Recorded())) << "events only when asked for";
}

TEST(Suspend, ARuntimeSuspendedBeforeItsRunLoopStartsOnResume)
{
    HeadlessGame h;
    h.Write("main.lua", kLifeRecorder);
    // Loaded but not started, so no run loop is going yet.
    ASSERT_EQ(Kel::Runtime::kLoadSuccess, h.Load());
    h.Recorded().clear();

    h.Runtime().Suspend();
    EXPECT_EQ("", Join(h.Recorded())) << "no delegate calls and no events before the run loop";
    EXPECT_TRUE(h.Runtime().IsSuspended());

    h.Runtime().SetProperty(Kel::Runtime::kDeferFirstFrame, true);
    h.Runtime().BeginRunLoop();
    // Suspended before the run loop began, so the timer is not started.
    EXPECT_FALSE(h.Runtime().GetTimer()->IsRunning());
    EXPECT_EQ(0, h.RunFrames(5));

    h.Runtime().Resume();
    EXPECT_TRUE(h.Runtime().GetTimer()->IsRunning());
    // frames equals 2, so no frame ran while the runtime was suspended.
    EXPECT_EQ(2, h.RunFrames(2));
    EXPECT_EQ(2, h.Number("frames"));
}

TEST(Suspend, AudioPausesWithTheRuntimeUnlessTheHostKeepsItPlaying)
{
    HeadlessGame h;
    h.Write("main.lua", "");
    h.Start();
    // Audio was not turned off at launch, so a player exists.
    Kel::PlatformOpenALPlayer* player = h.Runtime().GetAudioPlayer();
    ASSERT_NE(nullptr, player);

    h.Runtime().Suspend();
    EXPECT_TRUE(player->IsSuspended());
    EXPECT_EQ(1, h.Platform().GetSuspendCount());
    h.Runtime().Resume();
    EXPECT_FALSE(player->IsSuspended());

    // Background audio: the override spares the audio and the platform,
    // and lasts for one suspension.
    h.Runtime().SetSuspendOverrideProperty(Kel::Runtime::kBackgroundAudio, true);
    h.Runtime().Suspend();
    EXPECT_TRUE(h.Runtime().IsSuspended());
    EXPECT_FALSE(player->IsSuspended());
    // With the override, the platform's suspend count stays at 1.
    EXPECT_EQ(1, h.Platform().GetSuspendCount());
    h.Runtime().Resume();
    // The override is cleared by the resume, so the next Suspend pauses audio and reaches the
    // platform again.
    EXPECT_FALSE(h.Runtime().IsSuspendOverrideProperty(Kel::Runtime::kBackgroundAudio));
    h.Runtime().Suspend();
    EXPECT_TRUE(player->IsSuspended());
    EXPECT_EQ(2, h.Platform().GetSuspendCount());
}

// A platform whose timers report their deletion into the record.
class RecordingPlatform : public TestPlatform
{
public:
    // Timers made by this platform log their stop and their deletion into the shared record, which
    // fixes their place in the teardown order.
    RecordingPlatform(const std::string& folder, Record& record) : TestPlatform(folder), fRecord(record) {}

    Kel::PlatformTimer* CreateTimerWithCallback(Kel::MCallback& callback) const override
    {
        class Timer : public Kel::LinuxTimer
        {
        public:
            Timer(const Kel::LinuxPlatform& p, Kel::MCallback& c, Record& r) : Kel::LinuxTimer(p, c), fRecord(r) {}
            ~Timer() override { fRecord.push_back("timer deleted"); }
            // Logs first, then stops through the base timer.
            void Stop() override { fRecord.push_back("timer stopped"); Kel::LinuxTimer::Stop(); }
        private:
            Record& fRecord;
        };
        return new Timer(*this, callback, fRecord);
    }

private:
    Record& fRecord;
};

// Logs whether it ran or was deleted, which shows what became of a task still pending at teardown.
class RecordingTask : public Kel::Task
{
public:
    RecordingTask(Record& record) : fRecord(record) {}
    ~RecordingTask() override { fRecord.push_back("pending task deleted"); }
    void operator()(Kel::Scheduler&) override { fRecord.push_back("pending task ran"); }
private:
    Record& fRecord;
};

static int RecordOnCollect(lua_State* L)
{
    // The upvalue is the light userdata pushed in the teardown test: the address of its Record.
    Record* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    record->push_back("Lua state closed");
    return 0;
}

TEST(Teardown, FollowsTheRuntimesOrderWithApplicationExitFirst)
{
    Record record;
    RecordingDelegate delegate(record);
    GameFolder game;
    game.Write("main.lua", kLifeRecorder);
    {
        RecordingPlatform platform(game.Path(), record);
        // The runtime belongs to the engine, so deleting the engine tears the runtime down.
        Kel::Engine* engine = new Kel::Engine(platform);
        Kel::Runtime* runtime = &engine->GetRuntime();
        runtime->SetDelegate(&delegate);
        runtime->SetProperty(Kel::Runtime::kIsPlainFiles, true);
        ASSERT_EQ(Kel::Runtime::kLoadSuccess, runtime->LoadApplication(Kel::Runtime::LoadParameters()));
        runtime->BeginRunLoop();

        // Something that goes only when the Lua state closes.
        lua_State* L = runtime->L();
        // A one-byte userdata whose metatable's __gc records the state's close. As a global it
        // stays reachable until the state closes.
        lua_newuserdata(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &record);
        lua_pushcclosure(L, RecordOnCollect, 1);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "sentinel");

        runtime->GetScheduler().Append(new RecordingTask(record));
        // Cleared so the record holds only what teardown does.
        record.clear();
        delete engine;
    }
    // applicationExit comes right after WillDestroy. The pending task is deleted unrun, then the
    // timer is stopped and deleted, and the Lua state closes last.
    EXPECT_EQ("WillDestroy, applicationExit at 0, pending task deleted, timer stopped, timer deleted, "
              "Lua state closed", Join(record));
}

TEST(Teardown, ARuntimeThatNeverLoadedTellsTheGameNothing)
{
    Record record;
    RecordingDelegate delegate(record);
    GameFolder game;
    game.Write("main.lua", kLifeRecorder);
    TestPlatform platform(game.Path());
    Kel::Engine* engine = new Kel::Engine(platform);
    Kel::Runtime* runtime = &engine->GetRuntime();
    runtime->SetDelegate(&delegate);
    delete engine; // bundle mode without an archive: never loaded
    // Only the delegate's WillDestroy is heard; the game gets no applicationExit event.
    EXPECT_EQ("WillDestroy", Join(record));
}

} // namespace
