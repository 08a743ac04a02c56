// The property table of lines: keys, methods, stroke vertex colours with
// their index check, the stroke extension, the dump, and what changes made
// from Lua draw.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Objects/StageObject.h"
#include "Renderer/Geometry.h"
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

// Colours are RGBA from 0 to 255. kMagenta is what adding the blue stroke to the red rect
// underneath gives.
const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kBlue(0, 0, 255, 255);
const Color kWhite(255, 255, 255, 255);
const Color kMagenta(255, 0, 255, 255);

class LineProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        {
            // A line from (4, 32) to (60, 32) crosses the display on row 32 and is exposed to Lua
            // as the global l. line keeps the C++ pointer for checks on the path and stroke.
            line = d.Adopt(Kel::LineObject::New(d.Runtime().GetAllocator(), 4, 32, 60, 32), "l");
        }
    }

    // A game on a 64 x 64 display whose content units are its pixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
    Kel::LineObject* line = nullptr;
};

TEST_F(LineProperties, ReadsAnswerEveryKey)
{
    // The empty first argument means there is nothing to run first. Every expression must then
    // hold: setColor is the same function as setStrokeColor, and width reads as strokeWidth.
    d.ExpectAll("", {
        "type(l.setColor) == 'function' and l.setColor == l.setStrokeColor",
        "type(l.setStroke) == 'function' and type(l.append) == 'function'",
        "type(l.setStrokeVertexColor) == 'function' and l.append == l.append",
        "l.blendMode == 'normal'",
        "l.stroke == nil",
        "type(l.width) == 'number' and l.width == l.strokeWidth",
        "l.anchorSegments == false",
        "l.strokeVertexCount >= 4 and l.strokeVertexCount % 1 == 0",
        "l.extendedData == nil",
        "l.strokeExtension == nil",
    });
}

TEST_F(LineProperties, WritesChangeTheLineAndMethodKeysIgnoreThem)
{
    // Writes to method keys and to strokeVertexCount are ignored, while width, anchorSegments,
    // stroke and blendMode take effect.
    d.ExpectAll(R"(
        l.setColor = 5
        l.setStrokeColor = 5
        l.setStroke = 5
        l.append = 5
        n = l.strokeVertexCount
        l.strokeVertexCount = 99
        l.setStrokeVertexColor = 5
        l.width = 3
        l.anchorSegments = true
        l.stroke = 0.5
        l.blendMode = 'multiply'
    )", {
        "type(l.setColor) == 'function' and type(l.setStrokeColor) == 'function'",
        "type(l.setStroke) == 'function' and type(l.append) == 'function'",
        "type(l.setStrokeVertexColor) == 'function' and l.strokeVertexCount == n",
        "l.strokeWidth == 3 and l.width == 3",
        "l.anchorSegments == true",
        "type(l.stroke) == 'userdata' and l.stroke == l.stroke",
        "l.blendMode == 'multiply'",
    });
    // Setting each value back confirms that the change goes both ways and that the aliases stay in
    // step.
    d.ExpectAll("l.strokeWidth = 1.5; l.anchorSegments = false; l.stroke = nil",
              {"l.width == 1.5", "l.anchorSegments == false", "l.stroke == nil", "l.blendMode == 'normal'"});
}

TEST_F(LineProperties, AppendTakesCompletePairsAndChecksThem)
{
    ASSERT_EQ("", d.Try("n = l.strokeVertexCount; l:append(1, 2, 3)"));
    // The line starts with 2 points. (1, 2) adds a third, and the lone 3 has no partner.
    ASSERT_EQ(3, line->GetPath().GetPoints().Length()) << "the odd trailing value is ignored";
    ASSERT_EQ("", d.Try("l:append(10, 40, 20, 50)"));
    // Two complete pairs take the count from 3 to 5.
    EXPECT_EQ(5, line->GetPath().GetPoints().Length());
    EXPECT_EQ("", d.Try("assert(l.strokeVertexCount > n)"));
    // A non-number in a pair is refused before anything is added, so the count stays at 5.
    const std::string error = d.Try("l:append(1, 'x')");
    EXPECT_NE(std::string::npos, error.find("number expected")) << error;
    EXPECT_EQ(5, line->GetPath().GetPoints().Length());
}

TEST_F(LineProperties, StrokeChangesDraw)
{
    // The line runs along row 32 from x 4 to 60, so x 30 is on it.
    EXPECT_EQ(kBlack, d.Drawn(30, 32)) << "no stroke yet";
    ASSERT_EQ("", d.Try("l:setStrokeColor(1, 0, 0); l.strokeWidth = 4"));
    EXPECT_EQ(kRed, d.Drawn(30, 32));
    // A width of 4 also covers row 33, one row below the centre.
    EXPECT_EQ(kRed, d.Drawn(30, 33));
    ASSERT_EQ("", d.Try("l:setColor(0, 0, 1)"));
    EXPECT_EQ(kBlue, d.Drawn(30, 32));
    ASSERT_EQ("", d.Try("l:setStroke(1)"));
    EXPECT_EQ(kWhite, d.Drawn(30, 32));
    ASSERT_EQ("", d.Try("l.stroke = { 1, 0, 0 }"));
    EXPECT_EQ(kRed, d.Drawn(30, 32));
    ASSERT_EQ("", d.Try("l:setStroke({ 0, 0, 1 })"));
    EXPECT_EQ(kBlue, d.Drawn(30, 32));
    ASSERT_EQ("", d.Try("l.width = 1"));
    EXPECT_EQ(kBlack, d.Drawn(30, 34)) << "a thinner line leaves the outer rows";
    ASSERT_EQ("", d.Try("l.stroke = nil"));
    EXPECT_EQ(kBlack, d.Drawn(30, 32));
}

