// A dam break of N water particles (radius 0.05 m, steps of 1/60 s): a
// block of water let go in a closed tank. Timed: steps 300 to 600, when
// the water is sloshing against the far wall. The engine's particle solver
// (walls are four static Box2D boxes, so it also finds and answers fixture
// contacts) against a baseline beside it: one thread, a bucket grid of
// diameter cells, pair weights, pressure and damping by the same formulas,
// four half-plane walls, the speed limit, integration.
//
// Counters: milliseconds per step of each, and their ratio (engine /
// baseline; required at most 1 on one thread).
#include "BenchPlatform.h"
#include "Physics/ParticleDefinitions.h"
#include "Physics/ParticleSolver.h"
#include "Core/WorkerPool.h"
#include "Physics/PhysicsWorld.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_polygon_shape.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

// Particle radius in metres; one diameter, 0.1 m, is also the baseline's grid cell and interaction
// range.
constexpr float kRadius = 0.05f;
constexpr float kDt = 1.0f / 60.0f;
// Tank size in metres; the baseline's y axis points down, with gravity toward y = kTankHeight, the
// floor.
constexpr float kTankWidth = 24.0f;
constexpr float kTankHeight = 12.0f;
constexpr int kWarmSteps = 300;
constexpr int kTimedSteps = 300;

// The block: columns x rows at 0.75 diameters, from the tank's left floor.
void BlockSize(int n, int& columns, int& rows)
{
    // rows = floor(sqrt(1.5 n)) and columns rounds n / rows up, so rows x columns is at least n:
    // for n = 10000, rows = 122 and columns = 82, 10004 slots.
    rows = int(std::sqrt(double(n) * 1.5));
    columns = (n + rows - 1) / rows;
}

class BaselineWater
{
public:
    explicit BaselineWater(int n)
    {
        int columns, rows;
        BlockSize(n, columns, rows);
        // Particles fill rows left to right from (0.2, 11.8) at 0.075 m spacing, each row 0.075 m
        // further from the floor.
        const float s = 1.5f * kRadius;
        for (int i = 0; i < n; ++i)
        {
            fP.push_back(b2Vec2(0.2f + s * float(i % columns), kTankHeight - 0.2f - s * float(i / columns)));
            fV.push_back(b2Vec2(0.0f, 0.0f));
        }
    }

