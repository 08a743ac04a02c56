// The scheduler: run order, tasks that stay, removal from inside a run,
// tasks queued from many threads at once, and appends racing teardown.
#include "tests/Support/HeadlessGame.h"

#include "Core/Task.h"
#include "Core/TaskInbox.h"
#include "Runtime/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Kel::Test;

namespace {

// A task whose work is a function; it records its deletion.
class FunctionTask : public Kel::Task
{
public:
    // keep is passed on to Task, and a keep task stays queued across frames. deletions is optional
    // and is incremented once on destruction.
    FunctionTask(std::function<void(Kel::Scheduler&, FunctionTask&)> work, bool keep = false,
                 std::atomic<int>* deletions = nullptr)
    :   Kel::Task(keep), fWork(std::move(work)), fDeletions(deletions) {}

    ~FunctionTask() override
    {
        // Cleared before the counter moves, so code running inside the task can still read IsAlive
        // as true only while the object has not been destroyed.
        fAlive = false;
        if (fDeletions)
        {
            ++*fDeletions;
        }
    }

    // Hands the task itself to its work so the work can remove its own task from the scheduler.
    void operator()(Kel::Scheduler& scheduler) override { fWork(scheduler, *this); }
    bool IsAlive() const { return fAlive; }

private:
    std::function<void(Kel::Scheduler&, FunctionTask&)> fWork;
    std::atomic<int>* fDeletions;
    bool fAlive = true;
};

// A runtime with a running game whose scheduler the tests drive through
// frames.
struct SchedulerTest : public ::testing::Test
{
    SchedulerTest()
    {
        h.Write("main.lua", "");
    }
    void SetUp() override { h.Start(); }

    Kel::Scheduler& scheduler() { return h.Runtime().GetScheduler(); }
    FunctionTask* Recording(const std::string& name, bool keep = false)
    {
        // Pushes its name into the game's record when run, and is one-shot unless keep is set.
        return new FunctionTask([this, name](Kel::Scheduler&, FunctionTask&) { h.Recorded().push_back(name); }, keep);
    }
    // Calling the runtime runs one frame, which runs the scheduler's queue.
    void Frame() { h.Runtime()(); }

    HeadlessGame h;
};

TEST_F(SchedulerTest, TasksRunOnceInAppendOrderAtTheNextFrame)
{
    h.Recorded().clear();
    scheduler().Append(Recording("a"));
    scheduler().Append(Recording("b"));
    // c appends a task during the run; the test expects it to wait for the next frame, not to run
    // in this one.
    scheduler().Append(new FunctionTask([this](Kel::Scheduler& s, FunctionTask&) {
        h.Recorded().push_back("c");
        s.Append(Recording("appended by c"));
    }));
    EXPECT_TRUE(h.Recorded().empty());

    Frame();
    EXPECT_EQ("a, b, c", Join(h.Recorded()));
    Frame();
    EXPECT_EQ("a, b, c, appended by c", Join(h.Recorded()));
    Frame();
    // The fourth frame adds nothing, because all four one-shot tasks have left the queue.
    EXPECT_EQ(4u, h.Recorded().size());
}

TEST_F(SchedulerTest, KeepTasksRunEveryFrameUntilRemoved)
{
    h.Recorded().clear();
    FunctionTask* keep = Recording("keep", true);
    scheduler().Append(keep);
    scheduler().Append(Recording("once"));
    Frame();
    Frame();
    Frame();
    // In the first frame keep runs before once in append order; in the next two frames only keep
    // runs.
    EXPECT_EQ("keep, once, keep, keep", Join(h.Recorded()));

    // After removal the keep task no longer runs, so the record stays at four entries.
    scheduler().Remove(keep);
    Frame();
    EXPECT_EQ(4u, h.Recorded().size());
}

// A keep task that removes itself is deleted only after its run returns,
// and removing tasks from inside a run skips none of the others.
TEST_F(SchedulerTest, RemovingTasksFromInsideARunNeitherFreesTheRunningTaskNorSkipsOthers)
{
    h.Recorded().clear();
    // Only the middle task carries this counter, so 1 means it was deleted and first was not.
    std::atomic<int> deletions{0};
    FunctionTask* first = Recording("first", true);
    FunctionTask* last = Recording("last", true);
    auto removeSelfAndFirst = [&](Kel::Scheduler& s, FunctionTask& self) {
        s.Remove(&self);
        s.Remove(first);
        h.Recorded().push_back(self.IsAlive() ? "self still alive" : "self freed");
    };
    scheduler().Append(first);
    scheduler().Append(new FunctionTask(removeSelfAndFirst, true, &deletions));
    scheduler().Append(last);

    Frame();
    // The middle task removes itself and first, is still alive when it records, and last still
    // runs in the same frame.
    EXPECT_EQ("first, self still alive, last", Join(h.Recorded()));
    EXPECT_EQ(1, deletions.load());

    Frame();
    EXPECT_EQ("first, self still alive, last, last", Join(h.Recorded()));
    // Only last is left queued after the second frame.
    EXPECT_EQ(1, scheduler().GetQueuedCount());
}

TEST_F(SchedulerTest, AOneShotTaskHasLeftTheQueueBeforeItRuns)
{
    std::atomic<int> deletions{0};
    // Removing a one-shot task from its own run must neither delete it twice nor leave anything
    // queued.
    scheduler().Append(new FunctionTask([](Kel::Scheduler& s, FunctionTask& self) { s.Remove(&self); },
                                        false, &deletions));
    Frame();
    EXPECT_EQ(1, deletions.load());
    EXPECT_EQ(0, scheduler().GetQueuedCount());
}

TEST_F(SchedulerTest, TasksQueuedFromEightThreadsAtOnceRunExactlyOnceOnTheMainThreadInTheNextFrame)
{
    const int kThreads = 8;
    const int kTasksPerThread = 2000;
    // 8 × 2000 = 16000 counters, one per task.
    std::vector<std::atomic<int>> runs(kThreads * kTasksPerThread);
    std::atomic<int> offMainThread{0};
    const std::thread::id mainThread = std::this_thread::get_id();

    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Spin barrier: each thread waits until all eight have started, so the appends
            // overlap.
            ++ready;
            while (ready.load() < kThreads)
            {
                // start together
            }
            for (int i = 0; i < kTasksPerThread; ++i)
            {
                // Unique slot per task, for example thread 3, task 5 gives 3 × 2000 + 5 = 6005.
                const int id = t * kTasksPerThread + i;
                scheduler().Append(new FunctionTask([&, id](Kel::Scheduler&, FunctionTask&) {
                    ++runs[id];
                    if (std::this_thread::get_id() != mainThread)
                    {
                        ++offMainThread;
                    }
                }));
            }
        });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }

    // The test runs two frames and then expects every task to have run exactly once, on this
    // thread.
    Frame();
    Frame();
    int wrong = 0;
    for (const std::atomic<int>& r : runs)
    {
        // Counts tasks that ran zero times or more than once.
        wrong += (1 != r.load());
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, offMainThread.load());
    EXPECT_EQ(0, scheduler().GetQueuedCount());
}

