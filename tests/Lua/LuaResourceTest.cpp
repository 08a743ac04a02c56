// The engine's holds on Lua values: resources that call a listener later,
// userdata wrappers that Lua may collect, userdata proxies answered by a
// property adapter, file paths, and the reading of a file name with its
// base directory. None of them may touch a state that has closed.
#include "tests/Support/HeadlessGame.h"

#include "Lua/FilePath.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Runtime/LuaResource.h"
#include "Lua/LuaUserdataProxy.h"
#include "Events/MEvent.h"
#include "Lua/MLuaUserdataAdapter.h"
#include "Core/StringHash.h"
#include "Platform/LuaLibSystem.h"
#include "ZolvinPlugin.h"
#include "Lua/UserdataWrapper.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

using namespace Kel::Test;

namespace {

// An event whose Push gives the listener the table { name = 'ping', value = 7 } and whose Dispatch
// does nothing.
class PingEvent : public Kel::MEvent
{
public:
    const char* Name() const override { return "ping"; }
    int Push(lua_State* L) const override
    {
        lua_createtable(L, 0, 2);
        lua_pushstring(L, "ping");
        lua_setfield(L, -2, "name");
        lua_pushinteger(L, 7);
        lua_setfield(L, -2, "value");
        return 1;
    }
    void Dispatch(lua_State*, Kel::Runtime&) const override {}
};

// Makes a resource from the named global while it is on top of the stack, then pops it. The
// resource must keep its own hold, because the value has left the stack before any dispatch.
std::unique_ptr<Kel::LuaResource> ResourceFor(HeadlessGame& game, const char* global)
{
    lua_State* L = game.L();
    lua_getglobal(L, global);
    std::unique_ptr<Kel::LuaResource> r(new Kel::LuaResource(game.Runtime().GetVMContext()->GetStateHandle(), -1));
    lua_pop(L, 1);
    return r;
}

TEST(LuaResources, CallTheirListenerWithTheEvent)
{
    HeadlessGame game;
    game.Write("main.lua", R"(
        double = function(e) return e.value * 2 end
        listener = { tag = "t", ping = function(self, e) return self.tag .. e.value end }
        failing = function() error("listener failed") end
    )");
    game.Start();
    lua_State* L = game.L();
    const PingEvent ping;
    // A function listener gets the event: 7 * 2 = 14. A table listener has its field named after
    // the event called as a method with self, giving 't' .. 7 = 't7'. A failing listener answers
    // LUA_ERRRUN and leaves no result.
    const struct { const char* global; int status; const char* result; } cases[] = {
        { "double", 0, "14" },
        { "listener", 0, "t7" },
        { "failing", LUA_ERRRUN, nullptr },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<Kel::LuaResource> resource = ResourceFor(game, c.global);
        // With one result asked, a successful dispatch leaves exactly one value above top and a
        // failed one leaves none.
        const int top = lua_gettop(L);
        EXPECT_EQ(c.status, resource->DispatchEventWithResults(ping, 1)) << c.global;
        if (c.result)
        {
            EXPECT_STREQ(c.result, lua_tostring(L, -1)) << c.global;
            lua_pop(L, 1);
        }
        EXPECT_EQ(top, lua_gettop(L)) << c.global;
    }
    // The runtime depth is back to 0 after every dispatch, the failing one included.
    EXPECT_EQ(0, game.Platform().GetRuntimeDepth());

    // Made with -2, the resource reports -2 as its reference, and pushing or dispatching through
    // it answers 0.
    Kel::LuaResource none(game.Runtime().GetVMContext()->GetStateHandle(), -2);
    EXPECT_EQ(-2, none.GetReference());
    EXPECT_EQ(0, none.PushListenerAndEvent(ping));
    EXPECT_EQ(0, none.DispatchEvent(ping));
}

TEST(LuaResources, DoNothingOnceTheStateHasClosed)
{
    HeadlessGame game;
    game.Write("main.lua", "listener = function() end");
    game.Start();
    std::unique_ptr<Kel::LuaResource> resource = ResourceFor(game, "listener");
    lua_State* L = game.L();
    Kel::LuaStateHandle handle = game.Runtime().GetVMContext()->GetStateHandle();
    // A wrapper of no object under the metatable name 'none' still pushes one value while the
    // state lives.
    std::unique_ptr<Kel::UserdataWrapper> wrapper(new Kel::UserdataWrapper(handle, nullptr, "none"));
    ASSERT_NE(nullptr, resource->GetLuaState());
    EXPECT_EQ(1, wrapper->Push());
    lua_pop(L, 1);

    // Once the game is destroyed, the resource sees no state and both holders answer 0. Resetting
    // them afterwards runs their destructors after the close.
    game.Destroy();
    EXPECT_EQ(nullptr, resource->GetLuaState());
    EXPECT_EQ(0, resource->DispatchEvent(PingEvent()));
    EXPECT_EQ(0, wrapper->Push());
    resource.reset();
    wrapper.reset();
}

TEST(UserdataWrappers, PushTheirUserdataWhileLuaHoldsIt)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.Start();
    lua_State* L = game.L();
    // The wrapper made below uses the registry entry named Joint as its userdata's metatable, so
    // joint.kind reads 'joint' through __index.
    game.Run("debug.getregistry().Joint = { __index = { kind = 'joint' } }");
    int object = 0;
    std::unique_ptr<Kel::UserdataWrapper> wrapper(
        new Kel::UserdataWrapper(game.Runtime().GetVMContext()->GetStateHandle(), &object, "Joint"));
    EXPECT_EQ(&object, wrapper->GetObject());
    EXPECT_EQ(1, wrapper->Push());
    lua_setglobal(L, "joint");
    // A full collection while the global still holds the userdata keeps its entry in the
    // registry's userdataWrapper table.
    game.Run(R"(
        expectEq(joint.kind, "joint", "the userdata's metatable")
        collectgarbage("collect")
        expectEq(next(debug.getregistry().userdataWrapper) ~= nil, true, "held while the game holds it")
    )");
    EXPECT_EQ(1, wrapper->Push());
    EXPECT_EQ(LUA_TUSERDATA, lua_type(L, -1));
    lua_pop(L, 1);