    // The stages run in this order: gravity, neighbour pairs, pressure, damping, speed limit, then
    // position and walls; each stage reads the velocities the previous one left.
    void Step()
    {
        const int n = int(fP.size());
        const float d = 2.0f * kRadius, d2 = d * d, inv = 1.0f / d;
        for (b2Vec2& v : fV)
        {
            v.y += kDt * 9.8f;
        }
        // Bucket grid of diameter cells over the tank.
        const int gw = int(kTankWidth * inv) + 2, gh = int(kTankHeight * inv) + 2;
        fHead.assign(size_t(gw * gh), -1);
        fNext.resize(size_t(n));
        for (int i = 0; i < n; ++i)
        {
            const int cx = std::min(std::max(int(fP[size_t(i)].x * inv), 0), gw - 1);
            const int cy = std::min(std::max(int(fP[size_t(i)].y * inv), 0), gh - 1);
            // Pushes i on the front of its cell's list: fHead holds the first index per cell,
            // fNext the following one, and -1 ends the list.
            fNext[size_t(i)] = fHead[size_t(cy * gw + cx)];
            fHead[size_t(cy * gw + cx)] = i;
        }
        fPairs.clear();
        for (int i = 0; i < n; ++i)
        {
            const int cx = std::min(std::max(int(fP[size_t(i)].x * inv), 0), gw - 1);
            const int cy = std::min(std::max(int(fP[size_t(i)].y * inv), 0), gh - 1);
            for (int y = cy - 1; y <= cy + 1; ++y)
            {
                for (int x = cx - 1; x <= cx + 1; ++x)
                {
                    if (x < 0 || y < 0 || x >= gw || y >= gh)
                    {
                        continue;
                    }
                    for (int j = fHead[size_t(y * gw + x)]; j >= 0; j = fNext[size_t(j)])
                    {
                        // Keeps each pair once, from its lower index.
                        if (j <= i)
                        {
                            continue;
                        }
                        const b2Vec2 e = fP[size_t(j)] - fP[size_t(i)];
                        const float ee = b2Dot(e, e);
                        if (ee < d2)
                        {
                            const float l = std::sqrt(ee);
                            // w = 1 - l/d falls from 1 at contact to 0 at one diameter (l = 0.05
                            // gives 0.5); n is the unit vector from i to j, zero if they coincide.
                            fPairs.push_back(Pair{ i, j, 1.0f - l * inv, l > 0 ? (1.0f / l) * e : b2Vec2(0, 0) });
                        }
                    }
                }
            }
        }
        // Pressure and damping, as the engine's solver has them.
        const float critical = d / kDt;
        // With d = 0.1 and kDt = 1/60: critical = 6 m/s, pressurePerWeight = 1.8 and
        // velocityPerPressure = 1/6.
        const float pressurePerWeight = 0.05f * critical * critical;
        const float velocityPerPressure = kDt / d;
        fW.assign(size_t(n), 0.0f);
        for (const Pair& p : fPairs)
        {
            fW[size_t(p.a)] += p.w;
            fW[size_t(p.b)] += p.w;
        }
        for (float& w : fW)
        {
            // The summed weight is capped at 5, less 1, never negative: a sum of 3 gives 1.8 x 2 =
            // 3.6, and any sum up to 1 gives 0.
            w = pressurePerWeight * std::max(0.0f, std::min(w, 5.0f) - 1.0f);
        }
        for (const Pair& p : fPairs)
        {
            // Pushes the pair apart along n, a backwards and b forwards, by the pair's weight
            // times both pressures.
            const b2Vec2 f = (velocityPerPressure * p.w * (fW[size_t(p.a)] + fW[size_t(p.b)])) * p.n;
            fV[size_t(p.a)] -= f;
            fV[size_t(p.b)] += f;
        }
        const float quadratic = kDt / d;
        for (const Pair& p : fPairs)
        {
            // vn < 0 means the two approach; with k the clamped factor below, the update changes
            // their relative normal speed from vn to vn(1 - 2k).
            const float vn = b2Dot(fV[size_t(p.b)] - fV[size_t(p.a)], p.n);
            if (vn < 0)
            {
                const b2Vec2 f = (std::max(p.w, std::min(-quadratic * vn, 0.5f)) * vn) * p.n;
                fV[size_t(p.a)] += f;
                fV[size_t(p.b)] -= f;
            }
        }
        // Speeds above critical (6 m/s) are scaled back to it, keeping direction: (0, 12) becomes
        // (0, 6).
        const float c2 = critical * critical;
        for (int i = 0; i < n; ++i)
        {
            b2Vec2& v = fV[size_t(i)];
            const float v2 = b2Dot(v, v);
            if (v2 > c2)
            {
                v *= std::sqrt(c2 / v2);
            }
            b2Vec2& p = fP[size_t(i)];
            // Integrates with the velocity just updated; the wall checks then put a particle back
            // one radius inside and drop any velocity pointing out of the tank.
            p += kDt * v;
            // Four half-plane walls.
            if (p.x < kRadius) { p.x = kRadius; v.x = std::max(v.x, 0.0f); }
            if (p.x > kTankWidth - kRadius) { p.x = kTankWidth - kRadius; v.x = std::min(v.x, 0.0f); }
            if (p.y < kRadius) { p.y = kRadius; v.y = std::max(v.y, 0.0f); }
            if (p.y > kTankHeight - kRadius) { p.y = kTankHeight - kRadius; v.y = std::min(v.y, 0.0f); }
        }
    }

private:
    // a < b are particle indices, w the pair weight and n the unit vector from a to b.
    struct Pair
    {
        int a, b;
        float w;
        b2Vec2 n;
    };
    std::vector<b2Vec2> fP, fV;
    std::vector<int> fHead, fNext;
    std::vector<Pair> fPairs;
    std::vector<float> fW;
};

