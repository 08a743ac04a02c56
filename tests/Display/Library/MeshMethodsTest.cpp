// The methods a game edits a mesh with after creating it, through the
// mesh path's proxy: single vertices and texture coordinates, and whole
// updates from tables or buffers.
#include "PathHelpers.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/VertexCache.h"

#include <vector>

using namespace KelPaths;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// Results read back from Lua as doubles, in call order, so a whole multi-result call can be
// compared with one EXPECT_EQ.
typedef std::vector<double> Numbers;

class MeshMethodsTest : public ::testing::Test
{
protected:
    // Every test starts from the same indexed mesh at (50, 50): four vertices forming a 10 x 20
    // quad, six 1-based indices making two triangles, and one texture coordinate per vertex.
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPathHelpers(d);
        ASSERT_EQ("", d.Try(R"(
            m = testMesh(50, 50, { mode = 'indexed', vertices = { 0, 0, 10, 0, 10, 20, 0, 20 },
                                   indices = { 1, 2, 3, 1, 3, 4 }, uvs = { 0, 0, 1, 0, 1, 1, 0, 1 } })
            p = pathOf(m)
            function list(...) return { n = select('#', ...), ... } end
        )"));
        // Running a frame here lets the dirty-flag checks in each test see only what that test
        // changed, as the unchanged setVertex case relies on.
        d.RunFrames();
    }

    // The results of a Lua call, as numbers.
    Numbers Results(const std::string& call)
    {
        // list stores select('#', ...) in n, so trailing nil results are still counted and a call
        // that returns nothing gives n = 0 and an empty vector.
        EXPECT_EQ("", d.Try("r = list(" + call + ")"));
        Numbers out;
        const int n = int(d.Number("r.n"));
        for (int i = 1; i <= n; ++i)
        {
            out.push_back(d.Number("r[" + std::to_string(i) + "]"));
        }
        return out;
    }

    // The path's tesselator is taken to be a MeshTesselator because testMesh made it; GetMesh
    // holds vertices less the vertex offset, zero-based.
    Kel::MeshTesselator& Mesh() { return static_cast<Kel::MeshTesselator&>(*PathOf(d, "m")->GetTesselator()); }

