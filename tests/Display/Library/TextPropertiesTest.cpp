// The property tables of text and embossed text: text and size, the
// baseline, the colour methods they share with shapes, the emboss colours
// and what reading the colour methods does to them, and the dumps.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Text/TextObject.h"
#include "Renderer/RGBA.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

Kel::Color Packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const Kel::RGBA c = {r, g, b, a};
    return c.Pack();
}

class TextProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        {
            text = d.Adopt(new Kel::TextObject(d.Display(), "Hello", nullptr, "left", 0, 0), "t");
            embossed = d.Adopt(new Kel::EmbossedTextObject(d.Display(), "Raised", nullptr, "left", 0, 0), "e");
        }
    }

    std::string Global(const char* name)
    {
        lua_getglobal(d.L(), name);
        std::string value = lua_tostring(d.L(), -1) ? lua_tostring(d.L(), -1) : "(nil)";
        lua_pop(d.L(), 1);
        return value;
    }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
    Kel::TextObject* text = nullptr;
    Kel::EmbossedTextObject* embossed = nullptr;
};

TEST_F(TextProperties, TextTableKeys)
{
    d.ExpectAll("t.text = 'Bye'; t.size = 30", {
        "t.text == 'Bye'",
        "t.size == 30",
        "type(t.baselineOffset) == 'number'",
        // A text's mask is its glyphs: no setMask of its own.
        "t.setMask == nil",
        "type(t.setTextColor) == 'function' and t.setTextColor == t.setFillColor",
        "t.blendMode == 'normal' and t.fill == nil",
    });
    EXPECT_STREQ("Bye", text->GetText());
    EXPECT_EQ(30, text->GetSize());
    d.ExpectAll("t.text = 12", {"t.text == '12'"});
}

TEST_F(TextProperties, EmbossedMethodsAreFreshFunctionsThatWork)
{
    d.ExpectAll("e:setText('Deep'); e:setSize(28)", {
        "type(e.setText) == 'function' and e.setText ~= e.setText",
        "type(e.setSize) == 'function' and type(e.setEmbossColor) == 'function'",
        "e.text == 'Deep'",
        "e.size == 28",
        "e.setTextColor == t.setFillColor and e.setFillColor == t.setFillColor",
    });
}

TEST_F(TextProperties, EmbossColoursAndTheirReset)
{
    ASSERT_EQ("", d.Try("e:setEmbossColor({ highlight = { r = 1, g = 0, b = 0 }, shadow = { r = 0, g = 0.5, b = 2, a = 0 } })"));
    EXPECT_EQ(Packed(255, 0, 0, 255), embossed->GetHighlightColor());
    EXPECT_EQ(Packed(0, 128, 255, 0), embossed->GetShadowColor()) << "0.5 rounds, 2 is limited to 1";

    ASSERT_EQ("", d.Try("e:setEmbossColor({ highlight = { r = 'x' } })"));
    EXPECT_EQ(Packed(255, 255, 255, 255), embossed->GetHighlightColor()) << "a non-number channel is 255";
    EXPECT_EQ(Packed(255, 255, 255, 255), embossed->GetShadowColor()) << "a missing colour is white";

    ASSERT_EQ("", d.Try("e:setEmbossColor({ highlight = { r = 1, g = 0, b = 0 } })"));
    // A dump only looks...
    ASSERT_EQ("", d.Try("local _ = e._properties"));
    EXPECT_EQ(Packed(255, 0, 0, 255), embossed->GetHighlightColor());
    // ...but reading a text-colour method takes the emboss colours back.
    ASSERT_EQ("", d.Try("local _ = e.setTextColor"));
    EXPECT_NE(Packed(255, 0, 0, 255), embossed->GetHighlightColor());

    embossed->SetV1Compatibility(true);
    ASSERT_EQ("", d.Try("e:setEmbossColor({ highlight = { r = 300, g = 20, b = -4, a = 128 } })"));
    EXPECT_EQ(Packed(255, 20, 0, 128), embossed->GetHighlightColor());
}

// Whether every "{ " after the first opens a nested value ("key": { ...),
// so that the dump is wrapped in braces only once.
bool WrappedOnce(const std::string& dump)
{
    for (size_t at = dump.find("{ ", 2); at != std::string::npos; at = dump.find("{ ", at + 2))
    {
        if (at < 2 || dump.compare(at - 2, 2, ": ") != 0)
        {
            return false;
        }
    }
    return true;
}

TEST_F(TextProperties, DumpsCarryTheirKeysAndOneBracePair)
{
    ASSERT_EQ("", d.Try("td = t._properties; ed = e._properties"));
    const std::string td = Global("td");
    const std::string ed = Global("ed");
    EXPECT_EQ("{ ", td.substr(0, 2)) << td;
    EXPECT_NE(std::string::npos, td.find("\"text\": \"Hello\"")) << td;
    EXPECT_NE(std::string::npos, td.find("\"blendMode\"")) << "the shape keys follow: " << td;
    EXPECT_EQ(std::string::npos, td.find("\"setMask\"")) << td;
    EXPECT_TRUE(WrappedOnce(td)) << "one pair of braces: " << td;
    EXPECT_EQ("{ ", ed.substr(0, 2)) << ed;
    EXPECT_NE(std::string::npos, ed.find("\"text\": \"Raised\"")) << ed;
    EXPECT_TRUE(WrappedOnce(ed)) << "one pair of braces: " << ed;
}

} // namespace
