// The Lua host helpers on a bare Lua context: calls by signature, listener
// dispatch, deep copies between states. Each case checks that the stack and
// the runtime's critical section are balanced on every path, failures
// included.
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "LinuxPlatform.h"
#include "Core/MCriticalSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

namespace {

class CountingSection : public Kel::MCriticalSection
{
public:
    void Begin() const override { ++depth; ++entries; }
    void End() const override { --depth; }
    mutable int depth = 0;
    mutable int entries = 0;
};

class LuaHelpers : public ::testing::Test
{
protected:
    LuaHelpers()
    :   platform("/tmp", Kel::LinuxPlatform::kSteppedClock),
        context(Kel::LuaContext::New(platform.GetAllocator(), platform, nullptr))
    {
        context->Initialize(platform, nullptr);
        L = context->L();
        lua_pushlightuserdata(L, const_cast<char*>(Kel::Lua::kCriticalSectionKey));
        lua_pushlightuserdata(L, static_cast<Kel::MCriticalSection*>(&section));
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    ~LuaHelpers() override { Kel::LuaContext::Delete(context); }

    void Run(const char* chunk)
    {
        ASSERT_EQ(0, luaL_dostring(L, chunk)) << lua_tostring(L, -1);
    }

    // Calls body inside a protected call (as the engine's callers are) with
    // the nargs values on top as its arguments, and answers its status.
    int Protected(void (*body)(lua_State*), int nargs)
    {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(body));
        lua_pushcclosure(L, [](lua_State* S) -> int {
            reinterpret_cast<void (*)(lua_State*)>(lua_touserdata(S, lua_upvalueindex(1)))(S);
            return 0;
        }, 1);
        lua_insert(L, -(nargs + 1));
        int status = lua_pcall(L, nargs, 0, 0);
        if (status)
        {
            lastError = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return status;
    }

    Kel::LinuxPlatform platform;
    Kel::LuaContext* context;
    lua_State* L;
    CountingSection section;
    std::string lastError;
};

TEST_F(LuaHelpers, CallVLeavesExactlyWhatItAnswers)
{
    Run("function concat(s, d) return s .. ':' .. d end "
        "function fails() error('no') end "
        "obj = { n = 40, add = function(self, s, d) return self.n + d end }");
    // left: the values left in the callee's place (the callee itself when
    // nothing was called).
    const struct { const char* callee; const char* method; const char* signature; int expected; int left; const char* top; } cases[] = {
        { "concat", nullptr, "sd>s", 1, 1, "abc:7" },
        { "concat", nullptr, "sdq>s", 1, 1, "abc:7" },        // an unknown letter pushes nothing
        { "fails", nullptr, "sd>bb", 2, 2, "nil" },           // a failed call leaves nils
        { "obj", "add", "sd>d", 1, 1, "47" },                  // the table is self
        { "obj", "missing", "sd>d", 0, 1, "table" },           // no such method: nothing called
        { "obj", nullptr, "sd>d", 0, 1, "table" },             // a table is not callable
        { "42", "add", "sd>d", 0, 1, "number" },               // not a table
        { "concat", "add", "sd>d", 0, 1, "function" },         // a method needs its table
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        lua_pushstring(L, "sentinel");
        std::string load = std::string("return ") + c.callee;
        ASSERT_EQ(0, luaL_dostring(L, load.c_str()));
        testing::internal::CaptureStdout();
        int n = Kel::Lua::Call(L, c.signature, c.method, "abc", 7);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.expected, n) << c.callee << " " << c.signature;
        EXPECT_EQ(1 + c.left, lua_gettop(L)) << c.callee << " " << c.signature;
        EXPECT_STREQ("sentinel", lua_tostring(L, 1)) << c.callee << " " << c.signature;
        if (0 == n)
        {
            EXPECT_STREQ(c.top, luaL_typename(L, 2)) << c.callee << " " << c.signature;
        }
        if (n > 0)
        {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, 1 + (c.expected == 2 ? 1 : n));
            lua_call(L, 1, 1);
            EXPECT_STREQ(c.top, lua_tostring(L, -1)) << c.callee << " " << c.signature;
        }
    }
}

