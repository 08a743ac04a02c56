// The utf8 library as a script sees it: its functions on their edge cases,
// patterns, and lua5.3's utf8 library as the oracle on valid text.
#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

using Kel::Test::LinkedPluginState;

namespace {

// Prepended to every chunk, so that utf8 in the chunk is the plugin's library held in a local
// rather than any global of that name.
const char kPrelude[] = "local utf8 = require 'plugin.utf8'\n";

// One parameter of the suite: what labels the case and becomes its test name, and chunk is the Lua
// run after the prelude.
struct Utf8Case
{
    const char* what;
    const char* chunk;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure messages. Printing only the label keeps the chunk's raw bytes out of the report.
void PrintTo(const Utf8Case& c, std::ostream* out)
{
    *out << c.what;
}

// Holds no state of its own; it only ties the Utf8Case parameter to the TEST_P below.
class Utf8Library : public ::testing::TestWithParam<Utf8Case>
{
};

// Each case gets its own LinkedPluginState, so no chunk sees globals or library state left by
// another. The chunk's expectEq and expectError calls decide the outcome.
TEST_P(Utf8Library, AnswersAsDocumented)
{
    LinkedPluginState s;
    s.Check(std::string(kPrelude) + GetParam().chunk);
}

// Each chunk states its facts through expectEq and expectError. select('#', ...) checks that a
// call returns no values at all, which a comparison with nil could not tell apart. Strings are
// written as decimal byte escapes: "\195\169" is the two bytes of é (233) and "\226\130\172" the
// three bytes of € (8364). Positions in results are byte positions, as utf8.codes shows with 1:97
// 2:233 4:98 for "a\195\169b". The pattern checks at the end hold the limit at 32 captures, with
// 33 raising. They run the same deep pattern twice to show the depth count is restored after an
// attempt.
const Utf8Case kCases[] = {
    { "len", R"lua(
        expectEq(utf8.len(""), 0)
        expectEq(select('#', utf8.len("abc", 0)), 0, "i = 0 gives nothing")
        expectEq(utf8.len("h\195\169llo"), 5)
        expectEq(utf8.len("h\195\169llo", 3), 4, "a continuation byte counts as a character")
        expectEq(utf8.len("abc", 1, 4), 3, "j one past the end stops at the end")
        expectEq(select('#', utf8.len("abc", 5)), 0)
        expectEq(utf8.len("abc", 3, 1), 0)
        expectEq(utf8.len("\226\130", 1), 2, "a cut sequence counts its bytes")
    )lua" },
    { "sub, byte, codepoint", R"lua(
        local s = "a\195\169\226\130\172b"   -- a é € b
        expectEq(utf8.sub(s, 0), s) expectEq(utf8.sub(s, 1), s)
        expectEq(utf8.sub(s, 2, 1), "")
        expectEq(utf8.sub(s, -2), "\226\130\172b")
        expectEq(utf8.sub(s, 2, 3), "\195\169\226\130\172")
        expectEq(select('#', utf8.byte(s, 0)), 0)
        expectEq(utf8.byte(s, -1), 98)
        local a, b = utf8.byte(s, 2, 3) expectEq(a, 233) expectEq(b, 8364)
        expectError("bad argument #2 to '?' (out of range)", utf8.codepoint, s, 0)
        expectError("bad argument #3 to '?' (out of range)", utf8.codepoint, s, 1, #s + 1)
        expectEq(utf8.codepoint(s, 4), 8364, "a character that begins in the range comes whole")
        expectEq(select('#', utf8.codepoint(s, 3, 2)), 0)
    )lua" },
    { "insert, remove, reverse", R"lua(
        local s = "a\195\169b"
        expectEq(utf8.insert(s, -1, "X"), "a\195\169Xb")
        expectEq(utf8.insert(s, 0, "X"), s .. "X")
        expectEq(utf8.insert(s, "X"), s .. "X")
        expectEq(utf8.insert(s, 1, "X"), "X" .. s)
        expectEq(utf8.insert(s, 4, "X"), s .. "X")
        expectEq(utf8.remove(s, 4), s)
        expectEq(utf8.remove(s, -1), "a\195\169")
        expectEq(utf8.remove(s, 2, 2), "ab")
        expectEq(utf8.reverse("a\195\169\226\130\172"), "\226\130\172\195\169a")
        expectEq(utf8.reverse("\128\129a"), "a\128\129", "leading continuation bytes are one group")
    )lua" },
    { "charpos, next, offset, codes", R"lua(
        local s = "a\195\169b"
        local p, c = utf8.charpos(s) expectEq(p, 1) expectEq(c, 97)
        expectEq(select('#', utf8.charpos("")), 0)
        p, c = utf8.charpos(s, 1, 1) expectEq(p, 2) expectEq(c, 233)
        p, c = utf8.charpos(s, -1) expectEq(p, 4) expectEq(c, 98)
        p, c = utf8.charpos(s, 2) expectEq(p, 2)
        expectEq(select('#', utf8.charpos(s, 1, 3)), 0, "moving onto the end")
        expectEq(select('#', utf8.charpos(s, 4, -3)), 0, "moving before the start")
        p = utf8.charpos(s, 4, -2) expectEq(p, 1)
        p, c = utf8.offset(s, 1) expectEq(p, 2) expectEq(c, 233)
        expectEq(select('#', utf8.offset(s, -1)), 0)
        p = utf8.next(s) expectEq(p, 1)
        p = utf8.next(s, 2) expectEq(p, 4)
        expectEq(select('#', utf8.next(s, 4)), 0)
        local seen = {}
        for pos, cp in utf8.codes(s) do seen[#seen + 1] = pos .. ":" .. cp end
        expectEq(table.concat(seen, " "), "1:97 2:233 4:98")
    )lua" },
    { "arguments beyond those read are left where they came", R"lua(
        local s = "a\195\169b"
        local p, c = utf8.offset(s, 1, 1, "extra") expectEq(p, 2) expectEq(c, 233)
        p, c = utf8.offset(s, -1, 4, "extra") expectEq(p, 2) expectEq(c, 233)
        expectEq(utf8.remove(s, 9, 9, "extra"), s)
        expectEq(utf8.gmatch(s, "%a", "extra")(), "a")
        local t = { utf8.remove(s, 4, 4, 1, 2, 3) }
        expectEq(#t, 1) expectEq(t[1], s)
    )lua" },
    { "char and decoding of stray bytes", R"lua(
        expectEq(utf8.char(), "")
        expectEq(utf8.char(72, 233, 8364, 0x10FFFF), "H\195\169\226\130\172\244\143\191\191")
        expectEq(#utf8.char(0x7FFFFFFF), 6)
        local seven = utf8.char(0x80000000)
        expectEq(#seven, 7) expectEq(seven:byte(1), 0xFE)
        expectEq(utf8.len(seven), 7, "a seven-byte form decodes as seven characters")
        expectEq(utf8.char(-1), utf8.char(0xFFFFFFFF), "code points are taken modulo 2^32")
        expectEq(utf8.codepoint("\255"), 255)
        expectEq(utf8.lower("\255"), "\195\191")
    )lua" },
    { "case mapping and comparison", R"lua(
        expectEq(utf8.upper("stra\195\159e \199\134 \194\181"), "STRA\195\159E \199\132 \206\156")
        expectEq(utf8.lower("\195\137COLE \206\163"), "\195\169cole \207\131")
        expectEq(utf8.title("\199\134"), "\199\133")
        expectEq(utf8.fold("\194\181"), "\206\188")
        expectEq(utf8.fold("\196\176"), "\196\176", "U+0130 folds to itself")
        expectEq(utf8.upper(97), 65)
        expectError("number/string expected, got table", utf8.lower, {})
        expectError("number/string expected, got nil", utf8.width, nil)
        expectEq(utf8.ncasecmp("\195\137cole", "\195\169COLE"), 0)
        expectEq(utf8.ncasecmp("a", "b"), -1) expectEq(utf8.ncasecmp("b", "a"), 1)
        expectEq(utf8.ncasecmp("ab", "a"), 1) expectEq(utf8.ncasecmp("a", "ab"), -1)
        expectEq(utf8.ncasecmp("stra\195\159e", "STRASSE") ~= 0, true, "folding is one to one")
    )lua" },
    { "widths", R"lua(
        expectEq(utf8.width("\230\151\165"), 2)       -- U+65E5, wide
        expectEq(utf8.width(0xA1), 1) expectEq(utf8.width(0xA1, true), 2)   -- ambiguous
        expectEq(utf8.width(0x591), 0) expectEq(utf8.width(0x591, false, 1), 1)  -- combining
        expectEq(utf8.width(0x301), 1, "a combining mark of ambiguous width")
        expectEq(utf8.width(0x1F600), 1, "emoji are narrow in 7.0")
        expectEq(utf8.width("a\230\151\165b"), 4)
        -- widthindex stops at the character whose columns hold the location
        local s = "a\230\151\165b"
        local i, l, w = utf8.widthindex(s, 1) expectEq(i, 1) expectEq(l, 1) expectEq(w, 1)
        i, l, w = utf8.widthindex(s, 2) expectEq(i, 2) expectEq(l, 1) expectEq(w, 2)
        i, l, w = utf8.widthindex(s, 3) expectEq(i, 2) expectEq(l, 2) expectEq(w, 2)
        i, l, w = utf8.widthindex(s, 4) expectEq(i, 3) expectEq(l, 1)
        expectEq(utf8.widthindex(s, 5), 4)
        expectEq(select('#', utf8.widthindex(s, 5)), 1)
    )lua" },
    { "escape", R"lua(
        expectEq(utf8.escape("%x41%u{66}%%"), "AB%")
        expectEq(utf8.escape("%65%{66}x"), "ABx")
        expectEq(utf8.escape("%x41g"), "Ag", "a number ends at a non-digit")
        expectEq(utf8.escape("%u{233"), "\195\169", "the end closes a bracket")
        expectEq(utf8.escape("%q"), "q")
        expectEq(utf8.escape("50%"), "50%", "a final % stays itself")
        expectError("invalid escape sequence", utf8.escape, "%x")
        expectError("invalid escape 'g'", utf8.escape, "%x{4g}")
    )lua" },
    { "charpattern", R"lua(
        expectEq(#utf8.charpattern, 16)
        local parts = {}
        for c in string.gmatch("a\0\195\169\226\130\172", utf8.charpattern) do parts[#parts + 1] = #c end
        expectEq(table.concat(parts, ","), "1,1,2,3")
    )lua" },
    { "find and match", R"lua(
        local s = "h\195\169llo w\195\182rld"
        local a, b = utf8.find(s, "l+") expectEq(a, 3) expectEq(b, 4)
        a, b = utf8.find(s, "l+", 0) expectEq(a, 3) expectEq(b, 4)
        a, b = utf8.find("abc", "", 4) expectEq(a, 4) expectEq(b, 3)
        expectEq(utf8.find("abc", "", 5), nil)
        a, b = utf8.find(s, "w\195\182", 1, true) expectEq(a, 7) expectEq(b, 8)
        local c, d = utf8.find(s, "w\195\182") expectEq(c, a) expectEq(d, b)
        a, b = utf8.find(s, "o", -7) expectEq(a, 5)
        expectEq(utf8.match(s, "^(%a+) (%a+)$"), "h\195\169llo")
        expectEq(select(2, utf8.match(s, "(%a+) (%a+)")), "w\195\182rld")
        expectEq(utf8.match(s, "()ll()"), 3)
        expectEq(utf8.match("[x]", "%b[]"), "[x]")
        expectEq(utf8.match("THE (quick) fox", "%f[%a]%a+", 5), "quick")
        expectEq(utf8.match("\195\169\195\169x", "(\195\169)%1"), "\195\169")
        expectEq(utf8.match("a]b", "[]]"), "]")
        expectEq(utf8.match("\195\169", "[\195\160-\195\191]"), "\195\169")
        expectEq(utf8.match("a1 ", "%A"), "1")
        expectEq(utf8.match("x\0y", "%z"), "\0")
        expectEq(utf8.match("\217\163", "%d"), "\217\163", "Arabic-Indic digit three")
        expectEq(utf8.match("abc", "a.-c"), "abc")
        expectEq(utf8.match("aaa", "a-"), "")
        expectEq(utf8.match("ab", "ab?c?"), "ab")
        -- a plain search goes on at exact character positions after a
        -- candidate inside a character
        a, b = utf8.find("\195\169\169x\169", "\169", 1, true) expectEq(a, 2) expectEq(b, 2)
        a, b = utf8.find("\226\130\172\172", "\172", 1, true) expectEq(a, 2)
    )lua" },
    { "gmatch and gsub", R"lua(
        local n = 0
        for m in utf8.gmatch("a\195\169b", "") do n = n + 1 expectEq(m, "") end
        expectEq(n, 4, "k + 1 empty matches")
        local words = {}
        for w in utf8.gmatch("h\195\169 w\195\182", "%a+") do words[#words + 1] = w end
        expectEq(table.concat(words, "|"), "h\195\169|w\195\182")
        expectEq(utf8.gmatch("^a", "^a")(), "^a", "gmatch takes ^ as a character")
        local r, k = utf8.gsub("a\195\169b", "", "-") expectEq(r, "-a-\195\169-b-") expectEq(k, 4)
        r, k = utf8.gsub("abc", "", "-", 0) expectEq(r, "abc") expectEq(k, 0)
        expectEq(utf8.gsub("h\195\169llo", "(l+)", "<%1>"), "h\195\169<ll>o")
        expectEq(utf8.gsub("abc", "%w", "%0%0"), "aabbcc")
        expectEq(utf8.gsub("abc", "b", "%%"), "a%c")
        expectEq(utf8.gsub("abc", "%w", { a = 1, b = false }), "1bc")
        expectError("invalid replacement value (a boolean)", utf8.gsub, "abc", "%w", { a = true })
        expectEq(utf8.gsub("abc", "%w", function(c) if c == "b" then return "B" end end), "aBc")
        expectEq(utf8.gsub("abc", "^.", "X"), "Xbc")
        expectError("invalid use of '%' in replacement string", utf8.gsub, "abc", "b", "%x")
        expectError("invalid capture index", utf8.gsub, "abc", "(b)", "%2")
        expectError("invalid replacement value (a table)", utf8.gsub, "abc", "b", function() return {} end)
        expectError("bad argument #3 to '?' (string/function/table expected)", utf8.gsub, "abc", "b", true)
    )lua" },
    { "pattern errors", R"lua(
        expectError("malformed pattern (missing ']')", utf8.find, "a", "[a")
        expectError("malformed pattern (ends with '%')", utf8.find, "a", "a%")
        expectError("malformed pattern (missing arguments to '%b')", utf8.find, "a", "%b(")
        expectError("missing '[' after '%f' in pattern", utf8.find, "a", "%fa")
        expectError("invalid pattern capture", utf8.match, "a", "a)")
        expectError("invalid capture index %2", utf8.find, "aa", "(a)%2")
        expectError("invalid capture index %0", utf8.find, "aa", "(a)%0")
        expectError("unfinished capture", utf8.match, "a", "(a")
        expectError("too many captures", utf8.find, "a", ("()"):rep(33))
        expectEq(select('#', utf8.find("a", ("()"):rep(32))), 34)
        -- the matcher's steps nest at most 200 deep, and the counter is back
        -- at 200 after every attempt
        expectError("pattern too complex", utf8.find, ("a"):rep(300), ("a?"):rep(300))
        expectEq(utf8.find(("a"):rep(150), ("a?"):rep(150) .. "$"), 1)
        expectEq(utf8.find(("a"):rep(150), ("a?"):rep(150) .. "$"), 1)
        expectEq(#utf8.match(("ab"):rep(2000), "[ab]*"), 4000, "a long run is no nesting")
    )lua" },
};

// GoogleTest test names may hold only letters, digits and underscores, so every other character of
// the label becomes '_'. For example, "sub, byte, codepoint" gives sub__byte__codepoint. Labels
// must stay distinct after this mapping, since equal names would clash.
INSTANTIATE_TEST_SUITE_P(Functions, Utf8Library, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                             {
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Valid text of random code points (deterministic), through lua5.3's own
// utf8 library and ours: char, len and codepoint agree.
TEST(Utf8Oracle, CharLenAndCodepointAgreeWithLua53)
{
    // command -v prints the path of lua5.3 only when it can be found. With no output the test
    // fails at once rather than comparing against nothing.
    if (Kel::Test::Output("command -v lua5.3").empty())
    {
        GTEST_FAIL() << "lua5.3 is missing: run tools/setup.sh";
    }
    // A linear congruential generator with a fixed seed gives the same code points on every run.
    // Unsigned arithmetic wraps the state modulo 2^32, and the shift drops the low 8 bits, which
    // repeat with short periods in a generator of this kind.
    uint32_t seed = 12345;
    auto next = [&seed]() { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    std::ostringstream lists;
    for (int i = 0; i < 200; ++i)
    {
        lists << "{";
        // From 0 to 11 code points per list, so some lists are empty and also check that utf8.char
        // with no arguments agrees.
        const int n = int(next() % 12);
        for (int k = 0; k < n; ++k)
        {
            uint32_t cp;
            // The four ranges are exactly the one-, two-, three- and four-byte UTF-8 forms, each
            // picked with the same chance: 0 to 0x7F, 0x80 to 0x7FF, 0x800 to 0xFFFF, and 0x10000
            // to 0x10FFFF.
            switch (next() % 4)
            {
            case 0: cp = next() % 0x80; break;
            case 1: cp = 0x80 + next() % 0x780; break;
            case 2: cp = 0x800 + next() % 0xF800; break;
            default: cp = 0x10000 + next() % 0x100000; break;
            }
            // Moving a surrogate down by 0x1000 maps 0xD800 to 0xDFFF onto 0xC800 to 0xCFFF, which
            // stays a three-byte code point outside the surrogates. For example, 0xD834 becomes
            // 0xC834.
            if (cp >= 0xD800 && cp <= 0xDFFF)
            {
                cp -= 0x1000; // lua5.3 refuses surrogates in len
            }
            lists << cp << ",";
        }
        lists << "},";
    }
    // Each list becomes one output line: the bytes of utf8.char's string in hex, its length in
    // characters, and its code points. Encoding, counting and decoding are therefore all compared.
    // Only gsub's first result reaches the concatenation. The same text runs under both
    // interpreters.
    const std::string program = "local lists = {" + lists.str() + "}\n" + R"lua(
        local out = {}
        for _, l in ipairs(lists) do
            local s = utf8.char(table.unpack(l))
            out[#out + 1] = s:gsub(".", function(c) return string.format("%02x", c:byte()) end)
                .. " " .. utf8.len(s) .. " " .. table.concat({ utf8.codepoint(s, 1, -1) }, ",")
        end
        return table.concat(out, "\n")
    )lua";
    Kel::Test::GameFolder folder;
    // The program ends in a return, so it is wrapped in a function whose result io.write prints.
    // lua5.3 does not print a file's returned value by itself.
    folder.Write("oracle.lua", "io.write((function() " + program + " end)())");
    const std::string expected = Kel::Test::Output("lua5.3 " + folder.Path() + "/oracle.lua");
    // An empty answer means lua5.3 produced nothing, which would leave the comparison below with
    // no expected text.
    ASSERT_FALSE(expected.empty());

    LinkedPluginState s;
    // The program calls table.unpack, as lua5.3 names it. Aliasing it to unpack lets the very same
    // text run in the linked plugin state, and that output must match lua5.3's character for
    // character.
    const std::string ours = s.Text(std::string(kPrelude) + "table.unpack = unpack\n" + program);
    EXPECT_EQ(expected, ours);
}

} // namespace
