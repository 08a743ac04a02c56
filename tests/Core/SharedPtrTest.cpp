/*
 * Tests for Kel's reference counting, in which SharedPtr and WeakPtr share a UseCount through
 * SharedCount and WeakCount handles. The object is disposed when the strong count reaches zero,
 * while the UseCount lives on until the weak count does. The owners together hold one weak
 * reference, so a lone SharedPtr reports strong 1 and weak 1. The tests cover locking,
 * derived-to-base conversion, self-assignment, disposal order during reassignment, revival from an
 * expired weak count, Log output and concurrent copies.
 */
#include "tests/Support/CaptureStdout.h"
#include "Core/SharedPtr.h"
#include "Core/WeakPtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using Kel::SharedCount;
using Kel::SharedPtr;
using Kel::UseCount;
using Kel::WeakCount;
using Kel::WeakPtr;

namespace {

// alive counts live instances, so tests can see exactly when the owned object is destroyed.
struct Tracked
{
    static int alive;
    Tracked() { ++alive; }
    virtual ~Tracked() { --alive; }
};
int Tracked::alive = 0;

struct Derived : Tracked
{
};

// A use count that reports when its object is disposed of and when it is
// itself deleted.
struct ProbeCount : UseCount
{
    std::function<void()> onDispose;
    bool* deleted;
    explicit ProbeCount(bool* d) : deleted(d) { *deleted = false; }
    ~ProbeCount() override { *deleted = true; }
    // Dispose runs the hook instead of destroying anything, so tests can inspect handles at the
    // moment of disposal.
    void Dispose() override
    {
        if (onDispose)
        {
            onDispose();
        }
    }
};

} // namespace

TEST(SharedPtr, ObjectGoesWithTheLastOwnerAndCountsWithTheLastObserver)
{
    Tracked::alive = 0;
    auto* shared = new SharedPtr<Tracked>(new Tracked);
    // The raw UseCount is kept so its counts can still be read after every SharedPtr is gone.
    UseCount* count = shared->GetCount().GetUseCount();
    EXPECT_EQ(1, count->GetStrongCount());
    EXPECT_EQ(1, count->GetWeakCount());

    WeakPtr<Tracked> weak(*shared);
    EXPECT_EQ(2, count->GetWeakCount());
    {
        // Lock adds a strong reference for as long as locked lives.
        SharedPtr<Tracked> locked = weak.Lock();
        EXPECT_EQ(shared->Get(), locked.Get());
        EXPECT_EQ(2, count->GetStrongCount());
    }

    delete shared;
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_EQ(0, count->GetStrongCount());
    // The UseCount survives because weak still holds its weak reference; the owners' one weak
    // reference went with the last strong one.
    EXPECT_EQ(1, count->GetWeakCount());
    EXPECT_FALSE(weak.GetCount().IsValid());
    EXPECT_TRUE(weak.IsNull());
    EXPECT_TRUE(weak.Lock().IsNull());
    EXPECT_EQ(nullptr, weak.Lock().Get());
}

TEST(SharedPtr, NullAndDerivedPointers)
{
    Tracked::alive = 0;
    SharedPtr<Tracked> none(nullptr);
    EXPECT_TRUE(none.IsNull());
    // A null SharedPtr has no UseCount at all.
    EXPECT_EQ(nullptr, none.GetCount().GetUseCount());
    {
        SharedPtr<Derived> d(new Derived);
        SharedPtr<Tracked> base(d);
        // Converting to the base pointer shares the same UseCount rather than starting a new one.
        EXPECT_EQ(2, base.GetCount().GetUseCount()->GetStrongCount());
        d = SharedPtr<Derived>();
        EXPECT_EQ(1, Tracked::alive);
    }
    EXPECT_EQ(0, Tracked::alive); // deleted through the type it was made with
}

