// Particle emitters stepped frame by frame: emission timing, duration and
// the play states, both motion models, reproducible particles from a seed,
// the transform mappings and the corrections of bad parameter tables.
#include "Core/Allocator.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Sprites/EmitterObject.h"
#include "Renderer/Geometry.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using Kel::EmitterObject;

namespace {

// Gives each test its own allocator and its own Lua state with the standard libraries. Emitters
// from Make are local unique_ptrs declared after the fixture, so they are destroyed before the
// destructor closes Lua and releases the allocator.
struct EmitterFixture
{
    EmitterFixture() : allocator(Kel_AllocatorCreate()), L(luaL_newstate()) { luaL_openlibs(L); }
    ~EmitterFixture()
    {
        lua_close(L);
        Kel_AllocatorRelease(allocator);
    }

    // An emitter from a parameter table written as Lua fields.
    std::unique_ptr<EmitterObject> Make(const std::string& fields, uint64_t seed = 7)
    {
        // textureFileName is always set. With empty fields the chunk still parses, because Lua
        // accepts a trailing comma before the closing brace.
        const std::string chunk = "return { textureFileName = 'spark.png', " + fields + " }";
        // A load error prints the message left on the stack, but the test goes on.
        EXPECT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
        std::unique_ptr<EmitterObject> e(new EmitterObject(allocator));
        EXPECT_TRUE(e->ReadParameters(L, -1, EmitterObject::kLegacy));
        // Pops the parameter table, so each Make leaves the stack as it found it.
        lua_pop(L, 1);
        // The default seed 7 makes every emitter reproducible. The seed is set after the
        // parameters are read.
        e->SetRandomSeed(seed);
        return e;
    }

