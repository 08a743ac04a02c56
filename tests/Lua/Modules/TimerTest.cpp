// The timer library as a game uses it: performWithDelay, pause, resume and
// cancel, driven by enterFrame events of the test clock.
#include "LuaModuleTest.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Timer = LuaModuleTest;

using Firings = std::vector<std::pair<double, int>>; // (frame time, count)

// One timer of the parameterised test: how it is made and how many firings it has, which is all
// Model needs.
struct TimerCase
{
    // Used as a Lua field name in log and handles, so it must be a valid identifier.
    const char* id;
    // In milliseconds; passed to performWithDelay and added to the creation time by Model.
    double delay;
    const char* extraArgs; // what follows the listener in performWithDelay
    int firings;           // -1: without end
};

// Independent model: a timer is planned at created + k * delay; in a frame
// at time T it fires for every planned time <= T (all of them with in-frame
// iterations, else only the first) until its firings are used up.
Firings Model(const TimerCase& timerCase, double created, const std::vector<double>& frames, bool inFrame)
{
    Firings out;
    // The first planned time is one delay after creation, and later ones follow in fixed steps
    // rather than from the frame where the timer fired, so a late frame leaves the plan where it
    // was.
    double next = created + timerCase.delay;
    // left starts at -1 for endless timers and is decremented only while positive, so it never
    // reaches the 0 that stops firing.
    int left = timerCase.firings;
    // count is the event.count of the next firing and carries on across frames.
    int count = 1;
    for (double t : frames)
    {
        // The body runs at least once per frame, so without in-frame iterations a frame gives at
        // most one firing. Example with delay 100, made at 1000, frames 1101 and 1450: both modes
        // fire at 1101 for planned 1100. At 1450 the in-frame mode fires for 1200, 1300 and 1400,
        // while the other fires only for 1200 and stays behind.
        do
        {
            if (left == 0 || next > t)
            {
                break;
            }
            // The recorded time is the frame's, because event.time carries the frame time and not
            // the planned one.
            out.emplace_back(t, count++);
            next += timerCase.delay;
            if (left > 0)
            {
                --left;
            }
        } while (inFrame);
    }
    return out;
}

Firings Logged(Kel::Test::LuaTestState& lua, const char* id)
{
    Firings out;
    std::string n = std::string("#log.") + id;
    int count = static_cast<int>(lua.Number(n));
    for (int i = 1; i <= count; ++i)
    {
        std::string entry = std::string("log.") + id + "[" + std::to_string(i) + "]";
        out.emplace_back(lua.Number(entry + ".time"), static_cast<int>(lua.Number(entry + ".count")));
    }
    return out;
}

// The parameter sets timer.allowIterationsWithinFrame for the whole run.
class TimerModelTest : public LuaModuleTest, public ::testing::WithParamInterface<bool>
{
};

// All cases are made at 1000 by one script, stepped through the same irregular frames, and checked
// against Model with the current in-frame setting.
TEST_P(TimerModelTest, FiringsMatchThePlannedTimes)
{
    const bool inFrame = GetParam();
    // Counts of 0 and -1 both make endless timers. A string in third place is a tag and leaves one
    // firing, and when both are given the number comes first.
    const TimerCase cases[] = {
        { "single", 100, "", 1 },
        { "three", 100, ", 3", 3 },
        { "zeroForever", 70, ", 0", -1 },
        { "negativeForever", 45, ", -1", -1 },
        { "tagOnly", 250, ", 'tagged'", 1 },
        { "twoTagged", 120, ", 2, 'tagged'", 2 },
        { "five", 30, ", 5", 5 },
        { "countOne", 100, ", 1", 1 },
    };
    // Irregular frames, with a late one (1101 -> 1450) and a long gap.
    const std::vector<double> frames = { 1016, 1033, 1050, 1100, 1101, 1450, 1466, 1483, 1500, 1516, 1700,
                                         1716, 1733, 1750, 2000, 2016, 2033, 2050, 2066, 2083, 2100 };

    // The clock is set to 1000 before any timer is made, matching the creation time given to
    // Model. The listener checks each event against its handle and the clock, then logs the time
    // and count under its id.
    std::string setup = std::string("timer = require 'timer'\n") +
                        "timer.allowIterationsWithinFrame = " + (inFrame ? "true" : "false") + "\n" +
                        "fixture.setTime(1000)\n"
                        "log, handles = {}, {}\n"
                        "local function listenerFor(id)\n"
                        "  log[id] = {}\n"
                        "  return function(event)\n"
                        "    expectEq(event.name, 'timer', 'name')\n"
                        "    expectEq(event.source, handles[id], 'source')\n"
                        "    expectEq(event.time, system.getTimer(), 'time')\n"
                        "    table.insert(log[id], { time = event.time, count = event.count })\n"
                        "  end\n"
                        "end\n";
    for (const TimerCase& s : cases)
    {
        // std::to_string of a double prints six decimals, so 100 becomes "100.000000", which Lua
        // reads as 100. extraArgs is pasted right after the listener, which is why it starts with
        // a comma when it is not empty.
        setup += std::string("handles.") + s.id + " = timer.performWithDelay(" + std::to_string(s.delay) +
                 ", listenerFor('" + s.id + "')" + s.extraArgs + ")\n";
    }
    ASSERT_LUA(setup.c_str());

    // Frames are reached by stepping the difference from the previous frame time, so the first
    // step is 16 ms and the late frame from 1101 to 1450 is a single step of 349 ms.
    double now = 1000;
    for (double t : frames)
    {
        // A Lua error raised while stepping, for example in a listener, fails the test here with
        // lua.error.
        ASSERT_TRUE(lua.Step(t - now)) << lua.error;
        now = t;
    }

    for (const TimerCase& s : cases)
    {
        // Both sides are (time, count) pairs with whole-millisecond times, so comparing the
        // doubles exactly is sound.
        EXPECT_EQ(Model(s, 1000, frames, inFrame), Logged(lua, s.id)) << s.id;
    }
    // Untagged timers carry the empty tag, and a timer with one firing is marked expired after
    // that firing.
    ASSERT_LUA("expectEq(handles.tagOnly._tag, 'tagged', 'tag') expectEq(handles.twoTagged._tag, 'tagged', 'tag')\n"
               "expectEq(handles.single._tag, '', 'no tag') expectEq(handles.single._expired, true, 'expired')");
}

