// Kel::Test::PostedCalls: the main queue of a scripted service client:
// what the library posts waits here until the test runs it, so a test sees
// what a game sees before and after the queue turns.
#ifndef KEL_TESTS_PLUGINS_POSTED_CALLS_H
#define KEL_TESTS_PLUGINS_POSTED_CALLS_H

#include <functional>
#include <vector>

namespace Kel {
namespace Test {

struct PostedCalls
{
    // Runs what was posted, and what that posts, until nothing is left.
    void Drain()
    {
        while (!posted.empty())
        {
            std::vector<std::function<void()>> now;
            now.swap(posted);
            for (auto& f : now)
            {
                f();
            }
        }
    }

    std::vector<std::function<void()>> posted;
};

} // namespace Test
} // namespace Kel

#endif // KEL_TESTS_PLUGINS_POSTED_CALLS_H
