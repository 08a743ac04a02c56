// The property table of shapes (circles, rects) as a game sees it through
// display.newRect and display.newCircle: every key read and written, the
// colour methods, per-vertex colours with their index check, vertex
// extensions, the property dump, and what each change draws.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaProxy.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Runtime/Runtime.h"
#include "ZolvinPlugin.h"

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
const Color kWhite(255, 255, 255, 255);
const Color kYellow(255, 255, 0, 255);

class ShapeProperties : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    // A vertex format of one 4-float attribute, registered under name.
    void RegisterExtension(const char* name)
    {
        static const ZolvinVertexExtensionAttributeData kAttributes[] = {{"tint", 1, 0, 4, 0, 0}};
        const ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 1, kAttributes};
        ASSERT_TRUE(d.Display().GetShaderFactory()->RegisterVertexExtension(name, &description));
    }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(ShapeProperties, ReadsAnswerEveryKey)
{
    d.ExpectAll("r = display.newRect(32, 32, 20, 10); c = display.newCircle(10, 10, 5)", {
        "type(r.path) == 'userdata'",
        "type(r.fill) == 'userdata' and r.fill == r.fill",
        "r.stroke == nil",
        "r.blendMode == 'normal'",
        "type(r.setFillColor) == 'function' and r.setFillColor == c.setFillColor",
        "type(r.setStrokeColor) == 'function' and r.setStrokeColor == r.setStrokeColor",
        "r.strokeWidth == 0",
        "r.innerstrokeWidth == 0",
        "type(r.setFillVertexColor) == 'function' and type(r.setStrokeVertexColor) == 'function'",
        "r.fillVertexCount >= 4 and r.fillVertexCount % 1 == 0",
        "type(r.strokeVertexCount) == 'number'",
        "r.fillExtendedData == nil and r.strokeExtendedData == nil",
        // Write-only keys are no read keys: they stay plain fields.
        "r.fillExtension == nil and r.innerStrokeWidth == nil",
    });
}

TEST_F(ShapeProperties, WritesChangeTheShape)
{
    d.ExpectAll(R"(
        r = display.newRect(32, 32, 20, 10)
        r.blendMode = 'add'
        s = display.newRect(32, 32, 20, 10)
        s.strokeWidth = 5
        t = display.newRect(32, 32, 20, 10)
        t.strokeWidth = 300
        u = display.newRect(32, 32, 20, 10)
        u.innerStrokeWidth = 3
        w = display.newRect(32, 32, 20, 10)
        w.strokeWidth = -1
        w.innerStrokeWidth = -7
        v = display.newRect(32, 32, 20, 10)
        v.fill = nil
        v.stroke = 0.5
    )", {
        "r.blendMode == 'add'",
        // The width is split into an inner and an outer byte...
        "s.strokeWidth == 5 and s.innerstrokeWidth == 2",
        "t.strokeWidth == 44 and t.innerstrokeWidth == 22",
        "u.strokeWidth == 3 and u.innerstrokeWidth == 3",
        // ...and giving one makes the outline visible.
        "type(s.stroke) == 'userdata' and type(u.stroke) == 'userdata'",
        "v.fill == nil and type(v.stroke) == 'userdata'",
        // Negative widths are no stroke width, not a wrapped-around one.
        "w.strokeWidth == 0 and w.innerstrokeWidth == 0",
    });
    // An unknown blend name is the first blend type, normal.
    d.ExpectAll("r.blendMode = 'bogus'", {"r.blendMode == 'normal'"});
}

