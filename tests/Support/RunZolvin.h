// Kel::Test::RunZolvin: runs the zolvin player to its end, as a person or a
// script would, and answers its exit status and what it printed (standard
// output and error together). The player is KEL_ZOLVIN, which every test
// executable that depends on zolvin defines.
#ifndef KEL_TESTS_SUPPORT_RUN_ZOLVIN_H
#define KEL_TESTS_SUPPORT_RUN_ZOLVIN_H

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

inline RunResult RunZolvin(const std::string& arguments)
{
    RunResult result;
    const std::string command = std::string(KEL_ZOLVIN) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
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

} // namespace Test
} // namespace Kel

#endif
