// What the display draws for shapes built and edited through the path
// readers and adapters: a polygon, indexed meshes textured by an image or
// coloured per vertex, and a rectangle whose corner was pulled.
#include "PathHelpers.h"

using namespace KelPaths;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Color;
using Kel::Test::Pixels;

namespace {

const Color kBlack(0, 0, 0, 255);
const Color kWhite(255, 255, 255, 255);

// A game on a 100 x 100 display whose content units are its pixels, with
// the path helpers.
class PathPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPathHelpers(d);
    }

    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

TEST_F(PathPixels, PolygonDrawsItsContourWhereItWasPlaced)
{
    // A right triangle of side 40 centred on (50, 50): corners (30, 30),
    // (70, 30), (70, 70).
    ASSERT_EQ("", d.Try("testPolygon(50, 50, { 0, 0, 40, 0, 40, 40 })"));
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_EQ(kWhite, px.At(65, 35)) << "inside, near the right angle";
    EXPECT_EQ(kWhite, px.At(60, 50));
    EXPECT_EQ(kBlack, px.At(40, 60)) << "beyond the hypotenuse";
    EXPECT_EQ(kBlack, px.At(75, 50)) << "right of the triangle";
    EXPECT_EQ(kBlack, px.At(50, 25)) << "above it";
}

TEST_F(PathPixels, IndexedMeshWithAnImageShowsEachTexelWhereItsUVsPutIt)
{
    // A 40 x 40 quad from (30, 30) to (70, 70); the uvs turn the image
    // upside down. The 2 x 2 image is filtered, so texels blend a little
    // away from their centres.
    ASSERT_EQ("", d.Try(R"(
        testMesh(50, 50, { mode = 'indexed', image = true,
                           vertices = { 0, 0, 40, 0, 40, 40, 0, 40 },
                           uvs = { 0, 1, 1, 1, 1, 0, 0, 0 },
                           indices = { 1, 2, 3, 1, 3, 4 } })
    )"));
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_TRUE(px.At(40, 40).Near(kImageBottomLeft, 16)) << px.At(40, 40);
    EXPECT_TRUE(px.At(60, 40).Near(kImageBottomRight, 16)) << px.At(60, 40);
    EXPECT_TRUE(px.At(40, 60).Near(kImageTopLeft, 16)) << px.At(40, 60);
    EXPECT_TRUE(px.At(60, 60).Near(kImageTopRight, 16)) << px.At(60, 60);
    EXPECT_EQ(kBlack, px.At(25, 50));
    EXPECT_EQ(kBlack, px.At(75, 50));
}

TEST_F(PathPixels, MeshFromBuffersColouredPerVertexAndMovedByUpdate)
{
    ASSERT_EQ("", d.Try(R"(
        m = testMesh(50, 50, { mode = 'indexed', vertices = floats(0, 0, 40, 0, 40, 40, 0, 40),
                               indices = shorts(0, 1, 2, 0, 2, 3) })
    )"));
    d.RunFrames();
    EXPECT_EQ(kWhite, d.ReadPixels().At(50, 50));

    // Every vertex green (red is the lowest byte), then the quad made twice
    // as wide through new vertices (re-centred on the object's position).
    ASSERT_EQ("", d.Try(R"(
        p = pathOf(m)
        p:update({ fillVertexColors = colors(0xff00ff00, 0xff00ff00, 0xff00ff00, 0xff00ff00) })
    )"));
    d.RunFrames();
    EXPECT_EQ(Color(0, 255, 0, 255), d.ReadPixels().At(50, 50)) << "colours alone redraw";

    ASSERT_EQ("", d.Try("p:update({ vertices = floats(20, 0, 100, 0, 100, 40, 20, 40) })"));
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_EQ(Color(0, 255, 0, 255), px.At(15, 50));
    EXPECT_EQ(Color(0, 255, 0, 255), px.At(85, 50));
    EXPECT_EQ(kBlack, px.At(5, 50));
    EXPECT_EQ(kBlack, px.At(50, 75));
}

TEST_F(PathPixels, PulledRectCornerReshapesTheRectInPlace)
{
    // 40 x 40 from (30, 30) to (70, 70).
    ASSERT_EQ("", d.Try("r = display.newRect(50, 50, 40, 40); fill(r, 255, 0, 0); p = pathOf(r)"));
    d.RunFrames();
    const Color kRed(255, 0, 0, 255);
    EXPECT_EQ(kBlack, d.ReadPixels().At(85, 68));

    // The bottom-right corner 30 further right: the right edge now runs
    // from (70, 30) to (100, 70).
    ASSERT_EQ("", d.Try("p.x3 = 30"));
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_EQ(kRed, px.At(85, 68)) << "inside the pulled corner";
    EXPECT_EQ(kBlack, px.At(85, 32)) << "the top-right corner stayed";
    EXPECT_EQ(kRed, px.At(50, 50));
    EXPECT_EQ(kBlack, px.At(25, 50)) << "the left edge stayed";
}

TEST_F(PathPixels, CircleRadiusAndRoundedRectSizeRedraw)
{
    ASSERT_EQ("", d.Try("c = display.newCircle(25, 50, 5); cp = pathOf(c); rr = testRoundedRect(75, 50, 10, 10, 2)"));
    d.RunFrames();
    EXPECT_EQ(kBlack, d.ReadPixels().At(25, 62));
    EXPECT_EQ(kBlack, d.ReadPixels().At(75, 62));
    ASSERT_EQ("", d.Try("cp.radius = 15; pathOf(rr).height = 30"));
    d.RunFrames();
    const Pixels px = d.ReadPixels();
    EXPECT_EQ(kWhite, px.At(25, 62));
    EXPECT_EQ(kWhite, px.At(75, 62));
    EXPECT_EQ(kBlack, px.At(75, 67)) << "the new height is 30, centred";
}

} // namespace
