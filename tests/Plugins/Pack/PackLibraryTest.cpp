// The pack library as a script sees it, with Python's struct as the oracle
// for every code in both byte orders.
#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

using Kel::Test::LinkedPluginState;

namespace {

// The values each code packs; Python's struct formats of the same codes.
const char kValues[] = R"lua({
    { "b", "B", { 0, 1, 127, 255 } },
    { "c", "b", { -128, -1, 0, 127 } },
    { "h", "h", { -32768, -1, 0, 1, 32767 } },
    { "H", "H", { 0, 1, 65535 } },
    { "i", "i", { -2147483648, -1, 0, 2147483647 } },
    { "I", "I", { 0, 1, 4294967295 } },
    { "l", "q", { -9007199254740992, -1, 0, 9007199254740992 } },
    { "L", "Q", { 0, 1, 9007199254740992 } },
    { "f", "f", { 0, 1.5, -2.25, 3e38 } },
    { "d", "d", { 0, 1.5, -2.25, 1e300, 0.1 } },
    { "n", "d", { 0, -1e-300 } },
})lua";

// Each table row holds the pack code, the matching Python struct format and the values to pack.
TEST(PackLibrary, EveryCodeInBothByteOrdersAgreesWithPythonStruct)
{
    // Python packs each value and writes hex lines; the same table in Lua
    // packs with both openers' functions.
    Kel::Test::GameFolder folder;
    // Lua braces become Python brackets, so the same row text parses as a Lua table and as a
    // Python list.
    std::string table = kValues;
    for (char& c : table)
    {
        c = '{' == c ? '[' : '}' == c ? ']' : c;
    }
    folder.Write("oracle.py", "import struct\nrows = " + table + R"py(
for code, fmt, values in rows:
    for order in ("<", ">"):
        for v in values:
            print(struct.pack(order + fmt, v).hex())
)py");
    // The oracle prints one hex line per value: little-endian first, then big-endian, row by row,
    // the same order the Lua loop uses.
    const std::string expected = Kel::Test::Output("python3 " + folder.Path() + "/oracle.py");
    ASSERT_FALSE(expected.empty());

    // Both module names are tested, each in a fresh state, and each must return true from
    // `require`.
    for (const char* module : { "plugin.pack", "pack" })
    {
        LinkedPluginState s;
        // `gsub` returns two values, but the assignment keeps only the string. `unpack` takes the
        // data first and returns the next position before the values. Values for "f" are not read
        // back because single precision may round them.
        const std::string ours = s.Text(std::string("expectEq(require '") + module + "', true)\nlocal rows = "
                                        + kValues + R"lua(
            local out = {}
            for _, row in ipairs(rows) do
                for _, order in ipairs({ "<", ">" }) do
                    for _, v in ipairs(row[3]) do
                        local packed = string.pack(order .. row[1], v)
                        out[#out + 1] = packed:gsub(".", function(c) return string.format("%02x", c:byte()) end)
                        -- and back
                        local nextPos, back = string.unpack(packed, order .. row[1])
                        expectEq(nextPos, #packed + 1)
                        if row[1] ~= "f" then expectEq(back, v, row[1] .. " read back") end
                    end
                end
            end
            return table.concat(out, "\n") .. "\n"
        )lua");
        EXPECT_EQ(expected, ours) << module;
    }
}

// The expected bytes show that the default order and "=" both give little-endian here, and an
// order prefix applies only to its own format string. "b" wraps 300 to 44 (300 - 256), while "I"
// clamps -1 to 0. "a" writes an 8-byte little-endian length, "p" a 1-byte length and "P" a 2-byte
// length.
TEST(PackLibrary, StringsOrderCountsAndClamping)
{
    LinkedPluginState s;
    s.Check(R"lua(
        require "plugin.pack"
        local function bytes(s) return table.concat({ s:byte(1, -1) }, ",") end
        expectEq(bytes(string.pack("h", 1)), "1,0")
        expectEq(bytes(string.pack(">h", 1)), "0,1")
        expectEq(bytes(string.pack("<h", 1)), "1,0") expectEq(bytes(string.pack("=h", 1)), "1,0")
        expectEq(bytes(string.pack(">0h", 1)), "1,0", "a count of 0 keeps the order")
        expectEq(bytes(string.pack("h", 1)), "1,0", "the order does not carry over")
        expectEq(bytes(string.pack("H", -2)), bytes(string.pack("h", -2)))
        -- clamping
        expectEq(bytes(string.pack("b", 300)), "44") expectEq(bytes(string.pack("b", -1)), "255")
        expectEq(bytes(string.pack("I", -1)), "0,0,0,0")
        expectEq(string.pack("i", 3e9), string.pack("i", 2147483647))
        expectEq(string.pack("i", 0/0), string.pack("i", 0), "NaN packs as 0")
        expectEq(string.pack("i", 1/0), string.pack("i", 2147483647))
        expectEq(string.pack("i", -1/0), string.pack("i", -2147483648))
        expectEq(string.pack("l", 1e300), string.pack("l", 9223372036854775807))
        expectEq(string.pack("L", 1e300), "\255\255\255\255\255\255\255\255")
        expectEq(string.pack("L", -5), string.pack("L", 0))
        expectEq(string.pack("f", 1e300), string.pack("f", 1/0))
        -- strings
        expectEq(string.pack("z", "ab"), "ab\0")
        expectEq(string.pack("A3", "x", "y", "z"), "xyz")
        expectEq(string.pack("p", "ab"), "\2ab") expectEq(string.pack(">P", "ab"), "\0\2ab")
        expectEq(string.pack("a", "ab"), "\2\0\0\0\0\0\0\0ab")
        expectEq(string.pack("A", 12), "12", "numbers are strings")
        expectEq(string.pack("b, b b", 1, 2, 3), "\1\2\3")
        expectEq(string.pack("b2", 1, 2, 3), "\1\2", "later arguments are ignored")
        -- unpacking
        local p, a, b = string.unpack("ab\0c", "zA") expectEq(p, 5) expectEq(a, "ab") expectEq(b, "c")
        expectEq(string.unpack("xyz", "A3"), 4) expectEq(select(2, string.unpack("xyz", "A3")), "xyz")
        expectEq(select(2, string.unpack("xyz", "A0")), "")
        expectEq(string.unpack("xyz", ""), 1) expectEq(string.unpack("xyz", "", 3), 3)
        expectEq(select(2, string.unpack("xyz", "A", 2)), "y")
        expectEq(select(2, string.unpack("ab", "z")), "ab", "a string without terminator")
        expectEq(string.unpack("ab", "z"), 4, "one past the end")
        expectEq(select(2, string.unpack("\0\1", ">H")), 1)
    )lua");
}

// Unpacking stops at the first code the remaining data cannot satisfy and returns the values read
// so far plus the position. For example, "bi" on 3 bytes reads one byte, then finds only 2 of the
// 4 needed bytes, giving 2 results. A position of 1/0 is clamped to 9007199254740993, which is
// 2^53 + 1. Repeat counts such as 4294967297 (2^32 + 1) are refused, and 100000 results are more
// than the stack can take.
TEST(PackLibrary, ShortDataStopsEarlyAndBadCodesRaise)
{
    LinkedPluginState s;
    s.Check(R"lua(
        require "pack"
        local n = select("#", string.unpack("\1\2", "bbb"))
        expectEq(n, 3, "two values and the position")
        expectEq(string.unpack("\1\2", "bbb"), 3)
        expectEq(select("#", string.unpack("\1\2", "bbbX")), 3, "a bad code after the stop is not read")
        expectEq(select("#", string.unpack("\1\2\3", "bi")), 2)
        expectEq(select("#", string.unpack("\5ab", "p")), 1, "a length beyond the data")
        expectEq(select("#", string.unpack("\255\255\255\255\255\255\255\255ab", "a")), 1)
        expectEq(select("#", string.unpack("\0\0\0\0\0\0\0\128ab", ">a")), 1)
        expectEq(select("#", string.unpack("ab", "A3")), 1)
        expectEq(select("#", string.unpack("", "z")), 1)
        expectError("bad argument #1 to '?' (bad code `X')", string.pack, "bX", 1)
        expectError("bad argument #2 to '?' (bad code `?')", string.unpack, "ab", "b?")
        expectError("bad argument #2 to '?' (number expected, got no value)", string.pack, "b")
        expectError("bad argument #3 to '?' (number expected, got string)", string.pack, "bb", 1, "x")
        expectError("bad argument #2 to '?' (string expected, got table)", string.pack, "z", {})
        -- the mends
        expectError("bad argument #3 to '?' (position 0 below 1)", string.unpack, "ab", "b", 0)
        expectError("bad argument #3 to '?' (position -5 below 1)", string.unpack, "ab", "b", -5)
        expectError("bad argument #3", string.unpack, "ab", "b", 0/0)
        expectEq(string.unpack("ab", "b", 1/0), 9007199254740993, "far past the data")
        expectError("bad argument #2 to '?' (string too long for code `p' (255 bytes at most))",
                    string.pack, "p", ("x"):rep(256))
        expectEq(#string.pack("p", ("x"):rep(255)), 256)
        expectError("string too long for code `P'", string.pack, "P", ("x"):rep(65536))
        expectError("bad argument #1 to '?' (repeat count too large)", string.pack, "b4294967297", 1)
        expectError("bad argument #2 to '?' (repeat count too large)", string.unpack, "", "b99999999999")
        -- a stack that cannot hold every value
        expectError("too many results to unpack", string.unpack, ("\0"):rep(100000), "b100000")
    )lua");
}

} // namespace
