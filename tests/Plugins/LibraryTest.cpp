// Libraries and providers made through the plugin interface on a plain Lua
// state: ZolvinLibraryNew and its factory form, extensions, provider
// classes, calls by library name, and Zolvin::LuaLibrary subclasses.
#include "PluginTestSupport.h"
#include "ZolvinLuaLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;

namespace {

// Each test gets the fixture's Lua state L together with its Eval, Run and log capture helpers.
class ZolvinLibrary : public PluginLuaTest {};

// Multiplies the argument by the int that upvalue 1 points at, or by 2 without one: with sFactor
// at 3, triple(3) gives 9.
int Twice(lua_State* L)
{
    const int* factor = static_cast<const int*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushinteger(L, luaL_checkinteger(L, 1) * (factor ? *factor : 2));
    return 1;
}

} // namespace

TEST_F(ZolvinLibrary, NewMakesALibraryInstanceAndLogsMissingNames)
{
    // Static so the pointer handed over as the functions' upvalue stays valid for as long as the
    // library can be called.
    static int sFactor = 3;
    // The list ends at the null-named entry, and "hole", which has no function, leaves one.hole
    // nil.
    const ZolvinLuaFunction functions[] = { { "triple", Twice }, { "hole", nullptr }, { nullptr, nullptr } };
    // A value pushed below the call checks that the library is pushed on top and the value under
    // it is left alone.
    lua_pushstring(L, "below");
    EXPECT_EQ(1, ZolvinLibraryNew(L, "plugin.one", "com.example", 2, 5, functions, &sFactor));
    ASSERT_EQ(2, lua_gettop(L));
    lua_setglobal(L, "one");
    EXPECT_EQ("plugin.one com.example 2 5 9 nil", Eval("one.name .. ' ' .. one.publisherId .. ' ' .. one.version .. ' ' "
                                                       ".. one.revision .. ' ' .. one.triple( 3 ) .. ' ' .. tostring( one.hole )"));
    EXPECT_EQ("true false", Eval("tostring( one:instanceOf( require 'ZolvinLibrary' ) ) .. ' ' .. "
                                 "tostring( one:instanceOf( require 'ZolvinProvider' ) )"));
    EXPECT_EQ("plugin.one", Eval("one.class.name"));

    BeginLog();
    // Missing name and publisherId are logged as errors, yet a library is still pushed, with a
    // name beginning "anonymous" and the class's default publisher id.
    EXPECT_EQ(1, ZolvinLibraryNew(L, nullptr, nullptr, 1, 1, nullptr, nullptr));
    const std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: ZolvinLibraryNew must have a 'name' parameter.")) << log;
    EXPECT_NE(std::string::npos, log.find("ERROR: ZolvinLibraryNew must have a 'publisherId' parameter.")) << log;
    lua_setglobal(L, "anonymous");
    // find returning 0 means the name starts with "anonymous".
    EXPECT_EQ(0u, Eval("anonymous.name").find("anonymous")) << Eval("anonymous.name");
    EXPECT_EQ("anonymous", Eval("anonymous.publisherId")); // the class default
    EXPECT_EQ(1, lua_gettop(L));
}

TEST_F(ZolvinLibrary, FactoriesMustMakeALibraryInstance)
{
    static int sFactor = 10;
    const ZolvinLuaFunction functions[] = { { "times", Twice }, { nullptr, nullptr } };
    // Only a factory that returns a library instance is accepted; a null factory, no result, a
    // plain table or a number each yield 0 and leave the stack as it was.
    const struct { lua_CFunction factory; int result; } cases[] = {
        { nullptr, 0 },
        { [](lua_State*) -> int { return 0; }, 0 },
        { [](lua_State* S) -> int { lua_newtable(S); return 1; }, 0 },                 // a plain table
        { [](lua_State* S) -> int { lua_pushinteger(S, 1); return 1; }, 0 },
        { [](lua_State* S) -> int {
              luaL_loadstring(S, "return require( 'ZolvinLibrary' ):new{ name = 'made' }");
              lua_call(S, 0, 1);
              return 1;
          }, 1 },
    };
    for (const auto& c : cases)
    {
        lua_settop(L, 0);
        lua_pushstring(L, "below");
        EXPECT_EQ(c.result, ZolvinLibraryNewWithFactory(L, c.factory, functions, &sFactor));
        // An accepted factory leaves exactly one library above "below"; a refused one leaves
        // nothing.
        ASSERT_EQ(1 + c.result, lua_gettop(L));
        EXPECT_STREQ("below", lua_tostring(L, 1));
    }
    lua_setglobal(L, "made");
    // The name comes from the factory's table, and times(5) uses the factor 10 to give 50.
    EXPECT_EQ("made 50", Eval("made.name .. ' ' .. made.times( 5 )"));

    // An extension answers what the library does not hold; only functions
    // on library instances are taken, and the function is always popped.
    lua_getglobal(L, "made");
    // The extension receives the missing key at index 2 and answers "ext:" followed by the key,
    // while keys the table does hold, such as name, bypass it.
    lua_pushcfunction(L, [](lua_State* S) -> int { lua_pushfstring(S, "ext:%s", lua_tostring(S, 2)); return 1; });
    ZolvinLibrarySetExtension(L, -2);
    // The stack now holds "below" and made, so the function was popped.
    EXPECT_EQ(1, lua_gettop(L) - 1);
    EXPECT_EQ("ext:color made", Eval("made.color .. ' ' .. made.name"));
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State*) -> int { return 0; });
    ZolvinLibrarySetExtension(L, -2);
    // A plain table is refused, but its function is still popped, leaving "below", made and the
    // table.
    EXPECT_EQ(3, lua_gettop(L));
}

