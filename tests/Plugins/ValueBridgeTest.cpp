// The value bridge as a plugin uses it: Lua values to plugin values and
// back on a plain Lua state (round trips, strings, cycles and depth, the
// dictionary's index rules), the value model's own rules, and an image
// value pushed as a display object and drawn by a real game.
#include "PluginTestSupport.h"

#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace KelTest;

namespace {

// Fixture on a plain Lua state from PluginLuaTest, which supplies L, Run and Eval. It registers
// roundTrip and dictionary as C functions and defines the Lua helper show, which every test here
// compares against.
class ValueBridge : public PluginLuaTest
{
protected:
    ValueBridge()
    {
        // roundTrip(v): Lua -> value -> Lua; answers the push's result and
        // what was pushed. dictionary(...): ZolvinLuaCreateDictionary at the
        // index given by the first argument.
        lua_register(L, "roundTrip", [](lua_State* S) -> int {
            // Trimming or padding the stack to one slot makes the converted value always index 1,
            // so a successful push lands at index 2.
            lua_settop(S, 1);
            ZolvinValue v = ZolvinLuaToValue(S, 1);
            const int pushed = ZolvinLuaPushValue(S, v);
            // The value is released right after the push attempt, whether or not the push
            // succeeded.
            ZolvinValueRelease(v);
            lua_pushboolean(S, pushed);
            // Moves the flag below the pushed value. A success leaves [arg, true, value] and
            // returns 2 results. A failure leaves [arg, false] and returns 1, so the Lua caller's
            // second result is nil.
            lua_insert(S, 2);
            return lua_gettop(S) - 1;
        });
        lua_register(L, "dictionary", [](lua_State* S) -> int {
            // The index comes from argument 1, so in dictionary( 2, t ) the table sits at absolute
            // index 2.
            ZolvinValue v = ZolvinLuaCreateDictionary(S, (int)lua_tointeger(S, 1));
            const bool made = nullptr != v;
            const int pushed = ZolvinLuaPushValue(S, v);
            ZolvinValueRelease(v);
            // Either the pushed table or the flag is on top, which is why the function always
            // returns 1; for every refused index, show prints boolean:false.
            if (!pushed)
            {
                lua_pushboolean(S, made);
            }
            return 1;
        });
        // Keys are sorted by their text so the output does not depend on pairs order. Every key
        // and value carries its type, so number 1 and string '1' stay apart.
        Run(R"(
            -- A canonical text of a value: tables by sorted keys, keys with their types.
            function show( v )
                if type( v ) ~= "table" then return type( v ) .. ":" .. tostring( v ) end
                local keys = {}
                for k in pairs( v ) do keys[#keys + 1] = k end
                table.sort( keys, function( a, b ) return tostring( a ) < tostring( b ) end )
                local parts = {}
                for _, k in ipairs( keys ) do parts[#parts + 1] = show( k ) .. "=" .. show( v[k] ) end
                return "{" .. table.concat( parts, "," ) .. "}"
            end
        )");
    }
};

} // namespace

TEST_F(ValueBridge, LuaValuesRoundTripWithTheirKindsAndKeys)
{
    // 'cut\\0here' coming back as string:cut shows that the converted string ends at the embedded
    // zero byte.
    const struct { const char* lua; const char* expected; } cases[] = {
        { "true", "true boolean:true" },
        { "false", "true boolean:false" },
        { "1", "true number:1" },
        { "-2.5", "true number:-2.5" },
        { "'text'", "true string:text" },
        { "'cut\\0here'", "true string:cut" },
        { "''", "true string:" },
        // Array-like tables keep number keys: {10, 20} comes back whole.
        { "{ 10, 20 }", "true {number:1=number:10,number:2=number:20}" },
        { "{ [1] = 'n', ['1'] = 's' }", "true {number:1=string:n,string:1=string:s}" },
        { "{ a = { b = { c = true } }, 3 }", "true {number:1=number:3,string:a={string:b={string:c=boolean:true}}}" },
        // Entries whose key or value has no counterpart are left out.
        { "{ f = print, [print] = 1, ok = 1 }", "true {string:ok=number:1}" },
        { "nil", "false nil" },
        { "print", "false nil" },
        { "coroutine.create( function() end )", "false nil" },
    };
    for (const auto& c : cases)
    {
        // A nil v is shown as 'nil' instead of passing it to show, which would print nil:nil.
        EXPECT_EQ(c.expected, Eval("(function() local ok, v = roundTrip( " + std::string(c.lua) +
                                   " ) return tostring( ok ) .. ' ' .. (v == nil and 'nil' or show( v )) end)()"))
            << c.lua;
    }
}

TEST_F(ValueBridge, StringsKeepValidUTF8AndReadOtherBytesAsMacRoman)
{
    const struct { const char* lua; const char* expected; } cases[] = {
        { "'caf\\195\\169'", "café" },          // UTF-8 stays
        { "'caf\\142'", "café" },               // Mac OS Roman 0x8E
        { "'\\165\\128'", "•Ä" },
        { "'\\192\\175'", "¿Ø" },              // an overlong UTF-8 slash is not UTF-8
        { "'\\237\\160\\128'", "Ì†Ä" },         // nor is a surrogate
    };
    for (const auto& c : cases)
    {
        // select( 2, ... ) skips the success flag and keeps only the pushed string.
        EXPECT_EQ(c.expected, Eval("select( 2, roundTrip( " + std::string(c.lua) + " ) )")) << c.lua;
    }
}

TEST_F(ValueBridge, CyclesAndDeepNestingLeaveTheirEntryOutWithoutOverflowingTheStack)
{
    Run(R"(
        looped = { x = 1 }
        looped.self = looped
        looped.inner = { back = looped, y = 2 }
        function nest( n ) local t = { leaf = true } for i = 1, n do t = { down = t } end return t end
        function depthOf( t ) local d = 0 while type( t ) == "table" do d = d + 1 t = t.down end return d end
    )");
    // looped.self and inner.back lead back to a table still being converted, so both entries are
    // dropped. The remaining entries convert as usual.
    EXPECT_EQ("true {string:inner={string:y=number:2},string:x=number:1}",
              Eval("(function() local ok, v = roundTrip( looped ) return tostring( ok ) .. ' ' .. show( v ) end)()"));
    // 64 tables deep convert whole; the 65th level is left out.
    EXPECT_EQ("64", Eval("depthOf( select( 2, roundTrip( nest( 63 ) ) ) )"));
    // Truncation drops only the too-deep entry; the value as a whole still converts and is pushed.
    EXPECT_EQ("true", Eval("select( 2, roundTrip( nest( 63 ) ) ) ~= nil"));
    // nest( 500 ) builds 501 tables, yet conversion stops at the same 64 levels instead of
    // recursing through all of them.
    EXPECT_EQ("64", Eval("depthOf( select( 2, roundTrip( nest( 500 ) ) ) )"));
}

TEST_F(ValueBridge, CreateDictionaryTakesOnlyAnAbsoluteIndexOfATable)
{
    Run("t = { k = 'v' }");
    const struct { const char* call; const char* expected; } cases[] = {
        { "dictionary( 2, t )", "{string:k=string:v}" },
        { "dictionary( -1, t )", "boolean:false" },  // relative
        { "dictionary( 0, t )", "boolean:false" },
        { "dictionary( 3, t )", "boolean:false" },   // above the top
        { "dictionary( 1, t )", "boolean:false" },   // a number lies there
        { "dictionary( 2, 'k' )", "boolean:false" },
    };
    for (const auto& c : cases)
    {
        // Only the first case names index 2 absolutely while the table lies there. -1 would reach
        // the same table but is relative, so it is refused like the others.
        EXPECT_EQ(c.expected, Eval("show( " + std::string(c.call) + " )")) << c.call;
    }
}

TEST_F(ValueBridge, ValuesBuiltByPluginsPushAsTablesAndRefuseWhatLuaCannotHold)
{
    // An array holding a dictionary, a data value and a nested array.
    ZolvinValue array = ZolvinValueNewArray();
    ZolvinValue dict = ZolvinValueNewDictionary();
    ZolvinValue one = ZolvinValueNewNumber(1), yes = ZolvinValueNewBoolean(1);
    ZolvinValue data = ZolvinValueNewData("ab", 2), name = ZolvinValueNewCString("name");
    EXPECT_TRUE(ZolvinValueDictionarySet(dict, one, yes));
    EXPECT_TRUE(ZolvinValueDictionarySet(dict, name, one));
    // The key "name" already exists from the previous line, so the count stays 2 rather than
    // growing to 3.
    EXPECT_TRUE(ZolvinValueDictionarySetString(dict, "name", yes)) << "replaces in place";
    EXPECT_EQ(2u, ZolvinValueGetCount(dict));
    // Entry 1 is the "name" entry. Its value is now boolean where it was a number, so the
    // replacement kept the entry's position.
    EXPECT_EQ(kZolvinValueBoolean, ZolvinValueGetKind(ZolvinValueDictionaryValueAt(dict, 1)));
    EXPECT_FALSE(ZolvinValueDictionarySet(dict, data, one)) << "data is no key";
    EXPECT_FALSE(ZolvinValueDictionarySet(dict, one, dict)) << "a dictionary cannot hold itself";
    EXPECT_TRUE(ZolvinValueArrayAppend(array, dict));
    EXPECT_TRUE(ZolvinValueArrayAppend(array, data));
    EXPECT_TRUE(ZolvinValueArrayAppend(array, one));
    EXPECT_FALSE(ZolvinValueArrayAppend(array, array));
    // The array already holds dict, so storing the array inside dict would make a cycle.
    EXPECT_FALSE(ZolvinValueDictionarySet(dict, name, array)) << "nor hold what holds it";

    // An empty stack makes each lua_gettop check below count only what a call left behind.
    lua_settop(L, 0);
    EXPECT_EQ(1, ZolvinLuaPushValue(L, array));
    lua_setglobal(L, "pushed");
    // The array's second entry, the data value, has no Lua counterpart, so number:2 is missing
    // while entries 1 and 3 keep their indices.
    EXPECT_EQ("{number:1={number:1=boolean:true,string:name=boolean:true},number:3=number:1}", Eval("show( pushed )"));
    for (ZolvinValue v : { data, ZolvinValueNewNull() })
    {
        // A data or null value pushed on its own is refused and leaves the stack untouched.
        EXPECT_EQ(0, ZolvinLuaPushValue(L, v));
        EXPECT_EQ(0, lua_gettop(L));
    }

    // Key-value coding on the dictionary.
    lua_pushstring(L, "set from Lua");
    // The value for the key is read from stack index 1, here the string just pushed.
    EXPECT_EQ(1, ZolvinLuaSetValueForKey(L, dict, 1, "note"));
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    EXPECT_EQ(0, ZolvinLuaSetValueForKey(L, dict, 2, "note")) << "a function converts to nothing";
    lua_settop(L, 0);
    EXPECT_EQ(1, ZolvinLuaPushValueForKey(L, dict, "note"));
    EXPECT_STREQ("set from Lua", lua_tostring(L, -1));
    // A missing key pushes nothing, so only the string from the previous push remains and the top
    // stays 1.
    EXPECT_EQ(0, ZolvinLuaPushValueForKey(L, dict, "missing"));
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);