// Runs the model comparison once with in-frame iterations off and once with them on.
INSTANTIATE_TEST_SUITE_P(InFrameIterations, TimerModelTest, ::testing::Bool());

// An endless 100 ms timer first meets a frame at 1450, then frames at 1466 and 1482. Without
// in-frame iterations it fires once per frame, for planned 1100, 1200 and 1300, giving 1 and then
// 3. With them it fires for 1100 to 1400 in the late frame, and its next planned time, 1500, falls
// after 1482, giving 4 and 4.
TEST_F(Timer, LateFrameCatchesUpOncePerFrameOrWithinTheFrame)
{
    // Planned for 1100, 1200, ...; the first frame comes at 1450.
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local function run(inFrame)
            timer.allowIterationsWithinFrame = inFrame
            fixture.setTime(1000)
            local counts = {}
            local t = timer.performWithDelay(100, function(e) counts[#counts + 1] = e.count end, 0)
            fixture.step(450)
            local first = #counts
            fixture.step(16) fixture.step(16)
            timer.cancel(t)
            return first, #counts
        end
        local first, total = run(false)
        expectEq(first, 1, 'firings in the late frame')
        expectEq(total, 3, 'one firing in each following frame')
        first, total = run(true)
        expectEq(first, 4, 'planned times 1100..1400 fit into the late frame')
        expectEq(total, 4, 'caught up: nothing more is due at 1482')
    )lua");
}

// All three are due by 1200, so they fire in one frame: the earliest due first, then the two due
// at 1100, the one made later ahead of the one made first.
TEST_F(Timer, OrderWithinAFrame)
{
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local order = {}
        local function named(name) return function() order[#order + 1] = name end end
        fixture.setTime(1000)
        timer.performWithDelay(100, named('first created'))
        timer.performWithDelay(100, named('second created'))
        timer.performWithDelay(50, named('due earlier, created last'))
        fixture.step(200)
        expectEq(table.concat(order, ', '), 'due earlier, created last, second created, first created', 'order')
    )lua");
}

// Tables without a timer method and strings are refused with nil and schedule nothing. The timer
// library itself is the enterFrame listener on Runtime: it is added with the first scheduled timer
// and removed when none is left. A table listener is called as object:timer(event).
TEST_F(Timer, ListenersAndLifetime)
{
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        fixture.setTime(1000)
        expectEq(timer.performWithDelay(10, {}), nil, 'table without a timer function')
        expectEq(timer.performWithDelay(10, 'f'), nil, 'string listener')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'nothing scheduled')

        local seen
        local object = {}
        function object:timer(event) seen = { self = self, count = event.count } end
        timer.performWithDelay(10, object)
        expectEq(Runtime:hasEventListener('enterFrame', timer), true, 'listening')
        fixture.step(10)
        expectEq(seen.self, object, 'table listener called as a method')
        expectEq(seen.count, 1, 'count')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'stops listening after the last timer')
        expectEq(timer._nextTime, nil, '_nextTime')
    )lua");
}

