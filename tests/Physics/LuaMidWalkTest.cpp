// Lua that runs in the middle of the engine's own work on the world: a
// finalizer started by an allocation while a query builds its answer, an
// __index metamethod of a definition table, a collision listener. It meets
// the locked world (physics.stop() is refused with the locked-world
// message, as in a collision listener), and the display objects it removes
// and collects stay until the engine is done with them. Each case here once
// crashed the player or read freed memory.
#include "tests/Physics/ParticleGame.h"

#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::ParticleGame;

namespace {

const char kLocked[] = "physics.stop() cannot be called when the world is locked";

// inside(call, finalizer) runs call with a finalizer armed to run at the
// first allocation inside it: the collector is brought to its pause first,
// and is then set to run a whole cycle, finalizers included, at every
// allocation. It answers whether the finalizer ran and call's results.
const char kHelpers[] = R"lua(
    function inside(call, finalizer)
        local pause = collectgarbage('setpause', 1)
        local stepmul = collectgarbage('setstepmul', 100000)
        local settled = false
        local q = newproxy(true) getmetatable(q).__gc = function() settled = true end
        q = nil
        for _ = 1, 100000 do if settled then break end local t = {} end
        local ran = false
        local p = newproxy(true) getmetatable(p).__gc = function() ran = true finalizer() end
        p = nil
        local a, b = call()
        collectgarbage('setpause', pause) collectgarbage('setstepmul', stepmul)
        return ran, a, b
    end
    function stopper() stopped = physics.stop() end
    function count(t) return type(t) == 'table' and #t or 0 end
    -- A table whose every read stops the world first; fields gives what
    -- the reads answer.
    function stopping(fields)
        return setmetatable({}, { __index = function(_, k) stopped = physics.stop() return fields[k] end })
    end
    -- Twelve static boxes across y = 100, and a blob of particles.
    for i = 1, 12 do
        local b = display.newRect(20 * i, 100, 10, 10) physics.addBody(b, 'static')
    end
    ps:createGroup{ x = 160, y = 300, radius = 30 }
    -- Reading a method of a display object may allocate: read once here,
    -- so that the first allocation of a call is the method's own.
    psQueryRegion, psRayCast = ps.queryRegion, ps.rayCast
)lua";

TEST(LuaMidWalk, AFinalizerThatStopsTheWorldWhileAQueryBuildsItsAnswerMeetsTheLock)
{
    ParticleGame g("radius = 3", std::string(kHelpers) + "hitProperties = { deltaY = 1 }");
    const std::string particles = g.Eval("ps.particleCount");
    const std::string crossed = g.Eval("count(ps:rayCast(0, 300, 320, 300, 'sorted'))");
    ASSERT_NE("0", crossed);
    const struct
    {
        const char* query;
        std::string found;
    } cases[] = {
        { "physics.queryRegion(0, 0, 320, 480)", "12" },
        { "physics.rayCast(0, 100, 320, 100)", "1" },
        { "physics.rayCast(0, 100, 320, 100, 'any')", "1" },
        { "physics.rayCast(0, 100, 320, 100, 'unsorted')", "12" },
        { "physics.rayCast(0, 100, 320, 100, 'sorted')", "12" },
        { "psQueryRegion(ps, 0, 0, 320, 480)", particles },
        { "psQueryRegion(ps, 0, 0, 320, 480, hitProperties)", particles },
        { "psRayCast(ps, 0, 300, 320, 300, 'sorted')", crossed },
    };
    for (const auto& c : cases)
    {
        std::string log;
        EXPECT_EQ("true " + c.found + " false",
                  g.Results(std::string("stopped = nil\n"
                                        "local ran, n = inside(function() return count(") +
                                c.query + ") end, stopper)\n"
                                          "return ran, n, stopped",
                            &log))
            << c.query;
        EXPECT_TRUE(Contains(log, kLocked)) << c.query << ": " << log;
        ASSERT_NE(nullptr, g.World()) << c.query;
        g.RunFrames(1);
    }
}

TEST(LuaMidWalk, DefinitionTablesWhoseReadsStopTheWorldMeetTheLock)
{
    ParticleGame g("radius = 3", kHelpers);
    const struct
    {
        const char* call;
        const char* answer;
    } cases[] = {
        { "return count(ps:queryRegion(0, 0, 320, 480, stopping{ deltaX = 1 })) > 0", "true" },
        { "local n = ps.particleCount ps:createParticle(stopping{ x = 10, y = 10 }) return ps.particleCount - n", "1" },
        { "local n = ps.particleCount ps:createGroup(stopping{ x = 200, y = 40, radius = 10 })\n"
          "return ps.particleCount > n",
          "true" },
        { "return ps:destroyParticles(stopping{ x = 200, y = 40, radius = 15 }) > 0", "true" },
        { "return physics.addBody(display.newRect(50, 50, 10, 10), stopping{ radius = 5 })", "true" },
        { "local other = physics.newParticleSystem(stopping{ filename = 'drop.png' }) return other.particleCount",
          "0" },
    };
    for (const auto& c : cases)
    {
        std::string log;
        EXPECT_EQ(std::string(c.answer) + " false",
                  g.Results(std::string("stopped = nil\n") + c.call + ", stopped", &log))
            << c.call;
        EXPECT_TRUE(Contains(log, kLocked)) << c.call << ": " << log;
        ASSERT_NE(nullptr, g.World()) << c.call;
        g.RunFrames(1);
    }
}