    // A tree deeper than Lua may take pushes nothing.
    ZolvinValue deep = ZolvinValueNewDictionary();
    for (int i = 0; i < 80; i++)
    {
        ZolvinValue outer = ZolvinValueNewDictionary();
        // The outer dictionary now holds the inner one, so the loop's own reference is given up;
        // only the outermost is released at the end.
        ZolvinValueDictionarySetString(outer, "down", deep);
        ZolvinValueRelease(deep);
        deep = outer;
    }
    // 81 nested dictionaries exceed the push depth. Unlike Lua-to-value conversion, which
    // truncates, the push is refused entirely.
    EXPECT_EQ(0, ZolvinLuaPushValue(L, deep));
    EXPECT_EQ(0, lua_gettop(L));

    // Images: only the three formats, a size and pixels.
    const uint8_t pixels[16] = {};
    // The 16-byte buffer covers 2 x 2 pixels at four bytes each, so these refusals come from the
    // format, the size or the null pointer rather than the length.
    EXPECT_EQ(nullptr, ZolvinValueNewImage(2, 2, 0, pixels));
    EXPECT_EQ(nullptr, ZolvinValueNewImage(2, 2, 4, pixels));
    EXPECT_EQ(nullptr, ZolvinValueNewImage(0, 2, 3, pixels));
    EXPECT_EQ(nullptr, ZolvinValueNewImage(2, 2, 3, nullptr));
    ZolvinValue image = ZolvinValueNewImage(2, 2, 3, pixels);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0, ZolvinLuaPushImage(L, image)) << "a state that runs no game";
    EXPECT_EQ(0, lua_gettop(L));

