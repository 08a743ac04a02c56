// The timer and transition libraries run by the engine: the runtime's
// frames on the stepped clock drive them through Runtime's enterFrame, as in
// a game. Timer firings are checked against a model of their planned times
// worked out here from the frame times the game saw; tweens against the
// linear curve, and their end against the exact target.
#include "tests/Lua/ProxyTestObject.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

extern "C" {
#include "lauxlib.h"
}

using namespace KelTest;
using namespace Kel::Test;

namespace {

std::vector<double> Numbers(HeadlessGame& game, const char* global)
{
    std::vector<double> result;
    std::istringstream in(game.Eval(std::string("table.concat((function() local t = {} for i, v in ipairs(") + global
                                    + ") do t[i] = string.format('%.17g', v) end return t end)(), ' ')"));
    double v;
    while (in >> v)
    {
        result.push_back(v);
    }
    return result;
}

std::string Show(double v)
{
    char text[40];
    snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

// The firings ("count@frame time") of a timer made at created with the
// given delay and count, over the frames the game saw: a firing is due at
// its planned time (the last planned time plus the delay, never counted
// from the frame it fired in), fires in the first frame not earlier, and a
// frame fires a timer once, or for every planned time it has reached when
// iterations within a frame are allowed.
std::string Model(double created, double delay, int iterations, bool withinFrame, const std::vector<double>& frames)
{
    std::string result;
    double planned = created + delay;
    int count = 0;
    for (double t : frames)
    {
        while (t >= planned && (iterations <= 0 || count < iterations))
        {
            ++count;
            result += (result.empty() ? "" : " ") + std::to_string(count) + "@" + Show(t);
            planned = planned + delay;
            if (!withinFrame)
            {
                break;
            }
        }
    }
    return result;
}

const char kFrameRecorder[] = R"(
    FRAMES, FIRED = {}, {}
    -- A function listener: it runs before the libraries' table listeners.
    Runtime:addEventListener("enterFrame", function(e) FRAMES[#FRAMES + 1] = e.time end)
    function fire(e)
        FIRED[#FIRED + 1] = e.count .. "@" .. string.format("%.17g", e.time)
    end
)";

TEST(TimersInAGame, FireAtTheFramesTheirPlannedTimesReach)
{
    const struct { const char* make; double delay; int iterations; bool withinFrame; double lateMs; } cases[] = {
        { "timer.performWithDelay(100, fire, 3)", 100, 3, false, 0 },
        { "timer.performWithDelay(70, fire)", 70, 1, false, 0 },
        // A frame that comes 350 ms late: one firing per frame until the
        // planned times catch up, or all of them at once.
        { "timer.performWithDelay(100, fire, 0)", 100, 0, false, 350 },
        { "timer.allowIterationsWithinFrame = true; timer.performWithDelay(100, fire, -1)", 100, -1, true, 350 },
    };
    for (const auto& c : cases)
    {
        HeadlessGame game;
        game.Write("main.lua", std::string(kFrameRecorder) + "CREATED = system.getTimer()\n" + c.make);
        game.Start();
        game.RunFrames(10);
        if (c.lateMs > 0)
        {
            game.Platform().AdvanceClock(uint64_t(c.lateMs * 1e6));
        }
        game.RunFrames(20);

        const std::vector<double> frames = Numbers(game, "FRAMES");
        ASSERT_EQ(31u, frames.size()) << c.make; // the first frame ran when the run loop began
        const std::string expected = Model(game.Number("CREATED"), c.delay, c.iterations, c.withinFrame, frames);
        EXPECT_EQ(expected, game.Eval("table.concat(FIRED, ' ')")) << c.make;
        if (c.withinFrame)
        {
            EXPECT_NE(std::string::npos, expected.find("@" + Show(frames[11]) + " 5@" + Show(frames[11])))
                << "several firings in the late frame";
        }
    }
}

TEST(TimersInAGame, PauseResumeAndCancelAnswerWhatIsLeft)
{
    HeadlessGame game;
    game.Write("main.lua", std::string(kFrameRecorder) + R"(
        CREATED = system.getTimer()
        handle = timer.performWithDelay(200, fire, 3)
    )");
    game.Start();
    game.RunFrames(3); // 100 ms
    game.Run(R"(
        local left = timer.pause(handle)
        expectEq(math.abs(left - (CREATED + 200 - system.getTimer())) < 1e-9, true, "time left at the pause")
        LEFT = left
        expectEq(timer.pause(handle), 0, "pausing a paused timer")
    )");
    game.RunFrames(30); // paused: nothing fires
    EXPECT_EQ("", game.Eval("table.concat(FIRED, ' ')"));
    game.Run(R"(
        expectEq(timer.resume(handle), LEFT, "resume answers the time that was left")
        RESUMED = system.getTimer()
    )");
    for (int i = 0; i < 20 && game.Eval("#FIRED") == "0"; ++i)
    {
        game.RunFrames(1);
    }
    game.Run(R"(
        local left, firings = timer.cancel(handle)
        expectEq(firings, 2, "firings left after the first")
    )");
    const double resumed = game.Number("RESUMED");
    const double left = game.Number("LEFT");
    // The first firing comes `left` after the resumption; then the timer was
    // cancelled.
    std::vector<double> frames = Numbers(game, "FRAMES");
    double firstDue = resumed + left;
    std::string expected;
    for (double t : frames)
    {
        if (t >= firstDue)
        {
            expected = "1@" + Show(t);
            break;
        }
    }
    EXPECT_EQ(expected, game.Eval("table.concat(FIRED, ' ')"));
    game.RunFrames(30);
    EXPECT_EQ(expected, game.Eval("table.concat(FIRED, ' ')")) << "nothing after the cancel";
}

// A removed display object handed to the timer and transition libraries is
// refused or ignored at the game's call; nothing is left half paused, and
// the libraries go on.
TEST(TimersInAGame, RemovedObjectsLeaveTheLibrariesWorking)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.Start();
    game.Run(R"lua(
        local o = display.newRect(10, 10, 20, 20)
        o:removeSelf()
        for _, f in ipairs{ timer.pause, timer.resume, timer.cancel } do
            local msg = expectError("invalid timerId or tag (timer expected, got table)", function() f(o) end)
            expectEq(msg:sub(1, 1) ~= "?", true, "blamed on the game's line: " .. msg)
        end
        expectError("bad argument #2 to 'moveTo' (table expected, got string)", function() transition.moveTo(o, "x") end)
        FIRED, DONE = 0, false
        timer.performWithDelay(50, function() FIRED = FIRED + 1 end)
        timer.pauseAll()
        timer.resumeAll()
        expectEq(#timer._pausedTimers, 0, "nothing left paused")
        P = display.newRect(10, 10, 20, 20)
        transition.to(P, { x = 100, time = 50, onComplete = function() DONE = true end })
    )lua");
    game.RunFrames(10);
    EXPECT_EQ("1 true 100", game.Results("return FIRED, DONE, P.x"));
}

TEST(TransitionsInAGame, FollowTheCurveAndEndExactlyOnTheTarget)
{
    HeadlessGame game;
    game.Write("main.lua", R"(
        SAMPLES, DONE = {}, {}
        box = { x = 0 }
        CREATED = system.getTimer()
        transition.to(box, { x = 100, time = 400, onComplete = function(target)
            DONE[#DONE + 1] = target == box and "box" or "?"
        end })
        -- lateUpdate follows enterFrame: the frame's tween step is done.
        Runtime:addEventListener("lateUpdate", function(e)
            SAMPLES[#SAMPLES + 1] = e.time
            SAMPLES[#SAMPLES + 1] = box.x
            SAMPLES[#SAMPLES + 1] = obj and obj.x or 0
        end)
    )");
    game.Start();
    TestObject object;
    object.Push(game.L());
    lua_setglobal(game.L(), "obj");
    game.Run("transition.to(obj, { x = 100, time = 400, delay = 0 }) OBJ_CREATED = system.getTimer()");

    game.RunFrames(20);
    const std::vector<double> samples = Numbers(game, "SAMPLES");
    const double created = game.Number("CREATED");
    const double objCreated = game.Number("OBJ_CREATED");
    int finished = 0;
    for (size_t i = 0; i + 2 < samples.size(); i += 3)
    {
        const double t = samples[i];
        const struct { double value; double start; } tweens[] = { { samples[i + 1], created }, { samples[i + 2], objCreated } };
        for (const auto& tween : tweens)
        {
            if (t < tween.start)
            {
                continue;
            }
            if (t - tween.start < 400)
            {
                EXPECT_NEAR(100.0 * (t - tween.start) / 400.0, tween.value, 1e-9) << "at " << Show(t);
            }
            else
            {
                EXPECT_EQ(100.0, tween.value) << "at " << Show(t);
                ++finished;
            }
        }
    }
    EXPECT_GT(finished, 4);
    EXPECT_EQ(100.0, object.x);
    EXPECT_EQ("box", game.Eval("table.concat(DONE, ' ')")) << "onComplete once, with the target";
    EXPECT_EQ("0", game.Eval("#transition._transitionTable"));
    EXPECT_EQ("false", game.Eval("Runtime:hasEventListener('enterFrame', transition)"));
}

// Options read as Lua reads them, on display objects at x 0: a numeric
// string animates as its number, false takes the default, a delay that is
// no number starts at once; values no tween can ease are skipped, and times
// no tween can last are refused. Each case's x right after the call, at a
// frame mid-way (on the linear curve from there to its end, over its time
// from the call), and at the end.
TEST(TransitionsInAGame, OptionsAsLuaReadsThem)
{
    const struct
    {
        const char* call;
        double first, last, time;
        int completed;
        const char* error;
    } cases[] = {
        { "transition.to(o, { x = '100', time = 300, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.to(o, { x = ' 1e2 ', delta = true, time = 300, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.from(o, { x = '100', time = 300, onComplete = done })", 100, 0, 300, 1, "" },
        { "transition.moveBy(o, { x = '40', time = 300, onComplete = done })", 0, 40, 300, 1, "" },
        { "transition.moveTo(o, { x = '100', time = 300, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.to(o, { x = 100, time = false, onComplete = done })", 0, 100, 500, 1, "" },
        { "transition.to(o, { x = 100, time = 300, delay = false, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.to(o, { x = 100, time = 300, delay = '50', onComplete = done })", 0, 100, 300, 1, "" },
        { "local i = 1  transition.to(o, { x = 100, time = 300, delay = i > 1 and 100, onComplete = done })", 0, 100, 300,
          1, "" },
        { "transition.to(o, { x = 100, time = 300, iterations = false, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.to(o, { x = 100, time = 300, transition = false, onComplete = done })", 0, 100, 300, 1, "" },
        { "transition.moveTo(o, { x = 100, time = false, delay = false, transition = false, onComplete = done })", 0, 100,
          500, 1, "" },
        { "transition.moveBy(o, { x = false, y = 5, time = 300, onComplete = done })", 0, 0, 0, 1, "" },
        { "transition.newSequence(o, { name = 's', transitions = { { x = 50, time = 100, delay = false },\n"
          "  { x = '100', time = false, onComplete = done } } })  transition.runSequence('s')",
          0, 100, 0, 1, "" },
        // Skipped: nothing to ease, and the tween still completes.
        { "transition.to(o, { x = 'far', time = 300, onComplete = done })", 0, 0, 0, 1, "" },
        { "transition.to(o, { x = true, time = 300, onComplete = done })", 0, 0, 0, 1, "" },
        { "transition.to(o, { x = {}, time = 300, onComplete = done })", 0, 0, 0, 1, "" },
        // Refused: nothing is made.
        { "transition.to(o, { x = 100, time = 0/0, onComplete = done })", 0, 0, 0, 0,
          "bad argument #2 to 'to' (field 'time': finite number expected, got nan)" },
        { "transition.to(o, { x = 100, time = math.huge, onComplete = done })", 0, 0, 0, 0,
          "bad argument #2 to 'to' (field 'time': finite number expected, got inf)" },
        { "transition.moveBy(o, { x = 'far', onComplete = done })", 0, 0, 0, 0,
          "bad argument #2 to 'moveBy' (field 'x': number expected, got string)" },
    };
    HeadlessGame game;
    game.Write("main.lua", R"lua(
        CASES, FRAME = {}, 0
        function case(make)
            local c = { completed = 0, t0 = system.getTimer() }
            local o = display.newRect(0, 0, 10, 10)
            o.x = 0
            c.o = o
            local ok, err = pcall(make, o, function() c.completed = c.completed + 1 end)
            c.error = ok and "" or err
            c.first = o.x
            CASES[#CASES + 1] = c
        end
        -- After the frame's tween step.
        Runtime:addEventListener("lateUpdate", function(e)
            FRAME = FRAME + 1
            if FRAME == 5 then
                for _, c in ipairs(CASES) do
                    c.mid, c.elapsed = c.o.x, e.time - c.t0
                end
            end
        end)
    )lua");
    ASSERT_TRUE(game.Start());
    std::string chunk;
    for (const auto& c : cases)
    {
        chunk += std::string("case(function(o, done) ") + c.call + " end)\n";
    }
    ASSERT_TRUE(game.Run(chunk));
    game.RunFrames(30);
    int i = 0;
    for (const auto& c : cases)
    {
        ++i;
        SCOPED_TRACE(c.call);
        const std::string at = "CASES[" + std::to_string(i) + "].";
        const std::string error = game.Eval(at + "error");
        if (*c.error)
        {
            EXPECT_NE(std::string::npos, error.find("test.lua:")) << error;
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        }
        else
        {
            EXPECT_EQ("", error);
        }
        EXPECT_EQ(c.first, game.Number(at + "first"));
        if (c.time > 0)
        {
            const double elapsed = game.Number(at + "elapsed");
            ASSERT_LT(elapsed, c.time);
            // Display objects keep their position in single precision.
            EXPECT_NEAR(c.first + (c.last - c.first) * elapsed / c.time, game.Number(at + "mid"), 1e-4)
                << "mid-way, " << elapsed << " ms after the call";
        }
        EXPECT_EQ(c.last, game.Number(at + "o.x"));
        EXPECT_EQ(c.completed, game.Number(at + "completed")) << "onComplete";
    }
    EXPECT_EQ("0", game.Eval("#transition._transitionTable"));
}

// dissolve makes its two tweens as `to` does: the side that is nil gets
// none, the other still fades; with debugEnabled the missing source raises
// `to`'s error at the game's line before anything fades.
TEST(TransitionsInAGame, DissolveWithOneSideMissingFadesTheOther)
{
    HeadlessGame game;
    game.Write("main.lua", R"lua(
        function picture()
            local p = display.newRect(0, 0, 10, 10)
            p.alpha, p.isVisible = 0.3, false
            return p
        end
        IN, OUT, KEPT = picture(), display.newRect(0, 0, 10, 10), picture()
        A = { transition.dissolve(nil, IN, 300) }
        B = { transition.dissolve(OUT, nil, 300, false) }
        transition.debugEnabled = true
        local ok
        ok, ERR = pcall(function() transition.dissolve(nil, KEPT, 300) end)
        transition.debugEnabled = false
    )lua");
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    EXPECT_EQ("true", game.Eval("IN.isVisible and IN.alpha > 0 and IN.alpha < 1 and OUT.alpha < 1"))
        << "both fades start at once";
    game.RunFrames(12);
    EXPECT_EQ("0 0 1 true false", game.Results("return #A, #B, IN.alpha, IN.isVisible, OUT.isVisible"));
    EXPECT_TRUE(Contains(game.Eval("ERR"),
                         "/main.lua:12: Transition 2.0:  you have to pass a display object to a transition.to call."))
        << game.Eval("ERR");
    EXPECT_EQ("0.3 false", game.Results("return string.format('%.1f', KEPT.alpha), KEPT.isVisible"));
}

TEST(TimersInAGame, RunInTheZolvinPlayer)
{
    GameFolder folder;
    folder.Write("main.lua", R"(
        local fired = 0
        timer.performWithDelay(100, function(e) fired = e.count end, 3)
        local box = { x = 0 }
        transition.to(box, { x = 100, time = 500, onComplete = function() print(string.format("tween ended at x=%.17g", box.x)) end })
        Runtime:addEventListener("system", function(e)
            if e.type == "applicationExit" then print("timer fired " .. fired .. " times") end
        end)
    )");
    const RunResult run = RunZolvin("--headless --frames 40 " + folder.Path());
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tween ended at x=100\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("timer fired 3 times")) << run.output;
}

// Under --frames the clock stands still within a frame: a timer that its
// listener makes again with no delay fires once a frame, not again and
// again in the same frame, and the run ends.
TEST(TimersInAGame, ATimerMadeAgainWithoutDelayFiresOnceAFrameUnderFrames)
{
    GameFolder folder;
    folder.Write("main.lua", R"(
        local frames, firings, most, total = 0, {}, 0, 0
        Runtime:addEventListener("enterFrame", function() frames = frames + 1 end)
        local function again()
            local n = (firings[frames] or 0) + 1
            firings[frames], total = n, total + 1
            most = math.max(most, n)
            -- A runaway would never end the frame: it stops itself here,
            -- so that the run ends and tells.
            if n < 50 then timer.performWithDelay(0, again) end
        end
        timer.performWithDelay(0, again)
        Runtime:addEventListener("system", function(e)
            if e.type == "applicationExit" then
                print(string.format("fired %d times in %d frames, at most %d in one", total, frames, most))
            end
        end)
    )");
    const RunResult run = RunZolvin("--headless --frames 30 " + folder.Path());
    EXPECT_EQ(0, run.status) << run.output;
    int fired = 0, frames = 0, most = 0;
    const size_t at = run.output.find("fired ");
    ASSERT_NE(std::string::npos, at) << run.output;
    ASSERT_EQ(3, sscanf(run.output.c_str() + at, "fired %d times in %d frames, at most %d in one", &fired, &frames, &most))
        << run.output;
    EXPECT_EQ(30, frames);
    EXPECT_EQ(1, most) << run.output;
    EXPECT_GE(fired, frames - 1) << "once in every frame after the first: " << run.output;
}

} // namespace
