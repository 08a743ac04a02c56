// The ZolvinLua functions on a plain Lua state, as a plugin calls them:
// events and their dispatch (also from outside any protected call),
// protected calls and their reports, logging with positions and the
// property rendering.
#include "PluginTestSupport.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

extern "C" {
#include "lualib.h"
}

using namespace KelTest;

namespace {

// Adds nothing of its own; each TEST_F below runs on the PluginLuaTest fixture's state L and its
// helpers (Run, Eval, Protected, BeginLog and EndLog, lastError) under the ZolvinLua suite name.
class ZolvinLua : public PluginLuaTest {};

// The listener and event of a dispatch, made from Lua expressions; the
// listener is referenced and the event left on top.
ZolvinLuaRef PushDispatch(lua_State* L, const std::string& listener, const std::string& event)
{
    // Both expressions go into one chunk. For example, listener "fn" and event "{ name = 'ping' }"
    // become "return fn, { name = 'ping' }", which leaves the listener at -2 and the event at -1
    // once the call returns its two results.
    const std::string chunk = "return " + listener + ", " + event;
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 2);
    // The reference is taken while the listener is still at -2. lua_remove then drops the
    // listener, so only the event is left above whatever the caller had pushed. The caller owns
    // the reference and releases it with ZolvinLuaDeleteRef.
    ZolvinLuaRef ref = ZolvinLuaNewRef(L, -2);
    lua_remove(L, -2);
    return ref;
}

} // namespace

// Each malformed case is dispatched twice: inside Protected, where a Lua error (LUA_ERRRUN) is
// expected, and then bare, where a logged report and nil results are expected instead.
TEST_F(ZolvinLua, MalformedEventsRaiseInsideProtectedCallsAndAreReportedOutside)
{
    // calls counts how often fn runs, and the final Eval expects "0", so no malformed case may
    // reach it. bad has no 'ping' field, so looking up the table listener's method finds no
    // function.
    Run("calls = 0; fn = function( e ) calls = calls + 1 return 'ok' end; bad = { other = print }");
    // Each message is searched for as a substring. The "{}" case therefore checks only the text
    // shared with the first case.
    const struct { const char* listener; const char* event; const char* message; } cases[] = {
        { "fn", "{ name = 12 }", "[Lua::DispatchEvent()] ERROR: Attempt to dispatch malformed event. The event must have a 'name' string property." },
        { "fn", "{}", "Attempt to dispatch malformed event." },
        { "bad", "{ name = 'ping' }", "[Lua::DispatchEvent()] ERROR: Table listener's property 'ping' is not a function." },
        { "42", "{ name = 'ping' }", "[Lua::DispatchEvent()] ERROR: Listener must be a function or a table, not a 'number'." },
    };
    for (const auto& c : cases)
    {
        // From a library function, inside a protected call: a Lua error.
        lua_settop(L, 0);
        // The Protected lambdas are captureless, so the reference and the event reach them through
        // the globals ref and event.
        ZolvinLuaRef ref = PushDispatch(L, c.listener, c.event);
        lua_setglobal(L, "event");
        lua_pushlightuserdata(L, ref);
        lua_setglobal(L, "ref");
        int status = Protected([](lua_State* S) {
            lua_getglobal(S, "ref");
            ZolvinLuaRef r = static_cast<ZolvinLuaRef>(lua_touserdata(S, -1));
            lua_getglobal(S, "event");
            ZolvinLuaDispatchEvent(S, r, 0);
        });
        // The listener and event are streamed into the failure message so a failing case can be
        // identified.
        EXPECT_EQ(LUA_ERRRUN, status) << c.listener << " " << c.event;
        EXPECT_NE(std::string::npos, lastError.find(c.message)) << lastError;

        // From native code outside any call into Lua (a platform callback):
        // reported, the event consumed, the asked results left; the process
        // goes on.
        lua_settop(L, 0);
        // "below" marks the slot under the event. It must still be at index 1 afterwards, which
        // shows the dispatch neither consumed nor shifted it.
        lua_pushstring(L, "below");
        lua_getglobal(L, "event");
        BeginLog();
        // Two results are asked for. The expected stack is "below" followed by two nils in the
        // results' place, and the event is gone: 1 + 2 = 3.
        ZolvinLuaDispatchEvent(L, ref, 2);
        std::string log = EndLog();
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
        ASSERT_EQ(3, lua_gettop(L)) << c.listener << " " << c.event;
        EXPECT_STREQ("below", lua_tostring(L, 1));
        EXPECT_TRUE(lua_isnil(L, 2) && lua_isnil(L, 3));
        // Each case's reference is released before the next case creates its own.
        ZolvinLuaDeleteRef(L, ref);
    }
    EXPECT_EQ("0", Eval("calls"));

    // The same for Runtime events.
    lua_settop(L, 0);
    // An empty table has no 'name' string, so the Runtime dispatch sees a malformed event.
    lua_newtable(L);
    BeginLog();
    ZolvinLuaDispatchRuntimeEvent(L, 1);
    std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("[Lua::DispatchRuntimeEvent()] ERROR: Attempt to dispatch malformed event.")) << log;
    ASSERT_EQ(1, lua_gettop(L));
    // The single result that was asked for comes back as nil, in the event's place.
    EXPECT_TRUE(lua_isnil(L, 1));
}

