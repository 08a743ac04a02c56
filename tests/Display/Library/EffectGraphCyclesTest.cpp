// Effect graphs that name themselves, directly or through other graphs, as
// a game defines them with graphics.defineEffect: each once built itself
// until the C stack overflowed and the player died at the first use. Now
// the request is refused with a warning that names the effect met again,
// and the object draws without an effect. A graph that uses one effect in
// two nodes is no cycle and builds. One game in the player runs every case.
#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::GameFolder;
using Kel::Test::PngPixels;
using Kel::Test::RunZolvin;

namespace {

struct Case
{
    const char* defines;   // graph(name, nodes, output) defines filter.custom.<name>
    const char* requested; // the effect a red rect is given
    const char* warned;    // the effect the warning names; null: it builds
};

const Case kCases[] = {
    {"graph('self', { a = { effect = 'filter.custom.self', input1 = 'paint1' } }, 'a')", "filter.custom.self",
     "filter.custom.self"},
    {"graph('x', { a = { effect = 'filter.custom.y', input1 = 'paint1' } }, 'a') "
     "graph('y', { b = { effect = 'filter.custom.x', input1 = 'paint1' } }, 'b')",
     "filter.custom.x", "filter.custom.x"},
    {"", "filter.custom.y", "filter.custom.y"},
    {"graph('p', { a = { effect = 'filter.custom.q', input1 = 'paint1' } }, 'a') "
     "graph('q', { a = { effect = 'filter.custom.r', input1 = 'paint1' } }, 'a') "
     "graph('r', { a = { effect = 'filter.custom.p', input1 = 'paint1' } }, 'a')",
     "filter.custom.q", "filter.custom.q"},
    {"graph('deep', { a = { effect = 'filter.custom.deep', input1 = 'paint1' }, "
     "b = { effect = 'filter.invert', input1 = 'a' } }, 'b')",
     "filter.custom.deep", "filter.custom.deep"},
    {"graph('outer', { a = { effect = 'filter.custom.self', input1 = 'paint1' }, "
     "b = { effect = 'filter.blurGaussian', input1 = 'a' } }, 'b')",
     "filter.custom.outer", "filter.custom.self"},
    {"graph('twice', { a = { effect = 'filter.custom.flip', input1 = 'paint1' }, "
     "b = { effect = 'filter.custom.flip', input1 = 'a' }, c = { effect = 'filter.blurGaussian', input1 = 'b' } }, 'c')",
     "filter.custom.twice", nullptr},
};

const int kCount = sizeof(kCases) / sizeof(kCases[0]);

std::string MainLua()
{
    std::ostringstream main;
    main << Kel::Test::kCaseRunnerLua << R"(
display.setDefault("background", 0, 0, 0)
graphics.defineEffect{ category = "filter", name = "flip", fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
    return vec4( vec3( color.a ) - color.rgb, color.a ) * v_ColorScale;
}
]] }
function graph(name, nodes, output)
    assert(graphics.defineEffect{ category = "filter", name = name, graph = { nodes = nodes, output = output } })
end
local function request(i, defines, requested)
    assert(loadstring(defines, "=defines"))()
    local r = display.newRect(8 + 16 * (i - 1), 8, 12, 12)
    r:setFillColor(1, 0, 0)
    print("REQUEST " .. i)
    r.fill.effect = requested
    answer(i, r.fill.effect ~= nil)
end
)";
    int i = 0;
    for (const Case& c : kCases)
    {
        main << "request(" << ++i << ", [==[" << c.defines << "]==], '" << c.requested << "')\n";
    }
    return main.str();
}

TEST(EffectGraphCycles, GraphsThatNameThemselvesAreRefusedWithAWarningAndTheObjectDrawsPlain)
{
    GameFolder game;
    game.Write("config.lua", "application = { content = { width = " + std::to_string(16 * kCount) +
                                 ", height = 16 } }\n");
    game.Write("main.lua", MainLua());
    const std::string shot = game.Path() + "/shot.png";
    const Kel::Test::RunResult run =
        RunZolvin("--headless --frames 2 --size " + std::to_string(16 * kCount) + "x16 --screenshot '" + shot + "' '" +
                  game.Path() + "'");
    ASSERT_EQ(0, run.status) << run.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(shot)) << run.output;

    for (int i = 1; i <= kCount; ++i)
    {
        const Case& c = kCases[i - 1];
        SCOPED_TRACE(c.requested);
        // What the request logged: from its own mark to the next case's.
        const size_t from = run.output.find("REQUEST " + std::to_string(i) + "\n");
        const size_t to = run.output.find("CASE " + std::to_string(i) + " ", from);
        ASSERT_NE(std::string::npos, to) << run.output;
        const std::string logged = run.output.substr(from, to - from);
        const std::string answer = run.output.substr(to, run.output.find('\n', to) - to);
        if (c.warned)
        {
            EXPECT_EQ("CASE " + std::to_string(i) + " false", answer);
            EXPECT_NE(std::string::npos, logged.find(std::string("WARNING: The effect ") + c.warned +
                                                     " is a graph that names itself through its nodes"))
                << logged;
            EXPECT_EQ(1u, Kel::Test::Count(logged, "WARNING: ")) << logged;
            EXPECT_EQ(0xff0000u, pixels.At(8 + 16 * (i - 1), 8)) << "drawn without an effect";
        }
        else
        {
            EXPECT_EQ("CASE " + std::to_string(i) + " true", answer);
            EXPECT_EQ(std::string::npos, logged.find("WARNING: ")) << logged;
            EXPECT_EQ(0xff0000u, pixels.At(8 + 16 * (i - 1), 8)) << "inverted twice, then blurred";
        }
    }
}

} // namespace