TEST_F(ZolvinLibrary, ProviderClassesAndInstances)
{
    BeginLog();
    // With no base provider module the call returns 0, logs the error and pushes nothing.
    EXPECT_EQ(0, ZolvinLibraryProviderNew(L, "nothing", "p", "com.example"));
    std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: Could not create a new provider {name=p, publisherId=com.example} "
                                          "for library (nothing). The base provider module does not exist.")) << log;
    EXPECT_EQ(0, lua_gettop(L));

    // Defining pushes nothing and registers a module named "ZolvinProvider.plugin.thing" whose
    // super is ZolvinProvider.
    ZolvinLibraryProviderDefine(L, "plugin.thing");
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ("ZolvinProvider.plugin.thing true", Eval("require( 'ZolvinProvider.plugin.thing' ).name .. ' ' .. "
        "tostring( require( 'ZolvinProvider.plugin.thing' ).super == require 'ZolvinProvider' )"));
    EXPECT_EQ(1, ZolvinLibraryProviderNew(L, "plugin.thing", "fancy", "com.example"));
    lua_setglobal(L, "provider");
    EXPECT_EQ("true false", Eval("tostring( provider:instanceOf( require 'ZolvinProvider' ) ) .. ' ' .. "
                                 "tostring( provider:isClass() )"));

    // A provider-based library whose base provider cannot load: the
    // constructor raises the provider error (on a device, which this is).
    BeginLog();
    // The log is captured only so the provider error does not reach the test output; pcall turns
    // the raised error into ok and message.
    Run("ok, message = pcall( function() return require( 'ZolvinLibrary' ):new{ name = 'lonely', usesProviders = true } end )");
    EndLog();
    EXPECT_EQ("false", Eval("ok"));
    EXPECT_NE(std::string::npos, Eval("message").find("ERROR: Could not load provider (nil) due to the following reason: "
                                                      "module 'ZolvinProvider.lonely' not found:")) << Eval("message");
}

