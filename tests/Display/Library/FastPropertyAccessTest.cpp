// The properties that the Lua core reads and writes without calling the
// proxy accessors (x, y, rotation, scales, size, alpha, visibility, anchors):
// every such access must give what the accessors give, with the same
// warnings, errors, records of the writing line, hooks and interrupts, and
// a game that replaces the accessors or the metatable must be obeyed.
#include "tests/Support/HeadlessGame.h"

#include "Lua/Lua.h"
#include "Lua/LuaInterrupt.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaStackGuard.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <string>

using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

class FastPropertyAccess : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{320, 480, PixelContent(320, 480)};
};

const char* const kKeys[] = { "x", "y", "rotation", "xScale", "yScale", "width", "height",
                              "alpha", "isVisible", "isHitTestable", "anchorX", "anchorY" };
const char* const kMethods[] = { "translate", "scale", "rotate", "getParent", "removeSelf", "localToContent",
                                 "contentToLocal", "toFront", "toBack", "setMask", "setFillColor", "insert" };

// Reads every key (and the writer's record) of the object held by global o,
// through the table access when direct, else through the accessor itself.
std::string ReadAll(HeadlessGame& d, const char* o, bool direct)
{
    std::string chunk = "local get = system.__proxyindex return ";
    for (const char* key : kKeys)
    {
        chunk += direct ? std::string(o) + "." + key : std::string("get(") + o + ", '" + key + "')";
        chunk += ", ";
    }
    chunk += direct ? std::string(o) + "._lastChange" : std::string("get(") + o + ", '_lastChange')";
    for (const char* key : kMethods)
    {
        chunk += ", ";
        chunk += direct ? std::string(o) + "." + key : std::string("get(") + o + ", '" + key + "')";
    }
    return d.Results(chunk);
}

TEST_F(FastPropertyAccess, EveryKeyAndValueAnswersAsTheAccessorsDo)
{
    // Twin objects of each kind: one written through the table access, the
    // other through the accessor; warnings, errors and the values read both
    // ways must agree. Lines and snapshots take no fast access at all; the
    // body's extensions take writes first.
    const struct { const char* kind; const char* make; } kinds[] = {
        { "rect", "display.newRect(100, 100, 40, 20)" },
        { "circle", "display.newCircle(60, 60, 8)" },
        { "group", "(function() local g = display.newGroup() display.newRect(g, 5, 5, 10, 30) return g end)()" },
        { "text", "display.newText('hi', 50, 50)" },
        { "line", "display.newLine(0, 0, 30, 10)" },
        { "snapshot", "display.newSnapshot(16, 16)" },
        { "body", "(function() local r = display.newRect(200, 200, 20, 20) physics.addBody(r) return r end)()" },
    };
    const char* const values[] = { "3", "-2.5", "0", "0.25", "1.5", "1e300", "-1/0", "0/0",
                                   "'8'", "'junk'", "true", "false", "nil", "{}" };
    ASSERT_TRUE(d.Run("physics = require('physics') physics.start() physics.pause()"));
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.kind);
        ASSERT_TRUE(d.Run(std::string("a = ") + kind.make + " b = " + kind.make));
        ASSERT_EQ(ReadAll(d, "a", true), ReadAll(d, "b", false));
        for (const char* key : kKeys)
        {
            for (const char* value : values)
            {
                SCOPED_TRACE(std::string(key) + " = " + value);
                std::string directLog, accessorLog;
                const std::string direct = d.Try(std::string("a.") + key + " = " + value, &directLog);
                const std::string accessor =
                    d.Try(std::string("system.__proxynewindex(b, '") + key + "', " + value + ")", &accessorLog);
                EXPECT_EQ(accessor, direct);
                EXPECT_EQ(accessorLog, directLog);
                EXPECT_EQ(ReadAll(d, "b", false), ReadAll(d, "a", true));
                EXPECT_EQ("nil nil", d.Results(std::string("return rawget(a, '") + key + "'), rawget(b, '" + key + "')"));
            }
        }
        d.Run("a:removeSelf() b:removeSelf()");
    }
}

