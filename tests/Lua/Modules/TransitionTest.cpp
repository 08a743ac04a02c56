// The transition libraries as a game uses them, on plain tables, driven by
// enterFrame events of the test clock.
#include "LuaModuleTest.h"

namespace {

// The first transition library, in a fresh state.
using TransitionV1 = LuaModuleTest;

// Fixture for the second library: each test gets a fresh Lua state from LuaModuleTest, with
// `transition` and `easing` loaded as globals and the test clock at 0. From that 0, each later
// `fixture.step(n)` moves the clock forward by n ms, so elapsed times can be read straight off the
// sum of the steps.
class TransitionTest : public LuaModuleTest
{
protected:
    // The base SetUp has to run first, because the chunk below runs in the state it prepares.
    void SetUp() override
    {
        LuaModuleTest::SetUp();
        // `listening()` asks Runtime whether the library table itself is an enterFrame listener.
        // Tests use it to check two things: the library subscribes while any tween is in its list,
        // and it unsubscribes once the list is empty. With the clock set to 0 here, a 1000 ms
        // tween stepped by 500 is exactly half way.
        ASSERT_LUA("transition = require 'transition'  easing = require 'easing'  fixture.setTime(0)\n"
                   "function listening() return Runtime:hasEventListener('enterFrame', transition) end");
    }
};

// Worked values for the default linear curve: with x going 0→100 and y going 10→20 over 1000 ms, a
// step of 500 gives 50 and 15. After 999 ms onComplete has not run; at 1000 ms the values are
// exact and it runs once. `delta` adds to the start value, so 5+10=15. `from` jumps to 10 and
// eases back to 3, which is 6.5 half way. With delta it jumps to 3+10=13.
TEST_F(TransitionTest, ToAndFromReachTheirValues)
{
    // The late-frame case steps 120 of 300 ms and compares against easing.outQuad for that elapsed
    // time. It then steps 1000 ms past the end, and the value must be 7.3 exactly, not a point on
    // the curve beyond the end. Keys the target lacks, and non-number values, are skipped while
    // the numeric key still tweens.
    ASSERT_LUA(R"lua(
        local obj = { x = 0, y = 10 }
        local completed = {}
        local t = transition.to(obj, { x = 100, y = 20, time = 1000, onComplete = function(o) completed[#completed + 1] = o end })
        expectEq(type(t), 'table', 'the tween handle')
        expectEq(listening(), true, 'listens while tweens run')
        fixture.step(500)
        expectEq(obj.x, 50, 'x at half time')
        expectEq(obj.y, 15, 'y at half time')
        fixture.step(499)
        expectEq(#completed, 0, 'not complete before the end')
        fixture.step(1)
        expectEq(obj.x, 100, 'exactly the target at the end')
        expectEq(obj.y, 20, 'exactly the target at the end')
        expectEq(#completed, 1, 'onComplete once')
        expectEq(completed[1], obj, 'onComplete gets the object')
        fixture.step(100)
        expectEq(#completed, 1, 'onComplete only once')
        expectEq(#transition._transitionTable, 0, 'the tween is removed')
        expectEq(listening(), false, 'stops listening when no tween is left')

        -- A late last frame still lands exactly on the target.
        local late = { x = 0 }
        transition.to(late, { x = 7.3, time = 300, transition = easing.outQuad })
        fixture.step(120)
        expectNear(late.x, easing.outQuad(120, 300, 0, 7.3), 1e-12, 'the given easing')
        fixture.step(1000)
        expectEq(late.x, 7.3, 'exact target after a late frame')

        local d = { x = 5 }
        transition.to(d, { x = 10, delta = true, time = 100 })
        fixture.step(100)
        expectEq(d.x, 15, 'delta adds to the start value')

        local f = { x = 3 }
        transition.from(f, { x = 10, time = 100 })
        expectEq(f.x, 10, 'from sets the value at once')
        fixture.step(50)
        expectEq(f.x, 6.5, 'and animates back')
        fixture.step(50)
        expectEq(f.x, 3, 'to the old value')

        local g = { x = 3 }
        transition.from(g, { x = 10, delta = true, time = 100 })
        expectEq(g.x, 13, 'from with delta moves by the value at once')
        fixture.step(100)
        expectEq(g.x, 3, 'and comes back')

        -- Keys the target lacks, or that are not numbers, are left alone.
        local h = { x = 0, name = 'h', visible = true }
        transition.to(h, { x = 1, xx = 5, name = 'other', visible = false, time = 100 })
        fixture.step(50) fixture.step(50)
        expectEq(h.xx, nil, 'a misspelled key is ignored')
        expectEq(h.name, 'h', 'a string is not animated')
        expectEq(h.visible, true, 'a boolean is not animated')
        expectEq(h.x, 1, 'the numeric key still is')
    )lua");
}

// The delayed tween is due at 200 but the first frame at or after that comes at 210. It starts
// there and reads o.x as 50, the value the game set during the delay. Fifty ms later x is
// 50+(100-50)·50/100=75. Counting from the planned 200 would give 60 ms and 80, so the check pins
// elapsed time to the start frame.
TEST_F(TransitionTest, DelayStartsLaterAndReadsStartValuesThen)
{
    // Without a delay, onStart runs before `to` returns. A table listener is called with itself as
    // self and gets the target. The chained tween is created inside another tween's onComplete and
    // has a negative delay. It must be picked up by the same frame's pass, and 50 ms later it is
    // at 10·50/100=5.
    ASSERT_LUA(R"lua(
        local o = { x = 0 }
        local started = 0
        transition.to(o, { x = 100, time = 100, delay = 200, onStart = function(target)
            expectEq(target, o, 'onStart gets the object')
            started = started + 1
        end })
        expectEq(started, 0, 'onStart waits for the delay')
        o.x = 50
        fixture.step(150)
        expectEq(started, 0, 'still waiting')
        expectEq(o.x, 50, 'untouched during the delay')
        fixture.step(60)
        expectEq(started, 1, 'started at the first frame after the delay')
        expectEq(o.x, 50, 'starts from the value it had then')
        fixture.step(50)
        expectEq(o.x, 75, 'counts from the frame it started in')

        local calls = 0
        local listener = {}
        function listener:onStart(target) calls = calls + 1 self.target = target end
        local p = { x = 0 }
        transition.to(p, { x = 1, onStart = listener })
        expectEq(calls, 1, 'without a delay onStart runs inside to')
        expectEq(listener.target, p, 'a table listener is called as a method with the target')

        -- A tween made by a callback during a frame runs in that same frame.
        local chained = { x = 0 }
        local chainedStarted = false
        transition.to({ x = 0 }, { x = 1, time = 10, onComplete = function()
            transition.to(chained, { x = 10, time = 100, delay = -5, onStart = function() chainedStarted = true end })
        end })
        fixture.step(10)
        expectEq(chainedStarted, true, 'processed in the same frame')
        fixture.step(50)
        expectEq(chained.x, 5, 'and then runs')
    )lua");
}

// Three iterations of 100 ms: each half cycle is at 5, onRepeat fires after the first and the
// second run only, and onComplete fires once at 300 ms. Iterations 0 and -1 never end: after 50
// full cycles plus 30 ms, x is 10·30/100=3. Each such tween is cancelled so it leaves the list
// before the loop checks below.
TEST_F(TransitionTest, IterationsAndLoops)
{
    // Overwriting the handle's `iterations` after creation with nil, a string or NaN must behave
    // like a single run: complete at 100 ms, with no error in the frames. `loop` goes out and back
    // over its whole time, reaching 100 at 500 ms and 0 at 1000 ms, and then completes. For blink
    // with time 400, the checks expect alpha 0 after 100 ms and 1 after 200 ms, for three cycles.
    ASSERT_LUA(R"lua(
        local o = { x = 0 }
        local repeats, completes = 0, 0
        transition.to(o, { x = 10, time = 100, iterations = 3,
            onRepeat = function() repeats = repeats + 1 end,
            onComplete = function() completes = completes + 1 end })
        for i = 1, 2 do
            fixture.step(50)
            expectEq(o.x, 5, 'half way in cycle ' .. i)
            fixture.step(50)
        end
        expectEq(repeats, 2, 'two repeats')
        expectEq(completes, 0, 'not complete yet')
        fixture.step(100)
        expectEq(completes, 1, 'complete after three cycles')
        expectEq(repeats, 2, 'still two repeats')
        expectEq(o.x, 10, 'at the target')

        for _, n in ipairs{ 0, -1 } do
            local e = { x = 0 }
            local t = transition.to(e, { x = 10, time = 100, iterations = n })
            for i = 1, 50 do fixture.step(100) end
            fixture.step(30)
            expectEq(e.x, 3, 'iterations ' .. n .. ' repeat without end')
            transition.cancel(t)
        end

        -- The handle's iterations field set to no number counts as absent:
        -- one run, then done, and no error in the frames.
        for _, bad in ipairs{ 'nil', 'abc', 'nan' } do
            local e = { x = 0 }
            local t = transition.to(e, { x = 10, time = 100, iterations = 2 })
            t.iterations = ({ abc = 'abc', nan = 0/0 })[bad]
            fixture.step(150)
            expectEq(e.x, 10, 'one run with iterations ' .. bad)
            expectEq(t._completed, true, 'complete with iterations ' .. bad)
        end

        local l = { x = 0 }
        transition.loop(l, { x = 100, time = 1000 })
        fixture.step(250)
        expectEq(l.x, 50, 'loop: forward in the first half')
        fixture.step(250)
        expectEq(l.x, 100, 'loop: the finish value at half time')
        fixture.step(250)
        expectEq(l.x, 50, 'loop: back in the second half')
        fixture.step(250)
        expectEq(l.x, 0, 'loop: back at the start at the end')
        expectEq(#transition._transitionTable, 0, 'loop with one iteration completes')

        -- A blinking object is back at its start value at every cycle end,
        -- never showing the finish value there.
        local b = { alpha = 1 }
        local tween = transition.blink(b, { time = 400 })
        for cycle = 1, 3 do
            fixture.step(100)
            expectEq(b.alpha, 0, 'blink: transparent at half cycle')
            fixture.step(100)
            expectEq(b.alpha, 1, 'blink: opaque at the cycle end')
        end
        transition.cancel(tween)
    )lua");
}

// Worked timeline: x is 20 at 200 ms. The frames at 300 and 400 see the pause, and the frame at
// 500 runs after the resume, so x is (500−200)/10=30. A second pause covers the frame at 600 only,
// giving (700−300)/10=40 at 700. A pause and resume with no frame in between shifts nothing, so x
// is 50 at 800. Repeated pause or resume calls on the same state run the callback only once.
TEST_F(TransitionTest, PauseResumeCancelByHandleTagAndObject)
{
    // `pause` and `resume` take a tag, a handle or the target object. The second cancelled tween
    // `c` shares the target `o`. After the cancels, a frame must leave `o.x` unchanged, and both
    // tweens are gone from `_transitionTable` only after that frame, not at the cancel call
    // itself.
    ASSERT_LUA(R"lua(
        local o = { x = 0 }
        local pauses, resumes = 0, 0
        local t = transition.to(o, { x = 100, time = 1000, tag = 'hero',
            onPause = function() pauses = pauses + 1 end,
            onResume = function() resumes = resumes + 1 end })
        fixture.step(200)
        expectEq(o.x, 20, 'running')
        transition.pause('hero')
        transition.pause('hero')
        transition.pause(t)
        expectEq(pauses, 1, 'onPause once however often pause is called')
        fixture.step(100)
        fixture.step(100)
        expectEq(o.x, 20, 'paused')
        transition.resume('hero')
        transition.resume(t)
        expectEq(resumes, 1, 'onResume once')
        fixture.step(100)
        -- Paused from the frame at 300 to the frame at 500: 200 ms skipped.
        expectEq(o.x, 30, 'goes on where it stopped')

        transition.pause(o)
        expectEq(pauses, 2, 'a new pause calls onPause again')
        fixture.step(100)
        transition.resume(o)
        expectEq(resumes, 2, 'a new resumption calls onResume again')
        fixture.step(100)
        expectEq(o.x, 40, 'paused and resumed by object')

        transition.pause(t)
        transition.resume(t)
        fixture.step(100)
        expectEq(o.x, 50, 'resumed before any frame saw the pause: no shift')

        -- Each callback fires once per real pause or resumption, also when
        -- the tween has only one of the two, and never for a running tween.
        local onlyResume, onlyPause = 0, 0
        local r = transition.to({ x = 0 }, { x = 1, time = 1000, onResume = function() onlyResume = onlyResume + 1 end })
        local p = transition.to({ x = 0 }, { x = 1, time = 1000, onPause = function() onlyPause = onlyPause + 1 end })
        transition.resumeAll()
        expectEq(onlyResume, 0, 'resuming a running tween calls no onResume')
        for i = 1, 2 do
            transition.pause(r) transition.pause(p)
            fixture.step(10)
            transition.resume(r) transition.resume(p)
            fixture.step(10)
        end
        expectEq(onlyResume, 2, 'onResume for each resumption')
        expectEq(onlyPause, 2, 'onPause for each pause')
        transition.cancel(r) transition.cancel(p)

        local cancels = 0
        local c = transition.to(o, { x = 0, time = 1000, onCancel = function() cancels = cancels + 1 end })
        transition.cancel(t)
        transition.cancel(c)
        transition.cancel(c)
        expectEq(cancels, 1, 'onCancel once')
        local before = o.x
        fixture.step(100)
        expectEq(o.x, before, 'cancelled tweens no longer change their target')
        expectEq(#transition._transitionTable, 0, 'and leave at the next frame')
    )lua");
}

// Cancelling through a handle calls that tween's onCancel at once, once,
// as long as the tween is still in the library's list (also when it
// completed in this frame), and never for a tween that already left it;
// callbacks that cancel other tweens call theirs in the same order as a
// cancel by tag or of all.
TEST_F(TransitionTest, CancelByHandleCallsItsOwnOnCancel)
{
    // `tween` gives each tween a 100 ms default and an onCancel that logs its name. After the
    // first cancel, cancelling `a` again, cancelling by the empty tag and cancelAll all add
    // nothing. `selfCancelled` completes at 60 ms and cancels itself from its own onComplete while
    // still in the list, so its onCancel runs. `done` completed in an earlier frame, so cancelling
    // it later is silent. In the loop, b's onCancel cancels `d` (tag u) and then `c`, so each way
    // of cancelling logs b, d, c, e. `c` is never logged twice, even though the tag pass would
    // reach it too.
    ASSERT_LUA(R"lua(
        local calls = {}
        local function log(s) calls[#calls + 1] = s end
        local function tween(name, params)
            params.time = params.time or 100
            params.onCancel = params.onCancel or function() log('cancel ' .. name) end
            return transition.to({ x = 0 }, params)
        end

        local a = tween('a', { x = 1 })
        transition.cancel(a)
        log('returned')
        transition.cancel(a)
        transition.cancel('')
        transition.cancelAll()
        expectEq(table.concat(calls, ', '), 'cancel a, returned', 'once, before cancel returns')

        calls = {}
        local done = tween('done', { x = 1, time = 50 })
        local selfCancelled
        selfCancelled = tween('self', { x = 1, time = 50, onComplete = function()
            log('complete self')
            transition.cancel(selfCancelled)
        end })
        fixture.step(60)
        transition.cancel(done)
        expectEq(table.concat(calls, ', '), 'complete self, cancel self', 'completed earlier: no call')

        -- A callback that cancels another tween through its handle.
        for _, how in ipairs{ 'handle', 'tag', 'all' } do
            calls = {}
            local c, d
            local b = tween('b', { x = 1, tag = 't', onCancel = function()
                log('cancel b')
                transition.cancel(d)
                transition.cancel(c)
            end })
            c = tween('c', { x = 1, tag = 't' })
            d = tween('d', { x = 1, tag = 'u' })
            local e = tween('e', { x = 1, tag = 't' })
            if how == 'handle' then
                transition.cancel(b)
                transition.cancel(e)
            elseif how == 'tag' then
                transition.cancel('t')
            else
                transition.cancelAll()
            end
            expectEq(table.concat(calls, ', '), 'cancel b, cancel d, cancel c, cancel e', 'by ' .. how)
            fixture.step(10)
        end
        expectEq(#transition._transitionTable, 0, 'every cancelled tween left')
    )lua");
}

// `start()` cancels everything, including the scene tween that cancelAll skips. It then steps 1 ms
// so the cancelled tweens leave the list, resets the four x values and makes fresh 100 ms tweens.
// Because of this, each scenario begins from x 0 with no leftovers. The scene tween is marked by
// generatedBy 'composer', and cancelAll and pauseAll pass over it: s.x reaches 50+25=75 while `a`
// stays at 50.
TEST_F(TransitionTest, TagsAllAndSceneTweens)
{
    // `cancel('')` matches only untagged tweens. With ignoreEmptyReference set, `cancel()` with no
    // argument is a no-op. Without it, `cancel()` cancels every tween, scene one included here.
    ASSERT_LUA(R"lua(
        local a, b, c, s = { x = 0 }, { x = 0 }, { x = 0 }, { x = 0 }
        local scene
        local function start()
            transition.cancelAll()
            if scene then transition.cancel(scene) end
            fixture.step(1)
            for _, o in ipairs{ a, b, c, s } do o.x = 0 end
            transition.to(a, { x = 100, time = 100 })
            transition.to(b, { x = 100, time = 100, tag = 'b' })
            transition.to(c, { x = 100, time = 100, tag = 'c' })
            scene = transition.to(s, { x = 100, time = 100, generatedBy = 'composer' })
        end

        start()
        transition.cancel('')
        fixture.step(50)
        expectEq(a.x, 0, "cancel('') cancels the untagged tween")
        expectEq(b.x, 50, 'tagged tweens keep running')

        start()
        transition.pause('b')
        fixture.step(50)
        expectEq(b.x, 0, 'paused by tag')
        expectEq(c.x, 50, 'another tag runs on')

        start()
        transition.ignoreEmptyReference = true
        transition.cancel()
        fixture.step(50)
        expectEq(a.x, 50, 'cancel() with ignoreEmptyReference does nothing')
        transition.cancelAll()
        fixture.step(25)
        expectEq(a.x, 50, 'cancelAll always cancels')
        expectEq(s.x, 75, 'scene tweens keep running through cancelAll')
        transition.ignoreEmptyReference = false

        start()
        transition.pauseAll()
        fixture.step(50)
        expectEq(a.x + b.x + c.x, 0, 'pauseAll')
        expectEq(s.x, 50, 'scene tweens keep running through pauseAll')
        transition.resumeAll()
        fixture.step(50)
        expectEq(a.x, 50, 'resumeAll')

        start()
        transition.cancel()
        fixture.step(50)
        expectEq(a.x + b.x + c.x, 0, 'cancel() cancels everything')
    )lua");
}

// newSequence writes computed delays into the caller's own step tables. The first step gets 0, a
// withPrevious step shares the previous start, and any other step starts when the previous one
// ends. For the second list, 50+200 gives 250 for the second step, and 250+100+10 gives 360 for
// the third, since its own delay is added.
TEST_F(TransitionTest, Sequences)
{
    // The alpha step starts at 100 ms, so at 150 ms it is half done at 0.5, and at 200 ms it is 0.
    // Running an unknown sequence name must return quietly while debugEnabled is off.
    ASSERT_LUA(R"lua(
        local o = { x = 0, y = 0, alpha = 1 }
        local list = {
            { x = 100, time = 100 },
            { y = 50, time = 100, mode = 'withPrevious' },
            { alpha = 0, time = 100 },
        }
        transition.newSequence(o, { name = 'intro', transitions = list })
        expectEq(list[1].delay, 0, 'first delay')
        expectEq(list[2].delay, 0, 'withPrevious starts with the first')
        expectEq(list[3].delay, 100, 'the third after the first')

        transition.runSequence('intro')
        fixture.step(50)
        expectEq(o.x, 50, 'first runs')
        expectEq(o.y, 25, 'second runs with it')
        expectEq(o.alpha, 1, 'third waits')
        fixture.step(50)
        fixture.step(50)
        expectEq(o.alpha, 0.5, 'third runs after the first')
        fixture.step(50)
        expectEq(o.alpha, 0, 'sequence done')

        local delayed = { { x = 1, time = 200, delay = 50 }, { x = 2, time = 100 }, { x = 3, time = 100, delay = 10 } }
        transition.newSequence({}, { name = 'delays', transitions = delayed })
        expectEq(delayed[2].delay, 250, 'after the first, its delay included')
        expectEq(delayed[3].delay, 360, 'after the second, own delay added')

        transition.runSequence('no such sequence')
    )lua");
}

// With debugEnabled off, a missing target or params makes each call return nil and create nothing.
// With it on, each case must raise the listed message, and the expected text is checked exactly as
// listed. The last check requires the message to begin with 'test:', so the error is raised at the
// caller's line in the chunk, not inside the library.
TEST_F(TransitionTest, MisuseWithAndWithoutDebug)
{
    ASSERT_LUA(R"lua(
        local quiet = {
            function() return transition.to(nil, {}) end,
            function() return transition.to({}, nil) end,
            function() return transition.from(nil, {}) end,
            function() return transition.blink(nil) end,
            function() return transition.fadeOut(nil) end,
        }
        for i, f in ipairs(quiet) do
            expectEq(f(), nil, 'quiet misuse ' .. i)
        end
        transition.newSequence(nil, nil)
        transition.runSequence(nil)
        expectEq(#transition._transitionTable, 0, 'nothing created')

        transition.debugEnabled = true
        local P = 'Transition 2.0:  you have to pass '
        local cases = {
            { P .. 'a display object to a transition.to call.', transition.to, nil, {} },
            { P .. 'a params table to a transition.to call.', transition.to, {}, nil },
            { P .. 'a display object to a transition.from call.', transition.from, nil, {} },
            { P .. 'a params table to a transition.from call.', transition.from, {}, nil },
            { P .. 'a target object to a transition.createSequence call.', transition.newSequence, nil, {} },
            { P .. 'a params table to a transition.createSequence call.', transition.newSequence, {}, nil },
            { P .. 'a name in the params table to a transition.createSequence call.', transition.newSequence, {}, { transitions = {} } },
            { P .. 'a table of transitions in the params table to a transition.createSequence call.', transition.newSequence, {}, { name = 'n' } },
            { P .. 'a sequence name to a transition.runSequence call.', transition.runSequence },
            { 'Transition 2.0:  the sequence name passed to the transition.runSequence call does not exist.', transition.runSequence, 'nope' },
            { P .. 'a target object to a transition.blink call.', transition.blink },
            { P .. 'a target object to a transition.moveTo call.', transition.moveTo },
            { P .. 'a target object to a transition.moveBy call.', transition.moveBy },
            { P .. 'a target object to a transition.scaleTo call.', transition.scaleTo },
            { P .. 'a target object to a transition.scaleBy call.', transition.scaleBy },
            { P .. 'a target object to a transition.fadeIn call.', transition.fadeIn },
            { P .. 'a target object to a transition.fadeIn call.', transition.fadeOut },
        }
        for _, c in ipairs(cases) do
            expectError(c[1], c[2], c[3], c[4])
        end
        local msg = expectError('transition.to call', function() transition.to(nil, {}) end)
        expectEq(msg:sub(1, 5), 'test:', 'blamed on the calling line')
        transition.debugEnabled = false

        expectEq(#transition._transitionTable, 0, 'nothing created by misuse')
    )lua");
}

// Values a tween would fail on in every frame, or the library deep inside,
// are refused at the game's call, naming the function it called; nothing is
// made and the library goes on. Missing targets and params stay silent
// without debugEnabled, and callbacks that are no listener count as absent.
TEST_F(TransitionTest, BadValuesAreRefusedAtTheCallersLine)
{
    // Each refused call must name its function and argument, and must be blamed on the calling
    // line. Together they must leave no tween, no stored sequence 's', and `o.x` still 0. Lenient
    // paths stay: a nil target returns nil, an onComplete of 5 is stored as absent, and pause(42)
    // or cancel of a function raise nothing. Afterwards a normal tween still reaches 10, and
    // moveBy by 5 reaches 15.
    ASSERT_LUA(R"lua(
        local o, o2 = { x = 0, alpha = 1 }, { alpha = 0 }
        local cases = {
            { function() transition.to(5, { x = 1 }) end, "bad argument #1 to 'to' (table expected, got number)" },
            { function() transition.to(o, 'fast') end, "bad argument #2 to 'to' (table expected, got string)" },
            { function() transition.to(o, { x = 1, time = '100' }) end, "bad argument #2 to 'to' (field 'time': number expected, got string)" },
            { function() transition.to(o, { x = 1, time = 0/0 }) end, "bad argument #2 to 'to' (field 'time': finite number expected, got nan)" },
            { function() transition.to(o, { x = 1, delay = math.huge }) end, "bad argument #2 to 'to' (field 'delay': finite number expected, got inf)" },
            { function() transition.to(o, { x = 1, iterations = 0/0 }) end, "bad argument #2 to 'to' (field 'iterations': finite number expected, got nan)" },
            { function() transition.to(o, { x = 1, transition = 'linear' }) end, "bad argument #2 to 'to' (field 'transition': function expected, got string)" },
            { function() transition.from(o, { x = 1, time = {} }) end, "bad argument #2 to 'from' (field 'time': number expected, got table)" },
            { function() transition.from(o, 7) end, "bad argument #2 to 'from' (table expected, got number)" },
            { function() transition.moveTo(o, 'abc') end, "bad argument #2 to 'moveTo' (table expected, got string)" },
            { function() transition.moveBy(o, { x = 'abc' }) end, "bad argument #2 to 'moveBy' (field 'x': number expected, got string)" },
            { function() transition.scaleBy(true, {}) end, "bad argument #1 to 'scaleBy' (table expected, got boolean)" },
            { function() transition.fadeOut(o, { time = -1/0 }) end, "bad argument #2 to 'fadeOut' (field 'time': finite number expected, got -inf)" },
            { function() transition.blink(o, { delay = 0/0 }) end, "bad argument #2 to 'blink' (field 'delay': finite number expected, got nan)" },
            { function() transition.newSequence(o, { name = 's', transitions = 5 }) end, "bad argument #2 to 'newSequence' (field 'transitions': table expected, got number)" },
            { function() transition.newSequence(o, { name = 's', transitions = { 'x' } }) end, "bad argument #2 to 'newSequence' (field '1': table expected, got string)" },
            { function() transition.newSequence(o, { name = 's', transitions = { { time = 'x' } } }) end, "bad argument #2 to 'newSequence' (field 'time': number expected, got string)" },
            { function() transition.newSequence(o, { name = 0/0, transitions = {} }) end, "bad argument #2 to 'newSequence' (field 'name': table key expected, got nan)" },
            { function() transition.dissolve(o, 3) end, "bad argument #2 to 'dissolve' (table expected, got number)" },
            { function() transition.dissolve(o, o2, 'slow') end, "bad argument #3 to 'dissolve' (number expected, got string)" },
        }
        for _, c in ipairs(cases) do
            local msg = expectError(c[2], c[1])
            expectEq(msg:sub(1, 5), 'test:', 'blamed on the calling line: ' .. c[2])
        end
        expectEq(#transition._transitionTable, 0, 'nothing created by the refused calls')
        expectEq(transition._sequenceTable.s, nil, 'no sequence stored by the refused calls')
        expectEq(o.x, 0, 'the target is untouched')

        -- Lenient defaults stay: nothing to tween, and callbacks that are
        -- no listener.
        expectEq(transition.to(nil, { x = 1 }), nil, 'nil target')
        expectEq(transition.moveTo(nil), nil, 'nil target of a ready-made')
        local t = transition.to(o, { x = 10, time = 100, onComplete = 5 })
        expectEq(t._onComplete, nil, 'a callback that is no listener counts as absent')
        transition.pause(42)
        transition.cancel(function() end)

        -- The library works after all of the above.
        fixture.step(150)
        expectEq(o.x, 10, 'a good tween runs')
        local done = false
        transition.moveBy(o, { x = 5, time = 100, onComplete = function() done = true end })
        fixture.step(150)
        expectEq(o.x, 15, 'moveBy after refused ones')
        expectEq(done, true, 'its onComplete was called')
        expectEq(#transition._transitionTable, 0, 'the list is empty again')
    )lua");
}

// A NaN target with no delay fails inside `to` with an assertion and prints the error line, and no
// tween is kept. The delayed NaN tween passes the call and only reaches the check when it starts
// in a frame. The `other` tween runs alongside it.
TEST_F(TransitionTest, NaNTargetsAreRefused)
{
    ASSERT_LUA(R"lua(
        local o = { x = 0, y = 0 }
        expectError('assertion failed', transition.to, o, { x = 0/0 })
        expectEq(fixture.printed[#fixture.printed], 'ERROR: Invalid number argument provided. Attempt to set property x to NaN.', 'printed')
        expectEq(#transition._transitionTable, 0, 'nothing created')

        other = { y = 0 }
        transition.to(o, { x = 0/0, time = 100, delay = 10 })
        transition.to(other, { y = 100, time = 100 })
    )lua");
    // The first 50 ms frame starts the delayed NaN tween, which is due at 10 ms. Step then reports
    // failure and leaves the message in lua.error.
    ASSERT_FALSE(lua.Step(50));
    EXPECT_NE(std::string::npos, lua.error.find("assertion failed")) << lua.error;
    // The next frame, at 100 ms, must succeed: the failed tween is not tried again, and `other`
    // reaches its end.
    ASSERT_TRUE(lua.Step(50)) << lua.error;
    // `other` ran 0→100 over 100 ms, so the failed frame cost it nothing.
    ASSERT_LUA(R"lua(
        expectEq(other.y, 100, 'other tweens go on after the failed start, which is reported once')
    )lua");
}

// `a` completes at 100 ms and its onComplete raises. The test checks that the error surfaces in
// exactly one frame, that the completion is not run again, and that `b` keeps going.
TEST_F(TransitionTest, CallbackErrorsLoseNoTween)
{
    ASSERT_LUA(R"lua(
        a, b = { x = 0 }, { x = 0 }
        completions = 0
        transition.to(a, { x = 10, time = 100, onComplete = function()
            completions = completions + 1
            error('boom')
        end })
        transition.to(b, { x = 10, time = 200 })
    )lua");
    // At 50 ms nothing completes, so the frame succeeds.
    ASSERT_TRUE(lua.Step(50)) << lua.error;
    // At 100 ms `a` completes and its callback's 'boom' makes the frame fail.
    ASSERT_FALSE(lua.Step(50));
    EXPECT_NE(std::string::npos, lua.error.find("boom"));
    // The 150 ms frame must run cleanly; b.x is 10·150/200=7.5.
    ASSERT_TRUE(lua.Step(50)) << lua.error;
    ASSERT_LUA(R"lua(
        expectEq(completions, 1, 'the completion is not repeated')
        expectEq(b.x, 7.5, 'the other tween goes on')
    )lua");
    // At 200 ms `b` completes, and with the list empty the library stops listening to enterFrame.
    ASSERT_TRUE(lua.Step(50)) << lua.error;
    ASSERT_LUA("expectEq(b.x, 10, 'and completes')  expectEq(listening(), false, 'then the library is idle')");
}

// After 100 ms, moveBy gives 10+5=15 with y left at 20, and scaleBy adds to get 1+1=2 and
// 1−0.5=0.5. fadeIn reaches 1, while fadeOut's default 500 ms gives 0.5·(1−100/500)=0.4. dissolve
// with 200 ms and a 100 ms delay returns nothing. At 100 ms the source is at 1 and the destination
// at 0 and shown. At 200 ms both are at 0.5. At 300 ms the destination is opaque and the source
// hidden.
TEST_F(TransitionTest, ReadyMadeAnimationsAndDissolve)
{
    ASSERT_LUA(R"lua(
        local function object() return { x = 10, y = 20, xScale = 1, yScale = 1, alpha = 0.5, isVisible = true } end
        local o = {}
        for _, name in ipairs{ 'moveTo', 'moveBy', 'scaleTo', 'scaleBy', 'fadeIn', 'fadeOut' } do
            o[name] = object()
        end
        transition.moveTo(o.moveTo, { x = 0, y = 0, time = 100 })
        transition.moveBy(o.moveBy, { x = 5, time = 100 })
        transition.scaleTo(o.scaleTo, { xScale = 3, time = 100 })
        transition.scaleBy(o.scaleBy, { xScale = 1, yScale = -0.5, time = 100 })
        transition.fadeIn(o.fadeIn, { time = 100 })
        transition.fadeOut(o.fadeOut)
        fixture.step(100)
        expectEq(o.moveTo.x + o.moveTo.y, 0, 'moveTo')
        expectEq(o.moveBy.x, 15, 'moveBy x')
        expectEq(o.moveBy.y, 20, 'moveBy y unchanged')
        expectEq(o.scaleTo.xScale, 3, 'scaleTo')
        expectEq(o.scaleBy.xScale, 2, 'scaleBy x')
        expectEq(o.scaleBy.yScale, 0.5, 'scaleBy y')
        expectEq(o.fadeIn.alpha, 1, 'fadeIn')
        expectNear(o.fadeOut.alpha, 0.4, 1e-12, 'fadeOut takes 500 ms by default')

        local src, dst = object(), object()
        dst.isVisible = false
        expectEq(transition.dissolve(src, dst, 200, 100), nil, 'dissolve returns nothing')
        fixture.step(100)
        expectEq(src.alpha, 1, 'source starts opaque')
        expectEq(dst.alpha, 0, 'destination starts transparent')
        expectEq(dst.isVisible, true, 'and visible')
        fixture.step(100)
        expectEq(src.alpha, 0.5, 'cross-fade half way')
        expectEq(dst.alpha, 0.5, 'cross-fade half way')
        fixture.step(100)
        expectEq(src.isVisible, false, 'the source is hidden at the end')
        expectEq(dst.alpha, 1, 'the destination is opaque')
    )lua");
}

// The tween runs 300 ms, the application is suspended, and the clock jumps to 5300 before the
// resume. One more step reaches 5400. The 5000 suspended ms are skipped, leaving 400 ms elapsed,
// so x is 40.
TEST_F(TransitionTest, SuspendedTimeDoesNotCount)
{
    ASSERT_LUA(R"lua(
        local o = { x = 0 }
        transition.to(o, { x = 100, time = 1000 })
        fixture.step(300)
        Runtime:dispatchEvent{ name = 'system', type = 'applicationSuspend' }
        fixture.setTime(5300)
        Runtime:dispatchEvent{ name = 'system', type = 'applicationResume' }
        fixture.step(100)
        expectEq(o.x, 40, 'the suspended span is skipped')
    )lua");
}

// The handle is the game's table: a start time it spoiled counts as the
// time it is found, in each of the library's own roads that read it (the
// frame, a delay, a repetition, a pause, the resumption of the
// application), and nothing fails there.
TEST_F(TransitionTest, AStartTimeTheGameSpoiledCountsFromWhenItIsFound)
{
    // Three ways of spoiling `_timeStart` (nil, a string, a table) are each applied to four
    // tweens: plain, delayed 50 ms, two iterations, and paused by tag. All run for 20 ms, the
    // 'held' ones are paused, and 20 more ms pass. Then every start time is overwritten before the
    // resume. The resume is the first path that reads the spoiled value.
    ASSERT_LUA(R"lua(
        spoilers = { function() return nil end, function() return 'soon' end, function() return {} end }
        objects, tweens = {}, {}
        for i = 1, #spoilers do
            objects[i] = { plain = { x = 0 }, delayed = { x = 0 }, repeated = { x = 0 }, paused = { x = 0 } }
            local o = objects[i]
            tweens[i] = {
                transition.to(o.plain, { x = 100, time = 100 }),
                transition.to(o.delayed, { x = 100, time = 100, delay = 50 }),
                transition.to(o.repeated, { x = 100, time = 100, iterations = 2 }),
                transition.to(o.paused, { x = 100, time = 100, tag = 'held' }),
            }
        end
        fixture.step(20)
        transition.pause('held')
        fixture.step(20)
        for i, spoil in ipairs(spoilers) do
            for _, t in ipairs(tweens[i]) do t._timeStart = spoil() end
        end
        transition.resume('held')
    )lua");
    // The frame at 50 ms is the first to find the spoiled start times. It must not fail, and it
    // restarts each cycle from that frame.
    ASSERT_TRUE(lua.Step(10)) << lua.error;
    // The start times are spoiled again between suspend and resume, so the application's resume
    // path is the one that meets them.
    ASSERT_LUA(R"lua(
        for i = 1, #spoilers do
            local o = objects[i]
            expectEq(o.plain.x, 0, 'the cycle starts again in the frame that finds it')
            expectEq(o.paused.x, 0, 'and so does the resumed one')
        end
        Runtime:dispatchEvent{ name = 'system', type = 'applicationSuspend' }
        for i, spoil in ipairs(spoilers) do
            for _, t in ipairs(tweens[i]) do t._timeStart = spoil() end
        end
        Runtime:dispatchEvent{ name = 'system', type = 'applicationResume' }
    )lua");
    // The clock stood at 50 ms at the resume, so the frame at 100 ms gives the plain tween 50 of
    // 100 ms, which is x 50.
    ASSERT_TRUE(lua.Step(50)) << lua.error;
    ASSERT_LUA(R"lua(
        for i = 1, #spoilers do
            expectEq(objects[i].plain.x, 50, 'counted from the resumption')
        end
    )lua");
    // Six more 50 ms frames bring the clock to 400 ms. Each step must succeed, including the
    // repeating tween's second run and the delayed one.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(lua.Step(50)) << lua.error;
    }
    // Every tween of every spoiling case ends exactly on 100, and the library then stops listening
    // to enterFrame.
    ASSERT_LUA(R"lua(
        for i = 1, #spoilers do
            for name, o in pairs(objects[i]) do expectEq(o.x, 100, name .. ' completes') end
        end
        expectEq(listening(), false, 'every tween ended')
    )lua");
}

// The first library uses the plain LuaModuleTest fixture, with no SetUp that loads `transition` or
// resets the clock. The chunk therefore sets the clock itself before timing anything.
TEST_F(TransitionV1, IsPreloadedUnderItsOwnName)
{
    // It must be found under 'transition-v1' but not 'transition_v1', and be a table separate from
    // `transition`. With delay 50, onStart runs at 50 ms. inQuad half way gives 100·0.5²=25. slide
    // moves by its values, so 1+10 and 2−2 sum to 11. Cancelling at 50 ms keeps x at 50, and no
    // enterFrame table listener remains.
    ASSERT_LUA(R"lua(
        expectError("module 'transition_v1' not found", require, 'transition_v1')
        local v1 = require 'transition-v1'
        expectEq(v1 == require 'transition', false, 'a library of its own')
        for _, name in ipairs{ 'to', 'from', 'cancel', 'dissolve', 'slide' } do
            expectEq(type(v1[name]), 'function', name)
        end

        fixture.setTime(0)
        local o = { x = 0, y = 0 }
        local events = {}
        v1.to(o, { x = 100, time = 100, delay = 50, transition = require('easing').inQuad,
            onStart = function(t) events[#events + 1] = 'start' end,
            onComplete = function(t) events[#events + 1] = 'complete' end })
        fixture.step(50)
        expectEq(table.concat(events, ','), 'start', 'onStart after the delay')
        fixture.step(50)
        expectEq(o.x, 25, 'eased value at half time')
        fixture.step(50)
        expectEq(o.x, 100, 'exact target')
        expectEq(table.concat(events, ','), 'start,complete', 'onComplete')

        local f = { x = 5 }
        v1.from(f, { x = 0, time = 100 })
        expectEq(f.x, 0, 'from sets at once')
        fixture.step(100)
        expectEq(f.x, 5, 'and comes back')

        local s = { x = 1, y = 2 }
        v1.slide(s, { x = 10, y = -2, time = 100 })
        fixture.step(100)
        expectEq(s.x + s.y, 11, 'slide moves by x and y')

        local c = { x = 0 }
        local t = v1.to(c, { x = 100, time = 100 })
        fixture.step(50)
        v1.cancel(t)
        fixture.step(50)
        expectEq(c.x, 50, 'cancel stops the tween')
        expectEq(Runtime._tableListeners.enterFrame, nil, 'no frame listener left')
    )lua");
}

} // namespace
