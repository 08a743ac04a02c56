// Runtime listeners as a game uses them: added, removed and dispatched from
// main.lua and from the engine's own deliveries.
#include "tests/Support/HeadlessGame.h"

#include "Events/KeyEvent.h"
#include "Events/ResizeEvent.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

using namespace Kel::Test;

namespace {

// Each test gets a fresh HeadlessGame. RunMain keeps only the "L:" entries, without their prefix,
// joined into one string.
class LuaListeners : public ::testing::Test
{
protected:
    // Runs main.lua (with the game's first frame) and returns the record.
    std::string RunMain(const std::string& main)
    {
        h.Write("main.lua", main);
        h.Start();
        Record steps;
        for (const std::string& s : h.Recorded())
        {
            if (s.compare(0, 2, "L:") == 0)
            {
                steps.push_back(s.substr(2));
            }
        }
        return Join(steps);
    }

    HeadlessGame h;
};

TEST_F(LuaListeners, FunctionListenersRunBeforeTableListenersAndAllRun)
{
    // Function listeners run first, in the order they were added, and table listeners run after
    // them. t2 is skipped because its custom field is not a function. The dispatch returns
    // "table-result", t1's value, even though f1 returned true. A dispatch that no listener hears
    // returns false.
    std::string r = RunMain(R"(
        local t1 = { custom = function(self, e) record("L:t1 " .. tostring(self.id) .. " " .. e.name) ; return "table-result" end, id = 1 }
        local t2 = { id = 2 }  -- field is not a function: skipped
        Runtime:addEventListener("custom", t1)
        Runtime:addEventListener("custom", function(e) record("L:f1 " .. e.value) return true end)
        Runtime:addEventListener("custom", t2)
        Runtime:addEventListener("custom", function(e) record("L:f2") end)
        local result = Runtime:dispatchEvent{ name = "custom", value = 7 }
        record("L:result " .. tostring(result))
        record("L:none " .. tostring(Runtime:dispatchEvent{ name = "nobodyListens" }))
    )");
    EXPECT_EQ("f1 7, f2, t1 1 custom, result table-result, none false", r);
}

TEST_F(LuaListeners, ChangesDuringADispatchApplyFromTheNextOne)
{
    // First dispatch: first removes second before its turn and adds late, which this dispatch does
    // not call; once removes itself after running. Second dispatch: only first and late remain.
    // first adds late again, and that new copy waits for the next dispatch, so late is called
    // once.
    std::string r = RunMain(R"(
        local late = function() record("L:late") end
        local second
        local first = function()
            record("L:first")
            Runtime:removeEventListener("custom", second)       -- before its turn: skipped
            Runtime:addEventListener("custom", late)            -- not called by this dispatch
        end
        second = function() record("L:second") end
        local once
        once = function()
            record("L:once")
            Runtime:removeEventListener("custom", once)         -- removing itself is safe
        end
        Runtime:addEventListener("custom", first)
        Runtime:addEventListener("custom", once)
        Runtime:addEventListener("custom", second)
        Runtime:dispatchEvent{ name = "custom" }
        record("L:--")
        Runtime:dispatchEvent{ name = "custom" }
    )");
    EXPECT_EQ("first, once, --, first, late", r);
}

TEST_F(LuaListeners, RegistrationBookkeeping)
{
    std::string r = RunMain(R"(
        local f = function() record("L:f") end
        Runtime:addEventListener("custom", f)
        Runtime:addEventListener("custom", f)        -- no duplicate check
        Runtime:dispatchEvent{ name = "custom" }
        record("L:" .. tostring(Runtime:hasEventListener("custom", f)))
        record("L:" .. tostring(Runtime:removeEventListener("custom", f)))
        record("L:" .. tostring(Runtime:removeEventListener("custom", f)))
        record("L:" .. tostring(Runtime:removeEventListener("custom", f)))
        record("L:" .. tostring(Runtime:hasEventListener("custom", f)))
        record("L:" .. tostring(Runtime:respondsToEvent("custom")))

        -- With no listener, an object whose field is set listens itself.
        local obj = system.newEventDispatcher()
        obj.tap = function(self, e) record("L:self " .. tostring(self == obj)) end
        obj:addEventListener("tap")
        obj:dispatchEvent{ name = "tap" }
        local ok, err = pcall(obj.addEventListener, obj, "touch")
        -- Raised at the game's line (the game's folder is a temporary one).
        record("L:" .. (tostring(err):gsub("^.*/main%.lua", "main.lua")))
        record("L:" .. tostring(Runtime:removeEventListener("custom", 42)) .. " " .. tostring(Runtime:hasEventListener("custom", 42)))
    )");
    EXPECT_EQ("f, f, true, true, true, nil, false, nil, self true, "
              "main.lua:18: addEventListener: listener cannot be nil: nil, nil false", r);
}

