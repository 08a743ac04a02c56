// The polygon and mesh readers as the display constructors use them, run on
// the game's Lua state: Lua tables, memory buffers with their layouts, and
// the input they refuse.
#include "PathHelpers.h"

#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapeAdapterMesh.h"
#include "Display/Paths/ShapeAdapterPolygon.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Runtime/Runtime.h"

#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelPaths;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Geometry;

namespace {

// Each test creates its own meshes or polygons through the installed helpers; SetUp creates none.
class MeshReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPathHelpers(d);
    }

    // The path's tesselator is treated as a MeshTesselator because the named global was made by
    // testMesh.
    Kel::MeshTesselator& Mesh(const std::string& global)
    {
        Kel::ShapePath* path = PathOf(d, global);
        EXPECT_NE(nullptr, path) << global;
        return static_cast<Kel::MeshTesselator&>(*path->GetTesselator());
    }

    std::vector<int> Indices(const std::string& global)
    {
        const Kel::ArrayIndex& indices = Mesh(global).GetIndices();
        // Copies all indices, zero-based as stored, for direct comparison with a vector of ints.
        return std::vector<int>(indices.ReadAccess(), indices.ReadAccess() + indices.Length());
    }

    // The vertices as the game gave them (the offset added back).
    std::vector<float> Vertices(const std::string& global)
    {
        Kel::MeshTesselator& mesh = Mesh(global);
        std::vector<float> out;
        for (int32_t i = 0; i < mesh.GetMesh().Length(); ++i)
        {
            // Stored points are relative to the vertex offset, so adding it back recovers the
            // values the script passed.
            out.push_back(mesh.GetMesh()[i].x + mesh.GetVertexOffset().x);
            out.push_back(mesh.GetMesh()[i].y + mesh.GetVertexOffset().y);
        }
        return out;
    }

    std::vector<float> UVs(const std::string& global)
    {
        Kel::MeshTesselator& mesh = Mesh(global);
        std::vector<float> out;
        for (int32_t i = 0; i < mesh.GetUV().Length(); ++i)
        {
            // UVs are stored as points, so they are flattened to u, v pairs in vertex order.
            out.push_back(mesh.GetUV()[i].x);
            out.push_back(mesh.GetUV()[i].y);
        }
        return out;
    }

    // A game on a 100 x 100 display whose content units are its pixels.
    HeadlessGame d{100, 100, PixelContent(100, 100)};
};

typedef std::vector<float> Floats;
typedef std::vector<int> Ints;

TEST_F(MeshReaderTest, PolygonContourIsCentredAndIgnoresAnIncompletePoint)
{
    // The lone trailing 7 is no complete point and is dropped, and the contour is centred on its
    // bounds: (0, 0) becomes (-50, -50) about centre (50, 50).
    ASSERT_EQ("", d.Try("p = testPolygon(0, 0, { 0, 0, 100, 0, 100, 100, 7 })"));
    const Kel::ArrayPoint& contour = static_cast<Kel::TesselatorPolygon*>(PathOf(d, "p")->GetTesselator())->GetContour();
    ASSERT_EQ(3, contour.Length());
    EXPECT_EQ(Kel::Point(-50, -50), contour[0]);
    EXPECT_EQ(Kel::Point(50, -50), contour[1]);
    EXPECT_EQ(Kel::Point(50, 50), contour[2]);

    ASSERT_EQ("", d.Try("q = testPolygon(0, 0, { 0, 0, 'x', 0, 10, 10 })"));
    const Kel::ArrayPoint& q = static_cast<Kel::TesselatorPolygon*>(PathOf(d, "q")->GetTesselator())->GetContour();
    ASSERT_EQ(3, q.Length());
    // 'x' reads as 0, so the points are (0, 0), (0, 0) and (10, 10); about centre (5, 5), point 1
    // is (-5, -5).
    EXPECT_EQ(Kel::Point(-5, -5), q[1]) << "a non-number reads as 0";

    ASSERT_EQ("", d.Try("none = testPolygon(0, 0, 'not a table')"));
    EXPECT_EQ("nil", d.Eval("none"));

    // With z values every third element is skipped.
    lua_State* L = d.L();
    Kel::TesselatorPolygon polygon(d.Runtime().GetAllocator());
    luaL_dostring(L, "return { 0, 0, 9, 20, 0, 9, 20, 40, 9 }");
    // The true argument reads the table as x, y, z triples; the points (0, 0), (20, 0) and (20,
    // 40) centred on (10, 20) leave (10, 20) as the third.
    EXPECT_TRUE(Kel::ShapeAdapterPolygon::InitializeContour(L, -1, polygon, true));
    lua_pop(L, 1);
    ASSERT_EQ(3, polygon.GetContour().Length());
    EXPECT_EQ(Kel::Point(10, 20), polygon.GetContour()[2]);
}

