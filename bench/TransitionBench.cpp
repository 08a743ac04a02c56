// One frame of the transition library with 10,000 running tweens, each
// animating three properties of a plain table: the per-frame cost a scene
// full of tweens adds. And cancelling tweens one by one, whose cost must not
// grow with the number running.
#include "tests/Support/LuaTestState.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TransitionFrame(benchmark::State& state)
{
    Kel::Test::LuaTestState lua;
    lua_pushinteger(lua.L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(lua.L, "COUNT");
    bool ok = lua.Run(R"lua(
        transition = require 'transition'
        local easing = require 'easing'
        fixture.setTime(0)
        objects = {}
        for i = 1, COUNT do
            local o = { x = 0, y = 0, alpha = 1 }
            objects[i] = o
            -- Without end, so every frame finds all of them running.
            transition.to(o, { x = 100, y = 50, alpha = 0, time = 1000 + i % 7, iterations = 0,
                               transition = easing.inOutQuad })
        end
    )lua");
    if (!ok)
    {
        state.SkipWithError(lua.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        if (!lua.Step(1000.0 / 60.0))
        {
            state.SkipWithError(lua.error.c_str());
            break;
        }
    }
    if (lua.Number("#transition._transitionTable") != static_cast<double>(state.range(0)))
    {
        state.SkipWithError("tweens were lost");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TransitionFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// Cancelling tweens one at a time through their handles, each with an
// onCancel callback: the cost of one must not grow with the number of
// tweens running. Making them and the frame that drops them are not timed.
void BM_TweensCancelledOneByOne(benchmark::State& state)
{
    Kel::Test::LuaTestState lua;
    lua_pushinteger(lua.L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(lua.L, "COUNT");
    bool ok = lua.Run(R"lua(
        transition = require 'transition'
        fixture.setTime(0)
        cancelled = 0
        function onCancel() cancelled = cancelled + 1 end
        objects = {}
        for i = 1, COUNT do
            objects[i] = { x = 0 }
        end
    )lua");
    for (auto _ : state)
    {
        state.PauseTiming();
        ok = ok && lua.Run(R"lua(
            cancelled = 0
            handles = {}
            for i = 1, COUNT do
                handles[i] = transition.to(objects[i], { x = 100, time = 1000, onCancel = onCancel })
            end
        )lua");
        lua_gc(lua.L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
        ok = ok && lua.Run("local cancel, handles = transition.cancel, handles for i = 1, COUNT do cancel(handles[i]) end");
        state.PauseTiming();
        ok = ok && lua.Step() && lua.Run(R"lua(
            if cancelled ~= COUNT then error('onCancel calls: ' .. cancelled) end
            if #transition._transitionTable ~= 0 then error('tweens left') end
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

BENCHMARK(BM_TweensCancelledOneByOne)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