TEST_F(ZolvinLibrary, CallsByLibraryNameLeaveExactlyTheirResults)
{
    // Preloading makes lib.calls available to require: join stringifies and comma-joins any
    // arguments, method prefixes its argument with self.tag, and fails always raises.
    Run("package.preload['lib.calls'] = function() return { "
        "  join = function( ... ) local t = {} for i = 1, select( '#', ... ) do t[i] = tostring( ( select( i, ... ) ) ) end return table.concat( t, ',' ) end, "
        "  method = function( self, a ) return self.tag .. a end, tag = 'T', "
        "  fails = function() error( 'no' ) end } end");
    // Indices 1 and 2 stay fixed for every case, so whatever a call leaves begins at index 3.
    lua_pushstring(L, "below"); // index 1
    lua_pushstring(L, "value at 1");
    // What is left: the results, or, when nothing was called, what was
    // fetched (the library, the missing function's nil).
    struct Case { const char* what; int expected; int left; const char* top; };
    // As the expected results show, a successful call leaves its one result; a missing method
    // leaves the library table, a missing function its nil, a missing library nothing, and the
    // failing call returns 2 with nil at index 3.
    const Case cases[] = {
        { "function sdbf", 1, 1, "x,7,true,1.5" },
        { "function pl", 1, 1, "value at 1,userdata: 0x1" },
        { "method", 1, 1, "Tm" },
        { "missing method", 0, 1, "table" },
        { "missing function", 0, 1, "nil" },
        { "missing library", 0, 0, nullptr },
        { "failing", 2, 2, "nil" },
    };
    for (const Case& c : cases)
    {
        // Trimming back to the two fixed values before each case keeps what one case leaves from
        // counting in the next.
        lua_settop(L, 2);
        const std::string what = c.what;
        int n = -1;
        BeginLog();
        if ("function sdbf" == what)
            n = ZolvinLibraryCallFunction(L, "lib.calls", "join", "sdbf>s", "x", 7, 1, 1.5);
        else if ("function pl" == what)
            n = ZolvinLibraryCallFunction(L, "lib.calls", "join", "tl>s", 2, reinterpret_cast<void*>(1));
        else if ("method" == what)
            n = ZolvinLibraryCallMethod(L, "lib.calls", "method", "s>s", "m");
        else if ("missing method" == what)
            n = ZolvinLibraryCallMethod(L, "lib.calls", "nope", "s>s", "m");
        else if ("missing function" == what)
            n = ZolvinLibraryCallFunction(L, "lib.calls", "nope", "s>s", "m");
        else if ("missing library" == what)
            n = ZolvinLibraryCallFunction(L, "no.such.lib", "join", "s>s", "m");
        else if ("failing" == what)
            n = ZolvinLibraryCallFunction(L, "lib.calls", "fails", ">ss");
        const std::string log = EndLog();
        EXPECT_EQ(c.expected, n) << what;
        EXPECT_EQ(2 + c.left, lua_gettop(L)) << what;
        EXPECT_STREQ("below", lua_tostring(L, 1)) << what;
        // When a call ran, index 3 is passed through Lua's own tostring, so a nil result reads
        // "nil" and light userdata reads as its address.
        if (c.top && c.expected > 0)
        {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, 3);
            lua_call(L, 1, 1);
            EXPECT_STREQ(c.top, lua_tostring(L, -1)) << what;
            lua_pop(L, 1);
        }
        else if (c.top)
        {
            // When nothing was called, only the type of what was fetched is checked.
            EXPECT_STREQ(c.top, luaL_typename(L, 3)) << what;
        }
        if ("missing method" == what)
        {
            EXPECT_NE(std::string::npos, log.find("Could not call object method (nope): No method with that name exists in table at top of stack.")) << log;
        }
        if ("missing function" == what)
        {
            EXPECT_NE(std::string::npos, log.find("Function expected at top of stack.")) << log;
        }
    }

    lua_settop(L, 0);
    // Pushing a property always adds one value: the tag "T", nil for a null property name, and nil
    // for a library that cannot be required, whose error is kept out of the output.
    ZolvinLibraryPushProperty(L, "lib.calls", "tag");
    ZolvinLibraryPushProperty(L, "lib.calls", nullptr);
    BeginLog();
    ZolvinLibraryPushProperty(L, "no.such.lib", "tag");
    EndLog();
    ASSERT_EQ(3, lua_gettop(L));
    EXPECT_STREQ("T", lua_tostring(L, 1));
    EXPECT_TRUE(lua_isnil(L, 2) && lua_isnil(L, 3));
}

TEST_F(ZolvinLibrary, EventKeysAndVersion)
{
    // Each getter must return exactly the listed text.
    const struct { const char* (*get)(); const char* text; } keys[] = {
        { ZolvinEventNameKey, "name" }, { ZolvinEventProviderKey, "provider" }, { ZolvinEventPhaseKey, "phase" },
        { ZolvinEventTypeKey, "type" }, { ZolvinEventResponseKey, "response" }, { ZolvinEventIsErrorKey, "isError" },
        { ZolvinEventErrorCodeKey, "errorCode" }, { ZolvinEventDataKey, "data" },
        { ZolvinEventAdsRequestName, "adsRequest" }, { ZolvinEventGameNetworkName, "gameNetwork" },
        { ZolvinEventPopupName, "popup" }, { ZolvinVersionBuildString, "2025.3722" },
        { ZolvinLibraryClassName, "ZolvinLibrary" },
    };
    for (const auto& k : keys)
    {
        EXPECT_STREQ(k.text, k.get());
    }
}

// ----------------------------------------------------------------------------
// Zolvin::LuaLibrary