    // Every value built in this test is released once, including deep's outermost level.
    for (ZolvinValue v : { array, dict, one, yes, data, name, deep, image })
    {
        ZolvinValueRelease(v);
    }
}

TEST(ValueBridgeGame, APushedImageDrawsItsPixels)
{
    Kel::Test::HeadlessGame game(64, 64, "content = { width = 64, height = 64 }");
    ASSERT_TRUE(game.IsValid()) << game.Error();
    // 2 x 2: red, green / blue, white; drawn 20 times larger at the centre.
    const uint8_t rgba[] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    ZolvinValue image = ZolvinValueNewImage(2, 2, ZOLVIN_IMAGE_RGBA, rgba);
    lua_State* L = game.L();
    // Pushing and then storing the object as a global must leave the stack at its starting height.
    const int top = lua_gettop(L);
    ASSERT_EQ(1, ZolvinLuaPushImage(L, image));
    ZolvinValueRelease(image);
    lua_setglobal(L, "pushed");
    EXPECT_EQ(top, lua_gettop(L));
    // Scaled 20 times around (32, 32), the 2 x 2 image covers 12..52 on each axis, one texel per
    // 20-pixel quadrant.
    game.Run("pushed.x, pushed.y = 32, 32; pushed.xScale, pushed.yScale = 20, 20; "
             "display.getCurrentStage():insert( display.newRect( 0, 0, 1, 1 ) )");
    // width and height report the image's own 2 x 2 size, not the scaled size. The pushed object
    // already sits in the current stage.
    EXPECT_EQ("2 2 true", game.Results("return pushed.width, pushed.height, pushed.parent == display.getCurrentStage()"));
    // Samples at 15 and 49 fall inside each quadrant, away from the line at 32 where texels meet.
    const struct { int x, y; uint8_t r, g, b; } expected[] = {
        { 15, 15, 255, 0, 0 }, { 49, 15, 0, 255, 0 }, { 15, 49, 0, 0, 255 }, { 49, 49, 255, 255, 255 },
    };
    for (const auto& e : expected)
    {
        // Only red, green and blue are compared; alpha is not checked.
        const Kel::Test::Color c = game.Drawn(e.x, e.y);
        EXPECT_EQ(e.r, c.r) << e.x << "," << e.y;
        EXPECT_EQ(e.g, c.g) << e.x << "," << e.y;
        EXPECT_EQ(e.b, c.b) << e.x << "," << e.y;
    }
}

