// Effects stay whole across later changes to their paint and beside other
// objects' draws, as a game sees them on screen: a graph effect keeps
// drawing its passes after a change that rewrites only the paint (a blend
// mode, a sprite's frame), and a composite kernel on a one-image paint reads
// that image in both of its slots, whatever another object left bound.
#include "tests/Support/HeadlessGame.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

// Lua that makes `obj` (a 24 x 24 object at (16, 16)) with the given fill,
// purple either way: a colour paint's texel is white under a purple tint,
// an image's texel is purple under a white one.
struct Fill
{
    const char* what;
    const char* make;
    bool whiteTexel;
};

const Fill kFills[] = {
    {"colour rect", "obj = display.newRect(16, 16, 24, 24); obj:setFillColor(0x9E / 255, 0x33 / 255, 0xB3 / 255)",
     true},
    {"image rect", "obj = display.newImageRect('purple.png', 24, 24); obj.x, obj.y = 16, 16", false},
    {"sprite", "obj = display.newSprite(sheet, { name = 'all', start = 1, count = 2 }); "
               "obj.x, obj.y = 16, 16; obj.xScale, obj.yScale = 12, 12", false},
};

class EffectsAfterPaintChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        d.WritePNG("purple.png", 1, 1, [](int, int) { return 0x9E33B3FFu; });
        // Two frames of the same colour side by side.
        d.WritePNG("sheet.png", 4, 2, [](int, int) { return 0x9E33B3FFu; });
        d.WritePNG("orange.png", 1, 1, [](int, int) { return 0xE6733DFFu; });
        d.WritePNG("blue.png", 1, 1, [](int, int) { return 0x0000FFFFu; });
        ASSERT_TRUE(d.Run("sheet = graphics.newImageSheet('sheet.png', { width = 2, height = 2, numFrames = 2 })"));
    }

    // The pixel in the middle of obj after the chunk and a frame.
    Color Show(const std::string& chunk)
    {
        EXPECT_TRUE(d.Run("if obj then obj:removeSelf(); obj = nil end " + chunk)) << chunk;
        d.RunFrames();
        return d.ReadPixels().At(16, 16);
    }

    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

// A change made to a bloomed object after it was first drawn shows what the
// same object shows when made with the change from the start: the bloom's
// passes, never the raw paint.
TEST_F(EffectsAfterPaintChangesTest, AGraphEffectKeepsItsPassesAfterAPaintOnlyChange)
{
    const struct
    {
        const char* what;
        const char* change;
    } changes[] = {
        {"an additive blend", "obj.fill.blendMode = 'add'"},
        {"a screen blend", "obj.fill.blendMode = 'screen'"},
    };
    for (const Fill& fill : kFills)
    {
        const std::string bloomed = std::string(fill.make) + "; obj.fill.effect = 'filter.bloom'";
        const Color raw = Show(fill.make);
        const Color first = Show(bloomed);
        ASSERT_FALSE(first.Near(raw, 8)) << fill.what << ": the bloom shows (" << first << " against " << raw << ")";
        for (const auto& c : changes)
        {
            const Color fresh = Show(bloomed + "; " + c.change);
            Show(bloomed);
            ASSERT_TRUE(d.Run(c.change)) << c.change;
            d.RunFrames();
            const Color changed = d.ReadPixels().At(16, 16);
            EXPECT_TRUE(changed.Near(fresh, 2))
                << fill.what << " after " << c.what << ": drawn " << changed << ", made so " << fresh;
        }
    }
    // A sprite's new frame is a paint-only change as well.
    const Color still = Show(std::string(kFills[2].make) + "; obj.fill.effect = 'filter.bloom'");
    ASSERT_TRUE(d.Run("obj:setFrame(2)"));
    d.RunFrames();
    const Color next = d.ReadPixels().At(16, 16);
    EXPECT_TRUE(next.Near(still, 2)) << "a bloomed sprite's next frame: drawn " << next << ", first " << still;
}

// composite.multiply with alpha 1 draws the texel times itself, times the
// tint. Before each one-image fill a composite paint of orange and blue is
// drawn, so that unit 1 holds blue unless the paint fills it.
TEST_F(EffectsAfterPaintChangesTest, ACompositeKernelOnAOneImagePaintReadsThatImageTwice)
{
    auto square = [](int c) { return (uint8_t)std::lround(c * c / 255.0); };
    for (const Fill& fill : kFills)
    {
        const Color want = fill.whiteTexel ? Color(0x9E, 0x33, 0xB3, 255)
                                           : Color(square(0x9E), square(0x33), square(0xB3), 255);
        const std::string chunk = R"(
            if under then under:removeSelf() end
            under = display.newRect(48, 48, 8, 8)
            under.fill = { type = 'composite', paint1 = { type = 'image', filename = 'orange.png' },
                           paint2 = { type = 'image', filename = 'blue.png' } }
            under.fill.effect = 'composite.multiply'
            )" + std::string(fill.make) + R"(
            obj.fill.effect = 'composite.multiply'
            obj.fill.effect.alpha = 1
        )";
        const Color got = Show(chunk);
        EXPECT_TRUE(got.Near(want, 3)) << fill.what << ": drawn " << got << ", expected " << want;
        // Each frame alike: nothing depends on what the previous frame left.
        d.RunFrames();
        EXPECT_TRUE(d.ReadPixels().At(16, 16).Near(want, 3)) << fill.what << ", next frame";
    }
}

} // namespace
