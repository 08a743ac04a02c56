// Kel::Test::RunZolvin: runs the zolvin player to its end, as a person or a
// script would, and answers its exit status and what it printed (standard
// output and error together). The player is KEL_ZOLVIN, which every test
// executable that depends on zolvin defines.
#ifndef KEL_TESTS_SUPPORT_RUN_ZOLVIN_H
#define KEL_TESTS_SUPPORT_RUN_ZOLVIN_H

#include "RunCommand.h"

#include <string>

namespace Kel
{
namespace Test
{

inline RunResult RunZolvin(const std::string& arguments)
{
    return RunCommand(std::string(KEL_ZOLVIN) + " " + arguments);
}

// How many times what occurs in text.
inline size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// What a test game printed for its case i: the rest of its line that
// begins "CASE i ", or "(no answer)" when it printed none.
inline std::string CaseAnswer(const std::string& text, int i)
{
    const std::string lead = "CASE " + std::to_string(i) + " ";
    const size_t at = text.find(lead);
    if (std::string::npos == at)
    {
        return "(no answer)";
    }
    const size_t end = text.find('\n', at);
    return text.substr(at + lead.size(), std::string::npos == end ? std::string::npos : end - at - lead.size());
}

// Lua for a test game that answers its cases in the lines CaseAnswer reads.
// answer(i, ...) prints "CASE i" and the values, each as tostring gives
// it, apart by spaces. run(i, chunk) runs the chunk with pcall and answers
// "ok" and its results, or "error" and the error. The text defines them as
// locals of the chunk it stands in, before the cases that call them.
constexpr char kCaseRunnerLua[] = R"(
local function answer(i, ...)
    local parts = {}
    for k = 1, select("#", ...) do
        parts[k] = tostring((select(k, ...)))
    end
    print(("CASE %d %s"):format(i, table.concat(parts, " ")))
end
local function run(i, chunk)
    local f = assert(loadstring(chunk, "=case"))
    local function report(ok, ...)
        if ok then
            answer(i, "ok", ...)
        else
            answer(i, "error", (...))
        end
    end
    report(pcall(f))
end
)";

// The Lua that runs each case's chunk (its member chunk) with the run of
// kCaseRunnerLua, in turn: the first case answers as case 1.
template <typename Cases> std::string RunEachCase(const Cases& cases)
{
    std::string calls;
    int i = 0;
    for (const auto& c : cases)
    {
        calls += "run(" + std::to_string(++i) + ", [==[" + c.chunk + "]==])\n";
    }
    return calls;
}

} // namespace Test
} // namespace Kel

#endif