TEST_F(ZolvinLua, DispatchConsumesTheEventAndAnswersWithTheListenersResults)
{
    Run("seen = {}; fn = function( e ) seen[#seen + 1] = e.name return 'f', 'g' end; "
        "tbl = { ping = function( self, e ) seen[#seen + 1] = tostring( self == tbl ) return 't' end }; "
        "Runtime = { dispatchEvent = function( self, e ) seen[#seen + 1] = 'runtime ' .. e.name return true end }");
    // first is the expected first result, or nullptr when no result is asked for.
    const struct { const char* listener; int nresults; const char* first; } cases[] = {
        { "fn", 0, nullptr }, { "fn", 2, "f" }, { "tbl", 1, "t" },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        lua_pushstring(L, "below");
        ZolvinLuaRef ref = PushDispatch(L, c.listener, "{ name = 'ping' }");
        ZolvinLuaDispatchEvent(L, ref, c.nresults);
        // For example, fn with 2 results leaves "below", 'f' and 'g', so the stack height is 3.
        ASSERT_EQ(1 + c.nresults, lua_gettop(L)) << c.listener;
        EXPECT_STREQ("below", lua_tostring(L, 1));
        if (c.first)
        {
            EXPECT_STREQ(c.first, lua_tostring(L, 2));
        }
        ZolvinLuaDeleteRef(L, ref);
    }
    // A null listener leaves the event where it is.
    lua_settop(L, 0);
    // The event this pushes carries the name 'ping', as the "runtime ping" entry in seen shows
    // later.
    ZolvinLuaNewEvent(L, "ping");
    ZolvinLuaDispatchEvent(L, nullptr, 0);
    EXPECT_EQ(1, lua_gettop(L));
    // Through Runtime, consumed.
    ZolvinLuaDispatchRuntimeEvent(L, 1);
    ASSERT_EQ(1, lua_gettop(L));
    EXPECT_TRUE(lua_toboolean(L, 1));
    // fn runs for the first two cases ("ping,ping"), tbl for the third ("true", because self is
    // tbl), then Runtime.
    EXPECT_EQ("ping,ping,true,runtime ping", Eval("table.concat( seen, ',' )"));

    // The deprecated dispatch: the event stays, nothing else does.
    lua_settop(L, 0);
    // A number at index 1 is not a table, so the deprecated dispatch only logs.
    lua_pushnumber(L, 1);
    BeginLog();
    ZolvinLuaRuntimeDispatchEvent(L, 1);
    std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("[ERROR] Lua::RuntimeDispatchEvent() expected the 'event' at index (1) to be a Lua table.")) << log;
    // With Runtime gone, the deprecated call has no runtime to send the event to.
    Run("Runtime = nil");
    lua_settop(L, 0);
    ZolvinLuaNewEvent(L, "ping");
    BeginLog();
    ZolvinLuaRuntimeDispatchEvent(L, -1);
    log = EndLog();
    EXPECT_NE(std::string::npos, log.find("This function is deprecated.")) << log;
    EXPECT_NE(std::string::npos, log.find("ERROR: no runtime to send event to")) << log;
    // Only the event remains, as the comment above the deprecated call states.
    EXPECT_EQ(1, lua_gettop(L));

    BeginLog();
    // A null name is logged with both parameters. The stack height stays 1, so nothing is pushed.
    ZolvinLuaNewEvent(L, nullptr);
    log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: Lua::NewEvent: missing parameter (L: ")) << log;
    EXPECT_NE(std::string::npos, log.find("eventName: (null))")) << log;
    EXPECT_EQ(1, lua_gettop(L));
}