    // A game on a 100 x 100 display whose content units are its pixels.
    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

TEST_F(MeshMethodsTest, VerticesReadAndWriteInTheGamesCoordinates)
{
    // The offset (5, 10) is the centre of the quad's bounds 0..10 by 0..20, while getVertex adds
    // it back and answers in the coordinates the game gave.
    EXPECT_EQ(Numbers({ 10, 20 }), Results("p:getVertex(3)"));
    EXPECT_EQ(Numbers({ 5, 10 }), Results("p:getVertexOffset()"));
    EXPECT_EQ(Numbers({ 0 }), Results("p:getLowestIndex()"));

    ASSERT_EQ("", d.Try("p:setVertex(3, 30, 40)"));
    EXPECT_EQ(Numbers({ 30, 40 }), Results("p:getVertex(3)"));
    // Vertex 3 is element 2 of the stored mesh; (30, 40) less the offset (5, 10) gives (25, 30).
    EXPECT_EQ(Kel::Point(25, 30), Mesh().GetMesh()[2]) << "stored less the offset";
    EXPECT_TRUE(ShapeOf(d, "m")->IsDirty(Kel::DisplayObject::kGeometryFlag | Kel::DisplayObject::kTransformFlag));
    EXPECT_TRUE(PathOf(d, "m")->IsDirty(Kel::ClosedPath::kFillTesselate));

    // An unchanged vertex changes nothing.
    d.RunFrames();
    ASSERT_EQ("", d.Try("p:setVertex(3, 30, 40)"));
    // Writing the coordinates the vertex already has leaves the geometry flag clear.
    EXPECT_FALSE(ShapeOf(d, "m")->IsDirty(Kel::DisplayObject::kGeometryFlag));
}

TEST_F(MeshMethodsTest, ZValuesAreReadAndWrittenWhenThePathHasThem)
{
    // With a z-values array of four zeros in the fill cache, getVertex returns three numbers and
    // setVertex accepts a third.
    Kel::Array<float>* z = PathOf(d, "m")->GetFillCache().FindOrCreateFloatArray(Kel::VertexCache::ZValuesKey, true);
    z->PadToSize(4, 0.f);
    EXPECT_EQ(Numbers({ 10, 20, 0 }), Results("p:getVertex(3)"));
    ASSERT_EQ("", d.Try("p:setVertex(3, 10, 20, 7)"));
    EXPECT_EQ(Numbers({ 10, 20, 7 }), Results("p:getVertex(3)"));
    // Only z differs from the stored vertex here, yet the geometry is still marked dirty.
    EXPECT_TRUE(ShapeOf(d, "m")->IsDirty(Kel::DisplayObject::kGeometryFlag)) << "z alone is a change";
}

TEST_F(MeshMethodsTest, TextureCoordinates)
{
    // Vertex 3 got (1, 1) from the uvs table in SetUp; setUV marks only the fill texture as
    // needing an update.
    EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(3)"));
    ASSERT_EQ("", d.Try("p:setUV(3, .5, .25)"));
    EXPECT_EQ(Numbers({ .5, .25 }), Results("p:getUV(3)"));
    EXPECT_TRUE(PathOf(d, "m")->IsDirty(Kel::ClosedPath::kFillTexture));
}

TEST_F(MeshMethodsTest, IndexOutOfBounds)
{
    // Setters raise Lua argument errors for an index outside 1..4 (four vertices, 1-based) and for
    // a non-number coordinate.
    const char* const kErrors[][2] = {
        { "p:setVertex(0, 1, 1)", "bad argument #1 to 'setVertex' (index is out of bounds)" },
        { "p:setVertex(5, 1, 1)", "bad argument #1 to 'setVertex' (index is out of bounds)" },
        { "p:setUV(0, 1, 1)", "bad argument #1 to 'setUV' (index is out of bounds)" },
        { "p:setVertex(1, 'x', 1)", "bad argument #2 to 'setVertex'" },
    };
    for (const auto& c : kErrors)
    {
        const std::string error = d.Try(c[0]);
        EXPECT_NE(std::string::npos, error.find(c[1])) << c[0] << ": " << error;
    }
    // Getters only log a warning for a bad index and return no values at all, so r.n is 0 rather
    // than a list of nils.
    const char* const kWarnings[][2] = {
        { "r = list(p:getVertex(0))", "mesh:getVertex() index is out of bounds" },
        { "r = list(p:getVertex(5))", "mesh:getVertex() index is out of bounds" },
        { "r = list(p:getUV(9))", "mesh:getUV() index is out of bounds" },
    };
    for (const auto& c : kWarnings)
    {
        const std::string log = d.Logged(c[0]);
        EXPECT_NE(std::string::npos, log.find("WARNING: ")) << log;
        EXPECT_NE(std::string::npos, log.find(c[1])) << c[0] << ": " << log;
        EXPECT_EQ(0, d.Number("r.n")) << "no results";
    }
    EXPECT_EQ(Numbers({ 10, 20 }), Results("p:getVertex(3)")) << "nothing moved";
}

TEST_F(MeshMethodsTest, UpdateFromTables)
{
    // A uvs table of two pairs replaces only the first two coordinates, while the 1-based indices
    // are stored less one.
    ASSERT_EQ("", d.Try(R"(
        p:update({ vertices = { 0, 0, 20, 0, 20, 40, 0, 40 }, indices = { 1, 3, 2, 1, 4, 3 },
                   uvs = { 1, 1, 0, 1 } })
    )"));
    EXPECT_EQ(Numbers({ 20, 40 }), Results("p:getVertex(3)"));
    // The offset follows the new bounds: 0..20 by 0..40 has its centre at (10, 20).
    EXPECT_EQ(Numbers({ 10, 20 }), Results("p:getVertexOffset()"));
    const Kel::ArrayIndex& indices = Mesh().GetIndices();
    EXPECT_EQ(std::vector<int>({ 0, 2, 1, 0, 3, 2 }), std::vector<int>(indices.ReadAccess(), indices.ReadAccess() + 6));
    EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(1)"));
    EXPECT_EQ(Numbers({ 0, 1 }), Results("p:getUV(2)"));
    EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(3)")) << "coordinates past the table stay";
    EXPECT_TRUE(PathOf(d, "m")->IsDirty(Kel::ClosedPath::kFillIndicesRegenerate | Kel::ClosedPath::kFillTesselate
                                   | Kel::ClosedPath::kFillTexture));
    Kel::Rect bounds;
    Mesh().GetSelfBounds(bounds);
    // Self bounds are relative to the offset, so the 20 x 40 quad spans -10..10 by -20..20.
    EXPECT_EQ(Kel::Rect(-10, -20, 10, 20), bounds) << "bounds follow the new vertices";
}

TEST_F(MeshMethodsTest, UpdateSizeMismatchesWarnAndSkipOnlyThatPart)
{
    // A count that differs from the mesh's own (6 indices, 4 vertices) or exceeds it (4 UVs) logs
    // a warning and skips that field only; a buffer count of 5 exceeds the 4 vertices.
    const struct { const char* update; const char* warning; } kCases[] = {
        { "p:update({ indices = { 1, 2, 3 }, vertices = { 0, 0, 20, 0, 20, 40, 0, 40 } })",
          "Indices not updated: the amount of Indices in the mesh is not equal to the amount in the table" },
        { "p:update({ vertices = { 0, 0, 20, 0, 20, 40 } })",
          "Vertices not updated: the amount of vertices in the mesh is not equal to the amount in the table" },
        { "p:update({ uvs = { 0, 0, 1, 0, 1, 1, 0, 1, 5, 5 } })",
          "UVS not updated: the amount of UVS in the mesh is less than the amount in the table" },
        { "p:update({ vertices = { buffer = floats(0, 0, 1, 1, 2, 2, 3, 3, 4, 4), count = 5 } })",
          "Too many values to fit in output" },
    };
    for (const auto& c : kCases)
    {
        const std::string log = d.Logged(c.update);
        EXPECT_NE(std::string::npos, log.find(c.warning)) << c.update << "\n" << log;
    }
    // In the first case the three indices were refused but the four vertices still went in, giving
    // vertex 3 (20, 40).
    EXPECT_EQ(Numbers({ 20, 40 }), Results("p:getVertex(3)")) << "the first update still applied its vertices";
    // The indices keep SetUp's zero-based {0, 1, 2, 0, 2, 3}.
    EXPECT_EQ(0, Mesh().GetIndices()[0]);
    EXPECT_EQ(1, Mesh().GetIndices()[1]);
    EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(3)"));
}

// A buffer table that update refuses is reported once, by the buffer's own
// warning, and not read again as a table of numbers; the rest of the update
// still applies.
TEST_F(MeshMethodsTest, ARefusedBufferTableGivesOnlyItsOwnWarning)
{
    const struct { const char* field; const char* warning; } kCases[] = {
        { "indices = { buffer = shorts(0, 1, 2, 0, 2, 3), stride = 1 }", "`stride` is too low" },
        { "indices = { buffer = shorts(0, 1, 2), count = 7 }", "Too many values to fit in output" },
        { "vertices = { buffer = floats(0, 0, 10, 0, 10, 20, 0, 20), stride = 4 }", "`stride` is too low" },
        { "vertices = { buffer = floats(1, 2), offset = 8 }", "Buffer not large enough to supply any values" },
        { "uvs = { buffer = floats(0, 0), stride = 0 }", "Explicit zero `stride` expects `count`" },
    };
    // The mesh spans (45, 40) to (55, 60); the vertices given with each
    // refused field make it (40, 30) to (60, 70), unless the field is the
    // vertices.
    for (const auto& c : kCases)
    {
        // Each case first resets the mesh to the 10 x 20 quad so the pixel checks below start from
        // the same shape.
        ASSERT_EQ("", d.Try("p:update({ vertices = { 0, 0, 10, 0, 10, 20, 0, 20 } })"));
        // When the refused field is the vertices themselves, no larger vertices go with it and the
        // mesh must stay at its reset size.
        const bool vertices = std::string(c.field).find("vertices") == 0;
        const std::string update = vertices ? std::string("p:update({ ") + c.field + " })"
                                            : std::string("p:update({ ") + c.field
                                                  + ", vertices = { 0, 0, 20, 0, 20, 40, 0, 40 } })";
        const std::string log = d.Logged(update);
        size_t warnings = 0;
        // Searching again from at + 1 counts every occurrence, so a second warning from the buffer
        // table being reread as numbers would show here.
        for (size_t at = log.find("WARNING: "); at != std::string::npos; at = log.find("WARNING: ", at + 1))
        {
            ++warnings;
        }
        EXPECT_EQ(1u, warnings) << update << "\n" << log;
        EXPECT_NE(std::string::npos, log.find(c.warning)) << update << "\n" << log;

        const Kel::Test::Pixels px = d.Redraw();
        // (50, 50) lies inside both the small and the large mesh; (42, 33) lies only inside the
        // large one; (62, 50) lies outside both.
        EXPECT_EQ(Kel::Test::kWhite, px.At(50, 50)) << update;
        EXPECT_EQ(vertices ? Kel::Test::kBlack : Kel::Test::kWhite, px.At(42, 33)) << update;
        EXPECT_EQ(Kel::Test::kBlack, px.At(62, 50)) << update;
    }
}

TEST_F(MeshMethodsTest, UpdateFromBuffers)
{
    // A buffer of three indices replaces only the first three, and buffer indices are taken as
    // zero-based, as they are.
    ASSERT_EQ("", d.Try(R"(
        p:update({ vertices = floats(0, 0, 40, 0, 40, 40, 0, 40), indices = shorts(3, 2, 1),
                   uvs = { buffer = floats(.5, .5), stride = 0, count = 2 },
                   fillVertexColors = colors(0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff) })
    )"));
    EXPECT_EQ(Numbers({ 40, 40 }), Results("p:getVertex(3)"));
    // The 40 x 40 vertices move the offset to (20, 20).
    EXPECT_EQ(Numbers({ 20, 20 }), Results("p:getVertexOffset()"));
    const Kel::ArrayIndex& indices = Mesh().GetIndices();
    EXPECT_EQ(std::vector<int>({ 3, 2, 1, 0, 2, 3 }), std::vector<int>(indices.ReadAccess(), indices.ReadAccess() + 6))
        << "the buffer replaces the first indices";
    // A stride of 0 with count 2 writes the one pair (.5, .5) to the first two coordinates, so UV
    // 3 keeps (1, 1).
    EXPECT_EQ(Numbers({ .5, .5 }), Results("p:getUV(2)"));
    EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(3)"));
    const Kel::Color* colors = PathOf(d, "m")->GetWriteableFillVertexColors();
    ASSERT_NE(nullptr, colors);
    // Colours are stored one per vertex in the order given, so element 1 is the second value.
    EXPECT_EQ(0xff00ff00u, colors[1]);
    EXPECT_TRUE(ShapeOf(d, "m")->IsDirty(Kel::DisplayObject::kColorFlag)) << "new colours are drawn";

    // Part of the vertices from a buffer: the others keep their place.
    ASSERT_EQ("", d.Try("p:update({ vertices = { buffer = floats(-40, -40), count = 1 } })"));
    EXPECT_EQ(Numbers({ -40, -40 }), Results("p:getVertex(1)"));
    EXPECT_EQ(Numbers({ 40, 40 }), Results("p:getVertex(3)"));

    // lowestIndex says where the given vertex data starts.
    ASSERT_EQ("", d.Try("p:update({ lowestIndex = 2, vertices = floats(9, 9, 9, 9, 1, 2, 3, 4) })"));
    EXPECT_EQ(Numbers({ 1, 2 }), Results("p:getVertex(1)"));
    EXPECT_EQ(Numbers({ 3, 4 }), Results("p:getVertex(2)"));
}

TEST_F(MeshMethodsTest, RefusedUpdatesChangeNothing)
{
    // Unlike a size mismatch, these raise an argument error and the whole update is dropped, valid
    // vertices included; 5 and 9 name no vertex of four, and 0 is outside the 1-based table range.
    const char* const kCases[][2] = {
        { "p:update({ indices = { 1, 2, 3, 1, 3, 5 }, vertices = { 0, 0, 20, 0, 20, 40, 0, 40 } })",
          "`indices`[6] is out of range (the mesh has 4 vertices)" },
        { "p:update({ indices = shorts(0, 9), vertices = { 0, 0, 20, 0, 20, 40, 0, 40 } })",
          "`indices`[2] is out of range" },
        { "p:update({ indices = { 1, 2, 3, 1, 3, 0 } })", "`indices`[6] is out of range" },
        { "p:update({ indices = { 1, 2, 'x', 1, 3, 4 } })", "number expected in `indices`[3], got string" },
        { "p:update({ vertices = { 0, 0, 20, 0, 20, 40, 0, 'y' } })", "number expected in `vertices`[8], got string" },
        { "p:update({ uvs = { 0, 0, false, 0 } })", "number expected in `uvs`[3], got boolean" },
        { "p:update({ vertices = { buffer = floats(1, 2, 3, 4), offset = -8 } })", "buffer `offset` must not be negative" },
        { "p:update({ lowestIndex = -1, vertices = floats(1, 2, 3, 4, 5, 6, 7, 8) })", "`lowestIndex` is out of range" },
        { "p:update(5)", "table expected" },
    };
    for (const auto& c : kCases)
    {
        const std::string error = d.Try(c[0]);
        EXPECT_NE(std::string::npos, error.find("bad argument #1 to 'update'")) << c[0] << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c[1])) << c[0] << ": " << error;
        EXPECT_EQ(Numbers({ 10, 20 }), Results("p:getVertex(3)")) << c[0];
        EXPECT_EQ(Numbers({ 1, 1 }), Results("p:getUV(3)")) << c[0];
        // Index element 2 is 2, from SetUp's third 1-based index 3, so an untouched index array
        // proves nothing was written.
        EXPECT_EQ(2, Mesh().GetIndices()[2]) << c[0];
    }
}

TEST_F(MeshMethodsTest, NarrowedUpdateMovesTheLowestIndex)
{
    // Indices 2..4 (1-based) use zero-based vertices 1..3, so narrowing rebases them to 0..2 and
    // moves the lowest index from 0 to 1.
    ASSERT_EQ("", d.Try("p:update({ indices = { 2, 3, 4, 2, 3, 4 }, narrowIndexedRanges = true })"));
    EXPECT_EQ(Numbers({ 1 }), Results("p:getLowestIndex()"));
    const Kel::ArrayIndex& indices = Mesh().GetIndices();
    EXPECT_EQ(std::vector<int>({ 0, 1, 2, 0, 1, 2 }), std::vector<int>(indices.ReadAccess(), indices.ReadAccess() + 6));
}

} // namespace
