// A box of no area, as a map's zero-size object gives one, played by the
// zolvin player. A static or kinematic body takes it as it is, without a
// word: the body has its fixture (a region query and a ray cast find it)
// and no mass. A dynamic body refuses it with the error line, keeps no
// fixture and weighs one kilogram. Whatever lands on such a box, and such
// a body turned dynamic afterwards, keeps finite numbers in every frame.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kel::Test;

namespace {

// The game around a case: the case's chunk makes `zero`, the body of no
// area at (160, 300); a box and a ball fall onto it (rolling off or
// through), and every frame checks every body's numbers. At the end it
// answers what it found.
const char kGame[] = R"LUA(
local physics = require( "physics" )
physics.start()
local function finite( ... )
	for i = 1, select( "#", ... ) do
		local v = select( i, ... )
		if not ( v == v and v > -math.huge and v < math.huge ) then return false end
	end
	return true
end
local zero, added
CASE
-- The region and the ray meet the box's point, before anything else is near.
local region, ray = false, false
for _, o in ipairs( physics.queryRegion( 150, 290, 170, 310 ) or {} ) do region = region or o == zero end
local hit = ( physics.rayCast( 0, 300, 320, 300 ) or {} )[1]
if hit then
	ray = hit.object == zero and finite( hit.position.x, hit.position.y, hit.normal.x, hit.normal.y, hit.fraction )
end
AFTER
local box = display.newRect( 160, 250, 20, 20 )
physics.addBody( box, { density = 1 } )
local ball = display.newCircle( 161, 200, 10 )
physics.addBody( ball, { radius = 10, density = 1 } )
local steady = true
Runtime:addEventListener( "enterFrame", function()
	for _, o in ipairs{ zero, box, ball } do
		local vx, vy = o:getLinearVelocity()
		steady = steady and finite( o.x, o.y, o.rotation, vx, vy, o.angularVelocity, o:getMassWorldCenter() )
	end
end )
Runtime:addEventListener( "system", function( e )
	if e.type == "applicationExit" then
		print( ( "ANSWER added=%s type=%s mass=%g region=%s ray=%s finite=%s" ):format(
			tostring( added ), zero.bodyType, zero.mass, tostring( region ), tostring( ray ), tostring( steady ) ) )
	end
end )
)LUA";

const char kRefused[] = "physics.addBody() of a \"box\" with no area, or nearly no area, has been rejected.";

TEST(BoxWithoutArea, StaticAndKinematicBodiesTakeItDynamicOnesRefuseIt)
{
    const struct
    {
        const char* name;
        const char* make;  // makes zero (and sets added)
        const char* after; // after the queries
        const char* answer;
        bool refused;
    } kCases[] = {
        { "static", "zero = display.newRect( 160, 300, 10, 10 )\n"
                    "added = physics.addBody( zero, 'static', { box = { halfWidth = 0, halfHeight = 0 } } )",
          "", "added=true type=static mass=0 region=true ray=true finite=true", false },
        { "kinematic, moving", "zero = display.newRect( 160, 300, 10, 10 )\n"
                               "added = physics.addBody( zero, 'kinematic', { box = { halfWidth = 0, halfHeight = 0 } } )",
          "zero:setLinearVelocity( 0, -20 )", "added=true type=kinematic mass=0 region=true ray=true finite=true",
          false },
        { "static, of no width", "zero = display.newRect( 160, 300, 10, 10 )\n"
                                 "added = physics.addBody( zero, 'static', { box = { halfWidth = 0, halfHeight = 40 } } )",
          "", "added=true type=static mass=0 region=true ray=true finite=true", false },
        { "static, a rectangle of no size", "zero = display.newRect( 160, 300, 0, 0 )\n"
                                            "added = physics.addBody( zero, 'static' )",
          "", "added=true type=static mass=0 region=true ray=true finite=true", false },
        { "static, turned dynamic", "zero = display.newRect( 160, 300, 10, 10 )\n"
                                    "added = physics.addBody( zero, 'static', { box = { halfWidth = 0, halfHeight = 0 } } )",
          "zero.bodyType = 'dynamic'", "added=true type=dynamic mass=1 region=true ray=true finite=true", false },
        { "dynamic", "zero = display.newRect( 160, 300, 10, 10 )\n"
                     "added = physics.addBody( zero, { box = { halfWidth = 0, halfHeight = 0 } } )",
          "", "added=true type=dynamic mass=1 region=false ray=false finite=true", true },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string main = kGame;
        main.replace(main.find("CASE"), 4, c.make);
        main.replace(main.find("AFTER"), 5, c.after);
        GameFolder game;
        game.Write("main.lua", main);
        const RunResult run = RunZolvin("--headless --frames 60 " + game.Path());
        ASSERT_EQ(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string("ANSWER ") + c.answer + "\n")) << run.output;
        // The refusal is the one error line, or there is none.
        EXPECT_EQ(c.refused ? 1u : 0u, Count(run.output, "ERROR")) << run.output;
        EXPECT_EQ(c.refused ? 1u : 0u, Count(run.output, kRefused));
    }
}

} // namespace
