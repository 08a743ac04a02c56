// The json module over the embedded dkjson, as a game uses it.
#include "LuaModuleTest.h"

#include "tests/Support/HeadlessGame.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// A fresh state: json has not been required yet.
using JsonLoading = LuaModuleTest;

// Fixture for most tests here: on top of the base check it stores the test-data folder in the Lua
// global DATA, makes json a global and defines deepEqual for comparing decoded tables with the
// tables they came from.
class JsonTest : public LuaModuleTest
{
protected:
    // The base SetUp runs first, so a Lua environment that failed to load stops the test before
    // any Lua runs; DATA ends with a slash, so tests append bare file names to it.
    void SetUp() override
    {
        LuaModuleTest::SetUp();
        // KEL_TEST_DATA must expand to a string literal, because it is joined with "/json/" at
        // compile time.
        lua_pushstring(lua.L, KEL_TEST_DATA "/json/");
        lua_setglobal(lua.L, "DATA");
        // deepEqual walks both tables. The first loop checks every key of a against b, and the
        // second catches keys found only in b: {x=1} against {x=1, y=2} passes the first loop and
        // fails the second. Values that are not both tables compare with ==, so 1 and 1.0 count as
        // equal.
        ASSERT_LUA(R"lua(
            json = require 'json'
            function deepEqual(a, b)
                if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end
                for k, v in pairs(a) do if not deepEqual(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
        )lua");
    }
};

// The value mixes a float with a negative exponent, 2^40, booleans in an array, nested tables,
// escapes, the two UTF-8 bytes of an accented letter and an empty table; deepEqual holds only if
// all of them come back unchanged.
TEST_F(JsonTest, EncodeDecodeRoundTrip)
{
    // decode gives three kinds of answer here. Valid text gives the value and the position after
    // it, which is #text + 1 when the text is a single value. Malformed text gives nil, a position
    // and a message. A nil argument raises an error whose location starts with 'test:', the
    // caller's. The third argument is what JSON null becomes, so index 2 holds 'NULL' instead of a
    // hole. encode turns functions and cycles into marker strings, adds no exception field to a
    // caller's state, and inserts the text a caller's handler returns as it is.
    ASSERT_LUA(R"lua(
        local value = {
            name = 'kel', score = -1.25e-3, big = 2^40, flags = { true, false },
            list = { 1, 2, 3.5, 'x' }, nested = { a = { b = 'c' } },
            text = 'quote " backslash \\ newline \n tab \t accent \195\169',
            empty = {},
        }
        local text = json.encode(value)
        expectEq(type(text), 'string', 'encode gives text')
        local back, nextPos = json.decode(text)
        expectEq(deepEqual(back, value), true, 'round trip')
        expectEq(nextPos, #text + 1, 'decode returns the position after the value')

        expectEq(json.decode('[1,null,3]', 1, 'NULL')[2], 'NULL', 'the null value is the caller\'s')
        local bad, pos, msg = json.decode('{"a": [1, 2}')
        expectEq(bad, nil, 'bad JSON gives nil')
        expectEq(type(pos), 'number', 'with a position')
        expectEq(type(msg), 'string', 'and a message')

        local err = expectError('json.decode called with nil string', function() json.decode(nil) end)
        expectEq(err:sub(1, 5), 'test:', 'blamed on the calling line')

        -- Values JSON cannot hold become markers instead of raising.
        local cycle = {} cycle.self = cycle
        expectEq(json.encode({ f = print }), '{"f":"<type \'function\' is not supported by JSON.>"}', 'function')
        expectEq(json.encode(cycle), '{"self":"<reference cycle>"}', 'cycle')
        local state = { indent = false }
        json.encode({ 1 }, state)
        expectEq(state.exception, nil, 'the caller\'s state is left as it was')
        local custom = { exception = function() return '"custom"' end }
        expectEq(json.encode({ print }, custom), '["custom"]', 'a handler of the caller is used')
    )lua");
}

// decodeFile answers like decode for bad JSON: nil, a position above 0 and a message. It answers
// position 0 both when parsing succeeds and when the file cannot be read, so a caller tells the
// cases apart by the value first and then by the position. The missing-file message joins the path
// with the system's text for a nonexistent file.
TEST_F(JsonTest, DecodeFile)
{
    ASSERT_LUA(R"lua(
        local value, pos, msg = json.decodeFile(DATA .. 'level.json')
        expectEq(value.title, 'level 1', 'title')
        expectEq(value.enemies[2].hp, 1.5, 'nested value')
        expectEq(pos, 0, 'position 0 on success')
        expectEq(msg, nil, 'no message on success')

        value, pos, msg = json.decodeFile(DATA .. 'broken.json')
        expectEq(value, nil, 'bad JSON: no value')
        expectEq(type(pos) == 'number' and pos > 0, true, 'bad JSON: the position')
        expectEq(type(msg), 'string', 'bad JSON: the message')

        value, pos, msg = json.decodeFile(DATA .. 'missing.json')
        expectEq(value, nil, 'missing file: no value')
        expectEq(pos, 0, 'missing file: position 0')
        expectEq(msg, 'Cannot open file ' .. DATA .. 'missing.json: No such file or directory', 'missing file: message')
    )lua");
}

// The expected text shows the layout: keys sorted, two spaces per level, arrays of scalars kept on
// one line and no space after a colon. A string and an equal table give the same text. A trailing
// newline is accepted, but other trailing text gives nil plus a warning that lands last in
// fixture.printed. Mixed key types only have to sort without raising, so that check asks only for
// a non-nil result. Wrong argument types and unparsable strings raise instead, located at the
// caller.
TEST_F(JsonTest, Prettify)
{
    ASSERT_LUA(R"lua(
        local expected = '{\n  "a":[1,2],\n  "b":1,\n  "c":{\n    "z":1\n  }\n}'
        expectEq(json.prettify('{"c":{"z":1},"b":1,"a":[1,2]}'), expected, 'from a string, keys sorted')
        expectEq(json.prettify({ c = { z = 1 }, b = 1, a = { 1, 2 } }), expected, 'from a table')
        expectEq(json.prettify('{"b":1,"a":2}\n'), '{\n  "a":2,\n  "b":1\n}', 'a trailing newline is not extra data')
        expectEq(json.prettify({ [2] = 'x', a = 1, [1] = 'y' }) ~= nil, true, 'keys of mixed types sort')

        expectEq(json.prettify('{"a":1} x'), nil, 'extra data gives nil')
        expectEq(fixture.printed[#fixture.printed], 'Warning: json.prettify: extra data at end of JSON', 'and a warning')

        expectError('json.prettify called with nil string', json.prettify, nil)
        expectError('json.prettify takes a string or a table (got number)', json.prettify, 5)
        local msg = expectError('json.prettify: invalid input: ', function() json.prettify('{"a":') end)
        expectEq(msg:sub(1, 5), 'test:', 'blamed on the calling line')
    )lua");
}

// A state dkjson would fail on half way through writing is refused at the
// game's line; the state and the encoder are as they were.
TEST_F(JsonTest, BadEncodeStatesAreRefusedAtTheCallersLine)
{
    // Each state is checked before encoding starts, and the bad-argument message names the field.
    // After each refusal the state table must hold no exception field; case 4 is skipped because
    // its exception field is the bad string it brought. The closing lines show what stays allowed:
    // any true indent, a buffer that receives the pieces while encode returns true, and the
    // default marker handler still in place after all the refusals.
    ASSERT_LUA(R"lua(
        local cases = {
            { 'pretty', "bad argument #2 to 'encode' (table expected, got string)" },
            { 5, "bad argument #2 to 'encode' (table expected, got number)" },
            { { keyorder = 5 }, "bad argument #2 to 'encode' (field 'keyorder': table expected, got number)" },
            { { exception = 'skip' }, "bad argument #2 to 'encode' (field 'exception': function expected, got string)" },
            { { buffer = true }, "bad argument #2 to 'encode' (field 'buffer': table expected, got boolean)" },
            { { tables = 'x' }, "bad argument #2 to 'encode' (field 'tables': table expected, got string)" },
            { { indent = true, level = 'deep' }, "bad argument #2 to 'encode' (field 'level': number expected, got string)" },
            { { indent = true, level = 0/0 }, "bad argument #2 to 'encode' (field 'level': finite number expected, got nan)" },
            { { buffer = {}, bufferlen = -1 }, "bad argument #2 to 'encode' (field 'bufferlen': number from 0 to" },
        }
        for _, c in ipairs(cases) do
            local msg = expectError(c[2], function() json.encode({ a = 1 }, c[1]) end)
            expectEq(msg:sub(1, 5), 'test:', 'blamed on the calling line: ' .. c[2])
            if type(c[1]) == 'table' and c[1] ~= cases[4][1] then
                expectEq(c[1].exception, nil, 'no handler left in a refused state')
            end
        end
        -- Lenient: indent is any true value, a missing state is an empty one.
        expectEq(json.encode({ a = 1 }, { indent = 'yes' }), '{\n  "a":1\n}', 'indent of any true value')
        local buffer = {}
        expectEq(json.encode({ 1, 2 }, { buffer = buffer }), true, 'a buffer state')
        expectEq(table.concat(buffer), '[1,2]', 'written into the buffer')
        expectEq(json.encode({ f = print }), '{"f":"<type \'function\' is not supported by JSON.>"}', 'the default handler after refused states')
    )lua");
}

// Pins json.version to the version of the dkjson source installed for Lua 5.1, with "-1" appended;
// the test stops if that file cannot be read.
TEST_F(JsonTest, VersionIsTheEmbeddedDkjsonsWithSuffix)
{
    // The version line of the dkjson source that the build embedded.
    std::ifstream in("/usr/share/lua/5.1/dkjson.lua");
    ASSERT_TRUE(in) << "dkjson source missing";
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    // The source is copied into a named string because std::smatch keeps iterators into the
    // searched text, so that text must outlive m.
    std::string source = text.str();
    // The first version = "..." in the file is used; [^"]+ ends the capture at the closing quote,
    // and m[1] below is that capture.
    ASSERT_TRUE(std::regex_search(source, m, std::regex("version = \"([^\"]+)\"")));
    const std::string expected = m[1].str() + "-1";

    // SetUp made json a global, so it is fetched from the globals; the table and its version field
    // are both on the stack and are popped together afterwards.
    lua_getglobal(lua.L, "json");
    lua_getfield(lua.L, -1, "version");
    EXPECT_EQ(expected, lua_tostring(lua.L, -1));
    lua_pop(lua.L, 2);
}

// The state starts without json loaded. lpeg is dropped from package.loaded and its preload
// raises, so the Lua code would fail if loading or using json asked for lpeg. The last checks also
// show that the module is loaded as dkjson with its plain Lua decoder.
TEST_F(JsonLoading, NeedsNoLpeg)
{
    ASSERT_LUA(R"lua(
        package.loaded.lpeg = nil
        package.preload.lpeg = function() error('lpeg was asked for') end
        local json = require 'json'
        expectEq(json.decode(json.encode({ a = { 1, 2 } })).a[2], 2, 'works')
        expectEq(json.prettify('{"a":1}'), '{\n  "a":1\n}', 'prettify works')
        expectEq(package.loaded.lpeg, nil, 'lpeg never loaded')
        expectEq(package.loaded.dkjson.using_lpeg, nil, 'the plain Lua decoder')
    )lua");
}

// A game saves its score table with json.encode straight into a file and
// prints it: encode answers the text alone, so neither the write nor the
// printed line has anything after it.
TEST(JsonGame, AScoreTableWrittenWithEncodeIsReadBack)
{
    // The whole game runs from the main.lua written here. print separates its arguments with tabs,
    // so a second value returned by encode would show up as "\tnil" in the log, and select("#")
    // counts the values encode returns.
    Kel::Test::HeadlessGame game;
    game.Write("main.lua", R"lua(
        local json = require "json"
        local scores = { { name = "ann", score = 120 }, { name = "bo", score = 95.5 } }
        local path = system.pathForFile("scores.json", system.DocumentsDirectory)
        local file = io.open(path, "w")
        file:write(json.encode(scores))
        file:close()
        print("SAVED " .. select("#", json.encode(scores)), json.encode({ best = 120 }))
        file = io.open(path, "r")
        local back = json.decode(file:read("*a"))
        file:close()
        READ = back[1].name .. " " .. back[1].score .. " " .. back[2].name .. " " .. back[2].score
    )lua");
    // The capture is made before Start so that it holds the lines printed while the game starts.
    Kel::Test::LogCapture capture;
    ASSERT_TRUE(game.Start());
    const std::string log = capture.Take();
    // Numbers with whole values concatenate without a fraction in Lua, so 120 reads back as "120"
    // next to 95.5.
    EXPECT_EQ("ann 120 bo 95.5", game.Eval("READ"));
    // "SAVED 1" shows that encode answered one value, and the tab and the encoded table follow on
    // the same line.
    EXPECT_NE(std::string::npos, log.find("SAVED 1\t{\"best\":120}\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("\tnil")) << log;
}

} // namespace
