// A row of objects of every geometry kind, drawn by a game through the real
// runtime: rects and strip, fan and triangle meshes are copied into the
// renderer's batch, indexed meshes are drawn from their own GL buffers, and
// the batch resumes after each of them further on. Every object must cover
// exactly its own square in the row, whatever came before it.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

const int kCell = 16; // each object's square is centred in a cell this wide
const int kSide = 12; // and this many pixels on a side
const int kWidth = 16 * kCell;
const int kHeight = 32;

// Makes object i of kind k ('R' rect, 'I' indexed mesh, 'S' strip mesh,
// 'F' fan mesh, 'T' triangle mesh), a square centred in cell i in the
// colour of its kind.
const char kMakers[] = R"(
local half = 6
local square = {
	I = { mode = "indexed", vertices = { -half,-half, half,-half, half,half, -half,half }, indices = { 1,2,3, 1,3,4 } },
	S = { mode = "strip", vertices = { -half,-half, half,-half, -half,half, half,half } },
	F = { mode = "fan", vertices = { -half,-half, half,-half, half,half, -half,half } },
	T = { mode = "triangles", vertices = { -half,-half, half,-half, half,half, -half,-half, half,half, -half,half } },
}
colour = { R = { 1, 0, 0 }, I = { 0, 1, 0 }, S = { 0, 0, 1 }, F = { 1, 1, 0 }, T = { 1, 0, 1 } }
function make(i, kind)
	local x, y = (i - 0.5) * 16, 16
	local o
	if "R" == kind then
		o = display.newRect(x, y, 2 * half, 2 * half)
	else
		local d = square[kind]
		o = display.newMesh({ x = x, y = y, mode = d.mode, vertices = d.vertices, indices = d.indices })
	end
	o:setFillColor(unpack(colour[kind]))
end
)";

Color KindColour(char kind)
{
    switch (kind)
    {
        case 'R': return Color(255, 0, 0, 255);
        case 'I': return Color(0, 255, 0, 255);
        case 'S': return Color(0, 0, 255, 255);
        case 'F': return Color(255, 255, 0, 255);
        default: return Color(255, 0, 255, 255);
    }
}

TEST(MixedGeometryRow, EveryObjectCoversItsOwnSquareWhateverWasDrawnBeforeIt)
{
    const char* rows[] = {
        "RIRIRI",      // indexed meshes after plain rects, again and again
        "IRIIRI",      // an indexed mesh first, and two in a row
        "RSIFITIRRI",  // strips, fans and triangles between them
        "SSIFFITTI",   // batched meshes joined before each indexed one
    };
    for (const char* row : rows)
    {
        SCOPED_TRACE(row);
        HeadlessGame g(kWidth, kHeight, PixelContent(kWidth, kHeight));
        KEL_REQUIRE_HEADLESS_GAME(g);
        std::ostringstream chunk;
        chunk << kMakers;
        const std::string kinds(row);
        for (size_t i = 0; i < kinds.size(); i++)
        {
            chunk << "make(" << i + 1 << ", '" << kinds[i] << "')\n";
        }
        ASSERT_TRUE(g.Run(chunk.str()));

        // Twice: the second frame draws with the buffers the first made.
        for (int frame = 0; frame < 2; frame++)
        {
            const Pixels px = g.Redraw();
            int covered = 0;
            for (size_t i = 0; i < kinds.size(); i++)
            {
                const int x0 = (int)i * kCell + (kCell - kSide) / 2;
                const int y0 = kHeight / 2 - kSide / 2;
                const Color colour = KindColour(kinds[i]);
                EXPECT_EQ(kSide * kSide, px.Count(x0, y0, x0 + kSide, y0 + kSide, colour))
                    << "object " << i + 1 << " (" << kinds[i] << ") in frame " << frame + 1;
                covered += kSide * kSide;
            }
            EXPECT_EQ(kWidth * kHeight - covered, px.Count(0, 0, kWidth, kHeight, Kel::Test::kBlack))
                << "nothing drawn outside the squares in frame " << frame + 1;
        }
    }
}

} // namespace