TEST_F(LuaHelpers, DispatchEventCallsListenersAndStaysBalanced)
{
    Run("calls = {} "
        "fn = function(...) calls[#calls + 1] = select('#', ...) .. ' ' .. (...).name return 'f' end "
        "tbl = { ping = function(self, e) calls[#calls + 1] = tostring(self == tbl) .. ' ' .. e.name return 't' end } "
        "bad = { ping = 5 } "
        "boom = function() error('listener failed') end");
    const struct { const char* listener; const char* event; bool raises; const char* result; } cases[] = {
        { "fn", "{ name = 'ping' }", false, "f" },
        { "tbl", "{ name = 'ping' }", false, "t" },
        { "boom", "{ name = 'ping' }", false, "nil" },      // reported; a nil result
        { "bad", "{ name = 'ping' }", true, "Table listener's property 'ping' is not a function." },
        { "42", "{ name = 'ping' }", true, "Listener must be a function or a table, not a 'number'." },
        { "fn", "{ }", true, "Attempt to dispatch malformed event." },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        std::string load = std::string("return ") + c.listener + ", " + c.event;
        ASSERT_EQ(0, luaL_dostring(L, load.c_str()));
        Kel::Lua::Ref ref = Kel::Lua::NewRef(L, 1);
        lua_remove(L, 1);
        lua_pushstring(L, "sentinel");
        lua_insert(L, 1);

        lua_pushlightuserdata(L, ref);
        lua_pushvalue(L, 2); // the event
        testing::internal::CaptureStdout();
        int status = Protected([](lua_State* S) {
            Kel::Lua::Ref r = static_cast<Kel::Lua::Ref>(lua_touserdata(S, 1));
            int top = lua_gettop(S);
            Kel::Lua::DispatchEvent(S, r, 1);
            // The event is consumed, one result is left.
            if (lua_gettop(S) != top)
            {
                luaL_error(S, "unbalanced");
            }
            lua_setglobal(S, "__result");
        }, 2);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.raises ? LUA_ERRRUN : 0, status) << c.listener << lastError;
        if (c.raises)
        {
            EXPECT_NE(std::string::npos, lastError.find(c.result)) << lastError;
        }
        else
        {
            lua_getglobal(L, "tostring");
            lua_getglobal(L, "__result");
            lua_call(L, 1, 1);
            EXPECT_STREQ(c.result, lua_tostring(L, -1)) << c.listener;
            lua_pop(L, 1);
        }
        EXPECT_EQ(0, section.depth) << c.listener;
        EXPECT_EQ(2, lua_gettop(L)) << c.listener;
        Kel::Lua::DeleteRef(L, ref);
    }
    lua_settop(L, 0);
    Run("assert(calls[1] == '1 ping' and calls[2] == 'true ping', table.concat(calls, ','))");
}

TEST_F(LuaHelpers, DispatchRuntimeEventAlwaysLeavesTheAskedResults)
{
    const struct { const char* runtime; const char* expected; } cases[] = {
        { "{ dispatchEvent = function(self, e) return e.name .. '!' end }", "go!" },
        { "{ dispatchEvent = function() error('x') end }", "nil" },
        { "nil", "nil" },
        { "17", "nil" },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        Run((std::string("Runtime = ") + c.runtime).c_str());
        Kel::Lua::NewEvent(L, "go");
        testing::internal::CaptureStdout();
        Kel::Lua::DispatchRuntimeEvent(L, 2);
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(2, lua_gettop(L)) << c.runtime;
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        EXPECT_STREQ(c.expected, lua_tostring(L, -1)) << c.runtime;
        EXPECT_TRUE(lua_isnil(L, 2)) << c.runtime;
        EXPECT_EQ(0, section.depth);
        if (std::string("nil") == c.runtime)
        {
            EXPECT_NE(std::string::npos, log.find("[Lua::DispatchRuntimeEvent()] ERROR: 'Runtime' is not valid."));
        }
    }
}

