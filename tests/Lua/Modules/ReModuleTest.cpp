// LPeg's re module, built in: a game run by the player requires it by name
// and matches, finds and substitutes with its patterns.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The game prints each result on a line starting with "> " so the test can pick those lines out of
// the rest of the output. report counts its arguments with select("#"), so trailing nils print as
// nil. The grammar requires another pair after each comma and the end of input after the last
// pair, so "a = 1," gives nil. Found positions are 1-based and inclusive: 1999 runs from 10 to 13.
const char kGame[] = R"lua(
local re = require "re"
local function report(name, ...)
    local values = { ... }
    for i = 1, select("#", ...) do values[i] = tostring(values[i]) end
    print("> " .. name .. " " .. table.concat(values, " "))
end
-- A grammar with captures and a function capture: key = value lists.
local list = re.compile([[
    list <- {| pair (',' pair)* |} !.
    pair <- %s* {| {:key: %a+ :} %s* '=' %s* {:value: %d+ -> tonumber :} |} %s*
]], { tonumber = tonumber })
local t = list:match("a = 1,bb=22, c=333")
report("compile", #t, t[2].key, t[2].value + 1, list:match("a = 1,"))
report("find", re.find("the year 1999 and 2024", "[0-9]+"))
report("find at", re.find("the year 1999 and 2024", "[0-9]+", 15))
report("no find", re.find("no digits", "[0-9]+"))
report("gsub", re.gsub("hello world", "[aeiou]", "<%0>"))
report("match", re.match("2024-06-30", "{%d+} '-' {%d+} '-' {%d+}"))
report("updated", re.updatelocale ~= nil)
-- A malformed pattern is a Lua error the game can catch.
local ok, message = pcall(re.compile, "[")
report("bad", ok, type(message))
)lua";

TEST(ReModule, AGameCompilesFindsAndSubstitutesWithRe)
{
    Kel::Test::GameFolder game;
    game.Write("main.lua", kGame);
    // The exit status must be 0 even though the malformed pattern raised, because the game catches
    // that error with pcall.
    const Kel::Test::RunResult run = Kel::Test::RunZolvin("--headless --frames 1 " + game.Path());
    EXPECT_EQ(0, run.status) << run.output;
    std::istringstream lines(run.output);
    std::string line, reported;
    while (std::getline(lines, line))
    {
        // Only lines starting with "> " are kept, without the prefix and in the order printed.
        if (0 == line.compare(0, 2, "> "))
        {
            reported += line.substr(2) + "\n";
        }
    }
    EXPECT_EQ("compile 3 bb 23 nil\n"
              "find 10 13\n"
              "find at 19 22\n"
              "no find nil\n"
              "gsub h<e>ll<o> w<o>rld\n"
              "match 2024 06 30\n"
              "updated true\n"
              "bad false string\n",
              reported)
        << run.output;
}

} // namespace
