// What a game pays for its settings and hashes, through the Lua libraries:
// system.getPreference of a stored number, system.setPreferences of one
// value (a durable transaction: its cost is mostly the disk's flush), and
// crypto.digest of 1 MiB with SHA-256. Recorded, not gated.
#include "BenchPlatform.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ftw.h>
#include <memory>
#include <string>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

// Called by nftw for each entry under the data folder; a nonzero result from remove stops the
// walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// A runtime whose game keeps its user data in a temporary folder, and the
// function that the chunk returns, ready to be called.
class LuaCallBench
{
public:
    explicit LuaCallBench(const char* chunk)
    {
        // mkdtemp fills in the Xs of this local array, so its path is copied into fData before the
        // array goes out of scope; on failure fData stays empty.
        char folder[] = "/tmp/kel-bench-data-XXXXXX";
        fData = mkdtemp(folder) ? folder : "";
        // Remembers whether the variable existed and its value, so the destructor can restore it
        // or unset it.
        const char* saved = getenv("XDG_DATA_HOME");
        fHadData = saved != nullptr;
        fSavedData = saved ? saved : "";
        // Set before the platform and engine are built, so that the runtime created below sees the
        // temporary folder.
        setenv("XDG_DATA_HOME", fData.c_str(), 1);
        fPlatform.reset(new Kel::Bench::BenchPlatform());
        fEngine.reset(new Kel::Engine(*fPlatform));
        fRuntime = &fEngine->GetRuntime();
        fRuntime->SetProperty(Kel::Runtime::kIsPlainFiles, true);
        fRuntime->LoadApplication(Kel::Runtime::LoadParameters());
        lua_State* L = fRuntime->L();
        // luaL_dostring leaves the chunk's returned function on the stack, and luaL_ref pops it
        // into the registry. On failure the error message is on top of the stack, and fError
        // copies it.
        fOk = 0 == luaL_dostring(L, chunk);
        fError = fOk ? "" : lua_tostring(L, -1);
        fFunction = fOk ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF;
    }

    ~LuaCallBench()
    {
        // The engine goes before the platform it was built on. The environment is restored and the
        // folder removed only after both are gone.
        fEngine.reset();
        fRuntime = nullptr;
        fPlatform.reset();
        fHadData ? setenv("XDG_DATA_HOME", fSavedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        if (!fData.empty())
        {
            // FTW_DEPTH visits a folder's contents before the folder, so remove finds folders
            // already empty; FTW_PHYS does not follow symbolic links.
            nftw(fData.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }

    bool Ok(benchmark::State& state) const
    {
        if (!fOk)
        {
            state.SkipWithError(fError.c_str());
        }
        return fOk;
    }

    void Call()
    {
        lua_State* L = fRuntime->L();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fFunction);
        // Zero arguments and one result, popped right away so the stack stays the same size across
        // iterations.
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }

private:
    std::string fData;
    std::string fSavedData;
    bool fHadData = false;
    std::unique_ptr<Kel::Bench::BenchPlatform> fPlatform;
    std::unique_ptr<Kel::Engine> fEngine;
    Kel::Runtime* fRuntime = nullptr;
    bool fOk = false;
    std::string fError;
    int fFunction = LUA_NOREF;
};

void BM_GetPreference(benchmark::State& state)
{
    // The score is stored once during setup, so the timed calls only read it.
    LuaCallBench bench("system.setPreferences('app', { score = 1234.5 }) "
                       "return function() return system.getPreference('app', 'score', 'number') end");
    if (!bench.Ok(state))
    {
        return;
    }
    for (auto _ : state)
    {
        bench.Call();
    }
}
BENCHMARK(BM_GetPreference);

void BM_SetPreferences(benchmark::State& state)
{
    // n grows on every call, so each transaction writes a different value.
    LuaCallBench bench("local n = 0 "
                       "return function() n = n + 1 return system.setPreferences('app', { score = n }) end");
    if (!bench.Ok(state))
    {
        return;
    }
    for (auto _ : state)
    {
        bench.Call();
    }
}
BENCHMARK(BM_SetPreferences)->Unit(benchmark::kMicrosecond);

void BM_Sha256OfOneMiB(benchmark::State& state)
{
    LuaCallBench bench("local crypto = require 'crypto' local data = string.rep('z', 1048576) "
                       "return function() return crypto.digest(crypto.sha256, data) end");
    if (!bench.Ok(state))
    {
        return;
    }
    for (auto _ : state)
    {
        bench.Call();
    }
    // Each call hashes 1048576 bytes, so the framework can report throughput.
    state.SetBytesProcessed(state.iterations() * 1048576);
}
BENCHMARK(BM_Sha256OfOneMiB)->Unit(benchmark::kMicrosecond);

} // anonymous namespace