TEST_F(FastPropertyAccess, ErrorsAroundTheFastKeysUnwindAsBefore)
{
    // Errors raised in the middle of loops of fast accesses: each comes with
    // the game's line, and the loop and its stack go on unharmed.
    ASSERT_TRUE(d.Run("r = display.newRect(0, 0, 10, 10)"));
    EXPECT_EQ("1000 test.lua:4: ERROR: o.anchorX can only be set to a number.\n test.lua:5: ERROR: nil key supplied "
              "for property lookup. test.lua:6: table index is nil test.lua:7: table index is NaN 1000 test.lua:7: ",
              d.Results("local errors = {}\n"
                        "for i = 1, 1000 do\n"
                        "  r.x = r.x + 1\n"
                        "  local ok, e1 = pcall(function() r.rotation = r.rotation + 1 r.anchorX = 'left' end)\n"
                        "  local ok, e2 = pcall(function() return r.y + r[nil] end)\n"
                        "  local ok, e3 = pcall(function() r.alpha = 0.5 r[nil] = 1 end)\n"
                        "  local ok, e4 = pcall(function() r.xScale = 2 r[0/0] = 1 end)\n"
                        "  errors = { e1, e2, e3, e4 }\n"
                        "end\n"
                        "return r.x, errors[1], errors[2], errors[3], errors[4], r.rotation, r._lastChange"));
}

TEST_F(FastPropertyAccess, AGameThatReplacesTheAccessorsOrTheMetatableIsObeyed)
{
    ASSERT_TRUE(d.Run("r = display.newRect(10, 20, 10, 10)"));
    // The shared proxy metatable's accessors wrapped by the game.
    EXPECT_EQ("hooked 20 x=5 5",
              d.Results("local mt = getmetatable(r)\n"
                        "local index, newindex = mt.__index, mt.__newindex\n"
                        "local seen = {}\n"
                        "mt.__index = function(t, k) if k == 'x' then return 'hooked' end return index(t, k) end\n"
                        "mt.__newindex = function(t, k, v) seen[#seen + 1] = k .. '=' .. tostring(v) newindex(t, k, v) end\n"
                        "local x, y = r.x, r.y\n"
                        "r.x = 5\n"
                        "mt.__index, mt.__newindex = index, newindex\n"
                        "return x, y, seen[1], r.x"));
    // Replaced raw, after fast accesses made the core remember the
    // metatable; then a copy of it, and the metatable made weak, which the
    // core does not remember: each answers as its accessors do.
    EXPECT_EQ("5 raw:y 10 20 nil 12 13",
              d.Results("local mt = getmetatable(r)\n"
                        "local index = mt.__index\n"
                        "local x = r.x\n"
                        "rawset(mt, '__index', function(t, k) return 'raw:' .. k end)\n"
                        "local y = r.y\n"
                        "rawset(mt, '__index', index)\n"
                        "local copy = display.newRect(0, 0, 4, 4)\n"
                        "setmetatable(copy, { __index = mt.__index, __newindex = mt.__newindex })\n"
                        "copy.x = 12\n"
                        "setmetatable(mt, { __mode = 'v' })\n"
                        "r.x = 13\n"
                        "local weak = r.x\n"
                        "setmetatable(mt, nil)\n"
                        "return x, y, r.x - 3, r.y, rawget(copy, 'x'), copy.x, weak"));
    // A metatable of the game's own on one object.
    EXPECT_EQ("mine:x 14 nil 13", d.Results("local o = display.newRect(0, 0, 4, 4)\n"
                                            "setmetatable(o, { __index = function(t, k) return 'mine:' .. k end,\n"
                                            "                  __newindex = function(t, k, v) rawset(t, k, v * 2) end })\n"
                                            "local x = o.x\n"
                                            "o.y = 7\n"
                                            "return x, rawget(o, 'y'), rawget(r, 'y'), r.x"));
    // A plain table given the proxy metatable has no object behind it: its
    // reads answer nil and its writes vanish.
    EXPECT_EQ("nil nil nil", d.Results("local t = setmetatable({}, getmetatable(r))\n"
                                   "local x = t.x\n"
                                   "t.x = 3\n"
                                   "return x, rawget(t, 'x'), t.x"));
    // Methods read through the table access are the accessors' closures.
    EXPECT_EQ("true true true", d.Results("local get = system.__proxyindex\n"
                                          "local t = display.newText('x', 0, 0)\n"
                                          "return r.translate == get(r, 'translate'), r.toBack == get(r, 'toBack'),\n"
                                          "       t.setMask == get(t, 'setMask') and t.setMask ~= r.setMask"));
    // The table's own fields, its metatable and its keys are the same.
    EXPECT_EQ("true 4 _class _proxy vx", d.Results("r.vx = 4\n"
                                                   "local keys = {}\n"
                                                   "for k in pairs(r) do keys[#keys + 1] = k end\n"
                                                   "table.sort(keys)\n"
                                                   "return getmetatable(r) == Runtime._proxy, r.vx, unpack(keys)"));
}

