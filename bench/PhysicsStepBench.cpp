// A pile of 1,000 boxes falling into a bin: the engine's per-frame physics
// (PhysicsWorld::StepWorld: the step, the write-back of every body into its
// display object, the sweeps) on a scene built through Lua, against a raw
// b2World::Step on the same scene built directly in Box2D, in the same
// build. The two worlds step in lockstep (they stay identical, body for
// body), each frame timed on its own, in alternating order.
//
// Counters: engine and raw milliseconds per frame, and their ratio (the
// engine's overhead; it should stay at or below 1.10).
//
// The same pile with a postCollision listener on Runtime: milliseconds per
// frame and the events delivered per second of stepping.
#include "BenchPlatform.h"
#include "Physics/PhysicsWorld.h"
#include "Engine/Engine.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <benchmark/benchmark.h>

#include <chrono>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace {

constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr float kScale = 30.0f;

const char kScene[] = R"lua(
    local columns, rows = ...
    physics = require "physics"
    physics.start()
    local function wall(x, y, w, h)
        physics.addBody(display.newRect(x, y, w, h), "static", { friction = 0.5 })
    end
    wall(160, 470, 320, 20)
    wall(10, 240, 20, 480)
    wall(310, 240, 20, 480)
    for row = 0, rows - 1 do
        for column = 0, columns - 1 do
            local box = display.newRect(35 + column * 10 + (row % 2) * 2, 440 - row * 10, 9, 9)
            physics.addBody(box, { density = 1, friction = 0.5 })
        end
    end
)lua";

class RawPile
{
public:
    RawPile() : fWorld(b2Vec2(0.0f, 9.8f))
    {
        b2BodyDef ground;
        fWorld.CreateBody(&ground);
        Add(160, 470, 320, 20, b2_staticBody, 0.01f);
        Add(10, 240, 20, 480, b2_staticBody, 0.01f);
        Add(310, 240, 20, 480, b2_staticBody, 0.01f);
        for (int row = 0; row < kRows; ++row)
        {
            for (int column = 0; column < kColumns; ++column)
            {
                Add(float(35 + column * 10 + (row % 2) * 2), float(440 - row * 10), 9, 9, b2_dynamicBody, 1.0f);
            }
        }
    }

    void Step(float dt) { fWorld.Step(dt, 8, 3); }

private:
    void Add(float x, float y, float w, float h, b2BodyType type, float density)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = fWorld.CreateBody(&def);
        body->SetTransform(b2Vec2(x / kScale, y / kScale), 0.0f);
        body->SetType(type);
        b2PolygonShape box;
        box.SetAsBox(w * 0.5f / kScale, h * 0.5f / kScale, b2Vec2(0, 0), 0);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = density;
        fixture.friction = 0.5f;
        fixture.restitution = 0.0f;
        fixture.userData.pointer = 1;
        body->CreateFixture(&fixture);
    }

    b2World fWorld;
};

void BM_PhysicsPileEngineAgainstRawStep(benchmark::State& state)
{
    Kel::Bench::BenchPlatform platform;
    Kel::Engine game(platform);
    Kel::Runtime& runtime = game.GetRuntime();
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    runtime.LoadApplication(Kel::Runtime::LoadParameters());
    Kel::PhysicsWorld& engine = runtime.GetPhysicsWorld();
    const float dt = 1.0f / 60.0f;
    engine.SetFrameInterval(dt); // what the run loop would set
    lua_State* L = runtime.L();
    if (!L || 0 != luaL_loadbuffer(L, kScene, sizeof(kScene) - 1, "=pile"))
    {
        state.SkipWithError("no Lua state");
        return;
    }
    lua_pushinteger(L, kColumns);
    lua_pushinteger(L, kRows);
    if (0 != lua_pcall(L, 2, 0, 0))
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    RawPile raw;

    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0;
    double rawSeconds = 0;
    double elapsedMS = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        elapsedMS += 1000.0 / 60.0;
        const bool engineFirst = 0 == (frames & 1);
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto start = Clock::now();
            if ((0 == pass) == engineFirst)
            {
                engine.StepWorld(elapsedMS);
                engineSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            }
            else
            {
                raw.Step(dt);
                rawSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        ++frames;
    }
    if (frames > 0)
    {
        state.counters["engine_ms"] = engineSeconds * 1000.0 / double(frames);
        state.counters["raw_ms"] = rawSeconds * 1000.0 / double(frames);
        state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0.0;
    }
}

void BM_PhysicsPileWithPostCollisionListener(benchmark::State& state)
{
    Kel::Bench::BenchPlatform platform;
    Kel::Engine game(platform);
    Kel::Runtime& runtime = game.GetRuntime();
    runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    runtime.LoadApplication(Kel::Runtime::LoadParameters());
    Kel::PhysicsWorld& engine = runtime.GetPhysicsWorld();
    engine.SetFrameInterval(1.0f / 60.0f);
    lua_State* L = runtime.L();
    static const char kListener[] =
        "events = 0 Runtime:addEventListener('postCollision', function(e) events = events + 1 end)";
    if (!L || 0 != luaL_loadbuffer(L, kScene, sizeof(kScene) - 1, "=pile"))
    {
        state.SkipWithError("no Lua state");
        return;
    }
    lua_pushinteger(L, kColumns);
    lua_pushinteger(L, kRows);
    if (0 != lua_pcall(L, 2, 0, 0) || 0 != luaL_dostring(L, kListener))
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }

    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    double elapsedMS = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        elapsedMS += 1000.0 / 60.0;
        const auto start = Clock::now();
        engine.StepWorld(elapsedMS);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++frames;
    }
    lua_getglobal(L, "events");
    const double events = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (frames > 0 && seconds > 0)
    {
        state.counters["engine_ms"] = seconds * 1000.0 / double(frames);
        state.counters["events_per_s"] = events / seconds;
        state.counters["events_per_frame"] = events / double(frames);
    }
}

} // namespace

// 300 frames: the drop, the pile settling, the first bodies falling asleep.
BENCHMARK(BM_PhysicsPileEngineAgainstRawStep)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPileWithPostCollisionListener)->Iterations(300)->Unit(benchmark::kMillisecond);
