// Bad input never crashes the utf8 and pack libraries: every function with
// each argument in turn replaced by a bad value (NaN, infinities, huge
// numbers, negative positions, invalid and truncated UTF-8, empty strings,
// wrong types) either answers or raises a Lua error with a message.
#include "tests/Plugins/LinkedPluginState.h"

#include <gtest/gtest.h>

namespace {

// For each of the 26 calls, argument slots 1 to 4 after the function take each bad value in turn,
// while the other slots keep the call's usable arguments. A call with fewer arguments can get the
// bad value after nils, so extra and missing arguments are tried too. Each call runs under pcall
// and counts as answered or raised, and a raised error must be a string. A returned iterator is
// stepped at most 100 times, each step under pcall, so an endless or failing iterator cannot hang
// or stop the test.
TEST(StringLibrariesBadInput, EveryFunctionAnswersOrRaisesAClearError)
{
    Kel::Test::LinkedPluginState s;
    // The two totals must both be positive, so the bad values reach both the answering path and
    // the raising path. The last checks pin down particular outcomes. NaN or infinity read as a
    // position raises an argument error. Positions of ±1e300 are clamped to the string. utf8.char
    // reduces 2^40 + 65 modulo 2^32 to 65, giving "A".
    s.Check(R"lua(
        local utf8 = require "plugin.utf8"
        require "plugin.pack"
        local bad = { 0/0, 1/0, -1/0, 1e308, -1e308, 2^53, -2^63, 2^64, -1, 0, -100, 1.5,
                      "", "\255\254", "\226\130", "\192", "\244\144\128\128\128\128", "%", "[", "(",
                      "%b", "%f", "%1", ("\128"):rep(50), {}, true, function() end }
        -- A usable call of each function; each argument in turn is made bad.
        local calls = {
            { utf8.offset, "h\195\169llo", 1, 2 }, { utf8.codes, "h\195\169" },
            { utf8.codepoint, "h\195\169llo", 1, 3 }, { utf8.len, "h\195\169llo", 1, -1 },
            { utf8.sub, "h\195\169llo", 2, 3 }, { utf8.reverse, "h\195\169" },
            { utf8.lower, "H\195\137" }, { utf8.upper, "h\195\169" }, { utf8.title, "h" }, { utf8.fold, "H" },
            { utf8.byte, "h\195\169llo", 1, 3 }, { utf8.char, 72, 233, 8364, 65 },
            { utf8.escape, "%u{233}" }, { utf8.insert, "h\195\169llo", 2, "x" },
            { utf8.remove, "h\195\169llo", 2, 3 }, { utf8.charpos, "h\195\169llo", 1, 2 },
            { utf8.next, "h\195\169llo", 1, 1 }, { utf8.width, "h\195\169", true, 1 },
            { utf8.widthindex, "h\195\169", 2, true, 1 }, { utf8.ncasecmp, "a", "A" },
            { utf8.find, "h\195\169llo", "l+", 1, false }, { utf8.match, "h\195\169llo", "(l)(l)", 1 },
            { utf8.gmatch, "h\195\169llo", "." }, { utf8.gsub, "h\195\169llo", "l", "L", 1 },
            { string.pack, "bhiIlLfdnapPzA", 1, 2, 3, 4 }, { string.unpack, "\1\2\3\4\5\6\7\8", "bhi", 1 },
        }
        local answered, raised = 0, 0
        for n, call in ipairs(calls) do
            for position = 2, 5 do
                for _, value in ipairs(bad) do
                    local args = { unpack(call, 2, 5) }
                    args[position - 1] = value
                    local results = { pcall(call[1], unpack(args, 1, 4)) }
                    if results[1] then
                        answered = answered + 1
                        if call[1] == utf8.gmatch or call[1] == utf8.codes then
                            -- run the iterator through
                            local f, st, ctl = results[2], results[3], results[4]
                            for _ = 1, 100 do
                                local ok, a = pcall(f, st, ctl)
                                if not ok or a == nil then break end
                                ctl = a
                            end
                        end
                    else
                        raised = raised + 1
                        expectEq(type(results[2]), "string", "the error of call " .. n)
                    end
                end
            end
        end
        expectEq(answered > 0 and raised > 0, true)
        -- NaN and infinities where a position is read are argument errors.
        expectError("bad argument #2", utf8.sub, "abc", 0/0)
        expectError("bad argument #3", utf8.sub, "abc", 1, 1/0)
        expectEq(utf8.sub("abc", -1e300, 1e300), "abc", "huge positions are clamped")
        expectEq(utf8.char(2^40 + 65), "A", "code points modulo 2^32")
    )lua");
}

} // namespace