TEST_F(LuaHelpers, CopyTableKeepsCyclesAndSharingAndSkipsWhatCannotCross)
{
    lua_State* other = Kel::Lua::New(true);
    Run("src = { n = 1, s = 'two', b = true, f = print, [print] = 1, nested = { x = 3 } } "
        "src.self = src "
        "src.again = src.nested "
        "deep = {} local t = deep for i = 1, 100000 do t.next = {} t = t.next end");

    lua_getglobal(L, "src");
    Kel::Lua::CopyTable(other, L, -1);
    lua_pop(L, 1);
    ASSERT_EQ(1, lua_gettop(other));
    lua_setglobal(other, "copy");
    ASSERT_EQ(0, luaL_dostring(other,
        "assert(copy.n == 1 and copy.s == 'two' and copy.b == true and copy.nested.x == 3) "
        "assert(copy.self == copy and copy.again == copy.nested) "
        "assert(copy.f == nil) "
        "for k in pairs(copy) do assert(type(k) == 'string') end"))
        << lua_tostring(other, -1);

    testing::internal::CaptureStdout();
    lua_getglobal(L, "deep");
    Kel::Lua::CopyTable(other, L, -1);
    std::string log = testing::internal::GetCapturedStdout();
    lua_pop(L, 1);
    EXPECT_EQ(1, lua_gettop(other));
    EXPECT_TRUE(lua_istable(other, -1));
    EXPECT_NE(std::string::npos, log.find("WARNING: Lua::CopyTable"));
    Kel::Lua::Delete(other);
}

TEST_F(LuaHelpers, RegisterModuleLoadersGivesEachLoaderItsUpvalues)
{
    lua_settop(L, 0);
    lua_pushstring(L, "keep");
    lua_pushstring(L, "a");
    lua_pushinteger(L, 2);
    const Kel::Lua::ModuleLoader loaders[] = {
        { "mod1", [](lua_State* S) -> int { lua_pushfstring(S, "%s%d", lua_tostring(S, lua_upvalueindex(1)), (int)lua_tointeger(S, lua_upvalueindex(2))); return 1; } },
        { "mod2", [](lua_State* S) -> int { lua_pushvalue(S, lua_upvalueindex(2)); return 1; } },
        { nullptr, nullptr },
    };
    Kel::Lua::RegisterModuleLoaders(L, loaders, 2);
    EXPECT_EQ(1, lua_gettop(L));
    Run("assert(require('mod1') == 'a2' and require('mod2') == 2)");
}

TEST_F(LuaHelpers, CtrlCInterruptsARunawayScript)
{
    // The host's handler, as the player installs it.
    void (*previous)(int) = signal(SIGINT, [](int) { Kel::Lua::InterruptRunningScript(); });
    lua_register(L, "interrupt", [](lua_State*) -> int { raise(SIGINT); return 0; });
    ASSERT_EQ(0, luaL_loadstring(L, "interrupt() while true do end"));
    testing::internal::CaptureStdout();
    int status = Kel::Lua::DoCall(L, 0, 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(LUA_ERRRUN, status);
    EXPECT_NE(std::string::npos, log.find("interrupted!")) << log;
    EXPECT_EQ(0, lua_gettop(L));
    // Outside any call there is nothing to interrupt.
    EXPECT_FALSE(Kel::Lua::InterruptRunningScript());
    signal(SIGINT, previous);
}

TEST_F(LuaHelpers, PrintJoinsItsArgumentsWithTabsOnOneLine)
{
    testing::internal::CaptureStdout();
    Run("zolvinbaselib.print(string.rep('a', 8192), 1, nil, true) zolvinbaselib.print()");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(8192, 'a') + "\t1\tnil\ttrue\n\n", out);
    Run("local ok, err = pcall(zolvinbaselib.print, setmetatable({}, { __tostring = function() return {} end })) "
        "assert(not ok and err:find(\"'tostring' must return a string to 'print'\"), err)");
}

// An allocator that hands a freed block back to the next request of its
// exact size, as a pooling allocator may: a collected chunk's name string
// then lies where the next chunk's name is made.
struct ReusingAllocator
{
    std::map<size_t, std::vector<void*>> freed;

    static void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize)
    {
        ReusingAllocator* self = static_cast<ReusingAllocator*>(ud);
        if (0 == nsize)
        {
            if (ptr)
            {
                self->freed[osize].push_back(ptr);
            }
            return nullptr;
        }
        if (!ptr)
        {
            std::vector<void*>& blocks = self->freed[nsize];
            if (!blocks.empty())
            {
                void* block = blocks.back();
                blocks.pop_back();
                return block;
            }
            return std::malloc(nsize);
        }
        return std::realloc(ptr, nsize);
    }

    ~ReusingAllocator()
    {
        for (auto& size : freed)
        {
            for (void* block : size.second)
            {
                std::free(block);
            }
        }
    }
};