TEST_F(ShapeProperties, ColourMethodsAndPaintKeysDraw)
{
    ASSERT_EQ("", d.Try("r = display.newRect(32, 32, 40, 40); r:setFillColor(1, 0, 0)"));
    EXPECT_EQ(kRed, d.Drawn(32, 32));

    // An existing fill is recoloured in place: the paint stays the same.
    ASSERT_EQ("", d.Try("f = r.fill; r:setFillColor(0, 0, 1)"));
    EXPECT_EQ(kBlue, d.Drawn(32, 32));
    EXPECT_EQ("", d.Try("assert(r.fill == f)"));

    ASSERT_EQ("", d.Try("r.fill = 1"));
    EXPECT_EQ(kWhite, d.Drawn(32, 32));
    ASSERT_EQ("", d.Try("r.fill = { 0, 1, 0 }"));
    EXPECT_EQ(kGreen, d.Drawn(32, 32));
    ASSERT_EQ("", d.Try("r.fill = nil"));
    EXPECT_EQ(kBlack, d.Drawn(32, 32));

    // A table given to setFillColor is a gradient: red at the top, blue below.
    ASSERT_EQ("", d.Try("r:setFillColor({ type = 'gradient', color1 = { 1, 0, 0 }, color2 = { 0, 0, 1 },"
                      " direction = 'down' })"));
    const Color top = d.Drawn(32, 14);
    const Color bottom = d.Drawn(32, 50);
    EXPECT_GT(top.r, 200) << top;
    EXPECT_LT(top.b, 55) << top;
    EXPECT_GT(bottom.b, 200) << bottom;
    EXPECT_LT(bottom.r, 55) << bottom;

    // Colouring an existing paint tints it, a gradient too.
    ASSERT_EQ("", d.Try("r:setFillColor(1, 0, 0)"));
    EXPECT_EQ(0, d.Drawn(32, 50).b);
    EXPECT_GT(d.Drawn(32, 14).r, 200);

    // A stroke drawn outside the edge (x 52..): green after a width and a colour.
    ASSERT_EQ("", d.Try("r.fill = 1; r:setFillColor(1, 0, 0); r.strokeWidth = 4; r:setStrokeColor(0, 1, 0)"));
    EXPECT_EQ(kGreen, d.Drawn(53, 32));
    EXPECT_EQ(kGreen, d.Drawn(51, 32)) << "the inner half";
    EXPECT_EQ(kRed, d.Drawn(32, 32));
    ASSERT_EQ("", d.Try("r.stroke = nil"));
    EXPECT_EQ(kBlack, d.Drawn(53, 32));
}

TEST_F(ShapeProperties, WidthAloneStrokesInTheDefaultColour)
{
    ASSERT_EQ("", d.Try("r = display.newRect(32, 32, 40, 40); r:setFillColor(1, 0, 0); r.strokeWidth = 4"));
    EXPECT_EQ(kWhite, d.Drawn(53, 32));
}