namespace {

// describe(v): what the value converts to, as text.
int Describe(lua_State* S)
{
    // Conversion is tried as data first, then as an image, then as any other value by its kind. A
    // value that converts to nothing keeps the text "nil".
    ZolvinValue v = ZolvinLuaToValue(S, 1);
    char text[128] = "nil";
    size_t length = 0;
    uint32_t w = 0, h = 0;
    int format = 0;
    if (const void* bytes = ZolvinValueGetData(v, &length))
    {
        // Compares against the five bytes the test writes, zero byte included, so a truncated read
        // answers "other".
        snprintf(text, sizeof text, "data %zu %s", length, memcmp(bytes, "ab\0cd", 5) ? "other" : "same");
    }
    else if (const uint8_t* p = static_cast<const uint8_t*>(ZolvinValueGetImage(v, &w, &h, &format)))
    {
        // The first four bytes are the first pixel, which the test compares against the colour
        // written to the PNG.
        snprintf(text, sizeof text, "image %ux%u format %d first %02x%02x%02x%02x", w, h, format, p[0], p[1],
                 p[2], p[3]);
    }
    else if (v)
    {
        snprintf(text, sizeof text, "kind %d", (int)ZolvinValueGetKind(v));
    }
    ZolvinValueRelease(v);
    lua_pushstring(S, text);
    return 1;
}

} // namespace

TEST(ValueBridgeGame, TablesNamingFilesBecomeTheirBytesOrTheirImage)
{
    Kel::Test::HeadlessGame game(32, 32, "content = { width = 32, height = 32 }");
    ASSERT_TRUE(game.IsValid()) << game.Error();
    game.Write("notes.bin", std::string("ab\0cd", 5));
    // A 3 x 2 PNG of a single colour, read back only when the table asks for an image.
    game.WritePNG("dot.png", 3, 2, 0x112233ff);
    lua_register(game.L(), "describe", Describe);
    const struct { const char* table; const char* expected; } cases[] = {
        { "{ filename = 'notes.bin', baseDir = system.ResourceDirectory }", "data 5 same" },
        { "{ filename = 'dot.png', baseDir = system.ResourceDirectory, type = 'image' }",
          "image 3x2 format 3 first 112233ff" },
        { "{ filename = 'dot.png', baseDir = system.ResourceDirectory }", "data" },
        { "{ filename = 'missing.bin', baseDir = system.ResourceDirectory }", "nil" },
        { "{ filename = 'missing.png', baseDir = system.ResourceDirectory, type = 'image' }", "nil" },
        // Without a directory constant the table is a plain dictionary.
        { "{ filename = 'notes.bin', baseDir = 'resources' }", "kind 6" },
    };
    for (const auto& c : cases)
    {
        const std::string got = game.Results("return describe( " + std::string(c.table) + " )");
        // find returning 0 means the expected text is a prefix, so the bare "data" case matches
        // the PNG's bytes whatever their length.
        EXPECT_EQ(0u, got.find(c.expected)) << c.table << ": " << got;
    }
}