    // With the last Lua reference gone and collected, Push gives nil instead of the userdata.
    game.Run("joint = nil  collectgarbage('collect')");
    EXPECT_EQ(1, wrapper->Push());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // Destroying the wrapper removes its registry entry.
    wrapper.reset();
    game.Run("expectEq(next(debug.getregistry().userdataWrapper), nil, 'entry removed with the wrapper')");
}

// A paint-like object seen through a userdata proxy.
struct Paint
{
    double width = 10;
    double height = 3;
    int finalized = 0;
};

class PaintAdapter : public Kel::MLuaUserdataAdapter
{
public:
    // The hash indexes the keys as 0 width, 1 height and 2 internal#. Index 2, unknown keys and a
    // detached proxy with no object all push nothing, so Lua reads nil.
    int ValueForKey(const Kel::LuaUserdataProxy& proxy, lua_State* L, const char* key) const override
    {
        const Paint* p = static_cast<const Paint*>(proxy.GetObject());
        const int i = Hash().Lookup(key);
        if (!p || i < 0 || i > 1)
        {
            return 0;
        }
        lua_pushnumber(L, 0 == i ? p->width : p->height);
        return 1;
    }
    // Only width is writable; answering false refuses the write.
    bool SetValueForKey(Kel::LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override
    {
        Paint* p = static_cast<Paint*>(proxy.GetObject());
        if (p && 0 == Hash().Lookup(key))
        {
            p->width = lua_tonumber(L, valueIndex);
            return true;
        }
        return false;
    }
    void WillFinalize(Kel::LuaUserdataProxy& proxy) const override
    {
        ++static_cast<Paint*>(proxy.GetObject())->finalized;
    }
    const Kel::StringHash* GetHash(lua_State*) const override { return &Hash(); }

private:
    // Built once, on first use, from the three keys.
    static const Kel::StringHash& Hash()
    {
        static const char* const kKeys[] = { "width", "height", "internal#" };
        static Kel::StringHash sHash(nullptr, kKeys, 3, 0, 0, __FILE__, __LINE__);
        return sHash;
    }
};

TEST(UserdataProxies, AnswerThroughTheirAdapterUntilDetached)
{
    HeadlessGame game;
    game.Write("main.lua", "");
    game.Start();
    lua_State* L = game.L();
    static const PaintAdapter adapter;
    Paint paint;
    Kel::LuaUserdataProxy* proxy = Kel::LuaUserdataProxy::New(L, &paint);
    proxy->SetAdapter(&adapter);
    proxy->Push(L);
    // ToProxy recovers the same proxy from the pushed userdata.
    EXPECT_EQ(proxy, Kel::LuaUserdataProxy::ToProxy(L, -1));
    lua_setglobal(L, "fill");
    // _properties lists width, with the value just written, and height, but not internal#.
    game.Run(R"(
        expectEq(fill.width, 10, "width")
        fill.width = 20
        fill.height = 5                 -- refused; a userdata stores nothing itself
        expectEq(fill.height, 3, "height")
        expectEq(fill.other, nil, "unknown key")
        expectEq(fill._properties, '"width": 20, "height": 3', "_properties")
    )");
    EXPECT_EQ(20.0, paint.width);

    // Detach finalizes once. Afterwards reads give nil, and the write of 1 leaves width at 20.
    proxy->Detach();
    EXPECT_EQ(1, paint.finalized);
    game.Run(R"(
        expectEq(fill.width, nil, "width after detach")
        expectEq(fill._properties, nil, "_properties after detach")
        fill.width = 1
    )");
    EXPECT_EQ(20.0, paint.width);
    // Invalidating a proxy that is already detached does not finalize it a second time.
    proxy->Invalidate(L);
    EXPECT_EQ(1, paint.finalized);
    game.Run("fill = nil  collectgarbage('collect')");

    // io.stdout is a userdata that is no proxy: it has no width, and ToProxy answers null for it.
    game.Run("expectEq(io.stdout.width, nil)");
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "stdout");
    EXPECT_EQ(nullptr, Kel::LuaUserdataProxy::ToProxy(L, -1));
    lua_pop(L, 2);
}