TEST(SharedCount, AssigningTheSameUseCountChangesNothing)
{
    SharedPtr<Tracked> p(new Tracked);
    SharedCount a(p.GetCount());
    SharedCount b(p.GetCount());
    UseCount* count = a.GetUseCount();
    // p, a and b each hold one strong reference.
    ASSERT_EQ(3, count->GetStrongCount());
    SharedCount& self = a;
    a = self;
    a = b;
    // Self-assignment, assignment from a handle to the same UseCount and assignment of that
    // UseCount pointer must all leave the strong count at 3.
    a = count;
    EXPECT_EQ(3, count->GetStrongCount());
    WeakCount w(a);
    WeakCount& selfWeak = w;
    w = selfWeak;
    w = a;
    // The owners' weak reference plus w make 2, and reassigning w to the same count must not add
    // more.
    EXPECT_EQ(2, count->GetWeakCount());
}

TEST(SharedCount, TheOldObjectGoesBeforeTheCountRefersToTheNewOne)
{
    bool deletedA = false, deletedB = false;
    auto* countA = new ProbeCount(&deletedA);
    auto* countB = new ProbeCount(&deletedB);
    // After a = b, countB has strong 2, so each adopted count starts at one.
    SharedCount a = SharedCount::Adopt(countA);
    SharedCount b = SharedCount::Adopt(countB);
    bool disposedWhileOld = false;
    // Records whether a still points at countA while countA disposes, which shows the release
    // happens before a takes countB.
    countA->onDispose = [&] { disposedWhileOld = (a.GetUseCount() == countA); };

    a = b;
    EXPECT_TRUE(disposedWhileOld);
    // countA has no weak observers left, so it is deleted right after disposal.
    EXPECT_TRUE(deletedA);
    EXPECT_EQ(countB, a.GetUseCount());
    EXPECT_EQ(2, countB->GetStrongCount());
    EXPECT_FALSE(deletedB);
}

TEST(SharedCount, AnExpiredWeakCountGivesAnEmptySharedCount)
{
    bool deleted = false;
    int disposals = 0;
    auto* count = new ProbeCount(&deleted);
    count->onDispose = [&] { ++disposals; };
    WeakCount weak;
    {
        SharedCount owner = SharedCount::Adopt(count);
        // weak keeps the count alive after owner leaves the block and disposes.
        weak = owner;
    }
    ASSERT_EQ(1, disposals);
    ASSERT_FALSE(weak.IsValid());
    {
        SharedCount revived;
        revived = weak; // must not bring the disposed object back
        EXPECT_FALSE(revived.IsValid());
        EXPECT_EQ(nullptr, revived.GetUseCount());
        // The strong count stays at zero, and no second Dispose follows.
        EXPECT_EQ(0, count->GetStrongCount());
    }
    EXPECT_EQ(1, disposals);
    EXPECT_FALSE(deleted);
    // Dropping the last weak reference deletes the count.
    weak = WeakCount();
    EXPECT_TRUE(deleted);
}

TEST(SharedCount, LogPrintsTheCountsWithoutALineEnd)
{
    SharedPtr<Tracked> p(new Tracked);
    SharedPtr<Tracked> q(p);
    UseCount* count = p.GetCount().GetUseCount();
    char expected[128];
    // Formats the count's address with %p as Log prints it for a live count.
    snprintf(expected, sizeof(expected), "\t[%p]\tstrong(2)\tweak(1)", (void*)count);

    CaptureStdout capture;
    SharedCount().Log();
    WeakCount().Log();
    p.GetCount().Log();
    std::string out = capture.Finish();
    // Log writes no line end, so the three outputs run together in call order.
    EXPECT_EQ(std::string("\t[SharedCount] UseCount is NULL.\t[WeakCount] UseCount is NULL.") + expected, out);
}

TEST(SharedPtr, CopiesOnSeveralThreadsKeepTheCountsExact)
{
    Tracked::alive = 0;
    SharedPtr<Tracked> p(new Tracked);
    WeakPtr<Tracked> w(p);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Each thread only copies p and w and never assigns to them, so the threads share nothing
        // but the count updates.
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                SharedPtr<Tracked> copy(p);
                SharedPtr<Tracked> locked = w.Lock();
                WeakPtr<Tracked> observer(copy);
            }
        });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    // Once every copy is gone, only p's strong reference and the two weak ones, the owners' and
    // w's, must remain.
    EXPECT_EQ(1, p.GetCount().GetUseCount()->GetStrongCount());
    EXPECT_EQ(2, p.GetCount().GetUseCount()->GetWeakCount());
    EXPECT_EQ(1, Tracked::alive);
}
