// Making and firing many timers: the cost per timer must not grow with the
// number of timers waiting (insertion and firing are logarithmic at most).
#include "tests/Support/LuaTestState.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TimersMadeAndFired(benchmark::State& state)
{
    Kel::Test::LuaTestState lua;
    lua_pushinteger(lua.L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(lua.L, "COUNT");
    bool ok = lua.Run(R"lua(
        timer = require 'timer'
        fired = 0
        function onTimer() fired = fired + 1 end
        fixture.setTime(0)
    )lua");
    if (!ok)
    {
        state.SkipWithError(lua.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        // Delays spread over two seconds, growing with the count as a game
        // spawns them, fired by 60 Hz frames until none waits.
        ok = lua.Run(R"lua(
            fired = 0
            local performWithDelay = timer.performWithDelay
            for i = 1, COUNT do
                performWithDelay(1 + (i * 2000) / COUNT, onTimer)
            end
        )lua");
        while (ok && lua.Number("fired") < static_cast<double>(state.range(0)))
        {
            ok = lua.Step(1000.0 / 60.0);
        }
        if (!ok)
        {
            state.SkipWithError(lua.error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TimersMadeAndFired)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
