// Running the zolvin executable from tests: to completion with its output,
// or in the background with its output in a file, to be signalled and
// waited for.
#ifndef KEL_TESTS_HOST_PROCESS_HELPERS_H
#define KEL_TESTS_HOST_PROCESS_HELPERS_H

#include "tests/Support/RunZolvin.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace KelTest {

using Kel::Test::RunResult;
using Kel::Test::RunZolvin;
using Kel::Test::Count;

class Background
{
public:
    // Starts zolvin with the arguments and the extra environment entries
    // ("NAME=value"); output goes to a file.
    Background(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    ~Background();

    pid_t Pid() const { return fPid; }
    std::string Output() const;
    // Waits (up to the seconds given) until the output holds the text.
    bool WaitFor(const std::string& text, double seconds) const;
    // Waits until the output holds the text at least count times.
    bool WaitForCount(const std::string& text, size_t count, double seconds) const;
    // Signals and waits for the exit; the exit status, -1 when killed or
    // not done within the time.
    int Stop(int signal, double seconds);
    int Wait(double seconds);

private:
    pid_t fPid;
    std::string fOutputPath;
    int fStatus;
};


} // namespace KelTest

#endif