TEST_F(MeshReaderTest, ModesByName)
{
    // Names outside the known set ('quads'), non-string modes and options that are not a table all
    // fall back to plain triangles.
    const struct { const char* options; Geometry::Mode mode; } kCases[] = {
        { "{ mode = 'strip' }", Geometry::kTriangleStrip },
        { "{ mode = 'fan' }", Geometry::kTriangleFan },
        { "{ mode = 'triangles' }", Geometry::kTriangles },
        { "{ mode = 'indexed' }", Geometry::kIndexedTriangles },
        { "{ mode = 'lineLoop' }", Geometry::kLineLoop },
        { "{ mode = 'lines' }", Geometry::kLines },
        { "{ mode = 'quads' }", Geometry::kTriangles },
        { "{ mode = 3 }", Geometry::kTriangles },
        { "'indexed'", Geometry::kTriangles },
    };
    lua_State* L = d.L();
    for (const auto& c : kCases)
    {
        luaL_dostring(L, (std::string("return ") + c.options).c_str());
        EXPECT_EQ(c.mode, Kel::ShapeAdapterMesh::GetMeshMode(L, -1)) << c.options;
        lua_pop(L, 1);
    }
}

TEST_F(MeshReaderTest, TablesOfIndicesVerticesAndUVs)
{
    ASSERT_EQ("", d.Try(R"(
        quad = { 0, 0, 10, 0, 10, 20, 0, 20 }
        one = testMesh(0, 0, { mode = 'indexed', vertices = quad, indices = { 1, 2, 3 } })
        zero = testMesh(0, 0, { mode = 'indexed', vertices = quad, indices = { 1, 2, 3 }, zeroBasedIndices = true })
        uvs = testMesh(0, 0, { vertices = { 0, 0, 10, 0, 10, 20 }, uvs = { 0, 0, 1, 0, 1, 1 } })
        short = testMesh(0, 0, { vertices = { 0, 0, 10, 0, 10, 20 }, uvs = { 0, 0, 1, 0 } })
    )"));
    // Table indices are 1-based by default and stored less one, while zeroBasedIndices keeps them
    // as written.
    EXPECT_EQ(Ints({ 0, 1, 2 }), Indices("one"));
    EXPECT_EQ(Ints({ 1, 2, 3 }), Indices("zero"));
    EXPECT_EQ(0, Mesh("one").GetLowestIndex());
    EXPECT_EQ(Floats({ 0, 0, 10, 0, 10, 20, 0, 20 }), Vertices("one"));
    EXPECT_EQ(Kel::Point(5, 10), Mesh("one").GetVertexOffset()) << "the centre of the bounds";
    EXPECT_EQ(Floats({ 0, 0, 1, 0, 1, 1 }), UVs("uvs"));
    // Two UV pairs for three vertices are not used; the defaults map the vertices over their
    // bounds 0..10 by 0..20, giving (0, 0), (1, 0), (1, 1).
    EXPECT_EQ(Floats({ 0, 0, 1, 0, 1, 1 }), UVs("short")) << "too few uvs: the defaults over the bounds";
}

TEST_F(MeshReaderTest, NarrowedRangesReadOnlyTheIndexedVertices)
{
    // The table holds 13 vertices (i, 100 + i), but only zero-based 10..12 are indexed.
    ASSERT_EQ("", d.Try(R"(
        local v = {}
        for i = 0, 12 do v[#v + 1] = i; v[#v + 1] = 100 + i end
        m = testMesh(0, 0, { mode = 'indexed', vertices = v, indices = { 10, 11, 12 },
                             zeroBasedIndices = true, narrowIndexedRanges = true })
    )"));
    // Narrowing keeps only vertices 10..12, rebases the indices to 0..2 and records 10 as the
    // lowest index.
    EXPECT_EQ(Ints({ 0, 1, 2 }), Indices("m"));
    EXPECT_EQ(10, Mesh("m").GetLowestIndex());
    EXPECT_EQ(Floats({ 10, 110, 11, 111, 12, 112 }), Vertices("m"));
}

TEST_F(MeshReaderTest, FewerThanThreeVerticesIsLoggedAndRefused)
{
    // Five numbers make only two complete pairs, so the constructor logs an error and returns nil.
    const std::string log = d.Logged("m = testMesh(0, 0, { vertices = { 0, 0, 10, 0, 10 } })");
    EXPECT_NE(std::string::npos, log.find("ERROR: "));
    EXPECT_NE(std::string::npos,
              log.find("display.newMesh() at least 3 pairs of (x;y) coordinates must be provided in 'vertices' parameter"))
        << log;
    EXPECT_EQ("nil", d.Eval("m"));
    // A pair with a non-number is skipped.
    d.Logged("m = testMesh(0, 0, { vertices = { 0, 0, 10, 'x', 10, 20 } })");
    EXPECT_EQ("nil", d.Eval("m"));
}

TEST_F(MeshReaderTest, BuffersInEveryLayout)
{
    // Strides and offsets are in bytes: stride 8 is one x, y pair of floats per vertex, stride 16
    // is one x, y, u, v group, and offset 8 starts at u. Count 3 leaves the trailing (99, 99)
    // unread, and stride 0 repeats one pair count times.
    ASSERT_EQ("", d.Try(R"(
        tri = floats(0, 0, 10, 0, 10, 20)
        direct = testMesh(0, 0, { vertices = tri })
        packed = testMesh(0, 0, { vertices = { buffer = tri, stride = 8 } })
        counted = testMesh(0, 0, { vertices = { buffer = floats(0, 0, 10, 0, 10, 20, 99, 99), count = 3 } })
        -- x, y, u, v per vertex
        interleaved = floats(0, 0, .1, .2,  10, 0, .3, .4,  10, 20, .5, .6)
        mixed = testMesh(0, 0, { vertices = { buffer = interleaved, stride = 16 },
                                 uvs = { buffer = interleaved, stride = 16, offset = 8 } })
        repeated = testMesh(0, 0, { vertices = tri, uvs = { buffer = floats(.5, .25), stride = 0, count = 3 } })
        indexed = testMesh(0, 0, { mode = 'indexed', vertices = floats(0, 0, 10, 0, 10, 20, 0, 20),
                                   indices = shorts(0, 2, 3) })
    )"));
    for (const char* name : { "direct", "packed", "counted", "mixed", "repeated" })
    {
        EXPECT_EQ(Floats({ 0, 0, 10, 0, 10, 20 }), Vertices(name)) << name;
    }
    EXPECT_EQ(Floats({ .1f, .2f, .3f, .4f, .5f, .6f }), UVs("mixed"));
    EXPECT_EQ(Floats({ .5f, .25f, .5f, .25f, .5f, .25f }), UVs("repeated"));
    EXPECT_EQ(Ints({ 0, 2, 3 }), Indices("indexed")) << "buffer indices are 0-based as they are";
}

TEST_F(MeshReaderTest, BufferWarningsReadNothing)
{
    // tri is 6 floats, 24 bytes: a stride of 1 is less than a pair, offset 24 is its end, count 4
    // asks for more than 3 pairs, and offset 20 leaves 4 bytes, less than one pair to repeat.
    const struct { const char* vertices; const char* warning; } kCases[] = {
        { "{ buffer = tri, stride = 1 }", "`stride` is too low" },
        { "{ buffer = tri, stride = 0 }", "Explicit zero `stride` expects `count`" },
        { "{ buffer = tri, offset = 24 }", "Buffer not large enough to supply any values" },
        { "{ buffer = tri, count = 4 }", "Buffer not large enough to supply `count` values" },
        { "{ buffer = tri, stride = 0, count = 3, offset = 20 }", "Buffer not large enough to supply (repeated) value" },
        { "''", "Buffer not large enough to supply any values" },
    };
    ASSERT_EQ("", d.Try("tri = floats(0, 0, 10, 0, 10, 20)"));
    for (const auto& c : kCases)
    {
        const std::string log = d.Logged(std::string("m = testMesh(0, 0, { vertices = ") + c.vertices + " })");
        EXPECT_NE(std::string::npos, log.find(std::string("WARNING: ")));
        EXPECT_NE(std::string::npos, log.find(c.warning)) << c.vertices << "\n" << log;
        // Only the first problem found is reported; no second "Buffer not large" message may
        // follow it.
        EXPECT_EQ(std::string::npos, log.find("Buffer not large", log.find(c.warning) + 1)) << "only the first problem";
        EXPECT_EQ("nil", d.Eval("m")) << "no vertices were read";
    }
    // No memory object: the table is read as a table.
    d.Logged("m = testMesh(0, 0, { vertices = { buffer = 5 } })");
    EXPECT_EQ("nil", d.Eval("m"));
}

TEST_F(MeshReaderTest, BufferDescriptionsThatReachOutsideAreArgumentErrors)
{
    // Negative, oversized or NaN descriptions raise an argument error on the options argument
    // instead of a warning; 0/0 is reported as too large.
    const struct { const char* vertices; const char* error; } kCases[] = {
        { "{ buffer = tri, offset = -8 }", "buffer `offset` must not be negative" },
        { "{ buffer = tri, stride = -8 }", "buffer `stride` must not be negative" },
        { "{ buffer = tri, count = -1 }", "buffer `count` must not be negative" },
        { "{ buffer = tri, offset = 1e300 }", "buffer `offset` is too large" },
        { "{ buffer = tri, stride = 0, count = 2^30 }", "buffer `count` is too large" },
        { "{ buffer = tri, offset = 0/0 }", "buffer `offset` is too large" },
        { "{ buffer = tri, stride = 2^60 }", "buffer `stride` is too large" },
    };
    ASSERT_EQ("", d.Try("tri = floats(0, 0, 10, 0, 10, 20)"));
    for (const auto& c : kCases)
    {
        const std::string error = d.Try(std::string("m = testMesh(0, 0, { vertices = ") + c.vertices + " })");
        EXPECT_NE(std::string::npos, error.find("bad argument #3 to 'testMesh'")) << c.vertices << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.vertices << ": " << error;
    }

    // A stride that puts the first narrowed vertex far beyond the buffer.
    const std::string log = d.Logged(R"(
        m = testMesh(0, 0, { mode = 'indexed', indices = { 3, 4, 5 }, narrowIndexedRanges = true,
                             vertices = { buffer = tri, stride = 2^46 } })
    )");
    EXPECT_NE(std::string::npos, log.find("Buffer not large enough to supply any values")) << log;
    EXPECT_EQ("nil", d.Eval("m"));
}

TEST_F(MeshReaderTest, IndicesThatNameNoVertexAreArgumentErrors)
{
    // Each index must name a vertex: 0 is below the 1-based range, 65538 and a zero-based 3 are
    // past three vertices, and after narrowing from 2 the quad has three vertices left, so 5 is
    // out.
    const struct { const char* options; const char* error; } kCases[] = {
        { "{ mode = 'indexed', vertices = tri, indices = { 1, 2, 4 } }", "`indices`[3] is out of range (the mesh has 3 vertices)" },
        { "{ mode = 'indexed', vertices = tri, indices = { 0, 1, 2 } }", "`indices`[1] is out of range" },
        { "{ mode = 'indexed', vertices = tri, indices = { 1, 2, 65538 } }", "`indices`[3] is out of range" },
        { "{ mode = 'indexed', vertices = tri, indices = shorts(0, 1, 3) }", "`indices`[3] is out of range" },
        { "{ mode = 'indexed', vertices = quad, indices = { 2, 3, 5 }, narrowIndexedRanges = true }", "`indices`[3] is out of range (the mesh has 3 vertices)" },
    };
    ASSERT_EQ("", d.Try("tri = floats(0, 0, 10, 0, 10, 20); quad = floats(0, 0, 10, 0, 10, 20, 0, 20)"));
    for (const auto& c : kCases)
    {
        // Standard output is captured around each call and thrown away, so anything printed while
        // the error is raised stays out of the test output.
        testing::internal::CaptureStdout();
        const std::string error = d.Try(std::string("m = testMesh(0, 0, ") + c.options + ")");
        testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, error.find("bad argument #3 to 'testMesh'")) << c.options << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.options << ": " << error;
    }
}

} // namespace