TEST(LuaMidWalk, JointsPropertiesAndDumpsOutliveAFinalizerThatStopsOrRemoves)
{
    ParticleGame g("radius = 3", kHelpers);
    g.Run("a = display.newRect(100, 200, 20, 20) physics.addBody(a)\n"
          "b = display.newRect(140, 200, 20, 20) physics.addBody(b)\n"
          "box = display.newRect(200, 200, 20, 20) physics.addBody(box)");
    // Making the joint's Lua object: the pair is made, the stop refused.
    std::string log;
    EXPECT_EQ("true false true", g.Results("stopped = nil\n"
                                           "local ran, j = inside(function() return physics.newJoint('pivot', a, b, "
                                           "120, 200) end, stopper)\n"
                                           "joint = j return ran, stopped, j.isActive",
                                           &log));
    EXPECT_TRUE(Contains(log, kLocked)) << log;
    // A body type written as a number: its text is new, and the finalizer
    // that making it starts takes the object out (and collects it).
    EXPECT_EQ("true nil", g.Results("local ran = inside(function() box.bodyType = 5 end,\n"
                                    "    function() box:removeSelf() collectgarbage('collectorphans') end)\n"
                                    "return ran, box.bodyType"));
    g.RunFrames(1);
    // A particle system's property dump, whose every value may start the
    // finalizer: it takes the system out and collects it.
    EXPECT_EQ("true string", g.Results("local ran, s = inside(function() return ps._properties end,\n"
                                       "    function() ps:removeSelf() collectgarbage('collectorphans') end)\n"
                                       "return ran, type(s)"));
    g.RunFrames(1);
    EXPECT_EQ(nullptr, g.Object("ps"));
    // A number key of a joint: the world may stop while the key turns into
    // text (nothing is being walked); the joint is then stale.
    EXPECT_EQ("true nil true", g.Results("stopped = nil\n"
                                         "local ran, v = inside(function() return joint[1] end, stopper)\n"
                                         "return ran, v, stopped"));
    EXPECT_EQ(nullptr, g.World());
    EXPECT_EQ("nil", g.Eval("joint.isActive"));
}

TEST(LuaMidWalk, AReceiverThatCollectsTheNextReceiverLeavesItTheEvent)
{
    // The first object to get "began" removes the other and collects it at
    // once; the other and Runtime still get the event, with both objects.
    ParticleGame g("radius = 3", R"lua(
        ground = display.newRect(160, 400, 300, 20) physics.addBody(ground, 'static')
        box = display.newRect(160, 370, 20, 20) physics.addBody(box)
        receivers = 0
        local function receiver(e)
            if e.phase ~= 'began' then return end
            receivers = receivers + 1
            if not gone then
                gone = e.other == ground and 'ground' or 'box'
                e.other:removeSelf() collectgarbage('collect')
            end
        end
        ground:addEventListener('collision', receiver) box:addEventListener('collision', receiver)
        Runtime:addEventListener('collision', function(e)
            if e.phase == 'began' then runtimeGot = e.object1.y ~= nil and e.object2.y ~= nil end
        end)

        -- The same with a particle: the fixture's object, which gets the
        -- event first, removes the particle system and collects it.
        floor = display.newRect(60, 200, 100, 20) physics.addBody(floor, 'static')
        ps:createParticle{ x = 60, y = 186, flags = 'fixtureContactListener' }
        floor:addEventListener('particleCollision', function(e)
            if e.phase == 'began' and e.particleSystem then e.particleSystem:removeSelf() collectgarbage('collect') end
        end)
        ps:addEventListener('particleCollision', function(e) systemGot = e.phase end)
    )lua");
    g.RunFrames(60);
    EXPECT_EQ("2", g.Eval("receivers"));
    EXPECT_EQ("true", g.Eval("runtimeGot"));
    EXPECT_EQ("began", g.Eval("systemGot"));
    // Deleted once the engine was done with them.
    const std::string gone = g.Eval("gone");
    EXPECT_EQ(nullptr, g.Object(gone.c_str())) << gone;
    EXPECT_EQ(nullptr, g.Object("ps"));
    EXPECT_TRUE(g.Owner().GetParticleSystems().empty());
}

} // namespace
