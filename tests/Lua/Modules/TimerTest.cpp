// The timer library as a game uses it: performWithDelay, pause, resume and
// cancel, driven by enterFrame events of the test clock.
#include "LuaModuleTest.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Timer = LuaModuleTest;

using Firings = std::vector<std::pair<double, int>>; // (frame time, count)

struct TimerCase
{
    const char* id;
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
    double next = created + timerCase.delay;
    int left = timerCase.firings;
    int count = 1;
    for (double t : frames)
    {
        do
        {
            if (left == 0 || next > t)
            {
                break;
            }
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

class TimerModelTest : public LuaModuleTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TimerModelTest, FiringsMatchThePlannedTimes)
{
    const bool inFrame = GetParam();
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
        setup += std::string("handles.") + s.id + " = timer.performWithDelay(" + std::to_string(s.delay) +
                 ", listenerFor('" + s.id + "')" + s.extraArgs + ")\n";
    }
    ASSERT_LUA(setup.c_str());

    double now = 1000;
    for (double t : frames)
    {
        ASSERT_TRUE(lua.Step(t - now)) << lua.error;
        now = t;
    }

    for (const TimerCase& s : cases)
    {
        EXPECT_EQ(Model(s, 1000, frames, inFrame), Logged(lua, s.id)) << s.id;
    }
    ASSERT_LUA("expectEq(handles.tagOnly._tag, 'tagged', 'tag') expectEq(handles.twoTagged._tag, 'tagged', 'tag')\n"
               "expectEq(handles.single._tag, '', 'no tag') expectEq(handles.single._expired, true, 'expired')");
}

INSTANTIATE_TEST_SUITE_P(InFrameIterations, TimerModelTest, ::testing::Bool());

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
    ASSERT_FALSE(lua.Step(100));
    EXPECT_NE(std::string::npos, lua.error.find("boom"));
    ASSERT_TRUE(lua.Step(100)) << lua.error;
    ASSERT_TRUE(lua.Step(100)) << lua.error;
    ASSERT_LUA("expectEq(a, 3, 'the earlier timer keeps firing')  timer.cancelAll()");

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

} // namespace
