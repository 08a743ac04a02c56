// The frame profiler: nesting and reporting of profiles, names that outlive
// the text they were made from, and what a game reads back with
// display.getTimings after the engine ran frames.
#include "tests/Support/HeadlessGame.h"

#include "Runtime/Profiling.h"
#include "Display/Scene/Display.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

using namespace Kel::Test;
using Kel::Profiling;

namespace {

// The report of a profile as "name time name time ...", times shown as "0"
// for a first time of zero, "t" for a later time not below the one before,
// "false" for a nested profile's marker and "?" for anything else; listener
// addresses by the name LISTENERS gives them.
std::string Report(lua_State* L, const char* call)
{
    // The chunk is built around call, which must fill the local t and return how many entries it
    // holds. Entries alternate name and time, with names at odd positions. Example of the time
    // rule: times 0, false, 5 read "0 false t", because a false marker does not move last, so 5 is
    // compared with 0. When the global RAW is set, every entry is shown by tostring instead.
    const std::string code = std::string(R"lua(
        local t = {}
        local n = )lua") + call + R"lua(
        local parts = {}
        local last
        for i = 1, n do
            local v = t[i]
            if RAW then
                parts[i] = tostring(v)
            elseif i % 2 == 0 then
                if v == false then
                    parts[i] = "false"
                elseif type(v) ~= "number" or (last and v < last) then
                    parts[i] = "?"
                elseif not last then
                    parts[i] = v == 0 and "0" or "?"
                else
                    parts[i] = "t"
                end
                last = type(v) == "number" and v or last
            elseif type(v) == "userdata" then
                parts[i] = "@" .. (LISTENERS[tostring(v):match("0x%x+")] or "?")
            else
                parts[i] = tostring(v)
            end
        end
        return table.concat(parts, " ")
    )lua";
    const int top = lua_gettop(L);
    std::string result;
    // On a failed chunk the error message on top of the stack becomes the report, so the failing
    // expectation prints it.
    if (0 == luaL_dostring(L, code.c_str()))
    {
        result = lua_tostring(L, -1);
    }
    else
    {
        result = lua_tostring(L, -1);
    }
    // Restores the stack to its height on entry, dropping the string after it was copied into
    // result.
    lua_settop(L, top);
    return result;
}

std::string Timings(lua_State* L, const char* profile)
{
    return Report(L, (std::string("display.getTimings(t, \"") + profile + "\")").c_str());
}

// A Lua state with the profiling functions over a set of its own.
class ProfilingSet : public ::testing::Test
{
protected:
    // display is a fresh table holding only the profiling functions bound to set. LISTENERS starts
    // empty, so listener entries print as "@?" unless a test names their addresses.
    ProfilingSet() : set(nullptr), L(luaL_newstate())
    {
        luaL_openlibs(L);
        lua_newtable(L);
        Profiling::RegisterLuaFunctions(L, &set);
        lua_setglobal(L, "display");
        lua_newtable(L);
        lua_setglobal(L, "LISTENERS");
    }
    ~ProfilingSet() { lua_close(L); }

