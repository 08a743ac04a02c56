// Values a game writes into a vertex extension attribute reach the effect's
// shader as the attribute's type says: normalized bytes as byte / 255,
// plain bytes as the byte's value, floats as they are. The effect draws the
// attribute as the colour of a rect.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

struct Case
{
    const char* what;
    // The attribute's definition fields after its name.
    const char* attribute;
    // The three values given to setAttributeValue.
    const char* values;
    Color want;
};

const Case kCases[] = {
    // 255 / 255, 128 / 255, 0.
    {"normalized bytes", "type = 'byte', normalized = true", "255, 128, 0", Color(255, 128, 0, 255)},
    {"normalized bytes, fractions dropped", "type = 'byte', normalized = true", "51.9, 204.2, 255", Color(51, 204, 255, 255)},
    // Plain bytes reach the shader unscaled: 1 is full intensity.
    {"plain bytes", "type = 'byte'", "1, 0, 1", Color(255, 0, 255, 255)},
    {"floats", "type = 'float'", "0.2, 1, 0.6", Color(51, 255, 153, 255)},
};

TEST(VertexAttributeValues, ReachTheShaderAsTheAttributeTypeSays)
{
    HeadlessGame d(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(d);
    int n = 0;
    for (const Case& c : kCases)
    {
        const std::string name = "tint" + std::to_string(++n);
        const std::string chunk = R"(
            assert(graphics.defineVertexExtension{ name = ')" + name + R"(',
                { name = 'tint', componentCount = 3, )" + c.attribute + R"( } })
            assert(graphics.defineEffect{
                category = 'filter', name = ')" + name + R"(', vertexExtension = ')" + name + R"(',
                vertex = [[
                    varying P_COLOR vec3 v_Tint;
                    P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
                    {
                        v_Tint = ZolvinTint;
                        return position;
                    }
                ]],
                fragment = [[
                    varying P_COLOR vec3 v_Tint;
                    P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
                    {
                        return vec4( v_Tint, 1.0 );
                    }
                ]],
            })
            if r then r:removeSelf() end
            r = display.newRect(32, 32, 40, 40)
            r.fillExtension = ')" + name + R"('
            r.fill.effect = 'filter.custom.)" + name + R"('
            assert(r.fill.effect, 'the effect applies')
            for i = 1, r.fillVertexCount do
                r.fillExtendedData:setAttributeValue(i, 'tint', )" + c.values + R"()
            end
        )";
        std::string log;
        ASSERT_EQ("", d.Try(chunk, &log)) << c.what;
        EXPECT_EQ("", log) << c.what;
        d.RunFrames();
        const Color got = d.ReadPixels().At(32, 32);
        EXPECT_TRUE(got.Near(c.want, 1)) << c.what << ": drawn " << got << ", expected " << c.want;
    }
}

} // namespace
