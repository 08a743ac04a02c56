// Engine objects as a game sees them through their proxy tables: properties
// answered by the object's property table, the fallbacks for keys it does
// not know, the errors of misuse, and what is left of the table when the
// object dies or the state closes.
#include "ProxyTestObject.h"
#include "tests/Support/HeadlessGame.h"

#include "Lua/LuaProxyConstant.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
}

using namespace KelTest;
using namespace Kel::Test;

namespace {

// Each test has a started game with one TestObject named "box" as the global obj. It is held in a
// unique_ptr declared after game, so it is destroyed first unless a test ends the game earlier.
class Proxies : public ::testing::Test
{
protected:
    Proxies()
    {
        game.Write("main.lua", "");
        game.Start();
        object.reset(new TestObject());
        object->name = "box";
        object->Push(game.L());
        lua_setglobal(game.L(), "obj");
    }

    HeadlessGame game;
    std::unique_ptr<TestObject> object;
};

TEST_F(Proxies, PropertiesAreReadAndWrittenThroughThePropertyTable)
{
    // Writes to x and name go to the object, not to raw fields. translate adds to 5 and 0, leaving
    // x = 6 and y = 2.
    game.Run(R"(
        obj.x = 5
        expectEq(rawget(obj, "x"), nil, "raw x after a property write")
        expectEq(obj.x, 5, "x")
        obj.name = "crate"
        expectEq(obj.name, "crate", "name")
        obj:translate(1, 2)
    )");
    EXPECT_EQ(6.0, object->x);
    EXPECT_EQ(2.0, object->y);
    EXPECT_EQ("crate", object->name);

    // Reads ask the object every time.
    object->x = 42;
    // The value was changed in C++ only, yet Lua sees it at once: the table holds no copy.
    EXPECT_EQ("42", game.Eval("obj.x"));
}

TEST_F(Proxies, UnknownKeysFallBackToRawFieldsAndTheClass)
{
    // Keys the property table refuses become raw fields. A number key is stored under its text, so
    // rawget(obj, "1") finds it and rawget(obj, 1) does not. A boolean, having no text, is stored
    // as given.
    game.Run(R"(
        obj.custom = 7
        expectEq(rawget(obj, "custom"), 7, "raw custom")
        obj[1] = "one"                      -- stored under the text of the number
        expectEq(rawget(obj, "1"), "one", "raw '1'")
        expectEq(rawget(obj, 1), nil, "raw 1")
        obj[true] = "yes"                   -- no text at all: stored as it is
        expectEq(rawget(obj, true), "yes", "raw true")
        expectEq(type(obj.addEventListener), "function", "class method")
        expectEq(obj.noSuchKey, nil, "unknown key")
    )");
    // A raw field is found by Lua itself: the property table is not asked.
    const int before = TestVTable::reads;
    EXPECT_EQ("7", game.Eval("obj.custom"));
    EXPECT_EQ(before, TestVTable::reads);
}

TEST_F(Proxies, ThePhysicsTableIsAskedSecondOnReadsAndFirstOnWrites)
{
    // Reads ask TestVTable first, so x still gives the object's x and only bodyType falls to
    // ExtensionVTable. Writes ask the extension first, so x = 3 lands in bodyX, while y, which the
    // extension refuses, reaches TestVTable.
    object->proxy->SetExtensions(&ExtensionVTable::Constant());
    object->x = 1;
    game.Run(R"(
        expectEq(obj.x, 1, "x read: the object's own table first")
        expectEq(obj.bodyType, "static", "bodyType read: the extension")
        obj.x = 3                       -- the extension takes it first
        obj.bodyType = "dynamic"
        obj.y = 4                       -- only the object's table knows y
    )");
    // object->x keeps the 1 set before the chunk.
    EXPECT_EQ(1.0, object->x);
    EXPECT_EQ(3.0, object->bodyX);
    EXPECT_EQ("dynamic", object->bodyType);
    EXPECT_EQ(4.0, object->y);
}

TEST_F(Proxies, MisuseRaisesTheSystemsErrors)
{
    game.Run(R"(
        expectError("ERROR: nil key supplied for property lookup.", function() return obj[nil] end)
        -- A method called with '.' gets a number where its object should be.
        expectError("ERROR: table expected. If this is a function call, you might have used '.' instead of ':'",
            function() obj.translate(1, 2) end)
        expectError("table expected", system.__proxyindex, 5, "x")
    )");
    // Neither misuse reached Translate, so x keeps its starting 0.
    EXPECT_EQ(0.0, object->x);
}

TEST_F(Proxies, ATableWithAForeignUserdataIsNoProxy)
{
    // A game can put any userdata into a table's _proxy; it must not be
    // taken for an engine proxy.
    game.Run(R"(
        local fake = setmetatable({ _proxy = io.stdout }, Runtime._proxy)
        expectEq(fake.x, nil, "read through a forged proxy")
        fake.x = 1
        expectEq(rawget(fake, "x"), nil, "a forged proxy drops writes, as a dead one does")
        local forged = setmetatable({ _proxy = newproxy(true) }, Runtime._proxy)
        expectEq(forged.name, nil, "newproxy userdata")
    )");
    // IsProxy and GetProxyableObject are checked from C on a plain table holding a foreign
    // userdata and on the real proxy. The two lua_getglobal pushes are popped together at the end.
    lua_State* L = game.L();
    game.Run("plain = { _proxy = io.stdout }");
    lua_getglobal(L, "plain");
    EXPECT_FALSE(Kel::LuaProxy::IsProxy(L, -1));
    EXPECT_EQ(nullptr, Kel::LuaProxy::GetProxyableObject(L, -1));
    lua_getglobal(L, "obj");
    EXPECT_TRUE(Kel::LuaProxy::IsProxy(L, -1));
    EXPECT_EQ(object.get(), Kel::LuaProxy::GetProxyableObject(L, -1));
    lua_pop(L, 2);
}

TEST_F(Proxies, ADeadObjectLeavesAPlainTableWithItsRawFields)
{
    // custom becomes a raw field, while x goes to the object.
    game.Run("obj.custom = 7; obj.x = 5");
    // Finalize ends the object while the state lives. The test expects exactly one detach here,
    // and none more from the later garbage collection.
    object->Finalize(game.L());
    EXPECT_EQ(nullptr, object->proxy);
    EXPECT_EQ(1, object->detachCount);
    game.Run(R"(
        collectgarbage("collect")
        expectEq(getmetatable(obj), nil, "metatable")
        expectEq(obj._proxy, nil, "_proxy")
        expectEq(obj._class, nil, "_class")
        expectEq(obj.custom, 7, "raw field kept")
        expectEq(obj.x, nil, "property read")
        obj.x = 9
        expectEq(rawget(obj, "x"), 9, "writes are plain table writes now")
    )");
    // The 5 written through the proxy stays: the write of 9 after death did not reach the object.
    EXPECT_EQ(5.0, object->x);
    EXPECT_EQ(1, object->detachCount);
}

TEST_F(Proxies, ClosingTheStateDetachesTheObjectsThatOutliveIt)
{
    // Destroying the game while object is still held must detach it exactly once and clear its
    // proxy pointer.
    game.Destroy();
    EXPECT_EQ(nullptr, object->proxy);
    EXPECT_EQ(1, object->detachCount);
}

TEST_F(Proxies, ClassRegistrationAcceptsOnlyNamesItOwns)
{
    // system.__proxyregister returns whether the class table was stored under the name in the
    // registry.
    game.Run(R"(
        local registry = debug.getregistry()
        local engineProxy = registry.Proxy
        local cases = {
            { "MyClass", {}, true },
            { "MyClass", {}, true },          -- its own entry may be replaced
            { 7, {}, true },                  -- as the text "7"
            { "Proxy", {}, false },           -- the engine's metatable
            { "_LOADED", {}, false },         -- Lua's own table
            { "DisplayObject", registry.DisplayObject, true },
            { nil, {}, false },
            { "Other", 5, false },
        }
        for i, c in ipairs(cases) do
            expectEq(system.__proxyregister(c[1], c[2]), c[3], "case " .. i)
        end
        expectEq(type(registry["7"]), "table", "number name stored as text")
        expectEq(registry[7] == cases[3][2], false, "number name not stored as a reference")
        expectEq(registry.Proxy, engineProxy, "Proxy metatable kept")
        expectEq(type(registry._LOADED.string), "table", "_LOADED kept")
        expectEq(registry.Other, nil, "non-table class")
    )");
}

TEST_F(Proxies, ThePropertyDumpListsReadableKeysOnly)
{
    object->x = 5;
    // "maybe" pushes nothing and "secret#" is never dumped: neither leaves a
    // stray separator.
    EXPECT_EQ("\"x\": 5, \"y\": 0, \"name\": \"box\"", game.Eval("obj._properties"));
    // The quotes in maybe come out escaped with backslashes. maybe now takes its place between x
    // and y, the order kDumped gives in ProxyTestObject.cpp.
    object->maybe = "say \"hi\"";
    EXPECT_EQ("\"x\": 5, \"maybe\": \"say \\\"hi\\\"\", \"y\": 0, \"name\": \"box\"", game.Eval("obj._properties"));
    // The key left out of the dump is still readable directly.
    EXPECT_EQ("hidden", game.Eval("obj.secret"));
}

// A library field computed on every read.
class AnswerVTable : public Kel::LuaProxyVTable
{
public:
    // Pushes a fresh count for every read of answer and nil for any other key, and returns 1
    // either way. calls is mutable because ValueForKey is const.
    int ValueForKey(lua_State* L, const Kel::MLuaProxyable&, const char* key, bool) const override
    {
        if (0 == strcmp(key, "answer"))
        {
            lua_pushinteger(L, ++calls);
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    }
    mutable int calls = 0;
};

TEST_F(Proxies, AConstantAnswersEveryReadFromItsTable)
{
    // Static, so it still exists whenever the constant reads it.
    static AnswerVTable table;
    lua_State* L = game.L();
    // Stack trace: a new table M; the constant is pushed; setfield makes it M.__index and pops it;
    // a new table T is pushed; insert moves T below M; setmetatable sets M on T and pops M; T
    // becomes the global lib.
    lua_newtable(L);
    (new Kel::LuaProxyConstant(table))->Push(L);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "lib");
    game.Run(R"(
        expectEq(lib.answer, 1, "first read")
        expectEq(lib.answer, 2, "second read")
        expectEq(lib.other, nil, "other key")
    )");
    // Only reads of answer count, giving two; the read of other pushed nil without counting.
    EXPECT_EQ(2, table.calls);
}

} // namespace
