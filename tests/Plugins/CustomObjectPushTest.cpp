// The Push functions of custom display objects called in-process on a real
// game, where the test can reach past Lua: an object the constructor did not
// make through this push is taken out again, every way out of a push clears
// its creation state, property hooks leave the Lua stack as the lookup
// expects, and OnFinalize runs once, also when the game ends, with no hook
// after it.
#include "PluginTestSupport.h"

#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaProxyVTable.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int gFinalized = 0;
int gCallsAfterFinalize = 0;
bool gDead = false;

void Draw(ZolvinHandle, void*, ZolvinHandle)
{
    gCallsAfterFinalize += gDead ? 1 : 0;
}

void Finalize(ZolvinHandle, void*)
{
    gCallsAfterFinalize += gDead ? 1 : 0;
    gFinalized++;
    gDead = true;
}

// Pushes junk, and reports more values than it pushed (or fewer than none).
void Value(ZolvinHandle, void* ud, lua_State* L, const char* name, int* res)
{
    if (0 == strcmp(name, "answer"))
    {
        lua_pushinteger(L, 42);
        *res = *static_cast<int*>(ud);
    }
}

void SetValue(ZolvinHandle, void*, lua_State* L, const char* name, int, int* res)
{
    if (0 == strcmp(name, "answer"))
    {
        lua_pushnil(L);
        lua_pushnil(L);
        *res = 1;
    }
}

struct List
{
    struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectBasicParams block;
    } draw;
    struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectPropertyParams block;
    } setValue, value;
    struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectCallbackParams block;
    } finalize;

    List()
    {
        memset(this, 0, sizeof *this);
        draw.header.method = kZolvinObjectMethodDraw;
        draw.block.before = reinterpret_cast<ZolvinObjectCallback>(Draw);
        draw.header.next = &setValue.header;
        setValue.header.method = kZolvinObjectMethodSetValue;
        setValue.block.before = reinterpret_cast<ZolvinObjectCallback>(SetValue);
        setValue.header.next = &value.header;
        value.header.method = kZolvinObjectMethodValue;
        value.block.before = reinterpret_cast<ZolvinObjectCallback>(Value);
        value.header.next = &finalize.header;
        finalize.header.method = kZolvinObjectMethodOnFinalize;
        finalize.block.callback = reinterpret_cast<ZolvinObjectCallback>(Finalize);
    }
};

class CustomObjectPush : public testing::Test
{
protected:
    CustomObjectPush() : game(64, 64, "content = { width = 64, height = 64 }")
    {
        EXPECT_TRUE(game.IsValid()) << game.Error();
        gFinalized = 0;
        gCallsAfterFinalize = 0;
        gDead = false;
        params.u.methods = &list.draw.header;
    }

    // Pushes a custom rect of the given arguments (Lua expressions).
    int PushRect(const std::string& arguments, void* ud)
    {
        lua_State* L = game.L();
        lua_settop(L, 0);
        EXPECT_EQ(0, luaL_loadstring(L, ("return " + arguments).c_str()));
        lua_call(L, 0, LUA_MULTRET);
        return ZolvinObjectsPushRect(L, ud, &params);
    }

    Kel::Test::HeadlessGame game;
    List list;
    ZolvinObjectsPushParams params = {};
};

} // namespace

TEST_F(CustomObjectPush, AnObjectNotMadeByThePushIsTakenOutAndThePendingsCleared)
{
    lua_State* L = game.L();
    ASSERT_TRUE(game.Run("existing = display.newRect( 1, 1, 2, 2 )"));
    // The private constructor answers an object it did not make.
    game.Display().PushObjectFactories(L);
    ASSERT_EQ(0, luaL_dostring(L, "return function() return existing end"));
    lua_setfield(L, -2, "newRect");
    lua_pop(L, 1);

    int report = 1;
    EXPECT_EQ(0, PushRect("1, 1, 2, 2", &report));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ("nil", game.Eval("existing.parent"));
    // Nothing of the push is left for the next constructor call.
    EXPECT_EQ("nil", game.Eval("display.newCircle( 1, 1, 1 ).answer"));
    EXPECT_EQ("rect", game.Eval("display.newRect( 1, 1, 1, 1 ).path.type"));

    // Null parameters, a reference that names no stream.
    EXPECT_EQ(0, ZolvinObjectsPushRect(L, nullptr, nullptr));
    ZolvinObjectsPushParams bad = {};
    bad.useStreamRef = 1;
    bad.u.streamRef = 999999;
    lua_pushinteger(L, 5);
    EXPECT_EQ(0, ZolvinObjectsPushRect(L, nullptr, &bad));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(CustomObjectPush, PropertyHooksAnswerWhatWasReallyPushedAndKeepTheStack)
{
    lua_State* L = game.L();
    // The counts the Value callback reports, kept for the objects' life.
    static int reports[] = { 1, 5, -3, 0 };
    for (int& report : reports)
    {
        SCOPED_TRACE(report);
        ASSERT_EQ(1, PushRect("10, 10, 4, 4", &report));
        Kel::DisplayObject* o = game.Stage().ChildAt(game.Stage().NumChildren() - 1);
        const Kel::LuaProxyVTable& table = o->ProxyVTable();
        lua_settop(L, 0);
        lua_pushinteger(L, 7);
        const int expected = 0 == report ? 0 : 1;
        EXPECT_EQ(expected, table.ValueForKey(L, *o, "answer", false));
        EXPECT_EQ(1 + expected, lua_gettop(L)) << "exactly the values counted are left";
        EXPECT_EQ(0 == report ? 7 : 42, lua_tointeger(L, -1));
        EXPECT_TRUE(table.SetValueForKey(L, *o, "answer", 1));
        EXPECT_EQ(1 + expected, lua_gettop(L)) << "the assignment leaves the stack as it was";
        EXPECT_EQ(1, table.ValueForKey(L, *o, "width", false)) << "the kind's table answers";
        lua_settop(L, 0);
    }
    EXPECT_EQ("42", game.Eval("display.getCurrentStage()[1].answer"));
}

TEST_F(CustomObjectPush, OnFinalizeRunsOnceAlsoWhenTheGameEndsAndNothingAfterIt)
{
    int report = 1;
    ASSERT_EQ(1, PushRect("10, 10, 4, 4", &report));
    lua_settop(game.L(), 0);
    EXPECT_EQ(1, game.RunFrames(1));
    EXPECT_EQ(0, gFinalized);
    game.Destroy();
    EXPECT_EQ(1, gFinalized);
    EXPECT_EQ(0, gCallsAfterFinalize);
}
