// The property tables of sprites and emitters: playback keys and methods
// with their index and time-scale corrections, the emitter's parameters,
// its read-only keys, absolutePosition and its methods, and the dumps.
#include "tests/Support/HeadlessGame.h"

#include "Core/SharedPtr.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Warned;

namespace {

// Sprite with sequences 'walk' and 'run' of four frames each, exposed to Lua as `s`.
class SpriteProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        Kel_Allocator* allocator = d.Runtime().GetAllocator();
        std::string frames;
        // Eight 10 x 10 frames in one row at x = 0, 10, ..., 70.
        for (int i = 0; i < 8; ++i)
        {
            frames += "{ x = " + std::to_string(10 * i) + ", y = 0, width = 10, height = 10 },";
        }
        // Try answers "" when the chunk runs without error. 'walk' covers frames 1 to 4 in 400 and
        // 'run' frames 5 to 8 in 200, so each sequence reports numFrames 4.
        ASSERT_EQ("", d.Try("options = { frames = {" + frames + "} }"
                          "walk = { name = 'walk', start = 1, count = 4, time = 400 }"
                          "run = { name = 'run', start = 5, count = 4, time = 200 }"));
        // A 128 x 32 sheet with an empty texture pointer; only the frame layout is needed.
        auto* sheet = new Kel::ImageSheet(allocator, Kel::SharedPtr<Kel::TextureResource>(), 128, 32);
        lua_getglobal(d.L(), "options");
        // Reads the frames from `options`, which lua_gettop gives as the stack top.
        Kel::ImageSheet::Initialize(*sheet, d.L(), lua_gettop(d.L()), nullptr);
        lua_pop(d.L(), 1);
        sprite = Kel::SpriteObject::Create(allocator, Kel::ImageSheet::Ref(sheet),
                                           &d.Display().GetSpritePlayer(), &d.Display());
        ASSERT_NE(nullptr, sprite);
        // 'walk' is added first, and KeysAndMethods expects it to be the current sequence at
        // start.
        for (const char* sequence : {"walk", "run"})
        {
            lua_getglobal(d.L(), sequence);
            // Each sequence is built from its global table at the stack top, which is then popped.
            sprite->AddSequence(Kel::SpriteObjectSequence::Create(allocator, d.L(), lua_gettop(d.L())));
            lua_pop(d.L(), 1);
        }
        d.Adopt(sprite, "s");
    }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
    Kel::SpriteObject* sprite = nullptr;
};

TEST_F(SpriteProperties, KeysAndMethods)
{
    // An empty chunk: only the checks run.
    d.ExpectAll("", {
        "s.sequence == 'walk' and s.numFrames == 4 and s.frame == 1",
        "s.isPlaying == false",
        "math.abs(s.timeScale - 1) < 1e-6",
        "type(s.play) == 'function' and s.play == s.play",
        "type(s.pause) == 'function' and type(s.setSequence) == 'function'",
        "type(s.setFrame) == 'function' and type(s.useFrameForAnchors) == 'function'",
        "type(s.setFillColor) == 'function'",
    });
    // Frame 3 lies within the four frames of 'run', so it is kept with no correction.
    d.ExpectAll("s:setSequence('run'); s:setFrame(3); s:play(); s.timeScale = 2", {
        "s.sequence == 'run' and s.frame == 3 and s.isPlaying == true",
        "s.timeScale == 2",
    });
    // pause alone stops playing; the writes to frame, numFrames, isPlaying and sequence are
    // ignored, so the values set before stay.
    d.ExpectAll("s:pause(); s.frame = 1; s.numFrames = 9; s.isPlaying = true; s.sequence = 'walk'", {
        "s.isPlaying == false and s.frame == 3 and s.numFrames == 4 and s.sequence == 'run'",
    });
}