TEST_F(FastPropertyAccess, HooksSeeWhatTheyAlwaysSaw)
{
    ASSERT_TRUE(d.Run("r = display.newRect(10, 20, 10, 10) plain = { x = 10, y = 20 }"));
    // A call hook sees one call of an accessor per property access.
    EXPECT_EQ("6 6", d.Results("local calls, accessors = 0, 0\n"
                               "local get, set = system.__proxyindex, system.__proxynewindex\n"
                               "debug.sethook(function()\n"
                               "  local f = debug.getinfo(2, 'f').func\n"
                               "  if f == get or f == set then accessors = accessors + 1 end\n"
                               "end, 'c')\n"
                               "for i = 1, 3 do r.x = r.y + 1 end\n"
                               "debug.sethook()\n"
                               "local n = accessors\n"
                               "accessors = 0\n"
                               "debug.sethook(function(event)\n"
                               "  if event == 'return' and debug.getinfo(2, 'f').func == set then accessors = accessors + 1 end\n"
                               "end, 'r')\n"
                               "for i = 1, 6 do r.x = i end\n"
                               "debug.sethook()\n"
                               "return n, accessors"));
    // The instruction count of a loop of property accesses is that of the
    // same loop on a plain table.
    EXPECT_EQ("true", d.Results("local function count(t)\n"
                                "  local n = 0\n"
                                "  debug.sethook(function() n = n + 1 end, '', 1)\n"
                                "  for i = 1, 50 do t.x = t.x + t.y end\n"
                                "  debug.sethook()\n"
                                "  return n\n"
                                "end\n"
                                "local a, b = count(r), count(plain)\n"
                                "return a == b and a > 200"));
}

TEST_F(FastPropertyAccess, SwitchedOffTheAccessorsAnswerEveryAccess)
{
    // Fast accesses first, so that the core remembers the metatable; then
    // without fast access, and with it again.
    lua_State* L = d.L();
    ASSERT_TRUE(d.Run("r = display.newRect(0, 0, 10, 10) r.x = r.x + 1 r.rotation = r.rotation + 1"));
    Kel::LuaProxy::EnableFastAccess(L, nullptr, nullptr);
    EXPECT_EQ("3 2 test.lua:1: ", d.Results("r.x = r.x + 2 r.rotation = r.rotation + 1 return r.x, r.rotation, r._lastChange"));
    Kel::LuaProxy::EnableFastAccess(L, KEL_LUA_CHECKED(Kel::LuaProxy::ProxyIndex),
                                    KEL_LUA_CHECKED(Kel::LuaProxy::ProxyNewIndex));
    EXPECT_EQ("6 3 test.lua:2: ", d.Results("local x = r.x\nr.x = x + 3 r.rotation = r.rotation + 1 return r.x, r.rotation, r._lastChange"));
}

TEST_F(FastPropertyAccess, AnInterruptStopsALoopOfPropertyAccesses)
{
    // Run as the engine runs game code, so that the interrupt finds it.
    lua_State* L = d.L();
    Kel::LuaInterrupt::Reset();
    lua_register(L, "interrupt", [](lua_State*) -> int {
        Kel::LuaInterrupt::Request();
        return 0;
    });
    ASSERT_EQ(0, luaL_loadstring(L, "local r = display.newRect(0, 0, 10, 10)\n"
                                    "interrupt()\n"
                                    "for i = 1, 3e6 do r.x = r.x + 1 r.isVisible = r.rotation > 0 end\n"
                                    "finished = true"));
    testing::internal::CaptureStdout();
    const int status = Kel::Lua::DoCall(L, 0, 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(LUA_ERRRUN, status);
    EXPECT_NE(std::string::npos, log.find("interrupted!")) << log;
    EXPECT_EQ("nil", d.Eval("finished"));
    Kel::LuaInterrupt::Reset();
}

TEST_F(FastPropertyAccess, TheWritersRecordNamesTheWritingChunk)
{
    ASSERT_TRUE(d.Run("r = display.newRect(0, 0, 10, 10)"));
    // Chunks made and collected one after the other: a later chunk's name
    // string may take a collected one's place in memory.
    EXPECT_EQ("chunk1:2:  chunk40:2:  40", d.Results("local first\n"
                                                     "for i = 1, 40 do\n"
                                                     "  assert(loadstring('local r = ...\\nr.x = ' .. i, '=chunk' .. i))(r)\n"
                                                     "  collectgarbage()\n"
                                                     "  if i == 1 then first = r._lastChange end\n"
                                                     "end\n"
                                                     "return first, r._lastChange, r.x"));
    // A write made by C code with no Lua function running keeps the record
    // of the last Lua writer, as a write through the accessor does.
    lua_State* L = d.L();
    lua_getglobal(L, "r");
    lua_pushnumber(L, 77);
    lua_setfield(L, -2, "y");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "isVisible");
    lua_getfield(L, -1, "y");
    EXPECT_EQ(77, lua_tonumber(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ("chunk40:2:  false", d.Results("return r._lastChange, r.isVisible"));
}

} // namespace
