// Tesselating a frame's worth of shapes: 1,000 rounded rectangles or circles
// of varied sizes, fill and stroke, into warm arrays the way a path refills
// its vertex cache.
#include "Display/Paths/TesselatorCircle.h"
#include "Display/Paths/TesselatorRoundedRect.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Kel;

namespace {

const int kShapes = 1000;

// Averages across iterations: with 2 iterations of 1,000 shapes and 300,000 points counted, the
// counter reads 300000 / 2000 = 150 points per shape. This assumes the vector holds kShapes
// shapes, as both callers build it.
template <typename Shape>
void Tesselate(benchmark::State& state, std::vector<std::unique_ptr<Shape>>& shapes)
{
    ArrayPoint fill(nullptr);
    ArrayPoint stroke(nullptr);
    int64_t points = 0;
    for (auto _ : state)
    {
        for (auto& shape : shapes)
        {
            fill.Empty();
            stroke.Empty();
            shape->GenerateFill(fill);
            shape->GenerateStroke(stroke);
            points += fill.Length() + stroke.Length();
        }
        // Keeps the last shape's output observable, so the compiler cannot drop the generation
        // work.
        benchmark::DoNotOptimize(fill.ReadAccess());
        benchmark::DoNotOptimize(stroke.ReadAccess());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
    state.counters["points/shape"] =
        benchmark::Counter(double(points) / double(state.iterations() * kShapes));
}

} // namespace

static void BM_TesselateRoundedRects(benchmark::State& state)
{
    std::vector<std::unique_ptr<TesselatorRoundedRect>> shapes;
    // The sizes cycle with i: width 40 to 239, height 30 to 179, radius 2 to 100 and stroke width
    // 1 to 8. For example, i = 250 gives 90 by 130, radius 54, stroke width 3.
    for (int i = 0; i < kShapes; ++i)
    {
        // Radii from 2 to 100 cover the subdivision depths 1 to 5.
        auto rect = std::make_unique<TesselatorRoundedRect>(Real(40 + i % 200), Real(30 + i % 150),
                                                            Real(2 + i % 99));
        rect->SetWidth(Real(1 + i % 8));
        shapes.push_back(std::move(rect));
    }
    Tesselate(state, shapes);
}
BENCHMARK(BM_TesselateRoundedRects);

static void BM_TesselateCircles(benchmark::State& state)
{
    std::vector<std::unique_ptr<TesselatorCircle>> shapes;
    for (int i = 0; i < kShapes; ++i)
    {
        // Radii cycle from 2 to 301, and stroke widths from 1 to 8.
        auto circle = std::make_unique<TesselatorCircle>(Real(2 + i % 300));
        circle->SetWidth(Real(1 + i % 8));
        shapes.push_back(std::move(circle));
    }
    Tesselate(state, shapes);
}
BENCHMARK(BM_TesselateCircles);