    Kel_Allocator* allocator;
    lua_State* L;
};

// Every variance is non-zero, so particles differ from one another and depend on the seed.
// duration = -1 keeps the emitter emitting.
const char kFountain[] =
    "maxParticles = 200, particleLifespan = 1.5, particleLifespanVariance = 0.5,"
    "speed = 120, speedVariance = 40, angle = 270, angleVariance = 30,"
    "gravityx = 0, gravityy = 200, radialAcceleration = 10, radialAccelVariance = 5,"
    "tangentialAcceleration = 20, tangentialAccelVariance = 10,"
    "sourcePositionVariancex = 8, sourcePositionVariancey = 2,"
    "startParticleSize = 16, startParticleSizeVariance = 4, finishParticleSize = 4,"
    "startColorRed = 1, startColorGreen = 0.5, startColorAlpha = 1, finishColorAlpha = 0,"
    "rotationStart = 0, rotationEnd = 180, duration = -1";

std::vector<float> Positions(const EmitterObject& e)
{
    // Holds x then y of each live particle in index order, so two results are equal only when the
    // counts and all positions match.
    std::vector<float> out;
    for (int32_t i = 0; i < e.GetParticleCount(); ++i)
    {
        out.push_back(e.GetParticle(i).x);
        out.push_back(e.GetParticle(i).y);
    }
    return out;
}

TEST(Emitter, TheSameSeedGivesTheSameParticlesAndAnotherSeedOthers)
{
    EmitterFixture f;
    auto a = f.Make(kFountain, 42);
    auto b = f.Make(kFountain, 42);
    auto c = f.Make(kFountain, 43);
    for (int frame = 0; frame < 90; ++frame)
    {
        // Frames 0, 3, 6 and so on last 1/30 s and the rest 1/60 s, so uneven steps are covered
        // too.
        const float dt = frame % 3 ? 1.0f / 60 : 1.0f / 30;
        a->Advance(dt);
        b->Advance(dt);
        c->Advance(dt);
    }
    // There must be enough particles for equal or different positions to mean something.
    ASSERT_GT(a->GetParticleCount(), 50);
    EXPECT_EQ(Positions(*a), Positions(*b));
    EXPECT_NE(Positions(*a), Positions(*c));
    const Kel::Geometry::Vertex* va = a->GetGeometry()->GetVertexData();
    const Kel::Geometry::Vertex* vb = b->GetGeometry()->GetVertexData();
    ASSERT_EQ(a->GetGeometry()->GetVerticesUsed(), b->GetGeometry()->GetVerticesUsed());
    for (uint32_t i = 0; i < a->GetGeometry()->GetVerticesUsed(); ++i)
    {
        ASSERT_EQ(va[i].x, vb[i].x);
        ASSERT_EQ(va[i].y, vb[i].y);
        ASSERT_EQ(va[i].as, vb[i].as);
    }
}

TEST(Emitter, EmitsAtMaxParticlesOverLifespanPerSecond)
{
    EmitterFixture f;
    auto e = f.Make("maxParticles = 100, particleLifespan = 2, duration = -1");
    // The rate is maxParticles over lifespan: 100 / 2 = 50 a second, one every 0.02 s.
    EXPECT_FLOAT_EQ(50, e->GetEmissionRate());
    e->Advance(1.0f / 60);
    EXPECT_EQ(0, e->GetParticleCount()) << "0.0167 s is less than the 0.02 s interval";
    // Two frames make 0.0333 s, which is past one interval.
    e->Advance(1.0f / 60);
    EXPECT_EQ(1, e->GetParticleCount());
    // Six vertices for the one particle.
    EXPECT_EQ(6u, e->GetGeometry()->GetVerticesUsed());
    for (int i = 0; i < 58; ++i)
    {
        e->Advance(1.0f / 60);
    }
    // Sixty frames of 1/60 s make one second, so about 50 particles.
    EXPECT_NEAR(50, e->GetParticleCount(), 1) << "one second";
    // A long frame counts as 1/30 s: one or two more, not fifty.
    const int32_t before = e->GetParticleCount();
    e->Advance(3.0f);
    // At 50 a second, 1/30 s is about 1.67 intervals.
    EXPECT_LE(e->GetParticleCount() - before, 2);
}

TEST(Emitter, DurationStopsEmissionAndStatesFreezeOrClear)
{
    EmitterFixture f;
    struct Case { const char* duration; int framesUntilStopped; };
    for (const Case& c : { Case{ "duration = 1", 34 }, Case{ "duration = -1", -1 }, Case{ "", 1 } })
    {
        auto e = f.Make(std::string("maxParticles = 50, particleLifespan = 5, ") + c.duration);
        int stoppedAt = -1;
        for (int frame = 1; frame <= 40 && stoppedAt < 0; ++frame)
        {
            e->Advance(0.03f);
            if (EmitterObject::kStopped == e->GetState())
            {
                stoppedAt = frame;
            }
        }
        EXPECT_EQ(c.framesUntilStopped, stoppedAt) << c.duration;
    }

    auto e = f.Make(std::string(kFountain));
    for (int i = 0; i < 30; ++i)
    {
        e->Advance(1.0f / 30);
    }
    const std::vector<float> frozen = Positions(*e);
    e->Pause();
    e->Advance(1.0f / 30);
    EXPECT_EQ(frozen, Positions(*e)) << "paused particles do not move";
    e->Start();
    e->Advance(1.0f / 30);
    EXPECT_NE(frozen, Positions(*e));
    e->Stop();
    const int32_t alive = e->GetParticleCount();
    e->Advance(1.0f / 30);
    EXPECT_LE(e->GetParticleCount(), alive) << "a stopped emitter emits nothing";
    EXPECT_GT(e->GetParticleCount(), 0) << "but its particles live on";
    e->Start();
    // The fountain emits 200 / 1.5 ≈ 133 particles a second, an interval of 0.0075 s, so no new
    // particle appears in this step.
    e->Advance(0.004f); // less than the emission interval
    EXPECT_EQ(0, e->GetParticleCount()) << "starting a stopped emitter clears its particles";
    EXPECT_STREQ("playing", EmitterObject::StringForState(e->GetState()));
}

TEST(Emitter, GravityAndRadialParticlesFollowTheirMotion)
{
    EmitterFixture f;
    // No variance: the first particle is born at the origin moving right at
    // 100 units/s under gravity 50 down.
    auto g = f.Make("maxParticles = 1, particleLifespan = 10, speed = 100, angle = 0,"
                    " gravityy = 50, duration = -1, startParticleSize = 4, finishParticleSize = 4");
    g->SetEmissionRate(100);
    // In one 0.5 s step the velocity gains 50 × 0.5 = 25 downward before the position moves. So y
    // = 25 × 0.5 = 12.5, while x = 100 × 0.5 = 50.
    g->Advance(0.5f);
    ASSERT_EQ(1, g->GetParticleCount());
    const EmitterObject::Particle& p = g->GetParticle(0);
    EXPECT_FLOAT_EQ(50, p.x);
    EXPECT_FLOAT_EQ(12.5f, p.y) << "velocity first, then position";
    const Kel::Geometry::Vertex* v = g->GetGeometry()->GetVertexData();
    // With size 4 the half size is 2, so the corner x is 50 − 2 = 48 and vertex 0 has y = 12.5 + 2
    // = 14.5.
    EXPECT_FLOAT_EQ(48, v[2].x) << "corner 0 is half the size left of the particle";
    EXPECT_FLOAT_EQ(14.5f, v[0].y);

    // Radial: born at radius 100, shrinking to 0 over 2 s, a quarter turn a
    // second.
    auto r = f.Make("emitterType = 1, maxParticles = 1, particleLifespan = 2, maxRadius = 100,"
                    " minRadius = 0, rotatePerSecond = 90, angle = 0, duration = -1");
    r->SetEmissionRate(100);
    r->Advance(0.5f);
    r->Advance(0.5f);
    const EmitterObject::Particle& q = r->GetParticle(0);
    // After 1 s the radius has lost half of its 100. At 90 degrees a second the particle has
    // turned a quarter, to (0, −50).
    EXPECT_NEAR(50, q.radius, 1e-3);
    EXPECT_NEAR(0, q.x, 1e-3) << "a quarter turn from (-100, 0)";
    EXPECT_NEAR(-50, q.y, 1e-3);
}

TEST(Emitter, BadParameterTablesAreCorrected)
{
    EmitterFixture f;
    struct Case { const char* fields; int32_t max; float lifespan; };
    // maxParticles at or below 0 becomes 1, and a huge value stops at 1 << 17 = 131072. A lifespan
    // at or below 0, or NaN, becomes 0.05. In each case the derived rate must stay finite and
    // positive.
    const Case cases[] = {
        { "maxParticles = 0, particleLifespan = 2", 1, 2 },
        { "maxParticles = -5, particleLifespan = 2", 1, 2 },
        { "maxParticles = 10, particleLifespan = 0", 10, 0.05f },
        { "maxParticles = 10, particleLifespan = -3", 10, 0.05f },
        { "maxParticles = 10, particleLifespan = 0/0", 10, 0.05f },
        { "maxParticles = 1e12, particleLifespan = 1", 1 << 17, 1 },
    };
    for (const Case& c : cases)
    {
        auto e = f.Make(c.fields);
        EXPECT_EQ(c.max, e->GetMaxParticles()) << c.fields;
        EXPECT_FLOAT_EQ(c.lifespan, e->GetParticleLifespan()) << c.fields;
        EXPECT_TRUE(std::isfinite(e->GetEmissionRate())) << c.fields;
        EXPECT_GT(e->GetEmissionRate(), 0) << c.fields;
    }
    auto e = f.Make("maxParticles = 10, particleLifespan = 1");
    e->SetEmissionRate(-4);
    // A negative rate is replaced by a small positive one.
    EXPECT_FLOAT_EQ(1.1920929e-7f, e->GetEmissionRate());
    e->SetParticleLifespan(0);
    // A zero lifespan set directly gets the same 0.05 floor as one read from a table.
    EXPECT_FLOAT_EQ(0.05f, e->GetParticleLifespan());
}

// Particles whose life varies down to nothing: their per-second changes
// must not come from a division by zero. Floating-point traps make such a
// division fail the test.
TEST(Emitter, AParticleWithoutLifeDividesByNothing)
{
    EmitterFixture f;
    // A lifespan of 0.1 with variance 5 lets many particles get a life at or below zero. Start and
    // end values differ for size, alpha, radius and rotation, so each has a change per life that
    // the checks below cover.
    auto e = f.Make("maxParticles = 400, particleLifespan = 0.1, particleLifespanVariance = 5,"
                    " startParticleSize = 10, finishParticleSize = 2, startColorAlpha = 1,"
                    " maxRadius = 3, rotationEnd = 90, duration = -1");
    // Clears the flags, so only exceptions raised during these Advance calls are seen.
    feclearexcept(FE_ALL_EXCEPT);
    for (int i = 0; i < 20; ++i)
    {
        e->Advance(1.0f / 30);
    }
    EXPECT_FALSE(fetestexcept(FE_DIVBYZERO)) << "a rate was divided by a zero life";
    EXPECT_FALSE(fetestexcept(FE_INVALID));
    for (int32_t i = 0; i < e->GetParticleCount(); ++i)
    {
        const EmitterObject::Particle& p = e->GetParticle(i);
        ASSERT_TRUE(std::isfinite(p.sizeChange) && std::isfinite(p.da) && std::isfinite(p.radiusChange));
    }
}

TEST(Emitter, LegacyQuadsIgnoreTheParentScaleAndRescaleFollowsIt)
{
    EmitterFixture f;
    Kel::Matrix parent;
    // With parent scale x 2 and y 3 on a 10-unit particle, legacy stays 10 by 10 and rescale gives
    // 20 by 30. rescaleX and rescaleMin use 2, rescaleY and rescaleMax use 3, and rescaleMean uses
    // 2.5, which gives 25.
    parent.Scale(2, 3);
    struct Case { const char* mapping; float width; float height; };
    const Case cases[] = {
        { "legacy", 10, 10 },
        { "rescale", 20, 30 },
        { "rescaleX", 20, 20 },
        { "rescaleY", 30, 30 },
        { "rescaleMin", 20, 20 },
        { "rescaleMax", 30, 30 },
        { "rescaleMean", 25, 25 },
    };
    for (const Case& c : cases)
    {
        auto e = f.Make(std::string("maxParticles = 1, particleLifespan = 10, startParticleSize = 10,"
                                    " finishParticleSize = 10, duration = -1, emitterMapping = '")
                        + c.mapping + "'");
        e->SetEmissionRate(100);
        // The parent matrix is set before Advance, so the particle is born under it.
        e->UpdateTransform(parent);
        e->Advance(0.2f);
        ASSERT_EQ(1, e->GetParticleCount());
        const Kel::Geometry::Vertex* v = e->GetGeometry()->GetVertexData();
        // Vertex 2 is corner 0, vertex 4 corner 3.
        EXPECT_FLOAT_EQ(c.width, std::fabs(v[4].x - v[2].x)) << c.mapping;
        EXPECT_FLOAT_EQ(c.height, std::fabs(v[4].y - v[2].y)) << c.mapping;
    }
}

TEST(Emitter, AGroupThatIsNoAncestorFallsBackToBirthTransforms)
{
    EmitterFixture f;
    Kel::GroupObject ancestor(f.allocator, nullptr);
    Kel::GroupObject stranger(f.allocator, nullptr);
    auto owned = f.Make("maxParticles = 4, particleLifespan = 1");
    // The group takes the emitter as a child, so the unique_ptr gives it up instead of deleting it
    // too.
    EmitterObject* e = owned.release();
    ancestor.Insert(-1, e, false);
    e->SetAbsolutePosition(EmitterObject::kGroupSpace, &ancestor);
    EXPECT_TRUE(e->ValidateAbsolutePosition());
    // stranger does not hold the emitter, so validation fails and GetAbsolutePosition then reports
    // kBirthTransform.
    e->SetAbsolutePosition(EmitterObject::kGroupSpace, &stranger);
    EXPECT_FALSE(e->ValidateAbsolutePosition());
    EXPECT_EQ(EmitterObject::kBirthTransform, e->GetAbsolutePosition());
    EXPECT_EQ(EmitterObject::kRescale, EmitterObject::MappingForString("rescale", EmitterObject::kLegacy));
    // An unknown name gives back the default that was passed in.
    EXPECT_EQ(EmitterObject::kLegacy, EmitterObject::MappingForString("huge", EmitterObject::kLegacy));
}

} // namespace
