// The cost of one platform event reaching the game: the runtime's guarded
// delivery, the event table, the protected call and Runtime:dispatchEvent
// calling every listener, for 1, 10 and 100 function listeners; and the same
// with table listeners, which the dispatcher calls after a field lookup.
#include "Events/ResizeEvent.h"
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime.h"
#include "Core/String.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

void Dispatch(benchmark::State& state, const char* listener)
{
    Kel::Bench::BenchPlatform platform;
    Kel::Engine engine(platform);
    Kel::Runtime& runtime = engine.GetRuntime();
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    runtime.LoadApplication(Kel::Runtime::LoadParameters());
    lua_State* L = runtime.L();

    std::string chunk = "calls = 0 for i = 1, " + std::to_string(state.range(0)) + " do " +
                        "Runtime:addEventListener('resize', " + listener + ") end";
    if (0 != luaL_dostring(L, chunk.c_str()))
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    Kel::ResizeEvent event;
    for (auto _ : state)
    {
        runtime.DispatchEvent(event);
    }
    lua_getglobal(L, "calls");
    state.counters["calls"] = lua_tonumber(L, -1);
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DispatchToFunctionListeners(benchmark::State& state)
{
    Dispatch(state, "function(e) calls = calls + 1 end");
}

void BM_DispatchToTableListeners(benchmark::State& state)
{
    Dispatch(state, "{ resize = function(self, e) calls = calls + 1 end }");
}

} // namespace

BENCHMARK(BM_DispatchToFunctionListeners)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_DispatchToTableListeners)->Arg(1)->Arg(10)->Arg(100);
