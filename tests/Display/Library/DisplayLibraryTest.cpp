// The `display` library as a game sees it: its record and functions, the
// read-only keys with their deprecation warnings, the two constant families,
// and the one-shot object-factory override that plugins fill.
#include "tests/Support/HeadlessGame.h"

#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paths/RectObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaConstant.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

TEST(DisplayLibrary, RecordFunctionsAndConstants)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);

    EXPECT_EQ("", g.Try(R"(
        assert(display.name == "display" and display.publisherId == "com.zolvinworks")
        assert(display.version == 1 and display.revision == 1)
        local names = { "newCircle", "newPolygon", "newRect", "newRoundedRect", "newLine", "newImage",
            "newImageRect", "newEmitter", "newText", "newEmbossedText", "newGroup", "newContainer",
            "_newContainer", "newSnapshot", "newSprite", "newMesh", "getDefault", "setDefault",
            "getCurrentStage", "setStatusBar", "capture", "captureBounds",
            "captureScreen", "save", "colorSample", "setDrawMode", "getSafeAreaInsets",
            "enableStatistics", "getStatistics", "getSums", "getTimings", "_initProfiling",
            "_allocateProfile", "_beginProfile", "_addProfileEntry", "_endProfile" }
        -- The runtime's start-up code keeps _collectOrphans to itself.
        assert(#names == 36 and display._collectOrphans == nil)
        for _, name in ipairs(names) do
            assert(type(display[name]) == "function", name)
        end
        local seen = {}
        for _, name in ipairs({ "HiddenStatusBar", "DefaultStatusBar", "TranslucentStatusBar", "DarkStatusBar",
            "LightTransparentStatusBar", "DarkTransparentStatusBar", "CenterReferencePoint",
            "TopLeftReferencePoint", "TopCenterReferencePoint", "TopRightReferencePoint",
            "CenterRightReferencePoint", "BottomRightReferencePoint", "BottomCenterReferencePoint",
            "BottomLeftReferencePoint", "CenterLeftReferencePoint" }) do
            local v = display[name]
            assert(type(v) == "userdata" and not seen[v], name)
            seen[v] = true
        end
        statusBar, refPoint = display.DarkTransparentStatusBar, display.CenterLeftReferencePoint
    )"));

    // The family members map back to their indices.
    lua_getglobal(g.L(), "statusBar");
    // DarkTransparentStatusBar is sixth in the status-bar list, so its zero-based index within
    // that family is 5.
    EXPECT_EQ(5, Kel::LuaConstant::ToIndex(g.L(), -1, Kel::LuaLibDisplay::StatusBarModeBase(),
                                           Kel::LuaLibDisplay::kStatusBarModeCount, -1));
    lua_getglobal(g.L(), "refPoint");
    // CenterLeftReferencePoint is ninth of the nine reference points, so its index is 8.
    EXPECT_EQ(8, Kel::LuaConstant::ToIndex(g.L(), -1, Kel::LuaLibDisplay::ReferencePointBase(),
                                           Kel::LuaLibDisplay::kReferencePointCount, -1));
    // After the two pushes, -2 is the status-bar constant. Checked against the reference-point
    // family, it falls outside, so ToIndex gives back the fallback -1.
    EXPECT_EQ(-1, Kel::LuaConstant::ToIndex(g.L(), -2, Kel::LuaLibDisplay::ReferencePointBase(),
                                            Kel::LuaLibDisplay::kReferencePointCount, -1))
        << "a status bar mode is no reference point";
    // Both pushed globals are popped so the Lua stack is balanced again.
    lua_pop(g.L(), 2);
}

// Letterbox keeps the smaller factor: 640 / 320 = 2 pixels a unit, against 1136 / 480 ≈ 2.37. At
// 2, the 1136 pixels span 568 units, which gives actualContentHeight 568 and 88 spare units, split
// evenly to give screenOriginY -44.
TEST(DisplayLibrary, KeysOfALetterboxedScreen)
{
    // 320 x 480 content letterboxed onto 640 x 1136 pixels: half a unit a
    // pixel, 44 units of bar above and below.
    Kel::Test::HeadlessGame d(640, 1136, "content = { width = 320, height = 480, scale = 'letterbox' }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    EXPECT_TRUE(d.Run(R"(
        local function isInteger(v) return type(v) == "number" and math.floor(v) == v end
        local cases = {
            contentWidth = 320, contentHeight = 480, contentCenterX = 160, contentCenterY = 240,
            viewableContentWidth = 320, viewableContentHeight = 480, fps = 30,
            contentScaleX = 0.5, contentScaleY = 0.5, screenOriginX = 0, screenOriginY = -44,
            actualContentWidth = 320, actualContentHeight = 568, pixelWidth = 640, pixelHeight = 1136,
        }
        for key, expected in pairs(cases) do
            assert(display[key] == expected, key .. " = " .. tostring(display[key]))
        end
        assert(isInteger(display.statusBarHeight))
        assert(display.imageSuffix == nil)
        assert(display.noSuchKey == nil and display[1] == nil)
        assert(display.currentStage == display.getCurrentStage())
        assert(type(display.currentStage) == "table")
        assert(display.safeScreenOriginX >= display.screenOriginX)
        assert(display.safeActualContentHeight <= display.actualContentHeight)
        assert(type(display.topStatusBarContentHeight) == "number")
    )"));
}

TEST(DisplayLibrary, DeprecatedStageSizeWarnsAndAnswersTheContentSize)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    std::string log;
    // Reading both deprecated keys in one chunk must log one warning for each key, while the
    // values still come from the 64 x 64 content size.
    EXPECT_EQ("", g.Try("w, h = display.stageWidth, display.stageHeight", &log));
    EXPECT_TRUE(Contains(log, "WARNING: "));
    EXPECT_TRUE(Contains(log, "display.stageWidth has been deprecated. Use display.contentWidth instead"));
    EXPECT_TRUE(Contains(log, "display.stageHeight has been deprecated. Use display.contentHeight instead"));
    EXPECT_EQ(64, g.Number("w"));
    EXPECT_EQ(64, g.Number("h"));
    // The same log string is passed again, so this check relies on Try replacing its contents
    // rather than appending to them.
    EXPECT_EQ("", g.Try("w = display.contentWidth", &log));
    EXPECT_EQ("", log) << "the current keys warn about nothing";
}

// Counts calls to the override. It is global because the factory is a plain function pointer with
// no context, and the test resets it before use.
int gCreated = 0;

Kel::RectObject* CountingRect(Kel_Allocator* allocator, Kel::Real w, Kel::Real h)
{
    ++gCreated;
    // Doubling the size makes a rect from this creator measurably different: a 10-wide request
    // comes out 20 wide.
    return Kel::RectObject::NewRect(allocator, w * 2, h * 2);
}

TEST(DisplayLibrary, AnObjectFactoryOverrideServesExactlyOneCall)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    Kel::Display& display = g.Display();
    gCreated = 0;

    // The slot takes an untyped pointer. The test relies on newRect calling it with the allocator,
    // width and height, as CountingRect declares.
    display.SetObjectFactory(reinterpret_cast<void*>(&CountingRect));
    // Two newRect calls after one override: the counter and the widths below show that only the
    // first call went through CountingRect.
    EXPECT_EQ("", g.Try("a = display.newRect(0, 0, 10, 10); b = display.newRect(0, 0, 10, 10)"));
    EXPECT_EQ(1, gCreated);
    Kel::Rect bounds;
    g.Object("a")->GetSelfBounds(bounds);
    EXPECT_EQ(20, bounds.xMax - bounds.xMin) << "the plugin's creator made a";
    g.Object("b")->GetSelfBounds(bounds);
    EXPECT_EQ(10, bounds.xMax - bounds.xMin) << "b is a plain rect again";

    // Any constructor takes the slot, even one of another kind that fails.
    display.SetObjectFactory(reinterpret_cast<void*>(&CountingRect));
    // newCircle with no arguments raises an error, so Try returns a non-empty message.
    EXPECT_NE("", g.Try("display.newCircle()"));
    // Null here shows that even the failed newCircle call used up the override.
    EXPECT_EQ(nullptr, display.TakeObjectFactory());

    // The plugin interface reaches the constructors through the factory table.
    display.PushObjectFactories(g.L());
    // lua_setglobal pops the pushed factory table into the global "factories", so the script can
    // reach it.
    lua_setglobal(g.L(), "factories");
    // The table carries object constructors such as newRect and newSprite, but not helpers such as
    // getDefault or capture.
    EXPECT_EQ("", g.Try(R"(
        assert(type(factories.newRect) == "function" and type(factories.newSprite) == "function")
        assert(factories.getDefault == nil and factories.capture == nil)
        c = factories.newRect(5, 5, 4, 4)
    )"));
    ASSERT_NE(nullptr, g.Object("c"));
    // The rect made through the table sits where its first argument put it, at x 5.
    EXPECT_EQ(5, g.Object("c")->GetTransform().GetX());
}

} // namespace