TEST_F(ZolvinLua, ReferencesCompareByLuaEqualityAndOutliveCollections)
{
    // t and u share one metatable whose __eq always answers true, so two distinct tables compare
    // equal under Lua equality.
    Run("t = setmetatable( {}, { __eq = function() return true end } ); u = setmetatable( {}, getmetatable( t ) )");
    lua_getglobal(L, "t");
    // Making the reference leaves the value in place; the stack height stays 1.
    ZolvinLuaRef ref = ZolvinLuaNewRef(L, -1);
    EXPECT_EQ(1, lua_gettop(L));
    // These steps drop every other handle to t and then run a full collection. Only the reference
    // is left to keep t alive for the comparison.
    lua_pushnil(L);
    lua_setglobal(L, "t");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_getglobal(L, "u");
    EXPECT_EQ(1, ZolvinLuaEqualRef(L, ref, -1)); // metamethods included
    // A null reference compares unequal (0) and leaves the stack as it was. The null delete that
    // follows must be tolerated.
    EXPECT_EQ(0, ZolvinLuaEqualRef(L, nullptr, -1));
    EXPECT_EQ(1, lua_gettop(L));
    ZolvinLuaDeleteRef(L, ref);
    ZolvinLuaDeleteRef(L, nullptr);

    lua_pushnil(L);
    // Even nil can be referenced, and it compares equal to a nil on the stack.
    ZolvinLuaRef nilRef = ZolvinLuaNewRef(L, -1);
    EXPECT_EQ(1, ZolvinLuaEqualRef(L, nilRef, -1));
    ZolvinLuaDeleteRef(L, nilRef);

    lua_settop(L, 0);
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
    // Normalize maps relative indices to absolute ones. With three values, -1 becomes 3 and -3
    // becomes 1, while a positive 2 stays 2.
    EXPECT_EQ(3, ZolvinLuaNormalize(L, -1));
    EXPECT_EQ(1, ZolvinLuaNormalize(L, -3));
    EXPECT_EQ(2, ZolvinLuaNormalize(L, 2));
}

TEST_F(ZolvinLua, ProtectedCallsReportOnceAndLeaveSignalDispositionsAlone)
{
    // A host's own SIGINT handler stays in place during and after calls.
    struct sigaction mine;
    // Zeroing the struct clears sa_flags and the remaining fields before the handler is set.
    memset(&mine, 0, sizeof(mine));
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    struct sigaction saved;
    // The previous SIGINT disposition is saved so it can be restored once the check is done.
    sigaction(SIGINT, &mine, &saved);

    // disposition reports, as a light userdata, the SIGINT handler that is current while Lua runs
    // inside ZolvinLuaDoCall.
    lua_register(L, "disposition", [](lua_State* S) -> int {
        struct sigaction current;
        sigaction(SIGINT, nullptr, &current);
        lua_pushlightuserdata(S, reinterpret_cast<void*>(current.sa_handler));
        return 1;
    });
    luaL_loadstring(L, "return disposition()");
    EXPECT_EQ(0, ZolvinLuaDoCall(L, 0, 1));
    EXPECT_EQ(reinterpret_cast<void*>(mine.sa_handler), lua_touserdata(L, -1));
    lua_pop(L, 1);
    struct sigaction after;
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(mine.sa_handler, after.sa_handler);
    // The saved disposition is restored so later tests see the process as it was.
    sigaction(SIGINT, &saved, nullptr);

    const struct { const char* chunk; int status; const char* logged; } cases[] = {
        { "error( 'boom' )", LUA_ERRRUN, "ERROR: Runtime error: " },                  // the handler reports
        { "error( {} )", LUA_ERRRUN, "ERROR: Runtime error: (error object is a table value)\n" }, // described
        { "local t = {} for i = 1, 1e9 do t[i] = i end", LUA_ERRMEM, "ERROR: Out of Memory error\nnot enough memory\n" },
    };
    for (const auto& c : cases)
    {
        // A state whose allocator fails beyond a few megabytes.
        static size_t sUsed;
        sUsed = 0;
        lua_State* S = lua_newstate([](void*, void* block, size_t oldSize, size_t newSize) -> void* {
            // A newSize of 0 is Lua's request to free the block, and the counter gives back
            // oldSize.
            if (0 == newSize)
            {
                sUsed -= oldSize;
                free(block);
                return nullptr;
            }
            // Any growth past 8u << 20 = 8,388,608 bytes in total is refused. A null return makes
            // Lua raise a memory error, which the 1e9-element loop is expected to hit.
            if (sUsed - oldSize + newSize > (8u << 20))
            {
                return nullptr;
            }
            void* result = realloc(block, newSize);
            if (result)
            {
                // The counter moves only when realloc succeeded, so a failed growth leaves it
                // unchanged.
                sUsed = sUsed - oldSize + newSize;
            }
            return result;
        }, nullptr);
        luaL_openlibs(S);
        // "below" sits under the chunk and must be all that is left after the call, whatever its
        // status.
        lua_pushstring(S, "below");
        luaL_loadstring(S, c.chunk);
        BeginLog();
        const int status = ZolvinLuaDoCall(S, 0, 0);
        const std::string log = EndLog();
        EXPECT_EQ(c.status, status) << c.chunk;
        if (*c.logged)
        {
            EXPECT_NE(std::string::npos, log.find(c.logged)) << c.chunk << "\n" << log;
        }
        else
        {
            EXPECT_EQ("", log) << c.chunk;
        }
        EXPECT_EQ(1, lua_gettop(S)) << c.chunk; // no function, argument or error value left
        // Closing the state frees its blocks through the same allocator before the next case
        // resets sUsed.
        lua_close(S);
    }
}

