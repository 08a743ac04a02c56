// What a game reads and writes on any display object: every key of the
// shared property table, its read-only keys and messages, the geometric and
// introspection keys, the methods, and where the last change came from.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>

using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;
using Kel::Test::PixelContent;

namespace {

// A game on a 320 x 480 display whose content units are its pixels.
class DisplayObjectTable : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{320, 480, PixelContent(320, 480)};
};

// Every case runs after these two lines, so its own first line is line 3.
const char kPrologue[] =
    "local r = display.newRect(100, 100, 40, 20)\n"
    "local g = display.newGroup()\n";

void RunCases(HeadlessGame& d, const LuaCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].chunk);
        EXPECT_EQ(cases[i].expected, d.Results(std::string(kPrologue) + cases[i].chunk));
    }
}

TEST_F(DisplayObjectTable, KeysReadAndWrittenAsAGameSeesThem)
{
    const LuaCase cases[] = {
        // alpha: a byte, truncated and limited
        { "r.alpha = 1.5 return r.alpha", "1" },
        { "r.alpha = -0.2 return r.alpha", "0" },
        { "r.alpha = 0.5 return r.alpha == 127 / 255", "true" },
        { "r.alpha = 'junk' return r.alpha", "0" }, // a value that is no number reads as 0
        // flags
        { "r.isVisible = false return r.isVisible", "false" },
        { "r.isVisible = 0 return r.isVisible", "true" },
        { "r.isHitTestable = 1 return r.isHitTestable", "true" },
        { "return r.isHitTestable, r.isVisible", "false true" },
        // position, also under the older names
        { "r.x = 12.5 r.y = -3 return r.x, r.y, r.xOrigin, r.yOrigin", "12.5 -3 12.5 -3" },
        { "r.x = 7 return rawget(r, 'x')", "nil" },
        { "r.x = '8' return r.x", "8" },
        // anchors, limited to 0..1 while isAnchorClamped is on (the default)
        { "r.anchorX = 0 r.anchorY = 1 return r.anchorX, r.anchorY", "0 1" },
        { "r.anchorX = 2 r.anchorY = -1 return r.anchorX, r.anchorY", "1 0" },
        // geometric keys
        { "r.xScale = 2 r.rotation = 45 return r.xScale, r.yScale, r.rotation", "2 1 45" },
        { "r.width = 80 return r.xScale, r.width, r.height", "1 80 20" },
        { "g:insert(r) g.width = 80 return g.xScale, g.width", "2 40" },
        { "r.height = 0 return r.yScale", "1" },
        { "return r.contentWidth, r.contentHeight, r.stageWidth, r.stageHeight", "40 20 40 20" },
        { "local b = r.contentBounds return b.xMin, b.yMin, b.xMax, b.yMax", "80 90 120 110" },
        { "local b = r.stageBounds return b.xMin, b.yMax", "80 110" },
        { "local b = g.contentBounds return b.xMin, b.yMin, b.xMax, b.yMax", "0 0 0 0" },
        { "local t = display.newRect(0, 0, 10.7, 5.9) return t.contentWidth, t.contentHeight", "10 5" },
        // children counts answer for groups only
        { "return r.numChildren, r.length", "nil 0" },
        { "g:insert(r) return g.numChildren, g.length", "1 1" },
        // the tree
        { "return r.parent == display.getCurrentStage(), r.stage == display.getCurrentStage()", "true true" },
        { "g:insert(r) return r.parent == g, r:getParent() == g, g.parent == r.stage", "true true true" },
        { "return display.getCurrentStage().parent, display.getCurrentStage():getParent()", "nil nil" },
        // read-only keys swallow writes
        { "r.parent = 5 r.stage = 6 r.stageBounds = 7\n"
          "return r.parent == r.stage, rawget(r, 'parent'), rawget(r, 'stage'), rawget(r, 'stageBounds')",
          "true nil nil nil" },
        // numeric keys are accepted and ignored
        { "r[3] = 'x' return rawget(r, '3'), rawget(r, 3), r[3]", "nil nil nil" },
        // keys of no table become fields of the object
        { "r.foo = 3 return rawget(r, 'foo'), r.foo", "3 3" },
        // mask keys without a mask
        { "r.maskX = 5 r.maskRotation = 9 return r.maskX, r.maskY, r.maskScaleX, r.maskRotation", "0 0 0 0" },
        { "r.isHitTestMasked = true return r.isHitTestMasked", "false" },
        // introspection
        { "return r._type, g._type, display.getCurrentStage()._type", "ShapeObject GroupObject StageObject" },
        { "return r._defined", "test.lua:1: " },
        { "return r._lastChange", "nil" },
        { "r.x = 1\nr.alpha = 0.5\nreturn r._lastChange", "test.lua:4: " },
        { "r.xScale = 3\nreturn r._lastChange", "test.lua:3: " },
        { "r[5] = 1\nreturn r._lastChange", "test.lua:3: " },
        { "r.foo = 1\nreturn r._lastChange", "nil" },
        // methods come back as the same closure every time
        { "return r.translate == r.translate, r.translate == g.translate, type(r.removeSelf)", "true true function" },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

// "_lastChange" names the chunk and line of each write while the writing
// chunk changes, chunks are collected and new ones take their memory, the
// write comes through a tail call or a coroutine, and the chunk is a string.
TEST_F(DisplayObjectTable, TheLastChangeFollowsTheWritingChunk)
{
    const LuaCase cases[] = {
        // Each chunk name is one string that the collector frees before
        // the next, of the same length: its memory is the next one's.
        { "local prefix = string.rep('n', 96)\n"
          "for i = 1, 300 do\n"
          "  local name = string.format('@%s%03d', prefix, i)\n"
          "  assert(loadstring('local o = ...\\n\\no.x = ' .. i, name))(r)\n"
          "  if r._lastChange:sub(-7) ~= string.format('%03d:3: ', i) or r.x ~= i then return i, r._lastChange end\n"
          "  r.y = i\n"
          "  if r._lastChange ~= 'test.lua:8: ' then return i, r._lastChange end\n"
          "  name = nil\n"
          "  collectgarbage()\n"
          "end\n"
          "return 'ok'",
          "ok" },
        { "local function set(o) o.rotation = 5 end\n"
          "local function viaTail(o) return set(o) end\n"
          "viaTail(r)\n"
          "return r._lastChange, r.rotation",
          "test.lua:3:  5" },
        { "coroutine.wrap(function()\n"
          "  r.alpha = 0.5\n"
          "end)()\n"
          "return r._lastChange",
          "test.lua:4: " },
        { "target = r loadstring('target.x = 7')() target = nil\n"
          "return r._lastChange",
          "[string \"target.x = 7\"]:1: " },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(DisplayObjectTable, MethodsMoveScaleRotateAndConvertCoordinates)
{
    const LuaCase cases[] = {
        { "r:translate(5, -5) return r.x, r.y", "105 95" },
        { "r:scale(2, 3) r:scale(2, 1) return r.xScale, r.yScale", "4 3" },
        { "r.rotation = 10 r:rotate(20) return r.rotation", "30" },
        { "return r:localToContent(1, 2)", "101 102" },
        { "return r:contentToLocal(101, 102)", "1 2" },
        { "return r:contentToLocal('101', 102)", "1 2" },
        // plain number conversions: what is no number reads as 0
        { "return r:contentToLocal('101', nil)", "1 -100" },
        { "return r:contentToLocal()", "-100 -100" },
        { "local stage = display.getCurrentStage() local s = display.newRect(0, 0, 1, 1) s:toBack()\n"
          "return stage[1] == s, stage[stage.numChildren] == g", "true true" },
        { "local stage = display.getCurrentStage() display.newRect(0, 0, 1, 1) r:toFront()\n"
          "return stage[stage.numChildren] == r", "true" },
        { "g:insert(r) return r:toFront(), g[1] == r", "nil true" },
        { "return select('#', r:setMask(nil))", "0" },
        // Lua's own argument errors
        { "local ok, e = pcall(r.translate, r, 1) return ok, e:find('number expected') ~= nil", "false true" },
        { "local ok, e = pcall(function() r:scale('a', 1) end) return ok, e:find('number expected') ~= nil", "false true" },
        { "local ok, e = pcall(function() r:setMask(io.stdout) end) return ok, e:find('FilePath expected') ~= nil",
          "false true" },
        // a call written with '.'
        { "r.translate(1, 2)",
          "error: test.lua:3: ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" },
        // a plain table makes methods do nothing
        { "return r.translate({}, 1, 2), r.removeSelf({})", "nil nil" },
        // outside graphics-compatibility-1 mode reference points are refused
        { "r:setReferencePoint(display.TopLeftReferencePoint)",
          "error: test.lua:3: ERROR: object:setReferencePoint() is only available in graphicsCompatibility 1.0 mode. "
          "Use anchor points instead." },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(DisplayObjectTable, AnchorsRefuseNonNumbersEvenNumericStrings)
{
    EXPECT_EQ("error: test.lua:3: ERROR: o.anchorX can only be set to a number.\n",
              d.Results(std::string(kPrologue) + "r.anchorX = '0.5'"));
    EXPECT_EQ("error: test.lua:3: ERROR: o.anchorY can only be set to a number.\n",
              d.Results(std::string(kPrologue) + "r.anchorY = {}"));
    EXPECT_EQ("0.25 0.5", d.Results(std::string(kPrologue)
                               + "r.anchorX = 0.25 pcall(function() r.anchorX = true end) return r.anchorX, r.anchorY"));
}

TEST_F(DisplayObjectTable, AnchorsAreLimitedOnlyWhileTheDefaultSaysSo)
{
    Kel::DisplayDefaults& defaults = d.Display().GetDefaults();
    const bool was = defaults.isAnchorClamped;
    defaults.isAnchorClamped = false;
    EXPECT_EQ("2 -0.5", d.Results(std::string(kPrologue) + "r.anchorX = 2 r.anchorY = -0.5 return r.anchorX, r.anchorY"));
    defaults.isAnchorClamped = true;
    EXPECT_EQ("1 0", d.Results(std::string(kPrologue) + "r.anchorX = 2 r.anchorY = -0.5 return r.anchorX, r.anchorY"));
    defaults.isAnchorClamped = was;
}

TEST_F(DisplayObjectTable, AnObjectOnNoStageFollowsTheDefaultsOfTheRuntimesDisplay)
{
    // An object that a plugin made and has not put in a tree yet: its table
    // asks the display of the runtime that runs the script.
    lua_State* L = d.L();
    Kel::GroupObject loose(d.Runtime().GetAllocator(), nullptr);
    loose.InitProxy(L);
    loose.PushProxy(L);
    lua_setglobal(L, "loose");
    Kel::DisplayDefaults& defaults = d.Display().GetDefaults();
    const bool was = defaults.isAnchorClamped;
    defaults.isAnchorClamped = true;
    EXPECT_EQ("1", d.Results("loose.anchorX = 2 return loose.anchorX"));
    defaults.isAnchorClamped = false;
    EXPECT_EQ("2", d.Results("loose.anchorX = 2 return loose.anchorX"));
    defaults.isAnchorClamped = was;
    loose.Finalize(L);
}

TEST_F(DisplayObjectTable, ReferencePointsInGraphicsCompatibilityMode)
{
    // The legacy x and y are those of the reference point; reading and
    // writing them goes through the anchor offset. The reference-point
    // constants come from the display library; without them every value
    // means the centre.
    const bool haveConstants = "userdata" == d.Results("return type(display.TopLeftReferencePoint)");
    lua_State* L = d.L();
    // Switch one object into compatibility mode from C++: the display
    // default applies only to objects made afterwards.
    EXPECT_EQ("true", d.Results("legacy = display.newRect(100, 100, 40, 20) return true"));
    lua_getglobal(L, "legacy");
    Kel::DisplayObject* legacy = static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(L, -1));
    lua_pop(L, 1);
    ASSERT_NE(nullptr, legacy);
    legacy->SetV1Compatibility(true);
    if (haveConstants)
    {
        EXPECT_EQ("80 90 10 30 0", d.Results(
            "legacy:setReferencePoint(display.TopLeftReferencePoint)\n"
            "local x1, y1 = legacy.x, legacy.y\n"
            "legacy.x = 10\n"
            "local x2 = legacy.x\n"
            "legacy:setReferencePoint(nil)\n"
            "return x1, y1, x2, legacy.x, legacy.anchorX - 0.5"));
    }
    // Anything that is no reference-point constant is the centre.
    EXPECT_EQ("0.5 0.5", d.Results(
        "legacy:setReferencePoint('top')\n"
        "return legacy.anchorX, legacy.anchorY"));
    // A group's reference point moves its children: anchorChildren follows.
    d.Results("legacyGroup = display.newGroup()");
    lua_getglobal(L, "legacyGroup");
    static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(L, -1))->SetV1Compatibility(true);
    lua_pop(L, 1);
    EXPECT_EQ("true false", d.Results(
        "legacyGroup:setReferencePoint('centre')\n"
        "local on = legacyGroup.anchorChildren\n"
        "legacyGroup:setReferencePoint(nil)\n"
        "return on, legacyGroup.anchorChildren"));
    d.Results("legacy = nil legacyGroup = nil");
}

TEST_F(DisplayObjectTable, PropertiesDumpListsGeometryThenTheTableKeys)
{
    const std::string rect = d.Results(std::string(kPrologue) + "r.alpha = 0.5 return r._properties");
    // The shape's own keys may come first; the display object's part is the
    // geometry and then its own keys.
    EXPECT_NE(std::string::npos, rect.find("\"xScale\": 1, \"yScale\": 1, \"rotation\": 0, \"width\": 40, "
                                           "\"height\": 20, \"isVisible\": \"true\"")) << rect;
    EXPECT_NE(std::string::npos, rect.find("\"isVisible\": \"true\"")) << rect;
    EXPECT_NE(std::string::npos, rect.find("\"x\": 100, \"y\": 100")) << rect;
    EXPECT_NE(std::string::npos, rect.find("\"contentWidth\": 40")) << rect;
    // Keys marked '#' stay out, as do the other introspection keys.
    for (const char* hidden : { "\"length\"", "\"numChildren\"", "\"stageWidth\"", "\"xOrigin\"", "_type" })
    {
        EXPECT_EQ(std::string::npos, rect.find(hidden)) << hidden << " in " << rect;
    }
    EXPECT_EQ(std::string::npos, rect.find(", ,")) << rect;
    EXPECT_EQ("nil", d.Results(std::string(kPrologue) + "return r._Properties"));
}

TEST_F(DisplayObjectTable, RemoveSelfReturnsTheTableOnceAndRootsStayPut)
{
    EXPECT_EQ("true nil nil 0", d.Results(std::string(kPrologue)
        + "local t = r:removeSelf() return t == r, r.parent, r.stage, display.getCurrentStage().numChildren - 1"));
    // Removing again before the collection changes nothing and says
    // nothing: the object waits to be collected.
    std::string log;
    EXPECT_EQ("true nil true", d.Results(std::string(kPrologue)
        + "r:removeSelf() local t = r:removeSelf() return t == r, r.parent, display.remove(r) == nil", &log));
    EXPECT_EQ("", log);
    // The stage is a root: removeSelf answers nothing and changes nothing.
    EXPECT_EQ("0 true", d.Results("local s = display.getCurrentStage() return select('#', s:removeSelf()), s.stage == s"));
    // Once collected, the former proxy is a plain table.
    EXPECT_EQ("nil nil nil", d.Results(std::string(kPrologue)
        + "r:removeSelf() collectgarbage('collect') return r.removeSelf, r.x, getmetatable(r)"));
}

} // namespace
