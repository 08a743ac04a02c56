// The drawable tables behind the objects the display library makes: lines,
// images, text, embossed text, sprites and emitters built by a script answer
// through their own tables, and changes made from Lua draw.
#include "DrawableFixture.h"

#include <png.h>

#include <cstring>

using Kel::Test::Color;
using KelTest::DrawableFixture;
using KelTest::Warned;

namespace {

const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);

class ConstructedObjects : public DrawableFixture
{
protected:
    // An opaque PNG of one colour in the game's folder.
    void WritePNG(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
        }
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (d->Path() + "/" + name).c_str(), 0, pixels.data(), 0, nullptr));
    }
};

TEST_F(ConstructedObjects, LinesFromTheLibrary)
{
    ExpectAll("l = display.newLine(4, 32, 30, 32); l:append(60, 32)", {
        "l.setColor == l.setStrokeColor and type(l.append) == 'function'",
        "type(l.stroke) == 'userdata' and l.blendMode == 'normal'",
        "l.strokeVertexCount >= 4",
    });
    ASSERT_EQ("", Try("l:setStrokeColor(0, 1, 0); l.strokeWidth = 4"));
    EXPECT_EQ(kGreen, Drawn(50, 32)) << "the appended segment draws too";
    ASSERT_EQ("", Try("l:setStrokeColor(1); for i = 1, l.strokeVertexCount do l:setStrokeVertexColor(i, 0, 0, 1) end"));
    EXPECT_EQ(kBlue, Drawn(20, 32));
    EXPECT_NE("", Try("l:setStrokeVertexColor(l.strokeVertexCount + 1, 1, 0, 0)"));
    EXPECT_EQ(kBlue, Drawn(20, 32));
}

TEST_F(ConstructedObjects, ImagesAnswerThroughTheShapeTable)
{
    WritePNG("red.png", 16, 16, 255, 0, 0);
    ExpectAll("i = display.newImage('red.png', 32, 32)", {
        "type(i.fill) == 'userdata' and type(i.setFillColor) == 'function'",
        "i.blendMode == 'normal' and i.strokeWidth == 0",
    });
    EXPECT_EQ(kRed, Drawn(32, 32));
    // A colour tints the image; a width strokes it.
    ASSERT_EQ("", Try("i:setFillColor(0, 0, 0); i.strokeWidth = 2; i:setStrokeColor(0, 1, 0)"));
    EXPECT_EQ(kBlack, Drawn(32, 32));
    EXPECT_EQ(kGreen, Drawn(40, 32));
    ASSERT_EQ("", Try("i.fill = { 0, 0, 1 }"));
    EXPECT_EQ(kBlue, Drawn(32, 32));
}

TEST_F(ConstructedObjects, TextsFromTheLibrary)
{
    ExpectAll(R"(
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
    WritePNG("strip.png", 32, 8, 0, 255, 0);
    ExpectAll(R"(
        sheet = graphics.newImageSheet('strip.png', { width = 8, height = 8, numFrames = 4 })
        s = display.newSprite(sheet, { { name = 'a', start = 1, count = 4, time = 400 } })
        s:setFrame(3)
    )", {
        "s.sequence == 'a' and s.numFrames == 4 and s.frame == 3 and s.isPlaying == false",
        "type(s.fill) == 'userdata' and s.blendMode == 'normal'",
    });
    EXPECT_TRUE(Warned(Logged("s.timeScale = 0"), "sprite.timeScale must be >= 0.05. Using 0.05"));
}

TEST_F(ConstructedObjects, EmittersFromTheLibrary)
{
    WritePNG("spark.png", 4, 4, 255, 255, 255);
    ExpectAll(R"(
        em = display.newEmitter({ textureFileName = 'spark.png', maxParticles = 8, particleLifespan = 1, speed = 10 })
        em.speed = 20
        em:stop()
    )", {
        "em.speed == 20 and em.maxParticles == 8 and em.state == 'stopped'",
        "em.absolutePosition == true",
    });
}

} // namespace
