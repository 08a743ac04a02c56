// One frame of a game that moves many display objects from Lua: for each
// object `o.x`, `o.y` and `o.rotation` are written through its proxy table
// (the property table's lookup, the setter, the record of the writing line
// that "_lastChange" reports). Runs on a headless runtime without a
// renderer, so it measures the Lua side of the writes and the invalidation
// they cause, not drawing.
//
// Counters: writes per second, and LuaAllocs, the Lua allocations (new
// blocks and growth) per frame, which must stay 0: the per-frame write path
// allocates nothing.
#include "BenchPlatform.h"
#include "Runtime.h"

#include <benchmark/benchmark.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

struct AllocationCount
{
    lua_Alloc original = nullptr;
    void* originalData = nullptr;
    int64_t allocations = 0;

    static void* Count(void* ud, void* ptr, size_t osize, size_t nsize)
    {
        AllocationCount* self = static_cast<AllocationCount*>(ud);
        if (nsize > osize)
        {
            ++self->allocations;
        }
        return self->original(self->originalData, ptr, osize, nsize);
    }
};

const char kScene[] = R"lua(
    local count = ...
    movers = {}
    for i = 1, count do
        movers[i] = display.newRect(i % 300, i % 400, 8, 8)
    end
    function moveAll(frame)
        local movers = movers
        for i = 1, #movers do
            local o = movers[i]
            o.x = frame + i
            o.y = frame - i
            o.rotation = frame
        end
    end
)lua";

bool CallMoveAll(lua_State* L, int frame)
{
    lua_getglobal(L, "moveAll");
    lua_pushinteger(L, frame);
    if (0 != lua_pcall(L, 1, 0, 0))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void BM_LuaWritesXYRotationOnManyObjects(benchmark::State& state)
{
    const int count = int(state.range(0));
    Kel::Bench::BenchPlatform platform;
    Kel::Runtime runtime(platform);
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    runtime.LoadApplication(Kel::Runtime::LoadParameters());
    lua_State* L = runtime.L();
    if (!L || 0 != luaL_loadbuffer(L, kScene, sizeof(kScene) - 1, "=scene"))
    {
        state.SkipWithError("no Lua state");
        return;
    }
    lua_pushinteger(L, count);
    // Two frames first: the collector may still be sweeping what building
    // the scene left, shrinking the stacks that the next calls grow again.
    if (0 != lua_pcall(L, 1, 0, 0) || !CallMoveAll(L, 0) || !CallMoveAll(L, 0))
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }

    AllocationCount counter;
    counter.original = lua_getallocf(L, &counter.originalData);
    lua_setallocf(L, AllocationCount::Count, &counter);
    int frame = 1;
    for (auto _ : state)
    {
        if (!CallMoveAll(L, frame++))
        {
            state.SkipWithError("moveAll failed");
            break;
        }
    }
    lua_setallocf(L, counter.original, counter.originalData);

    state.SetItemsProcessed(state.iterations() * count * 3);
    state.counters["LuaAllocs"] = benchmark::Counter(double(counter.allocations) / double(frame - 1));
}

} // namespace

BENCHMARK(BM_LuaWritesXYRotationOnManyObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);
