// Groups and the stage from Lua: children by number, insert and remove in
// all their forms with their messages, anchorChildren, touch focus.
#include "tests/Support/HeadlessGame.h"

#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/ContainerObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;
using Kel::Test::PixelContent;

namespace {

// A game on a 320 x 480 display whose content units are its pixels.
class GroupTable : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{320, 480, PixelContent(320, 480)};
};

// Every case runs after these lines: g holds a and b; c is on the stage.
const char kPrologue[] =
    "local g = display.newGroup()\n"
    "local a = display.newRect(0, 0, 10, 10)\n"
    "local b = display.newRect(0, 0, 10, 10)\n"
    "local c = display.newRect(0, 0, 10, 10)\n"
    "g:insert(a) g:insert(b)\n";

void RunCases(HeadlessGame& d, const LuaCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].chunk);
        EXPECT_EQ(cases[i].expected, d.Results(std::string(kPrologue) + cases[i].chunk));
    }
}

TEST_F(GroupTable, ChildrenByNumberAndTheGroupKeys)
{
    const LuaCase cases[] = {
        { "return g[1] == a, g[2] == b, g.numChildren", "true true 2" },
        { "return g[0], g[-1], g[3], g['1'], g[1.5] == a", "nil nil nil nil true" },
        { "return g.insert == g.insert, type(g.remove), g.translate == a.translate", "true function true" },
        { "g[1] = c return g[1] == a, rawget(g, '1')", "true nil" },
        { "return g.anchorChildren", "false" },
        { "g.anchorChildren = true return g.anchorChildren, rawget(g, 'anchorChildren')", "true nil" },
        { "g.anchorChildren = true\ng.x = 1\ng.anchorChildren = false\nreturn g._lastChange", "test.lua:7: " },
        { "g.x = 5 return g.x, a.x, g.alpha", "5 0 1" },
        { "return g._type, g[1]._type, g.parent == display.getCurrentStage()", "GroupObject ShapeObject true" },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(GroupTable, InsertFormsAndTheirErrors)
{
    const LuaCase cases[] = {
        // append, 1-based index, moves within the group and between groups
        { "g:insert(c) return g[3] == c, c.parent == g, g.numChildren", "true true 3" },
        { "g:insert(1, c) return g[1] == c, g[2] == a, g[3] == b", "true true true" },
        { "g:insert(1, b) return g[1] == b, g[2] == a, g.numChildren", "true true 2" },
        { "local h = display.newGroup() h:insert(a) return h[1] == a, g[1] == b, g.numChildren", "true true 1" },
        // resetTransform
        { "c.x = 5 c.rotation = 9 g:insert(c, true) return c.x, c.rotation", "0 0" },
        { "c.x = 5 g:insert(1, c, true) return c.x, g[1] == c", "0 true" },
        { "c.x = 5 g:insert(c) return c.x", "5" },
        // the index 0 is no index: the 0 is taken as the child
        { "g:insert(0, c)",
          "error: test.lua:6: ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" },
        { "g:insert()",
          "error: test.lua:6: ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" },
        { "g.insert(1, c)",
          "error: test.lua:6: ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" },
        { "g:insert(g)", "error: test.lua:6: ERROR: attempt to insert display object into itself" },
        // into its own descendant: refused the same way, and nothing moves
        { "local h = display.newGroup() g:insert(h)\n"
          "local ok, e = pcall(h.insert, h, g) return ok, e, g.parent == display.getCurrentStage(), h.parent == g",
          "false ERROR: attempt to insert display object into itself true true" },
        // a plain table where the child should be
        { "g:insert({})", "error: test.lua:6: bad argument #1 to 'insert' (display object expected, got table)" },
        { "g:insert(2, { x = 1 })", "error: test.lua:6: bad argument #2 to 'insert' (display object expected, got table)" },
        // a group method given an object that is no group refuses it
        { "g.insert(a, c)", "error: test.lua:6: bad argument #1 to 'insert' (group expected, got ShapeObject)" },
        { "g.remove(a, 1)", "error: test.lua:6: bad argument #1 to 'remove' (group expected, got ShapeObject)" },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(GroupTable, InsertWarnsAboutIndexesOutOfRangeAndRootsButGoesOn)
{
    std::string log;
    EXPECT_EQ("true 3", d.Results(std::string(kPrologue) + "g:insert(5, c) return g[3] == c, g.numChildren", &log));
    EXPECT_NE(std::string::npos, log.find("WARNING: ")) << log;
    EXPECT_NE(std::string::npos, log.find("group index 5 out of range (should be 1 to 2)")) << log;

    EXPECT_EQ("true", d.Results(std::string(kPrologue) + "g:insert(-1, c) return g[3] == c", &log));
    EXPECT_NE(std::string::npos, log.find("group index -1 out of range (should be 1 to 2)")) << log;

    EXPECT_EQ("2 true", d.Results(std::string(kPrologue)
        + "local s = display.getCurrentStage() g:insert(s) return g.numChildren, s.stage == s", &log));
    EXPECT_NE(std::string::npos,
              log.find("Insertion failed: display objects that are owned by offscreen resources cannot be inserted into groups"))
        << log;
}

TEST_F(GroupTable, RemoveByChildOrIndex)
{
    const LuaCase cases[] = {
        { "local t = g:remove(a) return t == a, g.numChildren, g[1] == b, a.parent", "true 1 true nil" },
        { "local t = g:remove(2) return t == b, g.numChildren", "true 1" },
        { "return g:remove(c), g.numChildren", "nil 2" },
        { "return g:remove({}), g:remove(0), g:remove(3), g:remove(-4), g.numChildren", "nil nil nil nil 2" },
        { "return g:remove('1') == a, g.numChildren", "true 1" },
        { "return select('#', g:remove(9))", "1" },
        // the removed object keeps its fields and its table until collected
        { "a.tag = 'kept' g:remove(a) return a.tag, a.x, a.parent, a.stage", "kept 0 nil nil" },
        // a group removed in the same frame still gives up its children,
        // which wait for collection as it does
        { "g:removeSelf() local t = g:remove(1) return t == a, a.parent, g.numChildren, b:removeSelf() == b",
          "true nil 1 true" },
        // re-inserted, it can again
        { "g:removeSelf() c.parent:insert(g) return g:remove(1) == a, g.parent == display.getCurrentStage()",
          "true true" },
    };
    RunCases(d, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(GroupTable, ContainersAnswerAsGroups)
{
    // display.newContainer when the library has it, else the same steps
    // from C++.
    if ("true" != d.Results("local ok, c = pcall(display.newContainer, 40, 30) box = ok and c or nil return ok"))
    {
        lua_State* L = d.L();
        auto* container = new Kel::ContainerObject(d.Runtime().GetAllocator(), nullptr, 40, 30);
        container->Initialize(d.Display());
        Kel::LuaLibDisplay::InsertAndPushObject(L, d.Display(), container, nullptr);
        lua_setglobal(L, "box");
    }
    EXPECT_EQ("ContainerObject true 1 true nil", d.Results(
        "local r = display.newRect(0, 0, 4, 4)\n"
        "box:insert(r)\n"
        "local first = box[1] == r\n"
        "local n = box.numChildren\n"
        "return box._type, first, n, box:remove(1) == r, box[1]"));
    d.Results("box = nil");
}

TEST_F(GroupTable, StageFocusFollowsSetFocusAndRemoval)
{
    Kel::StageObject& stage = d.Stage();
    lua_State* L = d.L();
    d.Results("focusObject = display.newRect(0, 0, 10, 10)");
    lua_getglobal(L, "focusObject");
    Kel::MLuaProxyable* object = Kel::LuaProxy::GetProxyableObject(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(nullptr, object);

    EXPECT_EQ("0", d.Results("return select('#', display.getCurrentStage():setFocus(focusObject))"));
    EXPECT_EQ(object, static_cast<Kel::MLuaProxyable*>(stage.GetFocus()));
    d.Results("display.getCurrentStage():setFocus(nil)");
    EXPECT_EQ(nullptr, stage.GetFocus());
    d.Results("display.getCurrentStage():setFocus(focusObject)");
    d.Results("display.getCurrentStage():setFocus({})");
    EXPECT_EQ(nullptr, stage.GetFocus()) << "a plain table focuses nothing";

    // With a touch id but no multitouch: the one focus, cleared by a null id.
    lua_pushlightuserdata(L, &stage);
    lua_setglobal(L, "touchId");
    d.Results("display.getCurrentStage():setFocus(focusObject, touchId)");
    EXPECT_EQ(object, static_cast<Kel::MLuaProxyable*>(stage.GetFocus()));
    d.Results("display.getCurrentStage():setFocus(focusObject, nil)");
    EXPECT_EQ(nullptr, stage.GetFocus());

    // Removing the focused object clears the focus.
    d.Results("display.getCurrentStage():setFocus(focusObject)");
    d.Results("focusObject:removeSelf() focusObject = nil touchId = nil");
    EXPECT_EQ(nullptr, stage.GetFocus());

    // setFocus is the stage's alone.
    EXPECT_EQ("nil", d.Results("return display.newGroup().setFocus"));
}

TEST_F(GroupTable, PropertiesDumpsWrapTheirParentsDump)
{
    const std::string group = d.Results(std::string(kPrologue) + "return g._properties");
    EXPECT_EQ(0u, group.find("{ \"numChildren\": 2, \"anchorChildren\": \"false\", \"xScale\": 1")) << group;
    EXPECT_EQ(group.size() - 2, group.rfind(" }")) << group;

    const std::string stage = d.Results("return display.getCurrentStage()._properties");
    EXPECT_EQ(0u, stage.find("{ , { \"numChildren\"")) << "setFocus dumps nothing, the group's part follows: " << stage;
}

} // namespace