TEST_F(ZolvinLua, ACustomErrorHandlerHearsEveryErrorAfterTheEnginesReport)
{
    // The handler takes the alert's place only: the engine's own report
    // stays, once, and the handler gets the error as its argument 1.
    static std::string sHeard;
    sHeard.clear();
    // The handler is set with no state argument. It receives the error as argument 1, records it
    // and answers false.
    ZolvinLuaSetErrorHandler([](lua_State* S) -> int {
        sHeard += lua_tostring(S, 1);
        lua_pushboolean(S, 0);
        return 1;
    });
    EXPECT_NE(nullptr, ZolvinLuaGetErrorHandler());
    // error with level 0 adds no position, so the message is exactly "raw".
    Run("function fails() error( 'raw', 0 ) end");
    lua_settop(L, 0);
    lua_getglobal(L, "fails");
    BeginLog();
    EXPECT_EQ(LUA_ERRRUN, ZolvinLuaDoCall(L, 0, 0));
    std::string log = EndLog();
    // Exactly one engine report is expected, alongside the handler's own copy in sHeard.
    EXPECT_EQ(1u, Kel::Test::Count(log, "ERROR: Runtime error: raw")) << log;
    EXPECT_EQ("raw", sHeard);
    EXPECT_EQ(0, lua_gettop(L));
    // The handler is reset to null so later tests run without it.
    ZolvinLuaSetErrorHandler(nullptr);
    EXPECT_EQ(nullptr, ZolvinLuaGetErrorHandler());
}

