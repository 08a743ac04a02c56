// Kel::Test::RunCommand and CommandText: a shell command run to its end, as
// the tests run the player and the tools that check what it did (sox,
// xdotool, pactl...).
#ifndef KEL_TESTS_SUPPORT_RUN_COMMAND_H
#define KEL_TESTS_SUPPORT_RUN_COMMAND_H

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace Kel
{
namespace Test
{

struct RunResult
{
    int status = -1; // exit status, or -1 when the process did not exit
    std::string output;
};

// Runs command with sh: its exit status and what it printed, standard
// output and error together.
inline RunResult RunCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        return result;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        result.output.append(buffer, n);
    }
    const int raw = pclose(pipe);
    if (WIFEXITED(raw))
    {
        result.status = WEXITSTATUS(raw);
    }
    return result;
}

// What command printed on its standard output, without the line breaks and
// spaces that end it; what it says on its standard error is dropped.
inline std::string CommandText(const std::string& command)
{
    std::string text = RunCommand("{ " + command + " ; } 2>/dev/null").output;
    while (!text.empty() && ('\n' == text.back() || ' ' == text.back()))
    {
        text.pop_back();
    }
    return text;
}

} // namespace Test
} // namespace Kel

#endif
