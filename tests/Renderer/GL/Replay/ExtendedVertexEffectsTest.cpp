// Objects whose vertices carry custom attributes (a vertex extension) drawn
// by a game with custom effects that read them: one after the other in the
// batch, with the same or different effects, with breaks in the batch
// between them and indexed meshes drawn from their own buffers. Each object
// must show the colour its own effect makes of its own vertices.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

const int kCell = 16;
const int kSide = 12;
const int kWidth = 8 * kCell;
const int kHeight = 32;

// Every object's vertices carry a warm colour (red) and a cool one (blue);
// "warm" and "cool" show one of them. "coolOnly" is an effect over an
// extension of the cool colour alone.
const char kSetup[] = R"(
assert(graphics.defineVertexExtension({ name = "pair",
	{ name = "warm", type = "float", componentCount = 3 },
	{ name = "cool", type = "float", componentCount = 3 } }))
assert(graphics.defineVertexExtension({ name = "coolAlone", { name = "cool", type = "float", componentCount = 3 } }))
local function effect(name, extension, attribute)
	assert(graphics.defineEffect{ category = "filter", name = name, vertexExtension = extension,
		vertex = "varying P_COLOR vec3 v_Tint;\n"
			.. "P_POSITION vec2 VertexKernel( P_POSITION vec2 p ) { v_Tint = " .. attribute .. "; return p; }",
		fragment = "varying P_COLOR vec3 v_Tint;\n"
			.. "P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return vec4( v_Tint, 1.0 ); }" })
end
effect("warm", "pair", "ZolvinWarm")
effect("cool", "pair", "ZolvinCool")
effect("coolOnly", "coolAlone", "ZolvinCool")

-- Object i: a 12 x 12 square in cell i, a rect or an indexed mesh, with
-- the effect named and, when given, a blend mode.
function make(i, kind, name, blend)
	local x, y = (i - 0.5) * 16, 16
	local o
	if "mesh" == kind then
		o = display.newMesh({ x = x, y = y, mode = "indexed",
			vertices = { -6,-6, 6,-6, 6,6, -6,6 }, indices = { 1,2,3, 1,3,4 } })
	else
		o = display.newRect(x, y, 12, 12)
	end
	o.fillExtension = "pair"
	local data = o.fillExtendedData
	for v = 1, 4 do
		data:setAttributeValue(v, "warm", 1, 0, 0)
		data:setAttributeValue(v, "cool", 0, 0, 1)
	end
	o.fill.effect = "filter.custom." .. name
	if blend then
		o.blendMode = blend
	end
end
)";

struct Object
{
    const char* kind; // "rect" or "mesh"
    const char* effect;
    const char* blend; // null: normal
};

const Color kWarm(255, 0, 0, 255);
const Color kCool(0, 0, 255, 255);

Color Shown(const Object& o)
{
    return 0 == strcmp("warm", o.effect) ? kWarm : kCool;
}

TEST(ExtendedVertexEffects, EachObjectShowsWhatItsOwnEffectReadsOfItsOwnVertices)
{
    const struct
    {
        const char* what;
        Object objects[6];
    } cases[] = {
        {"two effects over one extension, taking turns",
         {{"rect", "warm", nullptr}, {"rect", "cool", nullptr}, {"rect", "warm", nullptr}, {"rect", "cool", nullptr}}},
        {"one effect, the batch broken by a blend mode",
         {{"rect", "warm", nullptr}, {"rect", "warm", "add"}, {"rect", "warm", nullptr}, {"rect", "warm", "add"}}},
        {"effects over different extensions",
         {{"rect", "warm", nullptr}, {"rect", "coolOnly", nullptr}, {"rect", "cool", nullptr}, {"rect", "warm", nullptr}}},
        {"indexed meshes between rects",
         {{"rect", "warm", nullptr}, {"mesh", "cool", nullptr}, {"rect", "cool", nullptr}, {"mesh", "warm", nullptr},
          {"rect", "warm", nullptr}, {"mesh", "cool", nullptr}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadlessGame g(kWidth, kHeight, PixelContent(kWidth, kHeight));
        KEL_REQUIRE_HEADLESS_GAME(g);
        std::ostringstream chunk;
        chunk << kSetup;
        int n = 0;
        for (const Object& o : c.objects)
        {
            if (!o.kind)
            {
                break;
            }
            chunk << "make(" << ++n << ", '" << o.kind << "', '" << o.effect << "'"
                  << (o.blend ? std::string(", '") + o.blend + "'" : std::string()) << ")\n";
        }
        ASSERT_TRUE(g.Run(chunk.str()));

        const Pixels px = g.Redraw();
        int covered = 0;
        for (int i = 0; i < n; i++)
        {
            const int x0 = i * kCell + (kCell - kSide) / 2;
            const int y0 = kHeight / 2 - kSide / 2;
            EXPECT_EQ(kSide * kSide, px.Count(x0, y0, x0 + kSide, y0 + kSide, Shown(c.objects[i])))
                << "object " << i + 1 << " (" << c.objects[i].kind << ", " << c.objects[i].effect << ")";
            covered += kSide * kSide;
        }
        EXPECT_EQ(kWidth * kHeight - covered, px.Count(0, 0, kWidth, kHeight, Kel::Test::kBlack))
            << "nothing drawn outside the squares";
    }
}

} // namespace