TEST_F(ZolvinLua, ChunksModulesAndFilesRunWithTheirDocumentedStacks)
{
    // DoBuffer: the loader's chunk with the pusher's arguments.
    Run("got = nil");
    lua_settop(L, 0);
    // The first lambda loads the chunk, and the second pushes its arguments and returns their
    // count. The chunk joins "a" and "b" into "a+b", and the call leaves nothing on the stack.
    EXPECT_EQ(0, ZolvinLuaDoBuffer(L,
        [](lua_State* S) { return luaL_loadstring(S, "got = table.concat( { ... }, '+' )"); },
        [](lua_State* S) { lua_pushstring(S, "a"); lua_pushstring(S, "b"); return 2; }));
    EXPECT_EQ("a+b", Eval("got"));
    EXPECT_EQ(0, lua_gettop(L));
    // A chunk that does not load: its status, and its message left.
    EXPECT_EQ(LUA_ERRSYNTAX, ZolvinLuaDoBuffer(L, [](lua_State* S) { return luaL_loadstring(S, "x = = 1"); }, nullptr));
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);

    BeginLog();
    // A missing file yields a nonzero status with a "Generic error" report, and none of the one
    // result asked for is left.
    EXPECT_NE(0, ZolvinLuaDoFile(L, "/nonexistent/file.lua", 0, 1));
    std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: Generic error\ncannot open /nonexistent/file.lua")) << log;
    EXPECT_EQ(0, lua_gettop(L));

    lua_pushstring(L, "below");
    BeginLog();
    // An unknown module answers 0 and pushes nothing. Its log output is captured and discarded.
    EXPECT_EQ(0, ZolvinLuaPushModule(L, "no.such.module"));
    EndLog();
    EXPECT_EQ(0, ZolvinLuaPushModule(L, nullptr));
    EXPECT_EQ(1, lua_gettop(L));
    // An already loaded library pushes its table on top of "below", making the stack height 2.
    EXPECT_EQ(1, ZolvinLuaPushModule(L, "string"));
    EXPECT_TRUE(lua_istable(L, -1));

    // Loaders in package.preload, each with its own copies of the upvalues.
    lua_settop(L, 0);
    // "x" and 7 become the upvalues of each registered loader. The count 2 takes both off the
    // stack, which is why the height is then 0.
    lua_pushstring(L, "x");
    lua_pushinteger(L, 7);
    const ZolvinLuaFunction loaders[] = {
        { "mod.a", [](lua_State* S) -> int { lua_pushfstring(S, "%s%d", lua_tostring(S, lua_upvalueindex(1)), int(lua_tointeger(S, lua_upvalueindex(2)))); return 1; } },
        { "mod.b", [](lua_State* S) -> int { lua_pushvalue(S, lua_upvalueindex(2)); return 1; } },
        { "mod.c", nullptr }, // ends the list
        { "mod.d", [](lua_State*) -> int { return 0; } },
    };
    ZolvinLuaRegisterModuleLoaders(L, loaders, 2);
    EXPECT_EQ(0, lua_gettop(L));
    // mod.a formats upvalue 1 and upvalue 2 into "x7", and mod.b returns upvalue 2. Because
    // mod.c's null function ends the list, neither mod.c nor mod.d is registered.
    EXPECT_EQ("x7 7 nil nil", Eval("require( 'mod.a' ) .. ' ' .. require( 'mod.b' ) .. ' ' .. "
                                   "tostring( package.preload['mod.c'] ) .. ' ' .. tostring( package.preload['mod.d'] )"));

    // An opener through ZolvinLuaOpenModule gets the values on the stack.
    ZolvinLuaRegisterModuleLoader(L, "mod.open", [](lua_State* S) -> int {
        // The loaded chunk receives the values the loader was called with; require's module name
        // gives "opened mod.open".
        return ZolvinLuaOpenModule(S, [](lua_State* T) -> int {
            luaL_loadstring(T, "return 'opened ' .. ...");
            return 1;
        });
    }, 0);
    EXPECT_EQ("opened mod.open", Eval("require( 'mod.open' )"));

    // A package loader at a position and at the end.
    ZolvinLuaInsertPackageLoader(L, [](lua_State* S) -> int { lua_pushliteral(S, "\n\tfirst"); return 1; }, 1);
    ZolvinLuaInsertPackageLoader(L, [](lua_State* S) -> int { lua_pushliteral(S, "\n\tlast"); return 1; }, 0);
    // Lua 5.1's four standard loaders plus the two inserted loaders make 6.
    EXPECT_EQ("6", Eval("#package.loaders"));
    const std::string message = Eval("select( 2, pcall( require, 'nowhere' ) )");
    // "first" must come before the preload loader's "no field" line.
    EXPECT_EQ(0u, message.find("module 'nowhere' not found:\n\tfirst\n\tno field")) << message;
    // "\n\tlast" is 6 characters long, so it must end the message.
    EXPECT_EQ(message.size() - 6, message.rfind("\n\tlast")) << message;
}

