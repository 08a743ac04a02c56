// Filling a 10,000-vertex mesh the way display.newMesh does: from a Lua
// table of numbers, from a packed memory buffer (one block copy) and from an
// interleaved buffer (a copy per value).
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapeAdapterMesh.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using namespace Kel;

namespace {

const int kVertices = 10000;

// Leaves the options table on the stack of a fresh state.
lua_State* MakeOptions(const char* layout)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string packed;
    std::string interleaved;
    for (int i = 0; i < kVertices; ++i)
    {
        const float xy[2] = { float(i % 100), float(i / 100) };
        const float uv[2] = { 0, 0 };
        packed.append(reinterpret_cast<const char*>(xy), sizeof(xy));
        interleaved.append(reinterpret_cast<const char*>(xy), sizeof(xy));
        interleaved.append(reinterpret_cast<const char*>(uv), sizeof(uv));
    }
    lua_pushlstring(L, packed.data(), packed.size());
    lua_setglobal(L, "packed");
    lua_pushlstring(L, interleaved.data(), interleaved.size());
    lua_setglobal(L, "interleaved");
    const std::string chunk = std::string(R"(
        local t = {}
        for i = 0, )") + std::to_string(kVertices - 1) + R"( do t[#t + 1] = i % 100; t[#t + 1] = math.floor(i / 100) end
        table_ = t
        return )" + layout;
    luaL_dostring(L, chunk.c_str());
    return L;
}

void Read(benchmark::State& state, const char* layout)
{
    lua_State* L = MakeOptions(layout);
    MeshTesselator mesh(nullptr, Geometry::kTriangles);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ShapeAdapterMesh::InitializeMesh(L, -1, mesh, false));
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    lua_close(L);
}

void BM_MeshFromTable(benchmark::State& state) { Read(state, "{ vertices = table_ }"); }
void BM_MeshFromPackedBuffer(benchmark::State& state) { Read(state, "{ vertices = packed }"); }
void BM_MeshFromInterleavedBuffer(benchmark::State& state)
{
    Read(state, "{ vertices = { buffer = interleaved, stride = 16 } }");
}

BENCHMARK(BM_MeshFromTable);
BENCHMARK(BM_MeshFromPackedBuffer);
BENCHMARK(BM_MeshFromInterleavedBuffer);

} // namespace