TEST_F(SchedulerTest, PendingTasksOfADeletedSchedulerAreDeletedWithoutRunning)
{
    std::atomic<int> deletions{0};
    std::atomic<int> runs{0};
    Kel::Scheduler* s = new Kel::Scheduler(h.Runtime());
    // A keep task: it runs on the one Run below and stays queued.
    s->Append(new FunctionTask([&](Kel::Scheduler&, FunctionTask&) { ++runs; }, true, &deletions));
    s->Run();
    // Appended after the Run, so it is still pending when the scheduler is deleted.
    s->Append(new FunctionTask([&](Kel::Scheduler&, FunctionTask&) { ++runs; }, false, &deletions));
    delete s;
    EXPECT_EQ(1, runs.load());
    // One run in total, and both tasks deleted with the scheduler.
    EXPECT_EQ(2, deletions.load());
}

// Threads that hold the inbox may go on appending while the scheduler is
// torn down: every task is deleted exactly once, none runs after teardown,
// and no append touches the deleted scheduler.
TEST_F(SchedulerTest, AppendsRacingTeardownLoseAndLeakNothing)
{
    const int kThreads = 8;
    const int kAppendsBeforeClose = 5000;
    const int kAppendsAfterClose = 200;
    std::atomic<int> created{0};
    std::atomic<int> deletions{0};
    std::atomic<int> runs{0};

    Kel::Scheduler* s = new Kel::Scheduler(h.Runtime());
    Kel::TaskInbox& inbox = s->GetInbox();
    std::vector<std::thread> threads;
    std::atomic<int> started{0};
    for (int t = 0; t < kThreads; ++t)
    {
        // One inbox reference per thread, released by that thread once it is done appending, so
        // the inbox outlives the scheduler's deletion.
        inbox.Retain();
        threads.emplace_back([&] {
            ++started;
            auto append = [&] {
                ++created;
                inbox.Append(new FunctionTask([&](Kel::Scheduler&, FunctionTask&) { ++runs; }, false, &deletions));
            };
            // Before and while the scheduler goes, then after it has gone.
            for (int i = 0; i < kAppendsBeforeClose && !inbox.IsClosed(); ++i)
            {
                append();
            }
            // Waits for the close that deleting the scheduler brings about.
            while (!inbox.IsClosed())
            {
                std::this_thread::yield();
            }
            // These tasks reach a closed inbox, and the test expects them to be deleted without
            // running.
            for (int i = 0; i < kAppendsAfterClose; ++i)
            {
                append();
            }
            inbox.Release();
        });
    }
    // Every thread is appending before the scheduler runs and is torn down.
    while (started.load() < kThreads)
    {
        std::this_thread::yield();
    }
    s->Run();
    s->Run();
    const int ranBeforeTeardown = runs.load();
    // Some tasks must have run, or the race would only test teardown of an empty queue.
    EXPECT_GT(ranBeforeTeardown, 0);
    delete s;

    for (std::thread& t : threads)
    {
        t.join();
    }
    // No task ran after teardown, and every task created was deleted exactly once.
    EXPECT_EQ(ranBeforeTeardown, runs.load());
    EXPECT_EQ(created.load(), deletions.load());
}

} // namespace