TEST_F(ZolvinLua, PointerBoxesCheckTheirMetatableAlsoOutsideProtectedCalls)
{
    // The counter is static so the captureless finalizer can reach it.
    static int sFinalized = 0;
    ZolvinLuaInitializeGCMetatable(L, "test.box", [](lua_State*) -> int { ++sFinalized; return 0; });
    const ZolvinLuaFunction functions[] = { { "__tostring", [](lua_State* S) -> int { lua_pushliteral(S, "a box"); return 1; } }, { nullptr, nullptr } };
    // This fills the same "test.box" table with __tostring and pushes it, so the stack height is
    // 1.
    ZolvinLuaNewMetatable(L, "test.box", functions);
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);

    int value = 5;
    ZolvinLuaPushUserdata(L, &value, "test.box");
    // A box is made even when the metatable name is unknown, and its pointer still reads back.
    ZolvinLuaPushUserdata(L, &value, "no.such.metatable");
    lua_newuserdata(L, 1); // too small to hold a pointer
    lua_pushliteral(L, "text");
    // ToUserdata does not check the metatable: index 2 gives &value too. The 1-byte userdata and
    // the string give null.
    EXPECT_EQ(&value, ZolvinLuaToUserdata(L, 1));
    EXPECT_EQ(&value, ZolvinLuaToUserdata(L, 2));
    EXPECT_EQ(nullptr, ZolvinLuaToUserdata(L, 3));
    EXPECT_EQ(nullptr, ZolvinLuaToUserdata(L, 4));
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    EXPECT_STREQ("a box", lua_tostring(L, -1)); // both metatable calls filled one table
    lua_pop(L, 1);
    EXPECT_EQ(&value, ZolvinLuaCheckUserdata(L, 1, "test.box"));

    // Outside a protected call a mismatch is reported, not raised.
    BeginLog();
    // Box 2 lacks the test.box metatable. Outside a protected call this yields null and a log
    // line, and the stack keeps its 4 values.
    EXPECT_EQ(nullptr, ZolvinLuaCheckUserdata(L, 2, "test.box"));
    std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("bad argument #2 (test.box expected, got userdata)")) << log;
    EXPECT_EQ(4, lua_gettop(L));

    // Inside one, Lua's argument error.
    lua_pushvalue(L, 4);
    lua_setglobal(L, "notABox");
    EXPECT_EQ(LUA_ERRRUN, Protected([](lua_State* S) {
        lua_getglobal(S, "notABox");
        ZolvinLuaCheckUserdata(S, 1, "test.box");
    }));
    // The name is '?' because the C function running the check has no name.
    EXPECT_NE(std::string::npos, lastError.find("bad argument #1 to '?' (test.box expected, got string)")) << lastError;

    lua_settop(L, 0);
    // Only box 1 carries the test.box metatable with the finalizer, so a full collection counts
    // exactly 1.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(1, sFinalized);

    // The host context: a light userdata or a box.
    EXPECT_EQ(nullptr, ZolvinLuaGetContext(L));
    // A null context stays null.
    ZolvinLuaInitializeContext(L, nullptr, nullptr);
    EXPECT_EQ(nullptr, ZolvinLuaGetContext(L));
    ZolvinLuaInitializeContext(L, &value, nullptr);
    EXPECT_EQ(&value, ZolvinLuaGetContext(L));
    int other = 0;
    // With a metatable name the context is stored as a box, yet the same pointer comes back.
    ZolvinLuaInitializeContext(L, &other, "test.box");
    EXPECT_EQ(&other, ZolvinLuaGetContext(L));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(ZolvinLua, LogLinesCarryThePrefixAndTheCallersPosition)
{
    // warn logs through each helper. The position shown is the Lua line that called it.
    lua_register(L, "warn", [](lua_State* S) -> int {
        ZolvinLuaWarning(S, "%s %d\n", "count", 3);
        ZolvinLuaError(S, "no newline added");
        // The first argument is a prefix printed literally, and the second is the format for the
        // remaining arguments.
        ZolvinLuaLogPrefix(S, "%s%d ", "plain %d\n", 4);
        ZolvinLuaLog(S, "bare\n");
        return 0;
    });
    ASSERT_EQ(0, luaL_loadbuffer(L, "\n\nwarn()", 8, "=game"));
    BeginLog();
    lua_call(L, 0, 0);
    // With no state there is no position, only the text.
    ZolvinLuaLog(nullptr, "no state\n");
    ZolvinLog("%s\n", "engine line");
    const std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("WARNING: game:3: count 3\n")) << log;
    EXPECT_NE(std::string::npos, log.find("ERROR: game:3: no newline added")) << log;
    EXPECT_NE(std::string::npos, log.find("%s%d game:3: plain 4\n")) << log; // a prefix is never a format
    EXPECT_NE(std::string::npos, log.find("game:3: bare\n")) << log;
    EXPECT_NE(std::string::npos, log.find("no state\n")) << log;
    EXPECT_NE(std::string::npos, log.find("engine line\n")) << log;
}

