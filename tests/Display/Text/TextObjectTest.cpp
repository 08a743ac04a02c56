// Text objects on a headless display whose content units are pixels: the
// string's ink lands where the object is, alignment moves it inside a
// wrapping box, wrapping makes the text taller, and the bitmap is remade
// only when something that shapes it changes. Embossed text: the alphas of
// the default highlight and shadow, and the copies' one-pixel offsets.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Scene/Display.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Text/TextObject.h"
#include "Platform/PlatformFont.h"
#include "PlatformInterface/MPlatform.h"
#include "Renderer/Geometry.h"
#include "Renderer/RGBA.h"
#include "Runtime/Runtime.h"
#include "platform/ios/AppleUIFont.h"

#include <gtest/gtest.h>

#include <algorithm>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

// Builds an RGBA from the four channels and returns its packed form, so the tests can write
// colours as plain byte values.
Kel::Color Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Kel::RGBA c = { r, g, b, a };
    return c.Pack();
}

// The columns and rows holding ink (any colour channel above 64).
struct Ink
{
    // The minimums start huge and the maximums at -1, so the first inked pixel sets all four; xMax
    // still being -1 means no pixel passed the threshold.
    int xMin = 1 << 30, xMax = -1, yMin = 1 << 30, yMax = -1;
    bool Any() const { return xMax >= 0; }
};

// Scans every pixel and widens the box around those with any channel above 64. The threshold lets
// dark background and faint edge pixels fall outside the box.
Ink FindInk(const Pixels& px)
{
    Ink ink;
    for (int y = 0; y < px.height; y++)
    {
        for (int x = 0; x < px.width; x++)
        {
            Color c = px.At(x, y);
            if (c.r > 64 || c.g > 64 || c.b > 64)
            {
                ink.xMin = std::min(ink.xMin, x);
                ink.xMax = std::max(ink.xMax, x);
                ink.yMin = std::min(ink.yMin, y);
                ink.yMax = std::max(ink.yMax, y);
            }
        }
    }
    return ink;
}

// Each test gets a 160 by 80 display whose content is also 160 by 80, so one content unit is one
// pixel and bounds can be compared directly with pixel positions.
class TextObjectTest : public ::testing::Test
{
protected:
    TextObjectTest() : d(160, 80, "content = { width = 160, height = 80 }") {}

    void SetUp() override
    {
        // The test stops here when no headless game could be made.
        KEL_REQUIRE_HEADLESS_GAME(d);
        // The services come back as a value, so the fallback program is set on the copy and the
        // copy is then written back to the display.
        Kel::Paint::Services services = d.Display().GetPaintServices();
        services.fallbackProgram = d.DefaultProgram();
        d.Display().SetPaintServices(services);
    }

    Kel::PlatformFont* Font(float size) { return new Kel::AppleUIFont("DejaVuSans", nullptr, size); }

    // White text centred at (x, y) on the stage.
    template <class T = Kel::TextObject>
    T* Text(const char* text, const char* alignment, float width, float x, float y, float size = 16)
    {
        // The last two arguments are a wrapping width and 0. A width of 0 keeps the string on one
        // line, as the wrapping test shows.
        T* t = new T(d.Display(), text, Font(size), alignment, width, 0);
        t->SetFill(new Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), Pack(255, 255, 255, 255)));
        // Translate moves the object's centre, so its self bounds are relative to (x, y).
        t->Translate(x, y);
        d.Stage().Insert(-1, t, false);
        return t;
    }

    HeadlessGame d;
};

TEST_F(TextObjectTest, InkLiesInsideTheObjectsBounds)
{
    Kel::TextObject* t = Text("Hello", "left", 0, 80, 40);
    Kel::Rect bounds;
    t->GetSelfBounds(bounds);
    ASSERT_TRUE(bounds.NotEmpty());
    EXPECT_GT(bounds.xMax - bounds.xMin, 30) << "five glyphs at 16 points";
    d.RunFrames();
    Ink ink = FindInk(d.ReadPixels());
    ASSERT_TRUE(ink.Any()) << "the text drew nothing";
    // Bounds are in the object's own space, so the translation (80, 40) is added. The one-pixel
    // slack allows for antialiased edges that fall just outside the bounds.
    EXPECT_GE(ink.xMin, 80 + bounds.xMin - 1);
    EXPECT_LE(ink.xMax, 80 + bounds.xMax + 1);
    EXPECT_GE(ink.yMin, 40 + bounds.yMin - 1);
    EXPECT_LE(ink.yMax, 40 + bounds.yMax + 1);
    EXPECT_LT(ink.xMin, 80) << "ink on both sides of the centre";
    EXPECT_GT(ink.xMax, 80);

    // Glyph shapes, not a filled box: the mask leaves most of it dark.
    Pixels px = d.ReadPixels();
    int lit = 0;
    for (int y = 0; y < px.height; y++)
    {
        for (int x = 0; x < px.width; x++)
        {
            // Only the red channel is counted; with white text every lit pixel passes it.
            lit += px.At(x, y).r > 64;
        }
    }
    const float area = (bounds.xMax - bounds.xMin) * (bounds.yMax - bounds.yMin);
    // Glyphs should cover between 5% and 60% of the bounds area. A solid rectangle would fill
    // close to all of it, and a failed mask would light almost nothing.
    EXPECT_GT(lit, 0.05f * area);
    EXPECT_LT(lit, 0.6f * area);
}

