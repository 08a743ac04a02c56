// What a plugin pays to reach Lua: a protected call of an empty Lua
// function through ZolvinLuaDoCall (which no longer changes signal
// dispositions around the call), and an event dispatched to a referenced
// function listener or table listener through ZolvinLuaDispatchEvent.
#include "ZolvinPlugin.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ZolvinLuaDoCall(benchmark::State& state)
{
    lua_State* L = ZolvinLuaNew(1);
    luaL_dostring(L, "function noop() end");
    for (auto _ : state)
    {
        lua_getglobal(L, "noop");
        benchmark::DoNotOptimize(ZolvinLuaDoCall(L, 0, 0));
    }
    ZolvinLuaDelete(L);
}
BENCHMARK(BM_ZolvinLuaDoCall);

void BM_ZolvinLuaDispatchEvent(benchmark::State& state)
{
    lua_State* L = ZolvinLuaNew(1);
    luaL_dostring(L, state.range(0) ? "return { tick = function( self, e ) return e.name end }"
                                    : "return function( e ) return e.name end");
    ZolvinLuaRef listener = ZolvinLuaNewRef(L, -1);
    lua_pop(L, 1);
    for (auto _ : state)
    {
        ZolvinLuaNewEvent(L, "tick");
        ZolvinLuaDispatchEvent(L, listener, 0);
    }
    ZolvinLuaDeleteRef(L, listener);
    ZolvinLuaDelete(L);
}
BENCHMARK(BM_ZolvinLuaDispatchEvent)->Arg(0)->Arg(1)->ArgName("table");

} // namespace