// At 1130 the three-firing timer has fired once, at 1100, and plans 1200, so cancel answers 70 ms
// left and 2 firings left. The second timer, made at 2000 with 500 ms, is paused at 2200 with 300
// left; resumed at 3000, it keeps those 300 and fires at 3300. Repeated or expired pause and
// resume calls answer 0 and print a warning, which is the last entry in fixture.printed.
TEST_F(Timer, CancelPauseResumeReturnValues)
{
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local fired = 0
        fixture.setTime(1000)
        local t = timer.performWithDelay(100, function() fired = fired + 1 end, 3)
        fixture.step(100)
        expectEq(fired, 1, 'first firing')
        fixture.setTime(1130)
        local left, firings = timer.cancel(t)
        expectEq(left, 70, 'time left at cancel')
        expectEq(firings, 2, 'firings left at cancel')
        fixture.stepTo(1600)
        expectEq(fired, 1, 'a cancelled timer never fires')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'the cancelled timer left when due')

        fixture.setTime(2000)
        local firedAt
        local p = timer.performWithDelay(500, function(e) firedAt = e.time end)
        fixture.step(200)
        expectEq(timer.pause(p), 300, 'pause returns the time left')
        expectEq(timer.pause(p), 0, 'pausing again')
        expectEq(fixture.printed[#fixture.printed], 'WARNING: timer.pause( timerId ) ignored because timerId is already paused.', 'warning')
        fixture.stepTo(3000)
        expectEq(firedAt, nil, 'paused timers do not fire')
        expectEq(timer.resume(p), 300, 'resume returns the time left at the pause')
        expectEq(timer.resume(p), 0, 'resuming again')
        expectEq(fixture.printed[#fixture.printed], 'WARNING: timer.resume( timerId ) ignored because timerId was not paused.', 'warning')
        fixture.step(299)
        expectEq(firedAt, nil, 'not before 300 ms after the resumption')
        fixture.step(1)
        expectEq(firedAt, 3300, 'fires 300 ms after the resumption')
        expectEq(timer.pause(p), 0, 'pausing an expired timer')
        expectEq(fixture.printed[#fixture.printed], 'WARNING: timer.pause( timerId ) cannot pause a timerId that is already expired.', 'warning')
        expectEq(timer.resume(p), 0, 'resuming an expired timer')
        expectEq(fixture.printed[#fixture.printed], 'WARNING: timer.resume( timerId ) cannot resume a timerId that is already expired.', 'warning')
    )lua");
}

// Ids that are neither tables nor strings raise, and so do tables missing the timer's fields, each
// with a message located at the caller. A delay that is not a number raises a bad-argument error.
// The run at the end shows that pauseAll and resumeAll still work after those refusals and leave
// the paused list empty.
TEST_F(Timer, InvalidIdsRaiseInTheCaller)
{
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local cases = {
            { timer.cancel, 5, 'timer.cancel(): invalid timerId or tag (table or string expected, got number)' },
            { timer.pause, nil, 'timer.pause(): invalid timerId or tag (table or string expected, got nil)' },
            { timer.resume, true, 'timer.resume(): invalid timerId or tag (table or string expected, got boolean)' },
            -- Tables the library did not make: nothing is half paused.
            { timer.pause, {}, 'timer.pause(): invalid timerId or tag (timer expected, got table)' },
            { timer.cancel, { _time = 5 }, 'timer.cancel(): invalid timerId or tag (timer expected, got table)' },
        }
        for _, c in ipairs(cases) do
            local msg = expectError(c[3], function() c[1](c[2]) end)
            expectEq(msg:sub(1, 5), 'test:', 'blamed on the calling line')
        end
        expectError("bad argument #1 to 'performWithDelay' (number expected, got nil)", timer.performWithDelay, nil, print)
        expectError("bad argument #1 to 'performWithDelay' (number expected, got table)", timer.performWithDelay, {}, print)

        -- The refused calls changed nothing: pausing and resuming all still work.
        fixture.setTime(1000)
        local fired = 0
        timer.performWithDelay(100, function() fired = fired + 1 end)
        timer.pauseAll()
        timer.resumeAll()
        expectEq(#timer._pausedTimers, 0, 'nothing left paused')
        fixture.step(150)
        expectEq(fired, 1, 'the timer fired')
    )lua");
}

// Timers made without a tag carry the empty string, so cancel('') cancels only 'plain'. The two
// enemy timers are paused at 1000 with 100 ms left, so at 1150 only 'other' has fired. After
// resume('enemy') at 1150 they come due at 1250, which the next 100 ms step reaches. enemy2 was
// made with 2 firings, so cancelAll must stop its second firing and the count stays at 3.
TEST_F(Timer, TagsAndAll)
{
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local fired = {}
        local function named(name) return function() fired[#fired + 1] = name end end
        fixture.setTime(1000)
        timer.performWithDelay(100, named('plain'))
        timer.performWithDelay(100, named('enemy1'), 'enemy')
        timer.performWithDelay(100, named('enemy2'), 2, 'enemy')
        timer.performWithDelay(100, named('other'), 'other')

        expectEq(timer.pause('enemy'), nil, 'pause by tag returns nothing')
        expectEq(#timer._pausedTimers, 2, 'paused by tag')
        timer.cancel('')
        fixture.step(150)
        expectEq(table.concat(fired, ','), 'other', 'untagged cancelled, enemies paused')

        timer.resume('enemy')
        expectEq(#timer._pausedTimers, 0, 'resumed by tag')
        fixture.step(100)
        table.sort(fired)
        expectEq(table.concat(fired, ','), 'enemy1,enemy2,other', 'resumed timers fire after their time left')

        timer.pauseAll()
        expectEq(#timer._runlist, 0, 'pauseAll empties the run list')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'not listening while all are paused')
        timer.resumeAll()
        expectEq(#timer._pausedTimers, 0, 'resumeAll resumes every paused timer')
        timer.cancelAll()
        fixture.step(500)
        expectEq(#fired, 3, 'cancelAll')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'idle after cancelAll')
    )lua");
}

// Timers that would otherwise hang the frame, get lost or stay stuck in
// the paused list.
TEST_F(Timer, Robustness)
{
    ASSERT_LUA(R"lua(
        timer = require 'timer'
        fixture.setTime(1000)

        -- In-frame iterations with a delay that never advances: once per frame.
        timer.allowIterationsWithinFrame = true
        local n = 0
        local zero = timer.performWithDelay(0, function() n = n + 1 end, 0)
        local negative = timer.performWithDelay(-10, function() n = n + 1 end, 0)
        fixture.step(100)
        expectEq(n, 2, 'one firing each per frame')
        fixture.step(100)
        expectEq(n, 4, 'one firing each per frame')
        timer.cancel(zero) timer.cancel(negative)
        timer.allowIterationsWithinFrame = false

        -- A NaN delay is refused instead of blocking every later timer.
        expectError("bad argument #1 to 'performWithDelay' (finite number expected, got nan)", timer.performWithDelay, 0/0, print)

        -- A listener error loses none of the timers that fired before it.
        fixture.setTime(2000)
        a, b = 0, 0
        timer.performWithDelay(100, function() a = a + 1 end, 0)
        fixture.setTime(2001)
        timer.performWithDelay(100, function() b = b + 1 error('boom') end)
    )lua");
    // At 2101, timer a (due 2100) fires before b (due 2101), which raises, so the step fails with
    // boom. The steps to 2201 and 2301 fire a again, so a reaches 3 only if its rescheduling
    // survived b's error.
    ASSERT_FALSE(lua.Step(100));
    EXPECT_NE(std::string::npos, lua.error.find("boom"));
    ASSERT_TRUE(lua.Step(100)) << lua.error;
    ASSERT_TRUE(lua.Step(100)) << lua.error;
    // cancelAll clears a so that it does not fire during the next script.
    ASSERT_LUA("expectEq(a, 3, 'the earlier timer keeps firing')  timer.cancelAll()");

    // The self-pausing timer fires at 3100 and 3200 and pauses inside its second firing. Resumed
    // at 3500, it answers the 100 ms from 3200 to its next planned time, 3300, and fires at 3600
    // and 3700. The later lines check that a cancelled timer, whether only cancelled or paused
    // first, leaves no entry in _pausedTimers.
    ASSERT_LUA(R"lua(
        -- A timer that pauses itself resumes with the time left to its next firing.
        fixture.setTime(3000)
        local count = 0
        local t = timer.performWithDelay(100, function(e)
            count = count + 1
            if e.count == 2 then timer.pause(e.source) end
        end, 0)
        fixture.stepTo(3200)
        expectEq(count, 2, 'paused at its second firing')
        fixture.stepTo(3500)
        expectEq(count, 2, 'stays paused')
        expectEq(timer.resume(t), 100, 'time left to the next planned firing')
        fixture.stepTo(3599)
        expectEq(count, 2, 'not yet')
        fixture.stepTo(3600)
        expectEq(count, 3, 'fires 100 ms after the resumption')
        fixture.stepTo(3700)
        expectEq(count, 4, 'and goes on repeating')
        timer.cancel(t)
        expectEq(#timer._pausedTimers, 0, 'no paused timers')

        -- Cancelled timers never end up in the paused list.
        local keep = timer.performWithDelay(100, print, 0)
        local gone = timer.performWithDelay(100, print, 0)
        fixture.step(100)
        timer.cancel(gone)
        timer.pauseAll()
        expectEq(#timer._pausedTimers, 1, 'only the live timer is paused')
        timer.resumeAll()
        expectEq(#timer._pausedTimers, 0, 'resumeAll leaves nothing behind')
        timer.pause(keep)
        timer.cancel(keep)
        expectEq(#timer._pausedTimers, 0, 'cancelling a paused timer takes it out of the paused list')
    )lua");
}

// Thousands of timers with delays in random order, spread over many 64 ms
// spans and with many ties, some paused or cancelled while they wait: they
// fire in the order of their due times, the one made last first on a tie,
// and the paused ones after resumeAll in the order of their pausing.
TEST_F(Timer, ManyTimersInRandomOrderFireInOrder)
{
    // The delays come from a multiplicative congruential sequence, so every run uses the same 3000
    // values from 1 to 700; the products stay below 2^53, so Lua's doubles compute them exactly.
    // Every 7th timer is paused at time 0, and of the rest every 11th is cancelled. Paused timers
    // keep their whole delay, so after resumeAll at 800 they are due at 800 + delay. Their ties
    // sort with a < b because they were paused in increasing i, while the others sort with a > b
    // because the timer made last fires first.
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        fixture.setTime(0)
        local fired, due, handles = {}, {}, {}
        local x = 4321
        for i = 1, 3000 do
            x = (x * 16807) % 2147483647
            due[i] = 1 + x % 700
            handles[i] = timer.performWithDelay(due[i], function() fired[#fired + 1] = i end)
        end
        local expected, paused = {}, {}
        for i = 1, 3000 do
            if i % 7 == 0 then
                timer.pause(handles[i])
                paused[#paused + 1] = i
            elseif i % 11 == 0 then
                timer.cancel(handles[i])
            else
                expected[#expected + 1] = i
            end
        end
        table.sort(expected, function(a, b)
            if due[a] ~= due[b] then return due[a] < due[b] end
            return a > b
        end)
        fixture.stepTo(800)
        expectEq(table.concat(fired, ' '), table.concat(expected, ' '), 'firing order')

        fired = {}
        timer.resumeAll()
        table.sort(paused, function(a, b)
            if due[a] ~= due[b] then return due[a] < due[b] end
            return a < b
        end)
        fixture.stepTo(1600)
        expectEq(table.concat(fired, ' '), table.concat(paused, ' '), 'order after resumeAll')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'idle once all fired')
    )lua");
}

// A game cancels, pauses or resumes every timer by walking timer._runlist
// or timer._pausedTimers from the last element to the first: each walk
// reaches every timer, and _runlist holds them from the latest due to the
// next one, of timers due together the one that fires first standing later.
TEST_F(Timer, WalksOfTheListsReachEveryTimer)
{
    // With these delays made at 1000, _runlist runs from the 2000 ms timer (5) to the timers due
    // at 1010, and on a tie the one made later stands later: 5 8 1 3 7 10 6 2 4 9. The last, 9,
    // sets _nextTime to 1010. A walk from the end keeps lower indexes valid whether or not a call
    // takes its timer out. Pausing moves each timer into _pausedTimers in walk order. The paused
    // timers are resumed at 6000 with their full delays, so they return to the same order and fire
    // from the end of _runlist, the reverse of that order.
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        fixture.setTime(1000)
        local fired, ids = {}, {}
        local function idsOf(list)
            local out = {}
            for i, t in ipairs(list) do out[i] = ids[t] end
            return table.concat(out, ' ')
        end
        local function make(delays)
            fired = {}
            for i, d in ipairs(delays) do
                ids[timer.performWithDelay(d, function() fired[#fired + 1] = i end)] = i
            end
        end
        -- Spread over many 64 ms spans, with ties.
        local delays = { 500, 10, 300, 10, 2000, 70, 300, 900, 10, 130 }

        make(delays)
        expectEq(idsOf(timer._runlist), '5 8 1 3 7 10 6 2 4 9', '_runlist')
        expectEq(timer._nextTime, 1010, '_nextTime is the due time of the last')
        for i = #timer._runlist, 1, -1 do timer.cancel(timer._runlist[i]) end
        fixture.stepTo(3500)
        expectEq(#fired, 0, 'every timer cancelled')
        expectEq(Runtime:hasEventListener('enterFrame', timer), false, 'idle once they came due')

        make(delays)
        for i = #timer._runlist, 1, -1 do timer.pause(timer._runlist[i]) end
        expectEq(#timer._runlist, 0, 'every timer paused')
        expectEq(idsOf(timer._pausedTimers), '9 4 2 6 10 7 3 1 8 5', 'in the order of the walk')
        fixture.step(5000)
        expectEq(#fired, 0, 'paused timers wait')
        for i = #timer._pausedTimers, 1, -1 do timer.resume(timer._pausedTimers[i]) end
        expectEq(#timer._pausedTimers, 0, 'every timer resumed')
        expectEq(idsOf(timer._runlist), '5 8 1 3 7 10 6 2 4 9', 'back in their order')
        fixture.step(2000)
        expectEq(table.concat(fired, ' '), '9 4 2 6 10 7 3 1 8 5', 'firing order')

        -- Thousands, in random order: the walk cancels them all.
        local x, many = 777, {}
        for i = 1, 3000 do
            x = (x * 16807) % 2147483647
            many[i] = 1 + x % 5000
        end
        make(many)
        expectEq(#timer._runlist, 3000, 'every timer in _runlist')
        for i = #timer._runlist, 1, -1 do timer.cancel(timer._runlist[i]) end
        fixture.stepTo(20000)
        expectEq(#fired, 0, 'every timer cancelled')
    )lua");
}

// A timer made while the frame's timers fire is first due in the next
// frame, also when its due time is already reached: a listener that makes
// its own timer again without delay fires once a frame, on a clock that
// stands still or moves.
TEST_F(Timer, TimersMadeWhileFiringWaitForTheNextFrame)
{
    // The listener makes its successor in each of the five ways and stops after 100 firings, which
    // bounds a run in which a newly made timer fired within the same frame. With frames 0 ms or 16
    // ms apart, each frame must hold exactly one firing, giving '1 2 3 4 5'; cancelAll and one
    // more step clear the successor before the next case. In the second part the repeating timer
    // keeps its in-frame iterations although the flag is off when the frame runs, so the flag
    // counts at creation. At 2040 it fires for 2010, 2020 and 2030 around a (2015) and b (2020),
    // r2 ahead of b on their tie. The timer that a makes, due at 2015, waits for the 0 ms step.
    ASSERT_LUA(R"lua(
        local timer = require 'timer'
        local cases = {
            { 'made again with no delay', function(again) timer.performWithDelay(0, again) end },
            { 'made again with a negative delay', function(again) timer.performWithDelay(-50, again) end },
            { 'made again by tag', function(again) timer.performWithDelay(0, again, 'tagged') end },
            { 'resumed with nothing left', function(again)
                local t = timer.performWithDelay(0, again)
                timer.pause(t)
                timer.resume(t)
            end },
            { 'resumed by tag', function(again)
                timer.performWithDelay(0, again, 'held')
                timer.pause('held')
                timer.resume('held')
            end },
        }
        for _, c in ipairs(cases) do
            for _, step in ipairs{ 0, 16 } do
                fixture.setTime(1000)
                local firings, frames = {}, 0
                local function again(e)
                    firings[#firings + 1] = frames
                    if #firings < 100 then c[2](again) end
                end
                timer.performWithDelay(0, again)
                for i = 1, 5 do
                    frames = frames + 1
                    fixture.step(step)
                end
                local what = c[1] .. ', frames ' .. step .. ' ms apart'
                expectEq(table.concat(firings, ' '), '1 2 3 4 5', what)
                timer.cancelAll()
                fixture.step(step)
            end
        end

        -- In the same frame as before: timers due then that were waiting,
        -- and repeating timers with allowIterationsWithinFrame.
        fixture.setTime(2000)
        local order = {}
        timer.allowIterationsWithinFrame = true
        local repeating = timer.performWithDelay(10, function(e) order[#order + 1] = 'r' .. e.count end, 3)
        timer.allowIterationsWithinFrame = false
        timer.performWithDelay(15, function()
            order[#order + 1] = 'a'
            timer.performWithDelay(0, function() order[#order + 1] = 'made by a' end)
        end)
        timer.performWithDelay(20, function() order[#order + 1] = 'b' end)
        fixture.step(40)
        expectEq(table.concat(order, ' '), 'r1 a r2 b r3', 'one frame')
        fixture.step(0)
        expectEq(table.concat(order, ' '), 'r1 a r2 b r3 made by a', 'the next frame')
    )lua");
}

// A plain model of the library's rules: _runlist a sorted array, timers
// inserted before the first one due earlier, the paused list an array in the
// order of pausing, every call walking them as written. Besides the plain
// rules it does what the library does: a cancelled timer leaves the paused
// list, pausing all or by tag passes over cancelled timers, a repeating
// timer with allowIterationsWithinFrame and a delay of 0 or less fires once
// a frame, and a timer made while the frame's timers fire waits for the
// next frame.
const char kTimerModel[] = R"lua(
function newTimerModel()
    local M = { _runlist = {}, _pausedTimers = {}, allowIterationsWithinFrame = false }
    local reinsert, made = {}, {}
    local firing, frameTime = false, 0
    local now = system.getTimer

    local function indexOf(list, v)
        for i = 1, #list do
            if list[i] == v then return i end
        end
    end

    local function updateNextTime()
        local list = M._runlist
        if #list > 0 then
            if M._nextTime == nil then Runtime:addEventListener('enterFrame', M) end
            M._nextTime = list[#list]._time
        else
            M._nextTime = nil
            Runtime:removeEventListener('enterFrame', M)
        end
    end

    function M:_insert(t, time, inFrame)
        t._removed = nil
        if firing and not inFrame and time <= frameTime then
            made[#made + 1] = t
            return
        end
        local list = self._runlist
        local at = #list + 1
        for i = 1, #list do
            if list[i]._time < time then at = i break end
        end
        table.insert(list, at, t)
        updateNextTime()
    end

    function M._remove(t)
        local i = indexOf(M._runlist, t)
        if i then
            t._removed = true
            table.remove(M._runlist, i)
        else
            for k = 1, #reinsert do
                if reinsert[k][1] == t then
                    t._removed = true
                    table.remove(reinsert, k)
                    break
                end
            end
        end
        updateNextTime()
        return t
    end

    function M.performWithDelay(delay, listener, a3, a4)
        local iterations = type(a3) == 'number' and a3 or nil
        local tag = type(a3) == 'string' and a3 or type(a4) == 'string' and a4 or ''
        local time = now() + delay
        local t = { _listener = listener, _time = time }
        if iterations and iterations - 1 ~= 0 then
            t._delay, t._iterations = delay, iterations - 1
        end
        t._count, t._tag, t._inFrameIterations = 1, tag, M.allowIterationsWithinFrame
        M:_insert(t, time)
        return t
    end

    function M:enterFrame(event)
        reinsert = {}
        if #self._runlist == 0 then return end
        local timerEvent = { name = 'timer', time = event.time }
        firing, frameTime = true, event.time
        while self._nextTime and self._nextTime <= event.time do
            local list = self._runlist
            local e = self._remove(list[#list])
            if not (e._expired or e._cancelled or e._pauseTime) then
                local n = e._iterations
                timerEvent.source, timerEvent.count = e, e._count
                e._count = e._count + 1
                e._listener(timerEvent)
                if n == nil then
                    e._expired = true
                elseif n == 0 then
                    e._iterations, e._delay, e._expired = nil, nil, true
                else
                    if n > 0 then e._iterations = n - 1 end
                    e._time = e._time + e._delay
                    if e._inFrameIterations and e._delay > 0 then
                        self:_insert(e, e._time, true)
                    else
                        reinsert[#reinsert + 1] = { e, e._time }
                    end
                end
            end
        end
        firing = false
        local waiting = made
        made = {}
        for _, t in ipairs(waiting) do self:_insert(t, t._time) end
        for _, r in ipairs(reinsert) do self:_insert(r[1], r[2]) end
        reinsert = {}
    end

    local function candidates(withPaused)
        local out = {}
        for _, t in ipairs(M._runlist) do out[#out + 1] = t end
        if withPaused then
            for _, t in ipairs(M._pausedTimers) do out[#out + 1] = t end
        end
        for _, r in ipairs(reinsert) do out[#out + 1] = r[1] end
        return out
    end

    function M.cancel(x)
        if type(x) == 'table' then
            x._cancelled, x._expired = true, true
            local left = x._time - (x._pauseTime or now())
            local i = indexOf(M._pausedTimers, x)
            if i then table.remove(M._pausedTimers, i) end
            return left, (x._iterations or 0) + 1
        end
        local list = candidates(true)
        for i = #list, 1, -1 do
            if list[i]._tag == x then list[i]._cancelled, list[i]._expired = true, true end
        end
        local kept = {}
        for _, t in ipairs(M._pausedTimers) do
            if not t._expired then kept[#kept + 1] = t end
        end
        M._pausedTimers = kept
    end

    local function pauseOne(t)
        local paused = M._pausedTimers
        paused[#paused + 1] = t
        t._pauseTime = now()
        M._remove(t)
        return t._time - now()
    end

    function M.pause(x)
        if type(x) == 'table' then
            if x._expired or x._pauseTime then return 0 end
            return pauseOne(x)
        end
        local list = candidates(false)
        for i = #list, 1, -1 do
            local t = list[i]
            if (x == true or t._tag == x) and not t._expired and not t._pauseTime then pauseOne(t) end
        end
    end

    local function resumeOne(t)
        local left = t._time - t._pauseTime
        local time = now() + left
        t._time, t._pauseTime = time, nil
        table.remove(M._pausedTimers, indexOf(M._pausedTimers, t))
        if t._removed then M:_insert(t, time) end
        return left
    end

    function M.resume(x)
        if type(x) == 'table' then
            if x._expired or not x._pauseTime then return 0 end
            return resumeOne(x)
        end
        local list = { unpack(M._pausedTimers) }
        for i = #list, 1, -1 do
            local t = list[i]
            if not t._expired and t._pauseTime and (x == true or t._tag == x) then resumeOne(t) end
        end
    end

    function M.pauseAll() M.pause(true) end
    function M.resumeAll() M.resume(true) end
    function M.cancelAll()
        for _, t in ipairs(candidates(true)) do M.cancel(t) end
    end

    return M
end
)lua";

// Random scripts played on the library and on the model: timers made with
// every kind of count and tag, some of whose listeners make timers of their
// own; pausing, resuming and cancelling one timer, a tag or all, or every
// timer by walking the lists, or one picked from the middle of _runlist;
// frames that come at once, soon or late. After every step both hold the
// same timers in _runlist and _pausedTimers, in the same order, answer the
// same and have fired the same timers in the same order.
const char kTimerScript[] = R"lua(
local libs = { require 'timer', newTimerModel() }
local names = { 'library', 'model' }
local logs, handles, idOf = { {}, {} }, { {}, {} }, { {}, {} }
local ids = {}
local x = SEED
local function pick(n)
    x = (x * 16807) % 2147483647
    return x % n + 1
end
local function choose(list) return list[pick(#list)] end
for k = 1, 2 do libs[k].allowIterationsWithinFrame = IN_FRAME end
fixture.setTime(1000)

local make
local function listenerFor(k, id, spawn, depth)
    return function(e)
        local log = logs[k]
        log[#log + 1] = id .. ':' .. e.count .. '@' .. e.time
        if spawn and depth < 4 then
            make(k, id .. '.' .. e.count, spawn, nil, nil, spawn, depth + 1)
        end
    end
end
function make(k, id, delay, a3, a4, spawn, depth)
    local h = libs[k].performWithDelay(delay, listenerFor(k, id, spawn, depth or 0), a3, a4)
    handles[k][id], idOf[k][h] = h, id
    if k == 1 then ids[#ids + 1] = id end
end

local function show(k, list)
    local out = {}
    for i, t in ipairs(list) do out[i] = idOf[k][t] or '?' end
    return table.concat(out, ' ')
end
local function state(k)
    local lib = libs[k]
    return '_runlist: ' .. show(k, lib._runlist) .. '\n_pausedTimers: ' .. show(k, lib._pausedTimers) ..
        '\n_nextTime: ' .. tostring(lib._nextTime) ..
        '\nlistening: ' .. tostring(Runtime:hasEventListener('enterFrame', lib)) ..
        '\nfired: ' .. table.concat(logs[k], ' ')
end
local function answer(...)
    local out = {}
    for i = 1, select('#', ...) do out[i] = string.format('%.17g', (select(i, ...))) end
    return table.concat(out, ',')
end

local delays = { 0, 1, 16, 33, 50, 64, 100, 100, 128, 250, 700 }
local counts = { {}, { 1 }, { 2 }, { 3 }, { 0 }, { -1 }, { 'a' }, { 2, 'a' }, { 'b' }, { 0, 'b' } }
local frames = { 0, 1, 16, 17, 33, 100, 250 }
local tags = { 'a', 'b', '' }
local nextId = 0

for step = 1, STEPS do
    local r = pick(100)
    local what
    local answers = {}
    local function each(f)
        for k = 1, 2 do answers[k] = f(libs[k], k) or '' end
    end
    local function onTimer(f)
        local id = choose(ids)
        what = what .. ' ' .. id
        each(function(lib, k)
            local h = handles[k][id]
            if not h then error('the ' .. names[k] .. ' never made timer ' .. id) end
            return answer(f(lib, h))
        end)
    end
    if r <= 30 or #ids == 0 then
        nextId = nextId + 1
        local delay, count = choose(delays), choose(counts)
        local spawn = pick(5) == 1 and choose{ 0, 0, 5, 40 } or nil
        what = 'make ' .. nextId .. ' after ' .. delay
        each(function(lib, k) make(k, tostring(nextId), delay, count[1], count[2], spawn) end)
    elseif r <= 55 then
        local ms = choose(frames)
        what = 'frame after ' .. ms .. ' ms'
        fixture.step(ms)
    elseif r <= 63 then
        what = 'pause'
        onTimer(function(lib, h) return lib.pause(h) end)
    elseif r <= 71 then
        what = 'resume'
        onTimer(function(lib, h) return lib.resume(h) end)
    elseif r <= 77 then
        what = 'cancel'
        onTimer(function(lib, h) return lib.cancel(h) end)
    elseif r <= 86 then
        local tag, f = choose(tags), choose{ 'pause', 'resume', 'cancel' }
        what = f .. " '" .. tag .. "'"
        each(function(lib) lib[f](tag) end)
    elseif r <= 91 then
        local f = choose{ 'pauseAll', 'resumeAll', 'pauseAll', 'resumeAll', 'cancelAll' }
        what = f
        each(function(lib) lib[f]() end)
    elseif r <= 97 then
        local walk = choose{ { '_runlist', 'cancel' }, { '_runlist', 'pause' }, { '_pausedTimers', 'resume' } }
        what = 'walk ' .. walk[1] .. ' to ' .. walk[2]
        each(function(lib)
            for i = #lib[walk[1]], 1, -1 do lib[walk[2]](lib[walk[1]][i]) end
        end)
    else
        local n = #libs[1]._runlist
        local i = n > 0 and pick(n) or 0
        what = 'pause _runlist[' .. i .. ']'
        each(function(lib)
            local t = lib._runlist[i]
            if t then return answer(lib.pause(t)) end
        end)
    end
    local a, b = state(1), state(2)
    if a ~= b or answers[1] ~= answers[2] then
        error(string.format('step %d (%s):\nlibrary answered %s, model %s\n-- library:\n%s\n-- model:\n%s',
            step, what, tostring(answers[1]), tostring(answers[2]), a, b))
    end
end
FIRED = #logs[1]
)lua";

// For each seed and each in-frame mode, a new state runs the model and then the random script. The
// script raises at the first step where the library and the model differ, with both states in the
// message. Both are driven by the same fixture clock, and answers are printed with %.17g so that
// times compare exactly. FIRED, the number of logged firings, shows that the 800 steps really
// fired timers.
TEST(TimerScripts, TheLibraryDoesWhatThePlainRulesDo)
{
    for (int seed : { 11, 2024, 31337, 99991 })
    {
        for (bool inFrame : { false, true })
        {
            // A fresh state per run, so no timer, clock setting or global carries over between
            // seeds.
            Kel::Test::LuaTestState lua;
            ASSERT_EQ("", lua.error);
            // SEED, IN_FRAME and STEPS are globals the script reads when it starts.
            lua_pushinteger(lua.L, seed);
            lua_setglobal(lua.L, "SEED");
            lua_pushboolean(lua.L, inFrame);
            lua_setglobal(lua.L, "IN_FRAME");
            lua_pushinteger(lua.L, 800);
            lua_setglobal(lua.L, "STEPS");
            // The model runs first because it defines newTimerModel, which the script calls.
            ASSERT_TRUE(lua.Run(kTimerModel)) << lua.error;
            ASSERT_TRUE(lua.Run(kTimerScript)) << "seed " << seed << (inFrame ? ", in-frame iterations" : "") << "\n"
                                               << lua.error;
            EXPECT_GT(lua.Number("FIRED"), 100) << "the script fires timers";
        }
    }
}

// A repeating timer whose own listener cancels or pauses everything, or its
// own tag, stops there as when the listener names the timer itself: a game
// over that calls cancelAll, a wave that cancels its spawner's tag. Paused,
// it waits among the paused timers; paused and resumed at once, it goes on
// as a timer never touched does (once, not twice). Played by the player
// for 40 frames: the timer fires every 50 ms and the listener acts at the
// second firing; a second timer, made with it and never touched by name,
// fires beside it.
TEST(TimerInItsOwnListener, CancellingOrPausingAllOrItsTagStopsIt)
{
    using namespace Kel::Test;
    const struct
    {
        // Lua statements run inside the listener, where event is the timer event.
        const char* form;
        const char* state; // the lengths of _runlist and _pausedTimers at the end
        int last;          // the last firing; 0: as many as the untouched timer's
    } kCases[] = {
        { "timer.cancelAll()", "running 0 paused 0", 2 },
        { "timer.cancel( 'wave' )", "running 1 paused 0", 2 },
        { "timer.pause( 'wave' )", "running 1 paused 1", 2 },
        { "timer.pauseAll()", "running 0 paused 2", 2 },
        { "timer.cancel( event.source )", "running 1 paused 0", 2 },
        { "timer.pause( event.source )", "running 1 paused 1", 2 },
        { "timer.pauseAll() timer.resumeAll()", "running 2 paused 0", 0 },
        { "timer.pause( 'wave' ) timer.resume( 'wave' )", "running 2 paused 0", 0 },
    };
    for (const auto& c : kCases)
    {
        // Names the case in any failure within this iteration.
        SCOPED_TRACE(c.form);
        // A new game folder per case, so each run starts from its own main.lua.
        GameFolder game;
        game.Write("main.lua", std::string(R"(
            local last, untouched = 0, 0
            timer.performWithDelay( 50, function( event )
                last = event.count
                if event.count == 2 then
                    )") + c.form + R"(
                end
            end, 0, "wave" )
            -- Made in the same frame with the same delay: the same firings.
            timer.performWithDelay( 50, function( event ) untouched = event.count end, 0 )
            Runtime:addEventListener( "system", function( e )
                if e.type == "applicationExit" then
                    print( ( "LAST %d UNTOUCHED %d" ):format( last, untouched ) )
                    print( ( "STATE running %d paused %d" ):format( #timer._runlist, #timer._pausedTimers ) )
                end
            end )
        )");
        const RunResult run = RunZolvin("--headless --frames 40 " + game.Path());
        // The exit status is checked before parsing, so a failed run shows its whole output.
        ASSERT_EQ(0, run.status) << run.output;
        // -1 marks values that were not read.
        int last = -1, untouched = -1;
        const size_t at = run.output.find("LAST ");
        ASSERT_NE(std::string::npos, at) << run.output;
        // sscanf starts at "LAST " and must convert both numbers.
        ASSERT_EQ(2, sscanf(run.output.c_str() + at, "LAST %d UNTOUCHED %d", &last, &untouched)) << run.output;
        // Cases that stop the timer check that its last firing was the second. The
        // pause-and-resume cases instead require it to match the untouched timer, which must have
        // fired more than 10 times, so a doubled or a lost firing shows up as a difference.
        if (c.last)
        {
            EXPECT_EQ(c.last, last) << run.output;
        }
        else
        {
            EXPECT_GT(untouched, 10) << run.output;
            EXPECT_EQ(untouched, last) << run.output;
        }
        // The trailing newline makes the state line match as a whole, so 'paused 1' cannot match
        // 'paused 10'.
        EXPECT_NE(std::string::npos, run.output.find(std::string("STATE ") + c.state + "\n")) << run.output;
    }
}

} // namespace