TEST_F(TextObjectTest, AlignmentMovesTheLinesInsideTheBox)
{
    struct Case { const char* alignment; int left; int right; };
    // A 140-wide box centred at x = 80 spans 10..150.
    const Case cases[] = { { "left", 10, 40 }, { "center", 60, 100 }, { "right", 120, 150 } };
    for (const Case& c : cases)
    {
        Kel::TextObject* t = Text("iii", c.alignment, 140, 80, 40);
        d.RunFrames();
        Ink ink = FindInk(d.ReadPixels());
        ASSERT_TRUE(ink.Any()) << c.alignment;
        EXPECT_GE(ink.xMin, c.left - 1) << c.alignment;
        EXPECT_LE(ink.xMax, c.right + 1) << c.alignment;
        // The object is removed so that the next case's frame holds only its own text.
        d.Stage().Remove(d.Stage().Find(t));
    }
}

TEST_F(TextObjectTest, AWidthWrapsTheTextIntoMoreLines)
{
    Kel::TextObject* one = Text("wrap these words", "left", 0, 80, 40);
    Kel::TextObject* wrapped = Text("wrap these words", "left", 50, 80, 40);
    Kel::Rect a, b;
    one->GetSelfBounds(a);
    wrapped->GetSelfBounds(b);
    // At 50 wide, three words wrap onto three lines. The check asks for more than twice the
    // one-line height, with 2 pixels of slack.
    EXPECT_GT(b.yMax - b.yMin, 2 * (a.yMax - a.yMin) - 2) << "three lines in place of one";
    EXPECT_LT(b.xMax - b.xMin, a.xMax - a.xMin);
    // Only the wrapped object stays on the stage, so the ink read next comes from it alone.
    d.Stage().Remove(d.Stage().Find(one));
    d.RunFrames();
    Ink ink = FindInk(d.ReadPixels());
    // 24 pixels is more than one line of 16-point glyphs can span, so the ink must cover more than
    // one line.
    EXPECT_GT(ink.yMax - ink.yMin, 2 * 12) << "ink on several lines";
}

TEST_F(TextObjectTest, TheBitmapIsRemadeOnlyWhenItsShapeChanges)
{
    Kel::TextObject* t = Text("same", "left", 0, 80, 40);
    d.RunFrames();
    ASSERT_TRUE(t->HasTextMask());
    // Setting the same text, the same alignment or a null alignment must all keep the cached mask.
    t->SetText("same");
    t->SetAlignment("left");
    t->SetAlignment(nullptr);
    EXPECT_TRUE(t->HasTextMask()) << "nothing changed";
    t->SetText("other");
    // A new string drops the mask at once; it is rebuilt during the next frame's update, not
    // inside SetText.
    EXPECT_FALSE(t->HasTextMask());
    d.RunFrames();
    EXPECT_TRUE(t->HasTextMask()) << "remade at the next update";

    // A null string is stored as "", and the bounds stay non-empty because a space is rendered in
    // its place.
    t->SetText(nullptr);
    Kel::Rect bounds;
    t->GetSelfBounds(bounds);
    EXPECT_STREQ("", t->GetText());
    EXPECT_TRUE(bounds.NotEmpty()) << "an empty text is the bitmap of a space";

    // 0.5 is below 1, so the size falls back to the platform's standard font size.
    t->SetSize(0.5f);
    EXPECT_FLOAT_EQ(d.Runtime().GetPlatform().GetStandardFontSize(), t->GetSize())
        << "a size below 1 means the standard size";
}