TEST_F(SpriteProperties, OutOfRangeValuesAreCorrectedWithWarnings)
{
    // Time scales below 0.05 are raised to 0.05, and frame indexes are clamped to 1..numFrames:
    // with 4 frames, 0 and -2 become 1, and 9 and 5 become 4.
    const struct { const char* chunk; const char* warning; const char* check; } cases[] = {
        {"s.timeScale = 0.01", "sprite.timeScale must be >= 0.05. Using 0.05", "math.abs(s.timeScale - 0.05) < 1e-6"},
        {"s:setFrame(0)", "sprite:setFrame() given invalid index (0). Using index of 1 instead", "s.frame == 1"},
        {"s:setFrame(9)", "sprite:setFrame() given invalid index (9). Using index of 4 instead", "s.frame == 4"},
        {"s:useFrameForAnchors(-2)", "sprite:useFrameForAnchors() given invalid index (-2). Using index of 1 instead",
         "true"},
        {"s:useFrameForAnchors(5)", "sprite:useFrameForAnchors() given invalid index (5). Using index of 4 instead",
         "true"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Warned(d.Logged(c.chunk), c.warning)) << c.chunk;
        // Each check runs as an assert, so Try answers "" only when it holds.
        EXPECT_EQ("", d.Try(std::string("assert(") + c.check + ")")) << c.chunk;
    }
    // Valid indexes, and useFrameForAnchors with no or a nil argument, log nothing.
    EXPECT_EQ("", d.Logged("s:setFrame(2); s:useFrameForAnchors(); s:useFrameForAnchors(nil)"));
}

TEST_F(SpriteProperties, DumpWrapsTheShapeDump)
{
    // Try answers only errors, so the dump is passed out through a global.
    ASSERT_EQ("", d.Try("dump = s._properties"));
    lua_getglobal(d.L(), "dump");
    // A non-string result becomes "" instead of a null string.
    const std::string dump = lua_tostring(d.L(), -1) ? lua_tostring(d.L(), -1) : "";
    lua_pop(d.L(), 1);
    EXPECT_EQ("{ ", dump.substr(0, 2)) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"sequence\": \"walk\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"numFrames\": 4")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"blendMode\"")) << dump;
}

class EmitterProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        // The emitter lives in a hidden group: it has no texture to draw.
        ASSERT_EQ("", d.Try("home = display.newGroup(); stranger = display.newGroup()"));
        lua_getglobal(d.L(), "home");
        // AsGroupObject turns the proxied display object into the group, and ASSERT_NE stops the
        // setup if that gives null.
        home = static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(d.L(), -1))->AsGroupObject();
        lua_pop(d.L(), 1);
        ASSERT_NE(nullptr, home);
        home->SetVisible(false);
        ASSERT_EQ("", d.Try("params = { textureFileName = 'spark.png', maxParticles = 20, particleLifespan = 2,"
                          " speed = 40, angle = 90, gravityy = -10 }"));
        emitter = new Kel::EmitterObject(d.Runtime().GetAllocator());
        lua_getglobal(d.L(), "params");
        // ReadParameters reads `params` in kLegacy mode; a false result stops the setup before the
        // emitter is adopted.
        ASSERT_TRUE(emitter->ReadParameters(d.L(), lua_gettop(d.L()), Kel::EmitterObject::kLegacy));
        lua_pop(d.L(), 1);
        // Adopted into `home` as the global `em`, so home is one of its parents for the
        // absolutePosition test.
        d.Adopt(emitter, "em", home);
    }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
    Kel::GroupObject* home = nullptr;
    Kel::EmitterObject* emitter = nullptr;
};

TEST_F(EmitterProperties, ParametersReadAndWrite)
{
    // The writes go through in order: particleLifespan 0 is raised to 0.05 and emission rate -4
    // becomes a small positive value below 1e-6. maxParticles, state and start keep 20, 'playing'
    // and the method, so those writes are ignored. angle and gravityy keep the values from
    // `params`, and gravityx reads 0.
    d.ExpectAll(R"(
        em.speed = 75
        em.startColorRed = 0.25
        em.duration = 3
        em.particleLifespan = 0
        em.emissionRateInParticlesPerSeconds = -4
        em.maxParticles = 10
        em.state = 'paused'
        em.start = 1
    )", {
        "em.speed == 75 and em.angle == 90 and em.gravityy == -10 and em.gravityx == 0",
        "em.startColorRed == 0.25 and em.duration == 3",
        "math.abs(em.particleLifespan - 0.05) < 1e-6",
        "em.emissionRateInParticlesPerSeconds > 0 and em.emissionRateInParticlesPerSeconds < 1e-6",
        "em.maxParticles == 20",
        "em.state == 'playing'",
        "type(em.start) == 'function' and em.start == em.start",
    });
    // Index 32 is speed's place in the field order listed in the next test.
    EXPECT_FLOAT_EQ(75, *emitter->GetParameterField(32));
}

