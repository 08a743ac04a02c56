// The per-frame paths of geometry: refilling a warm geometry vertex by
// vertex, copying vertices through the default writer, and hit-testing.
#include "Renderer/Geometry.h"
#include "Renderer/GeometryWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kel;

static void BM_GeometryRefillWarm(benchmark::State& state)
{
    // The geometry is made with room for n vertices; each iteration rewinds it to empty and
    // appends n vertices again.
    const uint32_t n = (uint32_t)state.range(0);
    Geometry geometry(nullptr, Geometry::kTriangleStrip, n, 0, false);
    Geometry::Vertex v;
    v.Zero();
    for (auto _ : state)
    {
        geometry.SetVerticesUsed(0);
        for (uint32_t i = 0; i < n; i++)
        {
            // Only the position changes between appends; y alternates between 0 and 1.
            v.SetPos((float)i, (float)(i & 1));
            geometry.Append(v);
        }
        benchmark::DoNotOptimize(geometry.GetVertexData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GeometryRefillWarm)->Arg(64)->Arg(4096);

static void BM_GeometryCopyWriter(benchmark::State& state)
{
    const uint32_t n = (uint32_t)state.range(0);
    std::vector<Geometry::Vertex> source(n), destination(n);
    const GeometryWriter& writer = GeometryWriter::CopyGeometryWriter();
    GeometryWriter::Layout layout = {14, 44, 44, 1};
    for (auto _ : state)
    {
        // Copies all n vertices from source to destination, starting at vertex 0.
        writer.writer(destination.data(), source.data(), &layout, 0, n);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * n * sizeof(Geometry::Vertex));
}
BENCHMARK(BM_GeometryCopyWriter)->Arg(4096);

static void BM_GeometryHitTestStrip(benchmark::State& state)
{
    const uint32_t n = (uint32_t)state.range(0);
    Geometry geometry(nullptr, Geometry::kTriangleStrip, n, 0, false);
    Geometry::Vertex v;
    v.Zero();
    for (uint32_t i = 0; i < n; i++)
    {
        // Vertices zig-zag (0,0), (0,1), (1,0), (1,1), ...: a ribbon of unit squares; with n =
        // 1024 it ends at x = 511, so the query at x = 1024 lies beyond it.
        v.SetPos((float)(i / 2), (float)(i & 1));
        geometry.Append(v);
    }
    for (auto _ : state)
    {
        // Past the end of the strip: every triangle is tested.
        benchmark::DoNotOptimize(geometry.HitTest((float)n, 0.5f));
    }
    // Counted as n items per query.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GeometryHitTestStrip)->Arg(1024);
