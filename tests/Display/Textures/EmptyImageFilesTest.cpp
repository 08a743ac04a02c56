// A file that exists but holds no image, named where a game names an image
// file: the game gets its object all the same (an image of 0 x 0, an image
// rect of the size it asked for, a fill), drawn as nothing, with one warning
// that the file holds no valid image, and runs on. It once got nil, and a
// game with one bad asset stopped at the first use of the object.
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace {

struct Case
{
    const char* chunk;  // makes an object of bad.png centred on (x, y), or tries to
    const char* result; // what it returns
    bool drawn;         // an object was made whose area must show the background
};

const Case kCases[] = {
    {"local o = display.newImage('bad.png', x, y) return o ~= nil, o.width, o.height", "true 0 0", true},
    {"local o = display.newImageRect('bad.png', 12, 12) o.x, o.y = x, y return o.width, o.height", "12 12", true},
    {"local o = display.newImageRect(display.newGroup(), 'bad.png', system.ResourceDirectory, 12, 12) "
     "o.x, o.y = x, y return o.parent.numChildren",
     "1", true},
    {"local o = display.newRect(x, y, 12, 12) o.fill = { type = 'image', filename = 'bad.png' } "
     "return o.fill ~= nil",
     "true", true},
    {"return select('#', graphics.newOutline(1, 'bad.png'))", "0", false},
};

TEST(EmptyImageFiles, AFileThatHoldsNoImageGivesItsObjectWithOneWarningAndDrawsNothing)
{
    const int count = sizeof(kCases) / sizeof(kCases[0]);
    HeadlessGame d(16 * (count + 1), 16, PixelContent(16 * (count + 1), 16));
    KEL_REQUIRE_HEADLESS_GAME(d);
    // PNG's signature, then text.
    d.Write("bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + "this is no picture\n");
    d.WritePNG("good.png", 4, 4, 0xff0000ffu);
    ASSERT_TRUE(d.Run("display.setDefault('background', 0, 0, 1)"));

    for (int i = 0; i < count; ++i)
    {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.chunk);
        std::string log;
        ASSERT_TRUE(d.Run("x, y = " + std::to_string(8 + 16 * i) + ", 8"));
        EXPECT_EQ(c.result, d.Results(c.chunk, &log));
        EXPECT_TRUE(Kel::Test::Warned(log, "file 'bad.png' does not contain a valid image")) << log;
        EXPECT_EQ(1u, Kel::Test::Count(log, "WARNING: ")) << log;
    }
    // The game runs on: an image after them draws.
    ASSERT_TRUE(d.Run("local o = display.newImageRect('good.png', 12, 12) o.x, o.y = " +
                      std::to_string(8 + 16 * count) + ", 8"));
    const Pixels px = d.Redraw();
    for (int i = 0; i < count; ++i)
    {
        if (kCases[i].drawn)
        {
            EXPECT_EQ(Kel::Test::kBlue, px.At(8 + 16 * i, 8)) << kCases[i].chunk;
        }
    }
    EXPECT_EQ(Kel::Test::kRed, px.At(8 + 16 * count, 8));
}

} // namespace