// CallerPlace answers what luaL_where says, for every chunk of a run whose
// chunks come and go with names of one length, through tail calls, and from
// C, where there is no line.
TEST(LuaCallerPlace, NamesWhatLuaLWhereNames)
{
    ReusingAllocator allocator;
    lua_State* L = lua_newstate(&ReusingAllocator::Allocate, &allocator);
    ASSERT_NE(nullptr, L);
    luaL_openlibs(L);
    // place(level): CallerPlace's text at that level (from inside this C
    // function, level 1 is its Lua caller), or nil; and luaL_where's.
    lua_pushcfunction(L, [](lua_State* S) -> int {
        const int level = int(luaL_checkinteger(S, 1));
        int line = -7;
        const char* name = Kel::Lua::CallerPlace(S, level, line);
        if (name)
        {
            lua_pushfstring(S, "%s:%d: ", name, line);
        }
        else
        {
            lua_pushnil(S);
        }
        luaL_where(S, level);
        return 2;
    });
    lua_setglobal(L, "place");
    const char kChunk[] =
        "local mismatches = 0\n"
        "local function check(level)\n"
        "  local mine, lua = place(level)\n"
        "  if (mine or '') ~= lua then mismatches = mismatches + 1 end\n"
        "end\n"
        // Called in a frame of its own, which the collector then no longer
        // sees: the chunk and its name die when it returns.
        "local function once(i)\n"
        "  local name = string.format('@%s%04d', string.rep('c', 70), i)\n"
        "  local f = assert(loadstring('local check = ...\\ncheck(1)\\ncheck(2)\\n\\ncheck(1) return check(1)', name))\n"
        "  f(function(level) check(level + 2) end)\n"
        "end\n"
        "for i = 1, 400 do\n"
        "  once(i)\n"
        "  collectgarbage()\n"
        "end\n"
        "check(1) check(5) check(50)\n"
        "local function viaTail() return check(2) end\n"
        "viaTail()\n"
        "pcall(place, 1)\n"
        "return mismatches\n";
    ASSERT_EQ(0, luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "=places")) << lua_tostring(L, -1);
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
    EXPECT_EQ(0, lua_tointeger(L, -1));
    // From C (level 0 is the C function itself; level 1 the chunk).
    int line = -7;
    EXPECT_EQ(nullptr, Kel::Lua::CallerPlace(L, 1, line));
    EXPECT_EQ(-7, line);
    lua_close(L);
}

// Assignments to a table with a __newindex method: the method is asked for
// every key the table lacks or holds nil (and the table gains no key by
// it), present keys are set in place, and a nil or NaN key raises as it
// always has, before any method runs.
TEST(LuaSetTable, NewIndexSeesAbsentKeysAndBadKeysStillRaise)
{
    lua_State* L = luaL_newstate();
    ASSERT_NE(nullptr, L);
    luaL_openlibs(L);
    const char kChunk[] =
        "local seen = {}\n"
        "local t = setmetatable({}, { __newindex = function(_, k, v) seen[#seen + 1] = tostring(k) .. '=' .. tostring(v) end })\n"
        "t.a = 1 t[2] = 'b'\n"
        "rawset(t, 'c', 3) t.c = 4\n"
        "rawset(t, 'd', 1) rawset(t, 'd', nil) t.d = 5\n"
        "local okNil, errNil = pcall(function() t[nil] = 1 end)\n"
        "local okNaN, errNaN = pcall(function() t[0/0] = 1 end)\n"
        "local plainNil = pcall(function() local p = {} p[nil] = 1 end)\n"
        "local plain = {} plain.x = 1 plain.x = nil plain.x = 2 plain.y = 3\n"
        "local n = 0 for _ in pairs(t) do n = n + 1 end\n"
        "return table.concat(seen, ','), t.c, okNil, errNil:find('table index is nil', 1, true) ~= nil,\n"
        "  okNaN, errNaN:find('table index is NaN', 1, true) ~= nil, plainNil, plain.x, plain.y, n, rawget(t, 'a')\n";
    ASSERT_EQ(0, luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "=settable")) << lua_tostring(L, -1);
    ASSERT_EQ(0, lua_pcall(L, 0, LUA_MULTRET, 0)) << lua_tostring(L, -1);
    std::string results;
    for (int i = 1; i <= lua_gettop(L); ++i)
    {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        results += (i > 1 ? " " : "") + std::string(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    EXPECT_EQ("a=1,2=b,d=5 4 false true false true false 2 3 1 nil", results);
    lua_close(L);
}

} // namespace