TEST_F(ZolvinLua, PropertiesRenderAsJSONEntries)
{
    // position is the offset in buffer where writing starts. The capacity passed shrinks by the
    // same amount, and the "abc" in front must survive.
    const struct { const char* value; int position; const char* expected; } cases[] = {
        { "12", 0, "\"k\": 12" },
        { "'12'", 0, "\"k\": 12" },            // a numeric string is a number
        { "1.5", 0, "\"k\": 1.5" },
        { "true", 0, "\"k\": \"true\"" },
        { "'say \"hi\" \\\\ there'", 0, "\"k\": \"say \\\"hi\\\" \\\\ there\"" },
        { "nil", 0, "\"k\": \"nil\"" },
        { "{}", 0, "" },
        { "{ x = 1, y = {} }", 0, "\"k\": { \"x\": 1 }" },
        { "{ x = 1 }", 3, "" },                // tables only at the start
        { "print", 0, "" },
        { "coroutine.create( function() end )", 0, "" },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        luaL_loadstring(L, (std::string("return ") + c.value).c_str());
        lua_call(L, 0, 1);
        char buffer[256] = "abc";
        // For example, "{ x = 1 }" at position 3 gets buffer + 3 with 253 bytes, but a table is
        // rendered only at the start, so it writes nothing.
        const int n = ZolvinLuaPropertyToJSON(L, -1, "k", buffer, sizeof(buffer) - c.position, c.position);
        if (n > 0)
        {
            EXPECT_EQ(c.expected, std::string(buffer + c.position)) << c.value;
        }
        else if (0 == strcmp(c.value, "{}"))
        {
            EXPECT_STREQ("", buffer); // an empty table empties the buffer
        }
        // The returned length equals strlen(expected), so the cases that are not rendered
        // (functions, threads, a table past the start) must return 0.
        EXPECT_EQ(static_cast<int>(strlen(c.expected)), n) << c.value;
        // The value is read but not popped.
        EXPECT_EQ(1, lua_gettop(L)) << c.value;
    }

    // A table's entries, in traversal order, joined by ", ".
    lua_settop(L, 0);
    // The function-valued entry f must be skipped without leaving an empty ", ," separator behind.
    luaL_loadstring(L, "return { a = 'x', [1] = true, [true] = 1, f = print }");
    lua_call(L, 0, 1);
    char buffer[256];
    const int n = ZolvinLuaPropertyToJSON(L, 1, "t", buffer, sizeof(buffer), 0);
    const std::string text(buffer);
    EXPECT_EQ(static_cast<int>(text.size()), n);
    EXPECT_EQ(0u, text.find("\"t\": { ")) << text;
    EXPECT_NE(std::string::npos, text.find("\"a\": \"x\"")) << text;
    EXPECT_NE(std::string::npos, text.find("\"1\": \"true\"")) << text;
    EXPECT_EQ(std::string::npos, text.find("\"f\"")) << text;
    EXPECT_EQ(text.size() - 2, text.rfind(" }")) << text;
    EXPECT_EQ(std::string::npos, text.find(", ,")) << text;

    // 20,000 quotes: the escaped copy stops where 10,240 bytes are full.
    lua_settop(L, 0);
    // Each of the 20,000 quotes escapes to two bytes, far more than the limit allows.
    lua_pushstring(L, std::string(20000, '"').c_str());
    std::string big(30000, '\0');
    // The 30,000-byte buffer is large enough that the cut comes from the 10,240-byte limit and not
    // from the buffer.
    const int m = ZolvinLuaPropertyToJSON(L, 1, "q", &big[0], big.size(), 0);
    EXPECT_EQ(7 + 10238, m); // "q": "" around 5,119 escaped quotes
    // The text is terminated right at the returned length.
    EXPECT_EQ(static_cast<size_t>(m), strlen(big.c_str()));
    // A small buffer is never overrun.
    char tiny[8];
    memset(tiny, 'x', sizeof(tiny));
    // With 8 bytes, 7 characters fit plus the terminator at tiny[7], and 7 is returned.
    EXPECT_EQ(7, ZolvinLuaPropertyToJSON(L, 1, "q", tiny, sizeof(tiny), 0));
    EXPECT_EQ('\0', tiny[7]);
}
