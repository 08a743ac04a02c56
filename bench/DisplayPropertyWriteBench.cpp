// One frame of a game that moves many display objects from Lua: for each
// object `o.x`, `o.y` and `o.rotation` are written through its proxy table
// (the property table's lookup, the setter, the record of the writing line
// that "_lastChange" reports). A second case moves them as a game does: it
// reads x, y and rotation through the proxy and two fields of its own (vx,
// vy) stored on the object, then writes x, y and rotation. Runs on a
// headless runtime without a renderer, so it measures the Lua side of the
// accesses and the invalidation they cause, not drawing.
//
// Counters: accesses per second, and LuaAllocs, the Lua allocations (new
// blocks and growth) per frame, which must stay 0: the per-frame access path
// allocates nothing.
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"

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
    for i = 1, count do
        local o = movers[i]
        o.vx, o.vy = i % 5 - 2, i % 3 - 1
    end
    function moveAndTurn()
        local movers = movers
        for i = 1, #movers do
            local o = movers[i]
            local x, y = o.x + o.vx, o.y + o.vy
            if x < 0 or x > 300 then o.vx = -o.vx end
            if y < 0 or y > 400 then o.vy = -o.vy end
            o.x, o.y = x, y
            o.rotation = o.rotation + 3
        end
    end
)lua";

bool CallFrame(lua_State* L, const char* function, int frame)
{
    lua_getglobal(L, function);
    lua_pushinteger(L, frame);
    if (0 != lua_pcall(L, 1, 0, 0))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Runs function once per iteration over count objects; accesses is the
// number of proxy accesses it makes per object.
void RunFrames(benchmark::State& state, const char* function, int accesses)
{
    const int count = int(state.range(0));
    Kel::Bench::BenchPlatform platform;
    Kel::Engine engine(platform);
    Kel::Runtime& runtime = engine.GetRuntime();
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
    if (0 != lua_pcall(L, 1, 0, 0) || !CallFrame(L, function, 0) || !CallFrame(L, function, 0))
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
        if (!CallFrame(L, function, frame++))
        {
            state.SkipWithError("the frame failed");
            break;
        }
    }
    lua_setallocf(L, counter.original, counter.originalData);

    state.SetItemsProcessed(state.iterations() * count * accesses);
    state.counters["LuaAllocs"] = benchmark::Counter(double(counter.allocations) / double(frame - 1));
}

void BM_LuaWritesXYRotationOnManyObjects(benchmark::State& state)
{
    RunFrames(state, "moveAll", 3);
}

void BM_LuaMovesAndTurnsManyObjects(benchmark::State& state)
{
    RunFrames(state, "moveAndTurn", 6);
}

} // namespace

BENCHMARK(BM_LuaWritesXYRotationOnManyObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaMovesAndTurnsManyObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);
