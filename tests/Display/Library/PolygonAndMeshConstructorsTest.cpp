// The readers behind the display library's constructors: display.newPolygon
// and display.newMesh as a game calls them.
#include "PathHelpers.h"

using namespace KelPaths;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// Each test first probes display.newMesh with a three-vertex table and is skipped when that call
// reports "not available yet".
class PolygonAndMeshConstructors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPathHelpers(d);
        const std::string probe = d.Try("display.newMesh({ vertices = { 0, 0, 1, 0, 1, 1 } })");
        if (probe.find("not available yet") != std::string::npos)
        {
            GTEST_SKIP() << probe;
        }
    }

    // A game on a 100 x 100 display whose content units are its pixels.
    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

TEST_F(PolygonAndMeshConstructors, PolygonAndMeshFromTables)
{
    ASSERT_EQ("", d.Try(R"(
        poly = display.newPolygon(50, 50, { 0, 0, 100, 0, 100, 100, 7 })
        mesh = display.newMesh({ x = 50, y = 50, mode = 'indexed', vertices = { 0, 0, 10, 0, 10, 20, 0, 20 },
                                 indices = { 1, 2, 3, 1, 3, 4 } })
    )"));
    EXPECT_EQ("polygon", d.Eval("poly.path.type"));
    EXPECT_EQ("mesh", d.Eval("mesh.path.type"));
    // getVertex(3) gives that vertex's y as its second value: 20 from the table, so 10 after
    // halving.
    EXPECT_EQ(10, d.Number("select(2, mesh.path:getVertex(3)) / 2"));
    EXPECT_EQ(5, d.Number("mesh.path:getVertexOffset()"));
}

TEST_F(PolygonAndMeshConstructors, MeshFromBuffers)
{
    ASSERT_EQ("", d.Try(R"(
        mesh = display.newMesh({ vertices = floats(0, 0, 10, 0, 10, 20), uvs = { buffer = floats(.5, .5), stride = 0, count = 3 } })
    )"));
    // The first value is the x of vertex 2, which is 10 in the floats buffer.
    EXPECT_EQ(10, d.Number("mesh.path:getVertex(2)"));
    // One uv pair with stride 0 and count 3 is read again for each of the three vertices, so
    // vertex 3's u is 0.5.
    EXPECT_EQ(0.5, d.Number("mesh.path:getUV(3)"));
}

TEST_F(PolygonAndMeshConstructors, RefusedMeshes)
{
    // Two pairs are too few: this is logged rather than raised, and `mesh` stays nil.
    const std::string log = d.Logged("mesh = display.newMesh({ vertices = { 0, 0, 10, 0 } })");
    EXPECT_NE(std::string::npos,
              log.find("display.newMesh() at least 3 pairs of (x;y) coordinates must be provided in 'vertices' parameter"))
        << log;
    EXPECT_EQ("nil", d.Eval("mesh"));

    // Index 4 in a three-vertex mesh is raised as an argument error rather than logged.
    const std::string error = d.Try(
        "display.newMesh({ mode = 'indexed', vertices = { 0, 0, 10, 0, 10, 20 }, indices = { 1, 2, 4 } })");
    EXPECT_NE(std::string::npos, error.find("bad argument #1 to 'newMesh'")) << error;
    EXPECT_NE(std::string::npos, error.find("`indices`[3] is out of range (the mesh has 3 vertices)")) << error;

    const std::string offset = d.Try(
        "display.newMesh({ vertices = { buffer = floats(0, 0, 10, 0, 10, 20), offset = -8 } })");
    EXPECT_NE(std::string::npos, offset.find("buffer `offset` must not be negative")) << offset;
}

} // namespace
