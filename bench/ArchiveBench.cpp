// Resource look-up and chunk loading over an archive of 1,000 modules, the
// work the engine does for every require and for config.lu and main.lu.
#include "Runtime/Archive.h"
#include "Runtime/ArchiveTool.h"
#include "Core/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

namespace {

// Module and Resource take their index modulo this count, so any index names one of the written
// modules.
const int kModules = 1000;

// Made once, with the archive writer, from generated Lua sources.
class ModuleArchive
{
public:
    // The instance is built on the first call, which each benchmark makes before its timed loop,
    // so writing the archive is never timed. It is destroyed at exit, which deletes the folder.
    static ModuleArchive& Get()
    {
        static ModuleArchive instance;
        return instance;
    }

    Kel::Archive& GetArchive() { return *fArchive; }
    const std::string& Module(int i) const { return fModules[size_t(i % kModules)]; }
    const std::string& Resource(int i) const { return fResources[size_t(i % kModules)]; }

private:
    // For i = 7 this writes module0007.lu, whose table's add(x) returns x + 7. If no temporary
    // folder can be made, the files go into /tmp itself.
    ModuleArchive()
    {
        char temp[] = "/tmp/kel-archive-bench.XXXXXX";
        fDir = Kel_MakeTempDirectory(temp) ? temp : "/tmp";
        std::vector<std::string> paths;
        for (int i = 0; i < kModules; ++i)
        {
            char name[32];
            snprintf(name, sizeof(name), "module%04d", i);
            fModules.push_back(name);
            fResources.push_back(std::string(name) + ".lu");
            std::string source = "local M = {}\nfunction M.add(x) return x + " + std::to_string(i) +
                " end\nfunction M.name() return '" + name + "' end\nreturn M\n";
            paths.push_back(fDir + "/" + fResources.back());
            Kel_WriteFile(paths.back().c_str(), source.data(), source.size());
        }
        // This list is built only after paths stops growing, because growing it can move its
        // strings and leave earlier c_str pointers dangling.
        std::vector<const char*> list;
        for (const std::string& p : paths)
        {
            list.push_back(p.c_str());
        }
        std::string archive = fDir + "/resource.zolvin-archive";
        Kel::ArchiveWrite(archive.c_str(), int(list.size()), list.data());
        // Resources are then found by bare file name, which is the form Resource gives.
        fArchive.reset(new Kel::Archive(nullptr, archive.c_str()));
    }

    ~ModuleArchive()
    {
        fArchive.reset();
        Kel_DeleteDirectory(fDir.c_str());
    }

    std::string fDir;
    std::vector<std::string> fModules;
    std::vector<std::string> fResources;
    std::unique_ptr<Kel::Archive> fArchive;
};

// Names taken in a scattered order, so the scan length varies as in a game.
int Scatter(int i) { return (i * 617) % kModules; }

void BM_ArchiveFindResource(benchmark::State& state)
{
    ModuleArchive& modules = ModuleArchive::Get();
    Kel::Archive& archive = modules.GetArchive();
    int i = 0;
    for (auto _ : state)
    {
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        // 617 shares no factor with 1000, so 1000 calls visit each module once: i = 1 gives 617,
        // and i = 2 gives 234.
        bool found = archive.FindResource(modules.Resource(Scatter(i++)).c_str(), &data, &size);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_ArchiveFindResource);

void BM_ArchiveLoadResource(benchmark::State& state)
{
    ModuleArchive& modules = ModuleArchive::Get();
    Kel::Archive& archive = modules.GetArchive();
    // No libraries are opened, because the chunk is only loaded and pushed, never called.
    lua_State* L = luaL_newstate();
    int i = 0;
    for (auto _ : state)
    {
        if (0 != archive.LoadResource(L, modules.Resource(Scatter(i++)).c_str()))
        {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_ArchiveLoadResource);

// The whole require of a module not loaded yet: the archive's loader runs
// first in package.loaders, then the chunk runs.
void BM_ArchiveRequire(benchmark::State& state)
{
    ModuleArchive& modules = ModuleArchive::Get();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    modules.GetArchive().InstallPackageLoader(L);
    lua_getglobal(L, "require");
    // require and package.loaded stay at fixed stack slots and are reused by index on every pass.
    const int require = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    const int loaded = lua_gettop(L);
    int i = 0;
    for (auto _ : state)
    {
        const std::string& name = modules.Module(Scatter(i++));
        // Clearing package.loaded[name] sends require through the loaders again; without it, after
        // 1000 passes every call would just return the cached table.
        lua_pushnil(L);
        lua_setfield(L, loaded, name.c_str());
        lua_pushvalue(L, require);
        lua_pushstring(L, name.c_str());
        if (0 != lua_pcall(L, 1, 1, 0))
        {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        // Pops the module's table, the single result, so the stack depth stays constant.
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_ArchiveRequire);

} // namespace
