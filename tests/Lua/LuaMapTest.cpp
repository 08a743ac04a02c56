// Snapshots of Lua option tables: what is copied, under which key texts,
// and how tables that contain themselves (or grow without bound when
// copied as a tree) are refused with an error instead of exhausting the
// stack or the heap.
#include "Lua/LuaBooleanValue.h"
#include "Lua/LuaMap.h"
#include "Lua/LuaNumberValue.h"
#include "Lua/LuaPointerValue.h"
#include "Lua/LuaStringValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

using Kel::LuaMap;
using Kel::LuaValue;

namespace {

// One line per key in map order: key=value, nested maps in braces, a null
// value as "null".
std::string Show(const LuaValue* v)
{
    if (!v)
    {
        return "null";
    }
    switch (v->GetType())
    {
        case LuaValue::kNumber:
        {
            char text[32];
            snprintf(text, sizeof(text), "%g", *static_cast<const double*>(v->Get()));
            return text;
        }
        case LuaValue::kString: return "'" + static_cast<const Kel::LuaStringValue*>(v)->GetString() + "'";
        case LuaValue::kBoolean: return static_cast<const Kel::LuaBooleanValue*>(v)->GetBool() ? "true" : "false";
        case LuaValue::kLightUserdata: return "pointer";
        case LuaValue::kMap:
        {
            auto* map = const_cast<LuaMap*>(static_cast<const LuaMap*>(v));
            std::string result = "{";
            for (const std::string& key : map->GetKeys())
            {
                result += (result.size() > 1 ? " " : "") + key + "=" + Show(map->GetValue(key));
            }
            return result + "}";
        }
        default: return "?";
    }
}

class LuaMapSnapshots : public ::testing::Test
{
protected:
    LuaMapSnapshots() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaMapSnapshots() { lua_close(L); }

    // Snapshot of the table an expression makes; the stack must come back
    // as it was.
    std::unique_ptr<LuaMap> Snap(const std::string& expression)
    {
        EXPECT_EQ(0, luaL_dostring(L, ("return " + expression).c_str())) << lua_tostring(L, -1);
        lua_pushinteger(L, 99); // a value above, so that -2 is a relative index
        const int top = lua_gettop(L);
        std::unique_ptr<LuaMap> map(new LuaMap(L, -2));
        EXPECT_EQ(top, lua_gettop(L));
        lua_settop(L, 0);
        return map;
    }

    lua_State* L;
};

TEST_F(LuaMapSnapshots, KeysBecomeTextAndOnlyPlainValuesAreCopied)
{
    const struct { const char* table; const char* snapshot; } cases[] = {
        { "{ 1, 2, x = true }", "{1=1 2=2 x=true}" },
        { "{ [0.5] = 'half', [1e20] = 1, [-3] = 'n' }", "{-3='n' 0.5='half' 1e+20=1}" },
        { "{ f = print, u = io.stdout, [true] = 1, [{}] = 2 }", "{}" },
        { "{ [''] = 'text', x = { y = { 'deep' } } }", "{x={y={1='deep'}}}" },
        { "{ [''] = 5 }", "{=5}" },
        { "{ a = 'A', b = false }", "{a='A' b=false}" },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<LuaMap> map = Snap(c.table);
        EXPECT_EQ(c.snapshot, Show(map.get())) << c.table;
        EXPECT_EQ(nullptr, map->GetError()) << c.table;
    }
}

TEST_F(LuaMapSnapshots, TheCopyIsIndependentOfTheTableAndOfLaterLookups)
{
    ASSERT_EQ(0, luaL_dostring(L, "t = { speed = 3, colour = { 1, 0, 0 } }"));
    lua_getglobal(L, "t");
    LuaMap map(L, -1);
    ASSERT_EQ(0, luaL_dostring(L, "t.speed = 4; t.colour[1] = 0; t.extra = 1"));
    EXPECT_EQ("{colour={1=1 2=0 3=0} speed=3}", Show(&map));

    std::unique_ptr<LuaValue> clone(map.Clone());
    EXPECT_EQ(nullptr, map.GetValue("absent"));
    EXPECT_EQ("{absent=null colour={1=1 2=0 3=0} speed=3}", Show(&map));
    EXPECT_EQ("{colour={1=1 2=0 3=0} speed=3}", Show(clone.get()));
    std::unique_ptr<LuaValue> cloneWithNull(map.Clone());
    EXPECT_EQ(Show(&map), Show(cloneWithNull.get()));
}

TEST_F(LuaMapSnapshots, ATableThatContainsItselfIsRefusedWithAnError)
{
    const struct { const char* build; const char* error; const char* kept; } cases[] = {
        { "local t = { a = 1 }; t.self = t; return t",
          "table contains itself: the value at 'self' refers back to an enclosing table", "{a=1}" },
        { "local t = { a = { b = {} } }; t.a.b.back = t; return t",
          "table contains itself: the value at 'a.b.back' refers back to an enclosing table", "{a={b={}}}" },
        { "local t = {}; t[1] = { t }; return t",
          "table contains itself: the value at '1.1' refers back to an enclosing table", "{1={}}" },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<LuaMap> map = Snap(std::string("(function() ") + c.build + " end)()");
        ASSERT_NE(nullptr, map->GetError()) << c.build;
        EXPECT_EQ(c.error, std::string(map->GetError()));
        EXPECT_EQ(c.kept, Show(map.get()));
    }

    // A table reached twice without a loop is copied twice, without error.
    std::unique_ptr<LuaMap> shared = Snap("(function() local p = { 1 }; return { a = p, b = p } end)()");
    EXPECT_EQ(nullptr, shared->GetError());
    EXPECT_EQ("{a={1=1} b={1=1}}", Show(shared.get()));
}

TEST_F(LuaMapSnapshots, NestingAndSizeAreBounded)
{
    std::unique_ptr<LuaMap> deep = Snap("(function() local t = {} for i = 1, 100000 do t = { t } end return t end)()");
    ASSERT_NE(nullptr, deep->GetError());
    EXPECT_EQ(0u, std::string(deep->GetError()).find("tables nested too deeply (more than 100 levels) at '1.1.1."));

    // Sixty levels of a table shared twice make 2^60 paths.
    std::unique_ptr<LuaMap> wide = Snap("(function() local t = { 0 } for i = 1, 60 do t = { a = t, b = t } end return t end)()");
    ASSERT_NE(nullptr, wide->GetError());
    EXPECT_EQ(0u, std::string(wide->GetError()).find("table too large (more than 65536 values) at '"));
}

} // namespace