// Receives width, height and a scale (30 here) and adds four static 1 m thick rectangles just
// outside the tank: the floor at y = h + 0.5, the ceiling at -0.5 and the two sides, with metres
// multiplied by ppm.
const char kTank[] = R"lua(
    local w, h, ppm = ...
    physics = require "physics"
    physics.start()
    local function wall(x, y, ww, hh)
        physics.addBody(display.newRect(x * ppm, y * ppm, ww * ppm, hh * ppm), "static")
    end
    wall(w / 2, h + 0.5, w + 2, 1)
    wall(w / 2, -0.5, w + 2, 1)
    wall(-0.5, h / 2, 1, h)
    wall(w + 0.5, h / 2, 1, h)
)lua";

void BM_ParticleDamBreak(benchmark::State& state)
{
    const int n = int(state.range(0));
    Kel::WorkerPool::Shared().SetThreadCount(int(state.range(1)));
    double engineSeconds = 0, baselineSeconds = 0;
    for (auto _ : state)
    {
        // Each iteration builds a fresh engine, runtime, tank and particles and runs the warm
        // steps with timing paused.
        state.PauseTiming();
        Kel::Bench::BenchPlatform platform;
        Kel::Engine game(platform);
        Kel::Runtime& runtime = game.GetRuntime();
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        runtime.LoadApplication(Kel::Runtime::LoadParameters());
        lua_State* L = runtime.L();
        if (0 != luaL_loadstring(L, kTank))
        {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_pushnumber(L, kTankWidth);
        lua_pushnumber(L, kTankHeight);
        lua_pushnumber(L, 30);
        if (0 != lua_pcall(L, 3, 0, 0))
        {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        Kel::ParticleSystemDef def;
        def.radius = kRadius;
        Kel::ParticleSolver engine(runtime.GetPhysicsWorld(), def);
        int columns, rows;
        BlockSize(n, columns, rows);
        const float s = 1.5f * kRadius;
        b2PolygonShape block;
        // Half the block's centre-to-centre span plus 0.01 m: for n = 10000, hw = 3.0475 and hh =
        // 4.5475, so with the position below the box spans x 0.2 to 6.295 and y 2.705 to 11.8, the
        // baseline's block.
        const float hw = 0.5f * s * float(columns - 1) + 0.01f, hh = 0.5f * s * float(rows - 1) + 0.01f;
        block.SetAsBox(hw, hh);
        Kel::ParticleGroupDef group;
        group.position.Set(0.2f + hw, kTankHeight - 0.2f - hh);
        engine.CreateGroup(group, { &block });
        // Sized by the engine's count, which filling the box decides, so both simulate the same
        // number of particles.
        BaselineWater baseline(engine.GetCount());
        for (int i = 0; i < kWarmSteps; ++i)
        {
            engine.Step(kDt);
            baseline.Step();
        }
        state.ResumeTiming();
        for (int i = 0; i < kTimedSteps; ++i)
        {
            // Engine and baseline steps alternate and each is timed on its own, so both advance
            // through the same 300 steps.
            const auto t0 = std::chrono::steady_clock::now();
            engine.Step(kDt);
            const auto t1 = std::chrono::steady_clock::now();
            baseline.Step();
            const auto t2 = std::chrono::steady_clock::now();
            engineSeconds += std::chrono::duration<double>(t1 - t0).count();
            baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["particles"] = engine.GetCount();
    }
    const double steps = double(state.iterations()) * kTimedSteps;
    state.counters["engine_ms"] = 1000.0 * engineSeconds / steps;
    state.counters["baseline_ms"] = 1000.0 * baselineSeconds / steps;
    state.counters["ratio"] = baselineSeconds > 0 ? engineSeconds / baselineSeconds : 0;
}

// (particles, solver threads)
BENCHMARK(BM_ParticleDamBreak)->Args({ 10000, 1 })->Args({ 20000, 1 })->Args({ 20000, 4 })->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
