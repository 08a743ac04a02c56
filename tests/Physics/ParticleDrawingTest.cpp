// Particles drawn through the renderer and read back: the image upright in
// a square of the image radius at each particle, coloured by the particle,
// moved with the object while the simulation stays; nothing after
// physics.stop().
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

// 8 x 8: the top half red, the bottom half blue, opaque.
std::vector<uint8_t> TopRedBottomBlue()
{
    std::vector<uint8_t> rgba(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* p = &rgba[size_t(4 * (8 * y + x))];
            p[0] = y < 4 ? 255 : 0;
            p[1] = 0;
            p[2] = y < 4 ? 0 : 255;
        }
    }
    return rgba;
}

// The square of half size r around (x, y): red above the middle, blue
// below, background just outside.
void ExpectSquare(const Pixels& px, int x, int y, int r, const char* what)
{
    const Color red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255);
    EXPECT_TRUE(px.At(x, y - r + 2).Near(red, 8)) << what << " top " << px.At(x, y - r + 2);
    EXPECT_TRUE(px.At(x - r + 1, y - r / 2).Near(red, 8)) << what;
    EXPECT_TRUE(px.At(x + r - 2, y + r - 2).Near(blue, 8)) << what << " bottom " << px.At(x + r - 2, y + r - 2);
    EXPECT_TRUE(px.At(x - r - 2, y).Near(black, 2)) << what << " left of it";
    EXPECT_TRUE(px.At(x + r + 2, y).Near(black, 2)) << what << " right of it";
    EXPECT_TRUE(px.At(x, y - r - 2).Near(black, 2)) << what << " above it";
    EXPECT_TRUE(px.At(x, y + r + 2).Near(black, 2)) << what << " below it";
}

TEST(ParticleDrawing, EachParticleIsItsImageUprightAndMovesWithTheObjectOnly)
{
    HeadlessGame g(160, 120, "content = { width = 160, height = 120 }");
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.WritePNG("arrow.png", 8, 8, TopRedBottomBlue());
    ASSERT_TRUE(g.Run("physics = require 'physics' physics.start() physics.setGravity(0, 0)\n"
                      "ps = physics.newParticleSystem{ filename = 'arrow.png', radius = 3, imageRadius = 8 }\n"
                      "ps:createParticle{ x = 20, y = 30 }\n"
                      "ps:createParticle{ x = 40, y = 80 }\n"));
    Pixels px = g.Redraw();
    ExpectSquare(px, 20, 30, 8, "first");
    ExpectSquare(px, 40, 80, 8, "second");

    // Moved by 100: the picture moves, the particles do not.
    ASSERT_TRUE(g.Run("ps.x = 100"));
    px = g.Redraw();
    ExpectSquare(px, 120, 30, 8, "first, moved");
    ExpectSquare(px, 140, 80, 8, "second, moved");
    EXPECT_TRUE(px.At(20, 30).Near(Color(0, 0, 0, 255), 2)) << "nothing left behind";
    EXPECT_EQ("2", g.Eval("#ps:queryRegion(0, 0, 60, 120)"));

    // A colour tints the image; alpha fades it.
    ASSERT_TRUE(g.Run("ps.x = 0 ps:createParticle{ x = 80, y = 60, color = { 0, 1, 0 } }"));
    px = g.Redraw();
    EXPECT_TRUE(px.At(80, 56).Near(Color(0, 0, 0, 255), 2)) << px.At(80, 56) << ": red times green is black";
    ASSERT_TRUE(g.Run("ps.alpha = 0.5"));
    px = g.Redraw();
    EXPECT_TRUE(px.At(20, 25).Near(Color(128, 0, 0, 255), 6)) << px.At(20, 25);

    // The debug drawing shows them too, where the object draws them.
    ASSERT_TRUE(g.Run("ps.alpha = 1 ps.x = 100 physics.setDrawMode('debug')"));
    px = g.Redraw();
    const Color dot = px.At(120, 30);
    EXPECT_TRUE(dot.r > 100 && dot.r == dot.g && dot.g == dot.b) << dot;
    EXPECT_TRUE(px.At(20, 30).Near(Color(0, 0, 0, 255), 2)) << px.At(20, 30);
    ASSERT_TRUE(g.Run("physics.setDrawMode('normal') ps.x = 0"));

    // After physics.stop() nothing is drawn.
    ASSERT_TRUE(g.Run("physics.stop()"));
    px = g.Redraw();
    EXPECT_TRUE(px.At(20, 25).Near(Color(0, 0, 0, 255), 2)) << px.At(20, 25);
    EXPECT_TRUE(px.At(40, 85).Near(Color(0, 0, 0, 255), 2)) << px.At(40, 85);
}

} // namespace