TEST_F(ShapeProperties, BlendModeChangesHowTheFillDraws)
{
    ASSERT_EQ("", d.Try(R"(
        back = display.newRect(32, 32, 40, 40); back:setFillColor(1, 0, 0)
        top = display.newRect(32, 32, 20, 20); top:setFillColor(0, 1, 0)
    )"));
    EXPECT_EQ(kGreen, d.Drawn(32, 32));
    ASSERT_EQ("", d.Try("top.blendMode = 'add'"));
    EXPECT_EQ(kYellow, d.Drawn(32, 32));
    EXPECT_EQ("", d.Try("assert(top.blendMode == 'add')"));
    ASSERT_EQ("", d.Try("top.blendMode = 'normal'"));
    EXPECT_EQ(kGreen, d.Drawn(32, 32));
}

TEST_F(ShapeProperties, VertexColoursDrawAndOutOfRangeIndicesWriteNothing)
{
    ASSERT_EQ("", d.Try(R"(
        r = display.newRect(32, 32, 40, 40)
        for i = 1, r.fillVertexCount do r:setFillVertexColor(i, 0, 0, 1) end
    )"));
    EXPECT_EQ(kBlue, d.Drawn(32, 32));

    // An index that names no vertex changes nothing, silently, as setting
    // the colour of a vertex that is not there does; an index that is no
    // number is refused with Lua's number error.
    const struct { const char* call; const char* error; } cases[] = {
        {"r:setFillVertexColor(0, 1, 0, 0)", ""},
        {"r:setFillVertexColor(r.fillVertexCount + 1, 1, 0, 0)", ""},
        {"r:setFillVertexColor(-3, 1, 0, 0)", ""},
        {"r:setFillVertexColor(1e300, 1, 0, 0)", ""},
        {"r:setFillVertexColor(0/0, 1, 0, 0)", ""},
        {"r:setFillVertexColor(1/0, 1, 0, 0)", ""},
        {"r:setFillVertexColor()", "bad argument #1 to 'setFillVertexColor' (number expected, got no value)"},
        {"r:setFillVertexColor('x', 1, 0, 0)", "bad argument #1 to 'setFillVertexColor' (number expected, got string)"},
        {"r:setStrokeVertexColor(r.strokeVertexCount + 1, 1, 0, 0)", ""},
    };
    for (const auto& c : cases)
    {
        std::string log;
        const std::string error = d.Try(c.call, &log);
        if (*c.error)
        {
            EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << " -> " << error;
        }
        else
        {
            EXPECT_EQ("", error) << c.call;
            EXPECT_EQ("", log) << c.call;
        }
    }
    EXPECT_EQ(kBlue, d.Drawn(32, 32));
    EXPECT_EQ("", d.Try("assert(r.stroke == nil, 'a refused stroke index adds no stroke')"));

    // Without a fill, the first vertex colour brings a white fill with it.
    ASSERT_EQ("", d.Try(R"(
        r.fill = nil
        for i = 1, r.fillVertexCount do r:setFillVertexColor(i, 0, 1, 0) end
    )"));
    EXPECT_EQ(kGreen, d.Drawn(32, 32));
}

TEST_F(ShapeProperties, StrokeVertexColoursDraw)
{
    ASSERT_EQ("", d.Try(R"(
        r = display.newRect(32, 32, 40, 40)
        r:setFillColor(0, 0, 0)
        r.strokeWidth = 4
    )"));
    EXPECT_EQ(kWhite, d.Drawn(53, 32));
    ASSERT_EQ("", d.Try("for i = 1, r.strokeVertexCount do r:setStrokeVertexColor(i, 1, 0, 0) end"));
    EXPECT_EQ(kRed, d.Drawn(53, 32));
}

TEST_F(ShapeProperties, ExtensionsAttachOnceAndTheirDataIsOneUserdata)
{
    RegisterExtension("tinted");
    ASSERT_EQ("", d.Try("r = display.newRect(32, 32, 40, 40)"));
    EXPECT_EQ("", d.Logged("r.fillExtension = 'tinted'"));
    EXPECT_EQ("", d.Try(R"(
        local data = r.fillExtendedData
        assert(type(data) == 'userdata' and data == r.fillExtendedData)
        assert(r.strokeExtendedData == nil)
        assert(data:getAttributeDetails('tint').components == 4)
    )"));
    EXPECT_TRUE(Warned(d.Logged("r.fillExtension = 'tinted'"), "Shape object already has a fill extension."));
    EXPECT_TRUE(Warned(d.Logged("r.strokeExtension = 'missing'"), "Unable to find attribute `missing`"));
    EXPECT_EQ("", d.Try("assert(r.strokeExtendedData == nil)"));
    EXPECT_EQ("", d.Logged("r.strokeExtension = 'tinted'"));
    EXPECT_TRUE(Warned(d.Logged("r.strokeExtension = 'tinted'"), "Shape object already has a stroke extension."));
    EXPECT_EQ("", d.Try("assert(type(r.strokeExtendedData) == 'userdata' and r.strokeExtendedData ~= r.fillExtendedData)"));
}

TEST_F(ShapeProperties, ColoursAreBytesInGraphicsCompatibilityMode)
{
    ASSERT_EQ("", d.Try("r = display.newRect(32, 32, 40, 40)"));
    lua_getglobal(d.L(), "r");
    auto* rect = static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(d.L(), -1));
    lua_pop(d.L(), 1);
    ASSERT_NE(nullptr, rect);
    rect->SetV1Compatibility(true);
    ASSERT_EQ("", d.Try("r:setFillColor(255, 0, 0)"));
    EXPECT_EQ(kRed, d.Drawn(32, 32));
    ASSERT_EQ("", d.Try("r:setFillColor(255); for i = 1, r.fillVertexCount do r:setFillVertexColor(i, 0, 255, 0) end"));
    EXPECT_EQ(kGreen, d.Drawn(32, 32));
}

TEST_F(ShapeProperties, PropertyDumpListsTheShapeKeysInBraces)
{
    ASSERT_EQ("", d.Try("c = display.newCircle(10, 10, 5); c.strokeWidth = 3; dump = c._properties"));
    lua_getglobal(d.L(), "dump");
    const std::string dump = lua_tostring(d.L(), -1) ? lua_tostring(d.L(), -1) : "";
    lua_pop(d.L(), 1);
    EXPECT_EQ("{ ", dump.substr(0, 2)) << dump;
    EXPECT_EQ(" }", dump.substr(dump.size() - 2)) << dump;
    for (const char* part : {"\"strokeWidth\": 3", "\"innerstrokeWidth\": 1", "\"blendMode\": \"normal\"",
                             "\"fillVertexCount\": "})
    {
        EXPECT_NE(std::string::npos, dump.find(part)) << part << " in " << dump;
    }
}

} // namespace
