// Making and firing many timers: the cost per timer must not grow with the
// number of timers waiting (insertion and firing are logarithmic at most).
// Likewise cancelling or resuming one of many paused timers.
#include "tests/Support/LuaTestState.h"

#include <benchmark/benchmark.h>

namespace {

// Makes COUNT timers, their delays spread over two seconds, either growing
// with the count as a game spawns them or in random order (the same sequence
// every run), and fires them by 60 Hz frames until none waits.
bool MakeAndFire(Kel::Test::LuaTestState& lua, double count)
{
    bool ok = lua.Run(R"lua(
        fired = 0
        local performWithDelay = timer.performWithDelay
        if RANDOM then
            local x = 12345
            for i = 1, COUNT do
                x = (x * 16807) % 2147483647
                performWithDelay(1 + x % 2000, onTimer)
            end
        else
            for i = 1, COUNT do
                performWithDelay(1 + (i * 2000) / COUNT, onTimer)
            end
        end
    )lua");
    while (ok && lua.Number("fired") < count)
    {
        ok = lua.Step(1000.0 / 60.0);
    }
    return ok;
}

// range(0) timers; range(1) = 1 makes them with delays in random order.
void BM_TimersMadeAndFired(benchmark::State& state)
{
    Kel::Test::LuaTestState lua;
    const double count = static_cast<double>(state.range(0));
    lua_pushinteger(lua.L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(lua.L, "COUNT");
    lua_pushboolean(lua.L, state.range(1) != 0);
    lua_setglobal(lua.L, "RANDOM");
    // One round before timing, and a full collection before every round:
    // the small counts run many rounds in memory the process already has,
    // and a single round of a million would otherwise also time the first
    // touch of every page it takes.
    bool ok = lua.Run(R"lua(
        timer = require 'timer'
        fired = 0
        function onTimer() fired = fired + 1 end
        fixture.setTime(0)
    )lua") && MakeAndFire(lua, count);
    for (auto _ : state)
    {
        state.PauseTiming();
        lua_gc(lua.L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
        if (!ok || !(ok = MakeAndFire(lua, count)))
        {
            break;
        }
    }
    if (!ok)
    {
        state.SkipWithError(lua.error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TimersMadeAndFired)
    ->ArgNames({"count", "random"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Cancelling or resuming paused timers one at a time, in the order they were
// paused, as a game leaving a pause menu does: the cost of one must not grow
// with the number of timers paused. range(0) paused timers; range(1) = 0
// cancels them, 1 resumes them. Making, pausing and clearing them afterwards
// are not timed.
void BM_PausedTimersOneByOne(benchmark::State& state)
{
    Kel::Test::LuaTestState lua;
    lua_pushinteger(lua.L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(lua.L, "COUNT");
    bool ok = lua.Run(state.range(1) ? "timer = require 'timer' act = timer.resume fixture.setTime(0)"
                                     : "timer = require 'timer' act = timer.cancel fixture.setTime(0)");
    for (auto _ : state)
    {
        state.PauseTiming();
        ok = ok && lua.Run(R"lua(
            handles = {}
            local performWithDelay, pause = timer.performWithDelay, timer.pause
            for i = 1, COUNT do
                handles[i] = performWithDelay(1 + i % 2000, print)
                pause(handles[i])
            end
        )lua");
        lua_gc(lua.L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
        ok = ok && lua.Run("local act, handles = act, handles for i = 1, COUNT do act(handles[i]) end");
        state.PauseTiming();
        // Nothing may be left paused; resumed timers are cancelled and leave
        // at one long frame.
        ok = ok && lua.Run(R"lua(
            if #timer._pausedTimers ~= 0 then error('timers left paused') end
            timer.cancelAll()
            fixture.step(3000)
            if #timer._runlist ~= 0 then error('timers left waiting') end
        )lua");
        state.ResumeTiming();
        if (!ok)
        {
            break;
        }
    }
    if (!ok)
    {
        state.SkipWithError(lua.error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PausedTimersOneByOne)
    ->ArgNames({"count", "resume"})
    ->ArgsProduct({{1000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
