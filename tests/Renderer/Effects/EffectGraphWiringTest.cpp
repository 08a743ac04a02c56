// A game's effect graph whose output node is itself a graph effect (a blur
// fed by an invert), drawn by the real runtime on a headless GL context and
// read back. The output takes its declared input whatever the nodes are
// called: it once read the plain picture whenever the input node's name
// sorted before the output's. The expected colour is the kernels' formulas
// by hand: the invert of premultiplied red is (0, 1, 1), and a blur of one
// colour is that colour.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace {

struct Naming
{
    const char* input;  // the invert node, which reads paint1
    const char* output; // the blur node, which reads the invert node
};

// Sorting before and after the output, and the names of the blur's own
// inner nodes.
const Naming kNamings[] = {
    {"a", "out"},
    {"z", "out"},
    {"horizontal", "vertical"},
    {"vertical", "horizontal"},
    {"paint", "blur"},
};

const int kCount = sizeof(kNamings) / sizeof(kNamings[0]);

TEST(EffectGraphWiring, AnOutputThatIsAGraphTakesItsInputWhateverTheNodesAreCalled)
{
    HeadlessGame d(32 * kCount, 32, PixelContent(32 * kCount, 32));
    KEL_REQUIRE_HEADLESS_GAME(d);
    d.WritePNG("red.png", 8, 8, 0xff0000ffu);
    ASSERT_TRUE(d.Run("display.setDefault('background', 0, 0, 0)"));
    int i = 0;
    for (const Naming& n : kNamings)
    {
        const std::string name = "wired" + std::to_string(i);
        ASSERT_TRUE(d.Run("assert(graphics.defineEffect{ category = 'filter', name = '" + name +
                          "', graph = { nodes = { " + n.input + " = { effect = 'filter.invert', input1 = 'paint1' }, " +
                          n.output + " = { effect = 'filter.blurGaussian', input1 = '" + n.input + "' } }, output = '" +
                          n.output + "' } }) "
                          "local r = display.newImageRect('red.png', 24, 24) "
                          "r.x, r.y = " + std::to_string(16 + 32 * i) + ", 16 "
                          "r.fill.effect = 'filter.custom." + name + "'"));
        ++i;
    }
    const Pixels px = d.Redraw();
    const Color cyan(0, 255, 255, 255);
    for (i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(std::string(kNamings[i].input) + " into " + kNamings[i].output);
        for (const int at : {10, 16, 22})
        {
            EXPECT_TRUE(px.At(32 * i + at, at).Near(cyan, 1)) << px.At(32 * i + at, at) << " at " << at;
        }
    }
}

} // namespace