TEST(PropertyText, RendersEachKindOfValue)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A numeric string is written as a number, and quotes and backslashes are escaped. Booleans
    // and nil become quoted words. A function or an empty table gives nothing, and a table keeps
    // only the fields that render, so y, an empty table, is dropped.
    const struct { const char* value; const char* text; } cases[] = {
        { "12", "\"k\": 12" },
        { "'12'", "\"k\": 12" },
        { "'say \"hi\" \\\\ bye'", "\"k\": \"say \\\"hi\\\" \\\\ bye\"" },
        { "true", "\"k\": \"true\"" },
        { "nil", "\"k\": \"nil\"" },
        { "print", "" },
        { "{}", "" },
        { "{ x = 1, y = {} }", "\"k\": { \"x\": 1 }" },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(0, luaL_dostring(L, (std::string("return ") + c.value).c_str()));
        char buffer[10240] = "";
        // The return value is the length written, checked against strlen of the expected text.
        const int n = ZolvinLuaPropertyToJSON(L, -1, "k", buffer, sizeof(buffer), 0);
        EXPECT_EQ(c.text, std::string(buffer)) << c.value;
        EXPECT_EQ(int(strlen(c.text)), n) << c.value;
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST(FilePaths, CarryANameAndADirectory)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Kel::FilePath::Initialize(L);
    // The stack then holds a path to mask.png in directory 2 at 1 and a path with no name at 2,
    // read back as an empty name. io and io.stdout follow, and io.stdout is no file path.
    Kel::FilePath::NewUserdata(L, "mask.png", 2);
    Kel::FilePath::NewUserdata(L, nullptr, 0);
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "stdout");
    ASSERT_NE(nullptr, Kel::FilePath::ToFilePath(L, 1));
    EXPECT_STREQ("mask.png", Kel::FilePath::ToFilePath(L, 1)->GetFileName());
    EXPECT_EQ(2, Kel::FilePath::ToFilePath(L, 1)->GetBaseDirectory());
    EXPECT_STREQ("", Kel::FilePath::ToFilePath(L, 2)->GetFileName());
    EXPECT_EQ(nullptr, Kel::FilePath::ToFilePath(L, -1));
    lua_settop(L, 0);
    // Collects both path userdata while the state is still open.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_close(L);
}

// Remembers what it was asked.
class PathPlatform : public Kel::LinuxPlatform
{
public:
    PathPlatform() : Kel::LinuxPlatform("/tmp", kSteppedClock) {}
    // Records the name and directory it was asked for, with a null name written as '(null)', and
    // returns that text as the path.
    void PathForFile(const char* filename, int baseDir, unsigned, Kel::String& result) const override
    {
        asked = std::string(filename ? filename : "(null)") + " in " + std::to_string(baseDir);
        result.Set(asked.c_str());
    }
    mutable std::string asked;
};

TEST(FilePaths, ANameMayBeFollowedByADirectoryConstant)
{
    lua_State* L = luaL_newstate();
    PathPlatform platform;
    const void* base = Kel::LuaLibSystem::GetDirectoryTokenBase();
    // next is the stack index after the arguments read. A directory constant counts only when made
    // from the token base with a value of its family: 2 and 11 are taken, while 12 falls back to 0
    // but is still consumed (next 3). An integer is neither taken nor consumed (next 2).
    const struct { int pushDirectory; void* directory; const char* asked; int next; } cases[] = {
        { 0, nullptr, "a.png in 0", 2 },
        { 1, Kel::LuaConstant::Make(base, 2), "a.png in 2", 3 },
        { 1, Kel::LuaConstant::Make(base, 11), "a.png in 11", 3 },
        { 1, Kel::LuaConstant::Make(base, 12), "a.png in 0", 3 },   // not one of the family
        { 2, nullptr, "a.png in 0", 2 },                             // a number is no directory
    };
    for (const auto& c : cases)
    {
        lua_pushstring(L, "a.png");
        if (1 == c.pushDirectory)
        {
            lua_pushlightuserdata(L, c.directory);
        }
        else if (2 == c.pushDirectory)
        {
            lua_pushinteger(L, 2);
        }
        Kel::String path;
        EXPECT_EQ(c.next, Kel::LuaLibSystem::ReadPathArgs(L, platform, 1, path)) << c.asked;
        EXPECT_EQ(c.asked, platform.asked);
        lua_settop(L, 0);
    }
    lua_close(L);
}

} // namespace
