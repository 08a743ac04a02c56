// Listeners on display objects, as a game adds them to the proxy tables of
// engine objects: the dispatch rules, the listener storage kept raw on the
// table, the object's listener bits, and the physics listener counting
// shared by every object and Runtime.
#include "ProxyTestObject.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

using namespace KelTest;
using namespace Kel::Test;

namespace {

// Each test starts a headless game whose Lua globals a and b are the proxy tables of the two
// objects below.
class ObjectListeners : public ::testing::Test
{
protected:
    ObjectListeners()
    {
        game.Write("main.lua", "");
        // The stubs stand in for the platform's system.beginListener and system.endListener. Each
        // appends "begin name" or "end name" to the global sources, so the physics test can read
        // back, in order, which event sources were started and stopped.
        game.OnLuaLibrariesOpen(R"(
            -- What the platform is asked to start and stop.
            sources = {}
            system.beginListener = function(name) sources[#sources + 1] = "begin " .. name end
            system.endListener = function(name) sources[#sources + 1] = "end " .. name end
        )");
        game.Start();
        // objects[0] becomes the global a and objects[1] the global b.
        for (int i = 0; i < 2; ++i)
        {
            objects[i].Push(game.L());
            lua_setglobal(game.L(), i ? "b" : "a");
        }
    }

    HeadlessGame game;
    // Declared after game, so C++ destroys them first, while the state still exists; the
    // TestObject destructor clears the object pointer of each proxy.
    TestObject objects[2];
};

// Trace of the first dispatch. Function listeners run before table listeners, so table1, added
// first, runs last. first removes second before its turn and adds late, which this dispatch skips.
// once removes itself while running. The result is true because first returned true. In the second
// dispatch late runs right after first, which adds it again without making a second entry, and
// second stays gone. b has no listeners, so its dispatch gives false.
TEST_F(ObjectListeners, DispatchCallsEveryListenerInOrderAndToleratesChanges)
{
    game.Run(R"(
        local calls = {}
        local function log(s) calls[#calls + 1] = s end
        local late = function() log("late") end
        local second
        local table1 = { custom = function(self, e) log("t1 " .. e.value) return nil end }
        local once
        once = function() log("once") a:removeEventListener("custom", once) end
        local first = function(e)
            log("f1")
            a:removeEventListener("custom", second)   -- before its turn: skipped
            a:addEventListener("custom", late)         -- not called by this dispatch
            return true
        end
        second = function() log("second") end

        a:addEventListener("custom", table1)
        a:addEventListener("custom", first)
        a:addEventListener("custom", once)
        a:addEventListener("custom", second)

        expectEq(a:dispatchEvent{ name = "custom", value = 1 }, true, "result of the first dispatch")
        expectEq(table.concat(calls, " "), "f1 once t1 1", "first dispatch")
        calls = {}
        expectEq(a:dispatchEvent{ name = "custom", value = 2 }, true, "result of the second dispatch")
        expectEq(table.concat(calls, " "), "f1 late t1 2", "second dispatch")

        -- The storage is kept raw on the proxy table, never in the object.
        expectEq(type(rawget(a, "_functionListeners")), "table", "raw function storage")
        expectEq(type(rawget(a, "_tableListeners")), "table", "raw table storage")
        expectEq(b:dispatchEvent{ name = "custom" }, false, "another object")
    )");
}

// A listener may dispatch again, on the same object and event or on
// another: each dispatch walks its own listeners. A dispatch that a listener's error
// ends leaves the next one whole.
TEST_F(ObjectListeners, NestedAndInterruptedDispatchesEachCallTheirOwnListeners)
{
    // Trace: outer at level 1 dispatches level 2 on a, where outer does not nest again, then b's
    // four listeners; only then do fails and the table listener see level 1. At level 3 the error
    // in fails propagates out of dispatchEvent, so the table listener is never reached, and the
    // dispatch after it repeats the full first sequence.
    game.Run(R"(
        local calls = {}
        local function log(s) calls[#calls + 1] = s end
        local outer = function(e)
            log("outer " .. e.level)
            if e.level == 1 then
                a:dispatchEvent{ name = "custom", level = 2 }
                b:dispatchEvent{ name = "other" }
            end
        end
        for i = 1, 4 do
            b:addEventListener("other", function() log("b" .. i) end)
        end
        local fails = function(e)
            log("fails " .. e.level)
            if e.fail then error("boom") end
        end
        a:addEventListener("custom", outer)
        a:addEventListener("custom", fails)
        a:addEventListener("custom", { custom = function(self, e) log("table " .. e.level) end })

        a:dispatchEvent{ name = "custom", level = 1 }
        expectEq(table.concat(calls, " "), "outer 1 outer 2 fails 2 table 2 b1 b2 b3 b4 fails 1 table 1", "nested dispatch")

        calls = {}
        expectError("boom", function() a:dispatchEvent{ name = "custom", level = 3, fail = true } end)
        expectEq(table.concat(calls, " "), "outer 3 fails 3", "dispatch ended by an error")
        calls = {}
        a:dispatchEvent{ name = "custom", level = 1 }
        expectEq(table.concat(calls, " "), "outer 1 outer 2 fails 2 table 2 b1 b2 b3 b4 fails 1 table 1", "after the error")
    )");
}

TEST_F(ObjectListeners, TheObjectKnowsWhichEventsItHasListenersFor)
{
    game.Run(R"(
        F, G = function() end, function() end
        a:addEventListener("touch", F)
        a:addEventListener("touch", G)
        a:addEventListener("finalize", F)
        b:addEventListener("tap", F)
    )");
    // The bits come from SetHasListener in ProxyTestObject.cpp: touch 1, tap 2, sprite 4, mouse 8
    // and finalize 16. So a holds touch and finalize (17) and b holds tap (2).
    EXPECT_EQ(1u | 16u, objects[0].listenerMask);
    EXPECT_EQ(2u, objects[1].listenerMask);
    // With G still registered the test expects the touch bit to stay set; it is cleared only when
    // the event's last listener goes.
    game.Run("a:removeEventListener('touch', F)");
    EXPECT_EQ(1u | 16u, objects[0].listenerMask) << "one touch listener is left";
    // Removing G, the last touch listener, clears bit 1 and leaves finalize alone: 17 becomes 16.
    game.Run("a:removeEventListener('touch', G)");
    EXPECT_EQ(16u, objects[0].listenerMask);

    // The object itself as listener, when its field names the event.
    game.Run(R"(
        a.mouse = function(self, e) self.seen = e.name end
        a:addEventListener("mouse")
        a:dispatchEvent{ name = "mouse" }
        expectEq(rawget(a, "seen"), "mouse", "table listener defaulting to the object")
        expectError("addEventListener: listener cannot be nil: nil", function() b:addEventListener("key") end)
        -- Names that cannot key a list, refused at the caller's line.
        for _, c in ipairs{ { b, nil, 'nil' }, { Runtime, 0/0, 'nan' } } do
            local msg = expectError([[bad argument #1 to 'addEventListener' (event name expected, got ]] .. c[3] .. ')',
                function() c[1]:addEventListener(c[2], print) end)
            expectEq(msg:sub(1, 12), 'test.lua:10:', 'blamed on the calling line')
        end
    )");
    EXPECT_EQ(16u | 8u, objects[0].listenerMask);
}

// Trace: the begin for collision comes with the first listener, on a, and neither b nor Runtime
// adds another. The end waits until Runtime, the last of the three, removes its listener. For
// accelerometer, removing one of two Runtime listeners leaves it started, so sources ends with its
// begin alone.
TEST_F(ObjectListeners, PhysicsEventsAreStartedOnceForAllListeners)
{
    game.Run(R"(
        local f = function() end
        a:addEventListener("collision", f)
        b:addEventListener("collision", f)
        Runtime:addEventListener("collision", f)
        a:removeEventListener("collision", f)
        b:removeEventListener("collision", f)
        expectEq(table.concat(sources, ", "), "begin collision", "while Runtime still listens")
        Runtime:removeEventListener("collision", f)
        Runtime:addEventListener("accelerometer", f)
        Runtime:addEventListener("accelerometer", function() end)
        Runtime:removeEventListener("accelerometer", f)
        expectEq(table.concat(sources, ", "), "begin collision, end collision, begin accelerometer", "sources")
    )");
}

} // namespace