TEST_F(LineProperties, BlendModeChangesHowTheStrokeDraws)
{
    ASSERT_EQ("", d.Try("back = display.newRect(32, 32, 64, 20); back:setFillColor(1, 0, 0)"));
    // The line is moved to the end of the stage so it draws over the red rect. 'add' then sums
    // blue and red into magenta.
    d.Stage().Insert(-1, line, false); // drawn after the rect
    ASSERT_EQ("", d.Try("l:setStrokeColor(0, 0, 1); l.strokeWidth = 4"));
    EXPECT_EQ(kBlue, d.Drawn(30, 32));
    ASSERT_EQ("", d.Try("l.blendMode = 'add'"));
    EXPECT_EQ(kMagenta, d.Drawn(30, 32));
}

TEST_F(LineProperties, StrokeVertexColoursDrawAndOutOfRangeIndicesWriteNothing)
{
    // Every index from 1 to strokeVertexCount is valid, so all stroke vertices turn blue.
    ASSERT_EQ("", d.Try("l.strokeWidth = 4; for i = 1, l.strokeVertexCount do l:setStrokeVertexColor(i, 0, 0, 1) end"));
    EXPECT_EQ("", d.Try("assert(type(l.stroke) == 'userdata', 'a white stroke comes first')"));
    EXPECT_EQ(kBlue, d.Drawn(30, 32));

    // An index that names no vertex changes nothing; one that is no number
    // is refused.
    const struct { const char* call; const char* error; } cases[] = {
        {"l:setStrokeVertexColor(0, 1, 0, 0)", ""},
        {"l:setStrokeVertexColor(l.strokeVertexCount + 1, 1, 0, 0)", ""},
        {"l:setStrokeVertexColor(nil, 1, 0, 0)", "number expected, got nil"},
    };
    for (const auto& c : cases)
    {
        const std::string error = d.Try(c.call);
        if (*c.error)
        {
            EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << " -> " << error;
        }
        else
        {
            EXPECT_EQ("", error) << c.call;
        }
    }
    // The out-of-range and refused calls left the blue stroke as it was.
    EXPECT_EQ(kBlue, d.Drawn(30, 32));

    // An index that names no vertex adds no stroke either.
    Kel::LineObject* bare = d.Adopt(Kel::LineObject::New(d.Runtime().GetAllocator(), 4, 10, 60, 10), "bare");
    // bare has no stroke yet, and index 9 names no vertex, so nothing is created.
    EXPECT_EQ("", d.Try("bare:setStrokeVertexColor(9, 1)"));
    EXPECT_EQ(nullptr, bare->GetStroke());
}

TEST_F(LineProperties, StrokeExtensionAttachesOnce)
{
    static const ZolvinVertexExtensionAttributeData kAttributes[] = {{"tint", 1, 0, 4, 0, 0}};
    const ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 1, kAttributes};
    // The extension must be registered with the display's shader factory before strokeExtension
    // can name it.
    ASSERT_TRUE(d.Display().GetShaderFactory()->RegisterVertexExtension("tinted", &description));

    // An unknown name only logs a warning and attaches nothing.
    EXPECT_TRUE(Warned(d.Logged("l.strokeExtension = 'nope'"), "Unable to find attribute `nope`"));
    EXPECT_EQ("", d.Try("assert(l.extendedData == nil)"));
    // The first attach succeeds without logging. A second one warns and keeps the first.
    EXPECT_EQ("", d.Logged("l.strokeExtension = 'tinted'"));
    EXPECT_TRUE(Warned(d.Logged("l.strokeExtension = 'tinted'"), "Line object already has a stroke extension."));
    EXPECT_EQ("", d.Try(R"(
        local data = l.extendedData
        assert(type(data) == 'userdata' and data == l.extendedData)
        assert(data:getAttributeDetails('tint').components == 4)
    )"));
    // Appending grows the extension's vertex data with the stroke.
    Kel::Geometry::ExtensionBlock* block = line->GetPath().GetStrokeGeometry()->GetExtensionBlock();
    ASSERT_NE(nullptr, block);
    // The vertex count is taken before append so growth can be measured against it.
    const int32_t before = block->GetVertexData().Length();
    ASSERT_EQ("", d.Try("l:append(40, 50, 50, 60)"));
    EXPECT_GT(block->GetVertexData().Length(), before);
}

TEST_F(LineProperties, PropertyDumpWrapsTheLineKeys)
{
    // The dump is read back from a global because _properties is produced on the Lua side.
    ASSERT_EQ("", d.Try("l.strokeWidth = 2; dump = l._properties"));
    lua_getglobal(d.L(), "dump");
    const std::string dump = lua_tostring(d.L(), -1) ? lua_tostring(d.L(), -1) : "";
    lua_pop(d.L(), 1);
    EXPECT_EQ("{ ", dump.substr(0, 2)) << dump;
    EXPECT_EQ(" }", dump.substr(dump.size() - 2)) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"strokeWidth\": 2")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\"anchorSegments\": \"false\"")) << dump;
    // The line's own part (before the display object's geometric keys)
    // leaves out its hidden width; the geometric part has its own.
    const std::string own = dump.substr(0, dump.find("\"xScale\""));
    // Cutting at "xScale" isolates the line's own keys from the display object's geometric part.
    EXPECT_EQ(std::string::npos, own.find("\"width\"")) << "hidden key: " << dump;
    EXPECT_EQ(std::string::npos, dump.find("\"setColor\"")) << "hidden key: " << dump;
}

} // namespace
