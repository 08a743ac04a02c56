// The task queued at launch that runs the game's main chunk in the first
// frame: tells the delegate, runs main (with the launch-arguments table as
// its one argument), dispatches applicationStart and tells the delegate
// again.
#ifndef KEL_LOAD_MAIN_TASK_H
#define KEL_LOAD_MAIN_TASK_H

#include "Core/Task.h"

namespace Kel {

class Runtime;

class LoadMainTask : public Task
{
public:
    explicit LoadMainTask(Runtime& runtime) : Task(false), fRuntime(runtime) {}

    void operator()(Scheduler& scheduler) override;

private:
    // Runs the main chunk from the archive or the resource directory;
    // answers whether it could be found and loaded.
    bool RunMain();

    Runtime& fRuntime;
};

} // namespace Kel

#endif