// Changes to the listeners during a dispatch, on each kind of dispatcher: a
// listener is called at its turn exactly when it is still registered then
// (also as a second copy, or after it was removed and added back), never
// when none of its copies is left; registrations of the same listener for
// another event or on another object stay apart.
TEST_F(LuaListeners, ADispatchCallsTheListenersStillRegisteredAtTheirTurn)
{
    h.Write("main.lua", "");
    h.Start();
    // Every case runs on each of the three dispatcher kinds with a new dispatcher and its own
    // event name, custom1, custom2 and so on. The calls from two dispatches are joined with "|"
    // between them. For "removed and added back", the first dispatch calls g at its old turn
    // ("first g last"). By the second dispatch g has moved to the end ("first last g"). Any
    // mismatches are collected, and expectEq reports them all at once.
    EXPECT_TRUE(h.Run(R"lua(
        local kinds = {
            Runtime = function() return Runtime end,
            newEventDispatcher = function() return system.newEventDispatcher() end,
            ["display object"] = function() return display.newRect(0, 0, 10, 10) end,
        }
        -- Each case gets the dispatcher d, a log function and a name for
        -- its event; it adds its listeners and returns what two dispatches
        -- must call.
        local cases = {
            { "a copy removed by itself; the other copy still runs", function(d, log, name)
                local f, removed
                f = function()
                    log("f")
                    if not removed then removed = d:removeEventListener(name, f) end
                end
                d:addEventListener(name, f)
                d:addEventListener(name, f)
                return "f f | f"
            end },
            { "both copies removed before their turn", function(d, log, name)
                local f = function() log("f") end
                d:addEventListener(name, function()
                    log("first")
                    d:removeEventListener(name, f)
                    d:removeEventListener(name, f)
                end)
                d:addEventListener(name, f)
                d:addEventListener(name, f)
                return "first | first"
            end },
            { "removed and added back before its turn", function(d, log, name)
                local g = function() log("g") end
                local once = true
                d:addEventListener(name, function()
                    log("first")
                    if once then
                        once = false
                        d:removeEventListener(name, g)
                        d:addEventListener(name, g)
                    end
                end)
                d:addEventListener(name, g)
                d:addEventListener(name, function() log("last") end)
                return "first g last | first last g"
            end },
            { "a table listener removed before its turn", function(d, log, name)
                local t = { [name] = function() log("t") end }
                d:addEventListener(name, function() log("f") d:removeEventListener(name, t) end)
                d:addEventListener(name, t)
                return "f | f"
            end },
            { "the same listener for another event", function(d, log, name)
                local f = function() log("f") end
                d:addEventListener(name, function() log("first") d:removeEventListener(name .. "Other", f) end)
                d:addEventListener(name, f)
                d:addEventListener(name .. "Other", f)
                return "first f | first f"
            end },
            { "the same listener on another object", function(d, log, name)
                local other = system.newEventDispatcher()
                local f = function() log("f") end
                other:addEventListener(name, f)
                d:addEventListener(name, function() log("first") other:removeEventListener(name, f) end)
                d:addEventListener(name, f)
                return "first f | first f"
            end },
            { "a listener that is not registered", function(d, log, name)
                local f = function() log("f") end
                local stranger = function() end
                d:addEventListener(name, function()
                    log(tostring(d:removeEventListener(name, stranger)) .. " " .. tostring(d:hasEventListener(name, stranger)))
                end)
                d:addEventListener(name, f)
                return "nil false f | nil false f"
            end },
        }
        local failures = {}
        for kind, make in pairs(kinds) do
            for i, c in ipairs(cases) do
                local d, calls = make(), {}
                local name = "custom" .. i
                local expected = c[2](d, function(s) calls[#calls + 1] = s end, name)
                d:dispatchEvent{ name = name }
                calls[#calls + 1] = "|"
                d:dispatchEvent{ name = name }
                local got = table.concat(calls, " ")
                if got ~= expected then
                    failures[#failures + 1] = kind .. ", " .. c[1] .. ": expected '" .. expected .. "', got '" .. got .. "'"
                end
            end
        end
        expectEq(table.concat(failures, "\n"), "", "dispatches")
    )lua"));
}

TEST_F(LuaListeners, EventSourcesAndCollisionKindsStartAndStopOnce)
{
    // The begin and end hooks fire only when the first accelerometer or collision listener is
    // added and when the last one is removed, so two listeners give one begin and one end. A
    // custom event starts nothing.
    std::string r = RunMain(R"(
        system.beginListener = function(name) record("L:begin " .. name) end
        system.endListener = function(name) record("L:end " .. name) end
        local a, b = function() end, function() end
        Runtime:addEventListener("accelerometer", a)
        Runtime:addEventListener("accelerometer", b)
        Runtime:removeEventListener("accelerometer", a)
        Runtime:removeEventListener("accelerometer", b)
        Runtime:addEventListener("collision", a)
        Runtime:addEventListener("collision", b)
        Runtime:removeEventListener("collision", a)
        Runtime:removeEventListener("collision", b)
        Runtime:addEventListener("custom", a)
        Runtime:removeEventListener("custom", a)
    )");
    EXPECT_EQ("begin accelerometer, end accelerometer, begin collision, end collision", r);
}

TEST_F(LuaListeners, EngineEventsReachRuntimeListeners)
{
    RunMain(R"(
        Runtime:addEventListener("enterFrame", function(e)
            record("L:frame " .. e.frame .. " id " .. Runtime:getFrameID())
        end)
        Runtime:addEventListener("resize", function(e) record("L:" .. e.name) end)
        Runtime:addEventListener("key", function(e) return e.keyName == "a" end)
    )");
    // main already ran frame 0. Two more frames give frames 1 and 2, and each frame's ID is its
    // number plus one.
    h.RunFrames(2);
    h.Runtime().DispatchEvent(Kel::ResizeEvent());
    Kel::KeyEvent a(nullptr, Kel::KeyEvent::kDown, "a", 0, false, false, false, false);
    Kel::KeyEvent b(nullptr, Kel::KeyEvent::kDown, "b", 0, false, false, false, false);
    // The key listener's return value becomes the event's result: true for "a" and false for "b".
    h.Runtime().DispatchEvent(a);
    h.Runtime().DispatchEvent(b);
    EXPECT_TRUE(a.GetResult());
    EXPECT_FALSE(b.GetResult());
    // After the engine's own deliveries, nothing may remain on the Lua stack.
    EXPECT_EQ(0, lua_gettop(h.Runtime().L()));

    Record steps;
    for (const std::string& s : h.Recorded())
    {
        if (s.compare(0, 2, "L:") == 0)
        {
            steps.push_back(s.substr(2));
        }
    }
    // main runs in the first frame's tasks, before that frame's update.
    EXPECT_EQ("frame 0 id 1, frame 1 id 2, frame 2 id 3, resize", Join(steps));
}

} // namespace
