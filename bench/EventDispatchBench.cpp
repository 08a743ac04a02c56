// The cost of one platform event reaching the game: the runtime's guarded
// delivery, the event table, the protected call and Runtime:dispatchEvent
// calling every listener, for 1, 10 and 100 function listeners; and the same
// with table listeners, which the dispatcher calls after a field lookup.
#include "Events/ResizeEvent.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "Runtime.h"
#include "String.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

// Just enough platform for a runtime that loads a plain-files game and
// receives events: no timer, no alerts, the game in a temporary folder.
class BenchPlatform : public Kel::IPhoneAppPlatform
{
public:
    BenchPlatform() : Kel::IPhoneAppPlatform(nullptr, MakeFolder().c_str()), fFolder(GetBundle().BundlePath()) {}

    static std::string MakeFolder()
    {
        char path[] = "/tmp/kel-bench-XXXXXX";
        return mkdtemp(path) ? path : "/tmp";
    }
    ~BenchPlatform() override { rmdir(fFolder.c_str()); }

    Kel_Allocator* GetAllocator() const override { return nullptr; }
    Kel::PlatformTimer* CreateTimerWithCallback(Kel::MCallback&) const override { return nullptr; }
    void RaiseError(int, const char*) const override {}
    void PathForFile(const char* filename, int baseDir, unsigned flags, Kel::String& result) const override
    {
        std::string path = fFolder;
        if (filename)
        {
            path += "/";
            path += filename;
        }
        bool exists = (0 == access(path.c_str(), F_OK));
        result.Set((baseDir == kResourceDir || baseDir == kSystemResourceDir) && (!(flags & kTestFileExists) || exists)
                   ? path.c_str() : nullptr);
    }
    void BeginRuntime(const Kel::Runtime&) const override {}
    void EndRuntime(const Kel::Runtime&) const override {}
    void Suspend() const override {}
    void Resume() const override {}
    void RuntimeErrorNotification(const char*, const char*, const char*) const override {}
    uint64_t GetAbsoluteTime() const override { return 0; }

private:
    std::string fFolder;
};

void Dispatch(benchmark::State& state, const char* listener)
{
    BenchPlatform platform;
    Kel::Runtime runtime(platform);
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