namespace {

// Counts the destructors of both library classes, so the test can tell how many libraries the
// state deleted.
int sDeleted = 0;

class NamedLibrary : public Zolvin::LuaLibrary
{
public:
    explicit NamedLibrary(const char* name, bool accept = true) : fName(name), fAccept(accept) {}
    ~NamedLibrary() override { ++sDeleted; }
    // Keeps the context the state passes in, and refuses to open when constructed with accept
    // false.
    bool Initialize(lua_State*, void* context) override { fContext = context; return fAccept; }
    const char* GetName() const override { return fName; }
    const luaL_Reg* GetFunctions() const override
    {
        static const luaL_Reg kFunctions[] = {
            { "whoami", [](lua_State* L) -> int { lua_pushstring(L, GetLibrary(L)->GetName()); return 1; } },
            { nullptr, nullptr }
        };
        return kFunctions;
    }
    // Answers keys the library table does not hold, with the key at index 2, so a.color gives
    // "value of color".
    int ValueForKey(lua_State* L) override
    {
        lua_pushfstring(L, "value of %s", lua_tostring(L, 2));
        return 1;
    }
    void* fContext = nullptr;

private:
    const char* fName;
    bool fAccept;
};

// Builds its table through a factory that marks it as provider-based with a
// false value.
class FactoryLibrary : public Zolvin::LuaLibrary
{
public:
    ~FactoryLibrary() override { ++sDeleted; }
    lua_CFunction GetFactory() const override
    {
        return [](lua_State* L) -> int {
            luaL_loadstring(L, "return require( 'ZolvinLibrary' ):new{ name = 'factory.made', publisherId = 'com.example', "
                               "version = 4, revision = 9, usesProviders = false }");
            lua_call(L, 0, 1);
            return 1;
        };
    }
    // Never consulted, since a factory library counts as provider-based and gets no property
    // extension; f.anything is therefore nil.
    int ValueForKey(lua_State* L) override
    {
        lua_pushliteral(L, "should not be asked");
        return 1;
    }
};

} // namespace

TEST_F(ZolvinLibrary, LuaLibrariesLiveUntilTheStateClosesAndAreDeletedOnce)
{
    sDeleted = 0;
    int context = 0;
    // The context given here is the one each library's Initialize receives.
    ZolvinLuaInitializeContext(L, &context, nullptr);

    // Both libraries are on the heap because once OpenWrapper succeeds the state deletes them when
    // it closes.
    NamedLibrary* a = new NamedLibrary("same.name");
    NamedLibrary* b = new NamedLibrary("same.name"); // a second library of one name must not free the first
    EXPECT_EQ(1, a->OpenWrapper(L));
    lua_setglobal(L, "a");
    EXPECT_EQ(1, b->OpenWrapper(L));
    lua_setglobal(L, "b");
    EXPECT_EQ(&context, a->fContext);
    // A full collection while the globals still reference a and b must delete neither.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, sDeleted);
    EXPECT_EQ("same.name value of color", Eval("a.whoami() .. ' ' .. a.color"));
    EXPECT_EQ("same.name", Eval("b.whoami()"));

    // Refused by Initialize: nothing for `require`, the library stays ours.
    NamedLibrary refused("refused", false);
    EXPECT_EQ(0, refused.OpenWrapper(L));
    EXPECT_EQ(0, lua_gettop(L));

    // The factory path takes its metadata from the table; a false
    // usesProviders still counts as provider-based, so no property extension.
    FactoryLibrary* f = new FactoryLibrary();
    EXPECT_EQ(1, f->OpenWrapper(L));
    lua_setglobal(L, "f");
    EXPECT_STREQ("factory.made", f->GetName());
    EXPECT_STREQ("com.example", f->GetPublisherId());
    EXPECT_EQ(4, f->GetVersion());
    EXPECT_EQ(9, f->GetRevision());
    EXPECT_EQ("nil", Eval("f.anything"));

    // Without a name: the table is built with the error logged, and the
    // default publisher id.
    NamedLibrary* unnamed = new NamedLibrary(nullptr);
    // The default publisher id is already in place before the library is opened.
    EXPECT_STREQ("com.zolvinworks", unnamed->GetPublisherId());
    BeginLog();
    EXPECT_EQ(1, unnamed->OpenWrapper(L));
    const std::string log = EndLog();
    EXPECT_NE(std::string::npos, log.find("ERROR: ZolvinLibraryNew must have a 'name' parameter.")) << log;
    // The unnamed library's table is popped, but the state still owns the library and deletes it
    // at close.
    lua_pop(L, 1);

    lua_close(L);
    // L is pointed at a fresh state after the close, so the fixture still holds a live state.
    L = ZolvinLuaNew(1);
    // Exactly four deletions, one each for a, b, f and unnamed, show that sharing a name freed
    // nothing twice.
    EXPECT_EQ(4, sDeleted);
}