TEST(TextObjectScaleTest, AHalfContentScaleRendersAtTwiceThePointSize)
{
    // A 320 by 160 backing store with 160 by 80 content gives a content scale of 0.5: there are
    // two pixels per content unit.
    HeadlessGame d(320, 160, "content = { width = 160, height = 80 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    ASSERT_NEAR(0.5f, d.Display().GetContentScaleX(), 1e-6);
    Kel::TextObject* t =
        new Kel::TextObject(d.Display(), "Scale", new Kel::AppleUIFont("DejaVuSans", nullptr, 20), "left", 0, 0);
    d.Stage().Insert(-1, t, false);
    ASSERT_NE(nullptr, t->GetScaledFont());
    // The glyphs are rasterised at 20 / 0.5 = 40 points, while the font the object was given stays
    // at 20.
    EXPECT_FLOAT_EQ(40.f, t->GetScaledFont()->Size());
    EXPECT_FLOAT_EQ(20.f, t->GetFont()->Size()) << "the script's font keeps its size";

    Kel::TextObject* plain = new Kel::TextObject(d.Display(), "Scale", new Kel::AppleUIFont("DejaVuSans", nullptr, 40), "left", 0, 0);
    d.Stage().Insert(-1, plain, false);
    Kel::Rect a, b;
    t->GetSelfBounds(a);
    plain->GetSelfBounds(b);
    // The scaled bitmap is 40 points wide in pixels, and at 0.5 units per pixel its bounds should
    // be half the plain 40-point object's width.
    EXPECT_NEAR((b.xMax - b.xMin) * 0.5f, a.xMax - a.xMin, 0.01f)
        << "the 40-pixel bitmap measured in half-size content units";
}

TEST_F(TextObjectTest, EmbossDefaultsFollowTheTextsBrightness)
{
    struct Case { Kel::Color text; int highlightAlpha; int shadowAlpha; };
    // Black text gets a strong white highlight (alpha 138) and a faint shadow (18); white text
    // reverses this to 18 and 126. The highlight's red stays 255 and the shadow's stays 0 either
    // way.
    const Case cases[] = {
        { Pack(0, 0, 0, 255), 138, 18 },
        { Pack(255, 255, 255, 255), 18, 126 },
    };
    for (const Case& c : cases)
    {
        auto* t = Text<Kel::EmbossedTextObject>("Emboss", "left", 0, 80, 40);
        t->SetFillColor(c.text);
        Kel::RGBA h = Kel::RGBA::Unpack(t->GetHighlightColor());
        Kel::RGBA s = Kel::RGBA::Unpack(t->GetShadowColor());
        EXPECT_EQ(c.highlightAlpha, h.a);
        EXPECT_EQ(255, h.r);
        EXPECT_EQ(c.shadowAlpha, s.a);
        EXPECT_EQ(0, s.r);
        d.Stage().Remove(d.Stage().Find(t));
    }
}

TEST_F(TextObjectTest, EmbossCopiesSitOnePixelEitherSideAndRecolourOnlyOnChange)
{
    auto* t = Text<Kel::EmbossedTextObject>("Emboss", "left", 0, 80, 40);
    d.RunFrames();
    const Kel::Geometry* fill = t->GetFillData().fGeometry;
    ASSERT_NE(nullptr, fill);
    ASSERT_NE(nullptr, t->GetHighlightGeometry());
    ASSERT_NE(nullptr, t->GetShadowGeometry());
    const Kel::Geometry::Vertex& v = fill->GetVertexData()[0];
    // The highlight copy sits at +1 on both x and y, and the shadow at -1 on x. Alpha 126 is the
    // white-text default shadow alpha checked in the previous test.
    EXPECT_FLOAT_EQ(v.x + 1, t->GetHighlightGeometry()->GetVertexData()[0].x);
    EXPECT_FLOAT_EQ(v.y + 1, t->GetHighlightGeometry()->GetVertexData()[0].y);
    EXPECT_FLOAT_EQ(v.x - 1, t->GetShadowGeometry()->GetVertexData()[0].x);
    EXPECT_EQ(126, t->GetShadowGeometry()->GetVertexData()[0].as);

    Kel::Color red = Pack(255, 0, 0, 255);
    t->SetShadowColor(red);
    // A new shadow colour marks the colour dirty; the frame clears the flag, and setting the same
    // colour again must leave it clear.
    EXPECT_TRUE(t->IsDirty(Kel::DisplayObject::kColorFlag));
    d.RunFrames();
    EXPECT_FALSE(t->IsDirty(Kel::DisplayObject::kColorFlag));
    t->SetShadowColor(red);
    EXPECT_FALSE(t->IsDirty(Kel::DisplayObject::kColorFlag)) << "the same colour again";

    // The shadow is drawn: red ink appears up and left of the white text.
    Pixels px = d.ReadPixels();
    int reds = 0;
    for (int y = 0; y < px.height; y++)
    {
        for (int x = 0; x < px.width; x++)
        {
            Color c = px.At(x, y);
            // Strongly red pixels with little green or blue can only come from the red shadow, so
            // more than 5 of them shows the shadow was drawn.
            reds += c.r > 160 && c.g < 80 && c.b < 80;
        }
    }
    EXPECT_GT(reds, 5);
}

} // namespace