    Profiling set;
    lua_State* L;
};

TEST_F(ProfilingSet, NestedProfilesLeaveAMarkerInTheOuterOne)
{
    // Create gives a zero-based index, and GetProfile takes that same index. Begin takes it one
    // higher, as the last two checks show by refusing 0 and GetCount() + 1.
    const int a = set.Create("A") + 1;
    const int b = set.Create("B") + 1;
    Profiling::Profile* pa = set.Begin(a);
    ASSERT_NE(nullptr, pa);
    EXPECT_EQ(nullptr, set.Begin(a)) << "already active";
    set.AddEntry(pa, { "one", Profiling::kTextEntry });
    Profiling::Profile* pb = set.Begin(b);
    // The expected report of A holds no "not the top", so an entry for a profile that is not on
    // top is dropped.
    set.AddEntry(pa, { "not the top", Profiling::kTextEntry });
    set.AddEntry(pb, { "inner", Profiling::kTextEntry });
    set.End(pa); // not the top: nothing happens
    EXPECT_EQ(pb, set.GetTop());
    set.End(pb);
    set.AddEntry(pa, { "two", Profiling::kTextEntry });
    set.End(pa);
    EXPECT_EQ(nullptr, set.GetTop());

    // In A, the begin of B left B's name with false in place of a time, the nested marker. "two"
    // comes later than "one", so it reads t.
    EXPECT_EQ("one 0 B false two t", Timings(L, "A"));
    EXPECT_EQ("inner 0", Timings(L, "B"));
    EXPECT_EQ("", Timings(L, "update")) << "a profile that recorded nothing";
    EXPECT_EQ("", Timings(L, "no such profile"));
    EXPECT_EQ(nullptr, set.Begin(0));
    EXPECT_EQ(nullptr, set.Begin(set.GetCount() + 1));
}

TEST_F(ProfilingSet, ProfileNamesOutliveTheTextTheyWereMadeFrom)
{
    const int outer = set.Create("outer") + 1;
    // The strdup copy is overwritten and freed before the profile is used, so the expected report
    // can only come out if Create kept its own copy of the name.
    char* text = strdup("a name the caller frees");
    const int inner = set.Create(text) + 1;
    memset(text, 'x', strlen(text));
    free(text);

    set.Begin(outer);
    set.End(set.Begin(inner));
    set.End(set.GetProfile(outer - 1));
    EXPECT_EQ(set.GetProfile(inner - 1), set.Find("a name the caller frees"));
    EXPECT_EQ("a name the caller frees false", Timings(L, "outer"));

    // The same from Lua: a name made on the fly and dropped at once.
    ASSERT_EQ(0, luaL_dostring(L, R"lua(
        local index = display._allocateProfile(string.rep("tmp", 2) .. "-" .. 1)
        collectgarbage("collect")
        for i = 1, 2000 do local s = string.rep("z", i % 40) .. i end
        collectgarbage("collect")
        local h = display._beginProfile(2)         -- "render", an outer profile here
        display._endProfile(display._beginProfile(index))
        display._endProfile(h)
    )lua")) << lua_tostring(L, -1);
    // The Lua name is built by concatenation and left unreferenced at once. The two collections
    // and the 2000 throwaway strings give the collector the chance to reuse that memory before the
    // profile is reported.
    EXPECT_EQ("tmptmp-1 false", Timings(L, "render"));
}

TEST_F(ProfilingSet, ListenerEntriesAreGroupedByKind)
{
    // Each listener's address, taken from its tostring, is mapped to its name in LISTENERS, which
    // Report uses to print userdata entries.
    ASSERT_EQ(0, luaL_dostring(L, R"lua(
        local f1, f2, t1 = function() end, function() end, {}
        for name, v in pairs{ f1 = f1, f2 = f2, t1 = t1 } do
            LISTENERS[tostring(v):match("0x%x+")] = name
        end
        local index = display._allocateProfile("custom (event)")
        local h = display._beginProfile(index)
        for _, l in ipairs{ f1, f2, t1, 5 } do      -- 5 is logged and left out
            display._addProfileEntry(h, l)
        end
        display._endProfile(h)
        display._addProfileEntry(h, f1)              -- no longer active: nothing
        assert(display._beginProfile(1000) == nil)
    )lua")) << lua_tostring(L, -1);
    // f1 and f2 sit under a functionListeners marker and t1 under tableListeners. The 5 is absent,
    // and the f1 added after End left nothing.
    EXPECT_EQ("@functionListeners false @f1 0 @f2 t @tableListeners false @t1 t", Timings(L, "custom (event)"));
}

TEST_F(ProfilingSet, SumsAreReportedUntilReset)
{
    // The sum is made with its name only, not with set, yet getSums through the functions bound to
    // set reports it.
    Profiling::Sum sum("physics step");
    sum.Add(Kel::LinuxPlatform::UnitsForNanoseconds(2000000));
    ASSERT_EQ(0, luaL_dostring(L, "RAW = true"));
    // With RAW set, Report prints values with tostring: 2,000,000 nanoseconds come back as 2000, a
    // thousandth, followed by 1 for the single Add.
    EXPECT_EQ("physics step 2000 1", Report(L, "display.getSums(t)"));
    Profiling::ResetSums();
    EXPECT_EQ("", Report(L, "display.getSums(t)"));
}

// The engine's own profiles and the per-event ones, after real frames.
TEST(FrameProfiling, AGameReadsTheLastFramesTimings)
{
    HeadlessGame game;
    game.Write("main.lua", R"lua(
        LISTENERS = {}
        local t1 = { enterFrame = function() end }
        local f1, f2 = function() end, function() end
        Runtime:addEventListener("enterFrame", f1)
        Runtime:addEventListener("enterFrame", t1)
        Runtime:addEventListener("enterFrame", f2)
        for name, v in pairs{ f1 = f1, f2 = f2, t1 = t1 } do
            LISTENERS[tostring(v):match("0x%x+")] = name
        end
        -- The runtime's frame recorder is the first enterFrame listener.
        LISTENERS[tostring(Runtime._functionListeners.enterFrame[1]):match("0x%x+")] = "recorder"
    )lua");
    game.Start();
    // Two frames run before the timings are read, so the report shows a finished frame.
    game.RunFrames(2);
    lua_State* L = game.L();
    EXPECT_EQ("Display::Update Begin 0 Run sprite player t Queue updatables t Prepare for frame event t enterFrame (event) false FrameEvent t LateUpdate t "
              "Display::Update End t", Timings(L, "update"));
    // A skipped frame still collects.
    EXPECT_EQ("Display::Render Begin 0 Scene: Collect t Display::Render End t", Timings(L, "render"));
    // The recorder is listed first because it was the first enterFrame listener. t1 sits under
    // tableListeners although it was added between f1 and f2.
    EXPECT_EQ("@functionListeners false @recorder 0 @f1 t @f2 t @tableListeners false @t1 t",
              Timings(L, "enterFrame (event)"));

    // A listener that raises cuts its dispatch short; the profile still
    // ends, and the next frames report in full.
    game.Run(R"lua(
        local failing
        failing = function() Runtime:removeEventListener("enterFrame", failing) error("boom") end
        Runtime:addEventListener("enterFrame", failing)
    )lua");
    // failing removes itself before raising, so it runs in this frame only, and the update report
    // that follows must match a normal frame.
    game.RunFrames(1);
    EXPECT_EQ(nullptr, game.Runtime().GetDisplay().GetProfiling().GetTop());
    EXPECT_EQ("Display::Update Begin 0 Run sprite player t Queue updatables t Prepare for frame event t enterFrame (event) false FrameEvent t LateUpdate t "
              "Display::Update End t", Timings(L, "update")) << "the cut-short profile ended inside the update";
    // No failing listener is left, so the per-event profile lists the usual listeners again.
    game.RunFrames(1);
    EXPECT_EQ("Display::Update Begin 0 Run sprite player t Queue updatables t Prepare for frame event t enterFrame (event) false FrameEvent t LateUpdate t "
              "Display::Update End t", Timings(L, "update"));
    EXPECT_EQ("@functionListeners false @recorder 0 @f1 t @f2 t @tableListeners false @t1 t",
              Timings(L, "enterFrame (event)"));
}

} // namespace
