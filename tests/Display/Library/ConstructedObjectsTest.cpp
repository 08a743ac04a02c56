// The drawable tables behind the objects the display library makes: lines,
// images, text, embossed text, sprites and emitters built by a script answer
// through their own tables, and changes made from Lua draw.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Warned;

namespace {

const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);

// Fixture with one headless 64 x 64 game per test, so Lua globals such as l, i, t, s and em made
// in one test never reach another.
class ConstructedObjects : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(ConstructedObjects, LinesFromTheLibrary)
{
    // The chunk runs first, then each listed expression is checked against the objects it left as
    // globals; a line of 4, 32 to 30, 32 plus one appended point has at least two segments, so at
    // least four stroke vertices.
    d.ExpectAll("l = display.newLine(4, 32, 30, 32); l:append(60, 32)", {
        "l.setColor == l.setStrokeColor and type(l.append) == 'function'",
        "type(l.stroke) == 'userdata' and l.blendMode == 'normal'",
        "l.strokeVertexCount >= 4",
    });
    // The point 50, 32 lies only on the appended segment from 30 to 60, so green there shows that
    // append extended the stroke.
    ASSERT_EQ("", d.Try("l:setStrokeColor(0, 1, 0); l.strokeWidth = 4"));
    EXPECT_EQ(kGreen, d.Drawn(50, 32)) << "the appended segment draws too";
    // setStrokeColor(1) first makes the stroke white, so the blue read at 20, 32 can only come
    // from the per-vertex colours, which are set from 1 to strokeVertexCount.
    ASSERT_EQ("", d.Try("l:setStrokeColor(1); for i = 1, l.strokeVertexCount do l:setStrokeVertexColor(i, 0, 0, 1) end"));
    EXPECT_EQ(kBlue, d.Drawn(20, 32));
    // Past the last vertex: no vertex to colour, nothing changes.
    EXPECT_EQ("", d.Try("l:setStrokeVertexColor(l.strokeVertexCount + 1, 1, 0, 0)"));
    EXPECT_EQ(kBlue, d.Drawn(20, 32));
}

TEST_F(ConstructedObjects, ImagesAnswerThroughTheShapeTable)
{
    // The 16 x 16 image centred on 32, 32 covers 24 to 40 on each axis; its stroke of width 2 lies
    // on that edge, so it is read at x 40.
    d.WritePNG("red.png", 16, 16, 0xff0000ffu);
    d.ExpectAll("i = display.newImage('red.png', 32, 32)", {
        "type(i.fill) == 'userdata' and type(i.setFillColor) == 'function'",
        "i.blendMode == 'normal' and i.strokeWidth == 0",
    });
    EXPECT_EQ(kRed, d.Drawn(32, 32));
    // A colour tints the image; a width strokes it.
    ASSERT_EQ("", d.Try("i:setFillColor(0, 0, 0); i.strokeWidth = 2; i:setStrokeColor(0, 1, 0)"));
    // A fill colour of 0, 0, 0 multiplies every image channel to zero, so the centre reads as
    // black rather than red.
    EXPECT_EQ(kBlack, d.Drawn(32, 32));
    EXPECT_EQ(kGreen, d.Drawn(40, 32));
    // Assigning a colour array to fill replaces the image paint, so the whole rect turns plain
    // blue.
    ASSERT_EQ("", d.Try("i.fill = { 0, 0, 1 }"));
    EXPECT_EQ(kBlue, d.Drawn(32, 32));
}

TEST_F(ConstructedObjects, TextsFromTheLibrary)
{
    d.ExpectAll(R"(
        t = display.newText({ text = 'Hello', x = 32, y = 20, fontSize = 12 })
        e = display.newEmbossedText({ text = 'Raised', x = 32, y = 44, fontSize = 12 })
        t.text = 'Bye'
        e:setText('Deep')
    )", {
        "t.text == 'Bye' and t.size == 12 and t.setMask == nil",
        "t.setTextColor == t.setFillColor and type(t.baselineOffset) == 'number'",
        "e.text == 'Deep' and type(e.setEmbossColor) == 'function'",
        "e.setFillColor == t.setFillColor",
    });
}

TEST_F(ConstructedObjects, SpritesFromTheLibrary)
{
    // The 32 x 8 strip splits into four 8 x 8 frames, which matches numFrames = 4; the sprite is
    // never played, so isPlaying stays false after setFrame(3).
    d.WritePNG("strip.png", 32, 8, 0x00ff00ffu);
    d.ExpectAll(R"(
        sheet = graphics.newImageSheet('strip.png', { width = 8, height = 8, numFrames = 4 })
        s = display.newSprite(sheet, { { name = 'a', start = 1, count = 4, time = 400 } })
        s:setFrame(3)
    )", {
        "s.sequence == 'a' and s.numFrames == 4 and s.frame == 3 and s.isPlaying == false",
        "type(s.fill) == 'userdata' and s.blendMode == 'normal'",
    });
    // A timeScale of 0 is not rejected; it is raised to the 0.05 floor and a warning is logged.
    EXPECT_TRUE(Warned(d.Logged("s.timeScale = 0"), "sprite.timeScale must be >= 0.05. Using 0.05"));
}

TEST_F(ConstructedObjects, EmittersFromTheLibrary)
{
    d.WritePNG("spark.png", 4, 4, 0xffffffffu);
    // Fields given to the constructor can be changed later through the object's table, and stop()
    // moves the emitter to the 'stopped' state.
    d.ExpectAll(R"(
        em = display.newEmitter({ textureFileName = 'spark.png', maxParticles = 8, particleLifespan = 1, speed = 10 })
        em.speed = 20
        em:stop()
    )", {
        "em.speed == 20 and em.maxParticles == 8 and em.state == 'stopped'",
        "em.absolutePosition == true",
    });
}

} // namespace
