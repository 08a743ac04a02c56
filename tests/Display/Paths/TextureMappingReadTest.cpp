// A game that moves an image inside its shape (the fill's x, scaleX,
// rotation) and reads the new mapping back from the path (textureVertices,
// textureBounds) before the next frame: the read answers the new mapping
// and the frame draws it.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

// The image: one row of four texels, drawn with nearest filtering.
const Color kTexels[4] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                          Color(255, 255, 255, 255)};

// The shapes are 40 x 40 at (50, 50): x from 30 to 70. Probes on the middle
// row at x = 32 and 48 sit at u = (x + 0.5 - 30) / 40 = 0.0625 and 0.4625
// of the untransformed mapping.
const int kProbeX[2] = {32, 48};

// The texel under u (clamped to the edge).
Color TexelAt(double u)
{
    const int i = u < 0 ? 0 : u >= 1 ? 3 : int(u * 4);
    return kTexels[i];
}

struct Change
{
    const char* lua;
    // The transformed u of an untransformed u on the middle row, from the
    // rectangle mapping: translate by -0.5, scale by 1 / scaleX, rotate by
    // -rotation, translate by (x, y), translate by 0.5.
    double (*map)(double u);
    // Texture bounds after the change.
    double uMin, uMax;
};

const Change kChanges[] = {
    {"fill.x = 0.25", [](double u) { return u + 0.25; }, 0.25, 1.25},
    {"fill.scaleX = 2", [](double u) { return (u - 0.5) / 2 + 0.5; }, 0.25, 0.75},
    {"fill.rotation = 180", [](double u) { return 1 - u; }, 0, 1},
};

const char* const kShapes[] = {
    "shape = display.newImageRect('row.png', 40, 40); shape.x, shape.y = 50, 50",
    "shape = display.newRoundedRect(50, 50, 40, 40, 0); shape.fill = { type = 'image', filename = 'row.png' }",
};

const char* const kReads[] = {"read = shape.path.textureVertices[1]", "read = shape.path.textureBounds.uMin"};

TEST(TextureMappingRead, ReadingTheMappingKeepsTheChangeForTheNextDraw)
{
    HeadlessGame d(100, 100, PixelContent(100, 100));
    KEL_REQUIRE_HEADLESS_GAME(d);
    d.WritePNG("row.png", 4, 1, [](int x, int) {
        const uint32_t texels[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
        return texels[x];
    });
    ASSERT_TRUE(d.Run("display.setDefault('magTextureFilter', 'nearest'); "
                      "display.setDefault('minTextureFilter', 'nearest')"));

    for (const char* shape : kShapes)
    {
        for (const Change& change : kChanges)
        {
            for (const char* read : kReads)
            {
                const std::string what = std::string(shape) + "; " + change.lua + "; " + read;
                ASSERT_TRUE(d.Run("if shape then shape:removeSelf() end " + std::string(shape))) << what;
                d.RunFrames();
                for (int x : kProbeX)
                {
                    const double u = (x + 0.5 - 30) / 40;
                    ASSERT_EQ(TexelAt(u), d.ReadPixels().At(x, 50)) << what << ": before the change, x " << x;
                }

                ASSERT_TRUE(d.Run("local fill = shape.fill; " + std::string(change.lua) + "; " + read)) << what;
                EXPECT_NEAR(change.uMin, d.Number("shape.path.textureBounds.uMin"), 1e-5) << what;
                EXPECT_NEAR(change.uMax, d.Number("shape.path.textureBounds.uMax"), 1e-5) << what;
                d.RunFrames();
                for (int x : kProbeX)
                {
                    const Color want = TexelAt(change.map((x + 0.5 - 30) / 40));
                    EXPECT_EQ(want, d.ReadPixels().At(x, 50)) << what << ": drawn at x " << x;
                }
            }
        }
    }
}

} // namespace
