// The cost of one platform event reaching the game: the runtime's guarded
// delivery, the event table, the protected call and Runtime:dispatchEvent
// calling every listener, for 1, 10 and 100 function listeners; and the same
// with table listeners, which the dispatcher calls after a field lookup.
// Then a frame's enterFrame dispatch to thousands of listeners while one of
// them removes itself.
#include "Events/EnterFrameEvent.h"
#include "Events/ResizeEvent.h"
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"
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

// A runtime with an empty plain-files game loaded: what every benchmark
// here dispatches through.
class LoadedRuntime
{
public:
    LoadedRuntime() : fEngine(fPlatform)
    {
        Kel::Runtime& runtime = fEngine.GetRuntime();
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        runtime.LoadApplication(Kel::Runtime::LoadParameters());
    }
    Kel::Runtime& Get() { return fEngine.GetRuntime(); }

private:
    Kel::Bench::BenchPlatform fPlatform;
    Kel::Engine fEngine;
};

void Dispatch(benchmark::State& state, const char* listener)
{
    LoadedRuntime loaded;
    Kel::Runtime& runtime = loaded.Get();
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

namespace {

// One frame's enterFrame dispatch to range(0) function listeners, the first
// of which removes itself and adds itself back at the end, so that every
// frame one listener goes and the rest run after a removal. The frame's cost
// must grow with the listeners, not with their square.
void BM_EnterFrameWithOneListenerRemovingItself(benchmark::State& state)
{
    LoadedRuntime loaded;
    Kel::Runtime& runtime = loaded.Get();
    lua_State* L = runtime.L();

    lua_pushinteger(L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(L, "COUNT");
    // A table listener runs after every function listener: it passes the
    // turn on once the frame's listeners ran.
    if (0 != luaL_dostring(L, R"lua(
            calls, turn = 0, 1
            for i = 1, COUNT do
                local listener
                listener = function()
                    calls = calls + 1
                    if i == turn then
                        Runtime:removeEventListener("enterFrame", listener)
                        Runtime:addEventListener("enterFrame", listener)
                    end
                end
                Runtime:addEventListener("enterFrame", listener)
            end
            Runtime:addEventListener("enterFrame", { enterFrame = function() turn = turn % COUNT + 1 end })
        )lua"))
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    for (auto _ : state)
    {
        runtime.DispatchEvent(Kel::EnterFrameEvent::Instance());
    }
    lua_getglobal(L, "calls");
    const double calls = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (calls != static_cast<double>(state.iterations() * state.range(0)))
    {
        state.SkipWithError("a listener was skipped or called twice");
    }
    state.counters["listeners"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_EnterFrameWithOneListenerRemovingItself)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
