// What display.getStatistics tells a game of the frame just drawn: draw
// calls, triangles and geometry binds, counted from the recorded draws.
// Every expectation is worked out by hand from how the scene batches:
// - a rect is a strip of 4 vertices, copied into the batch with its first
//   and last vertices doubled (6); strips with the same state join into one
//   draw; a strip draw ended by the next object's draw keeps its last
//   duplicate, one ended by the end of the frame leaves it out; a strip of
//   n vertices is n - 2 triangles;
// - an indexed mesh is drawn from its own buffers, a triangle for every 3
//   indices;
// - a geometry bind is a batch geometry taken from the pool; the first one
//   of a frame is sized for as many vertices as the frame before copied
//   (at least 1024), a frame that outgrows it takes one twice as large.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

// Statistics of the frame just drawn, as "draws triangles geometryBinds".
const char kCounts[] = R"(
local s = {}
display.getStatistics(s)
return s.drawCallCount .. " " .. s.triangleCount .. " " .. s.geometryBindCount
)";

TEST(FrameStatistics, CountTheRecordedDrawsTheirTrianglesAndTheBatchGeometries)
{
    const struct
    {
        const char* what;
        const char* scene;
        const char* first;  // the frame that draws the scene first
        const char* second; // the frame after it
    } cases[] = {
        // One draw of 4 x 6 - 1 = 23 vertices: 21 triangles.
        {"four rects joined", "for i = 1, 4 do rect(i) end", "1 21 1", "1 21 1"},
        // Rects: 6 vertices, 4 triangles each (ended by the mesh); meshes 2
        // each, the last ended by the frame. One batch geometry, bound again
        // after each mesh.
        {"rects and indexed meshes taking turns", "rect(1) mesh(2) rect(3) mesh(4)", "4 12 1", "4 12 1"},
        // 2 x 6 = 12 vertices ended by the next draw: 10 triangles; then
        // 12 - 1 = 11 ended by the frame: 9.
        {"a blend mode breaking the batch", "rect(1) rect(2) rect(3).blendMode = 'add' rect(4).blendMode = 'add'",
         "2 19 1", "2 19 1"},
        // 300 rects are 1800 batch vertices. The first frame starts with a
        // batch geometry of 1024: 170 rects fill 1020 of them, one draw of
        // 1020 vertices (1018 triangles), then 130 in a second geometry of
        // 2048: 780 - 1 vertices, 777 triangles. The next frame takes a
        // geometry for 1800 at once: one draw of 1799 vertices, 1797
        // triangles.
        {"a frame larger than the last one", "for i = 1, 300 do rect(i) end", "2 1795 2", "1 1797 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadlessGame g(64, 64, PixelContent(64, 64));
        KEL_REQUIRE_HEADLESS_GAME(g);
        ASSERT_TRUE(g.Run(std::string(R"(
display.enableStatistics(true)
function rect(i)
	return display.newRect(4 + i % 56, 8, 4, 4)
end
function mesh(i)
	return display.newMesh({ x = 4 + i % 56, y = 40, mode = "indexed",
		vertices = { -2,-2, 2,-2, 2,2, -2,2 }, indices = { 1,2,3, 1,3,4 } })
end
)") + c.scene));
        g.Redraw();
        EXPECT_EQ(c.first, g.Results(kCounts)) << "the frame that draws the scene first";
        g.Redraw();
        EXPECT_EQ(c.second, g.Results(kCounts)) << "the frame after it";
    }
}

} // namespace