TEST_F(EmitterProperties, EveryParameterKeyReachesItsOwnField)
{
    // Listed in field order, so keys[i] names field i; the assert below makes the list as long as
    // kParameterCount.
    const char* const keys[] = {
        "gravityx", "gravityy", "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
        "startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue", "startColorVarianceAlpha",
        "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha", "finishColorVarianceRed",
        "finishColorVarianceGreen", "finishColorVarianceBlue", "finishColorVarianceAlpha", "startParticleSize",
        "startParticleSizeVariance", "finishParticleSize", "finishParticleSizeVariance", "maxRadius",
        "maxRadiusVariance", "minRadius", "minRadiusVariance", "rotatePerSecond", "rotatePerSecondVariance",
        "rotationStart", "rotationStartVariance", "rotationEnd", "rotationEndVariance", "speed", "speedVariance",
        "emissionRateInParticlesPerSeconds", "radialAcceleration", "radialAccelVariance",
        "tangentialAcceleration", "tangentialAccelVariance", "sourcePositionVariancex", "sourcePositionVariancey",
        "angle", "angleVariance", "particleLifespan", "particleLifespanVariance", "duration",
    };
    ASSERT_EQ((int)(sizeof(keys) / sizeof(keys[0])), (int)Kel::EmitterObject::kParameterCount);
    std::string chunk;
    for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
    {
        // Key i gets 100 + i, e.g. speed 132, so a key writing the wrong field shows up as a
        // mismatched value.
        chunk += "em." + std::string(keys[i]) + " = " + std::to_string(100 + i) + "\n";
    }
    ASSERT_EQ("", d.Try(chunk));
    for (int i = 0; i < Kel::EmitterObject::kParameterCount; ++i)
    {
        // Each field is checked both in C++ and when read back through Lua.
        EXPECT_FLOAT_EQ(float(100 + i), *emitter->GetParameterField(i)) << keys[i];
        EXPECT_EQ("", d.Try("assert(em." + std::string(keys[i]) + " == " + std::to_string(100 + i) + ")")) << keys[i];
    }
}

TEST_F(EmitterProperties, MethodsChangeTheState)
{
    d.ExpectAll("em:stop()", {"em.state == 'stopped'"});
    d.ExpectAll("em:pause()", {"em.state == 'paused'"});
    d.ExpectAll("em:start()", {"em.state == 'playing'"});
}

TEST_F(EmitterProperties, AbsolutePosition)
{
    d.ExpectAll("em.absolutePosition = false", {"em.absolutePosition == false"});
    // Any other true value, here 1, reads back as true.
    d.ExpectAll("em.absolutePosition = 1", {"em.absolutePosition == true"});
    d.ExpectAll("em.absolutePosition = home", {"em.absolutePosition == home"});
    // A parent group is kept as the group itself and read as kGroupSpace in C++.
    EXPECT_EQ(Kel::EmitterObject::kGroupSpace, emitter->GetAbsolutePosition());
    // `stranger` is not a parent of the emitter, so the write warns and the key then reads true.
    EXPECT_TRUE(Warned(d.Logged("em.absolutePosition = stranger"),
                       "if 'absolutePosition' of Emitter Object is set to group object, it has to be one of it's parents"));
    // An unrelated group is not kept: the emitter could outlive it.
    EXPECT_EQ("", d.Try("assert(em.absolutePosition == true)"));
    // nil sets it back to false.
    d.ExpectAll("em.absolutePosition = nil", {"em.absolutePosition == false"});

    // An emitter moved out of its group no longer reports that group.
    d.ExpectAll("em.absolutePosition = home", {"em.absolutePosition == home"});
    // Moving the emitter onto the stage takes it out of `home`, after which the key reads true
    // again.
    d.Stage().Insert(-1, emitter, false);
    EXPECT_EQ("", d.Try("assert(em.absolutePosition == true)"));
}

TEST_F(EmitterProperties, DumpListsTheParameters)
{
    ASSERT_EQ("", d.Try("dump = em._properties"));
    lua_getglobal(d.L(), "dump");
    const std::string dump = lua_tostring(d.L(), -1) ? lua_tostring(d.L(), -1) : "";
    lua_pop(d.L(), 1);
    EXPECT_EQ("{ ", dump.substr(0, 2)) << dump;
    // The values are the ones from `params` in SetUp, and the state is 'playing'.
    EXPECT_NE(std::string::npos, dump.find("\"speed\": 40")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"state\": \"playing\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"maxParticles\": 20")) << dump;
}

} // namespace
