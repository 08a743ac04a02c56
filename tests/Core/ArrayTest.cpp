/*
 * Exercises the growable Kel::Array and its untyped ArrayStorage base: the growth policy, insert
 * and remove with out-of-range indices, padding, reuse of the buffer, and refusal of byte counts
 * that would overflow. It also checks how ownership is split: PtrArray deletes its non-null
 * elements, while LightPtrArray never does, even when reached through a PtrArray reference. Every
 * array is built with a null constructor argument and inspected through Length, Capacity and
 * ReadAccess.
 */
#include "Core/Array.h"
#include "Core/LightPtrArray.h"
#include "Core/PtrArray.h"

#include <gtest/gtest.h>

#include <vector>

using Kel::Array;

namespace {

std::vector<int> Contents(const Array<int>& a)
{
    // Copies the live elements so whole contents can be compared with EXPECT_EQ.
    return std::vector<int>(a.ReadAccess(), a.ReadAccess() + a.Length());
}

void Fill(Array<int>& a, int n)
{
    for (int i = 0; i < n; ++i)
    {
        a.Append(i);
    }
}

// A full array of exactly the given capacity: an empty array padded to n
// gets a buffer of n elements.
void MakeFull(Array<int>& a, int capacity)
{
    if (capacity > 0)
    {
        // Padding is skipped for zero, and an array that was never filled reports capacity 0. An
        // ASSERT in this void helper returns only from the helper, not from the calling test.
        ASSERT_TRUE(a.PadToSize(capacity, 7));
    }
    ASSERT_EQ(capacity, a.Capacity());
    ASSERT_EQ(capacity, a.Length());
}

} // namespace

TEST(Array, AppendToAFullArrayGrowsByDoublingUpTo64ThenBy64)
{
    struct Case { int capacity; int grown; };
    // Below 64, growth doubles with a floor of 8: 0 and 3 go to 8, and 63 goes to 126. From 64 on
    // the step is a fixed 64: 100 goes to 164 and 1000 to 1064.
    const Case cases[] = {{0, 8}, {3, 8}, {8, 16}, {63, 126}, {64, 128}, {100, 164}, {1000, 1064}};
    for (const Case& c : cases)
    {
        Array<int> a(nullptr);
        MakeFull(a, c.capacity);
        ASSERT_TRUE(a.Append(42));
        EXPECT_EQ(c.grown, a.Capacity()) << "from capacity " << c.capacity;
        EXPECT_EQ(c.capacity + 1, a.Length());
        EXPECT_EQ(42, a[c.capacity]);
        // Every padded 7 must have been carried into the new buffer.
        for (int i = 0; i < c.capacity; ++i)
        {
            ASSERT_EQ(7, a[i]) << "element " << i << " lost while growing";
        }
    }
}

TEST(Array, InsertPlacesTheItemAndMovesTheRestUp)
{
    struct Case { int index; std::vector<int> expected; };
    const Case cases[] = {
        {-1, {0, 1, 2, 3, 4, 9}},
        {5, {0, 1, 2, 3, 4, 9}},
        {0, {9, 0, 1, 2, 3, 4}},
        {2, {0, 1, 9, 2, 3, 4}},
        {99, {0, 1, 2, 3, 4, 9}}, // past the end appends instead of writing outside
        {-7, {0, 1, 2, 3, 4, 9}},
    };
    for (const Case& c : cases)
    {
        // With spare 0 the array is full, so Insert must grow it; with spare 3 it inserts in
        // place.
        for (int spare : {0, 3}) // with and without growth on the way
        {
            Array<int> a(nullptr);
            a.Preallocate(5 + spare, sizeof(int));
            Fill(a, 5);
            ASSERT_TRUE(a.Insert(c.index, 9));
            EXPECT_EQ(c.expected, Contents(a)) << "index " << c.index << " spare " << spare;
        }
    }
}

TEST(Array, InsertOfAnElementOfTheSameArraySurvivesGrowth)
{
    Array<int> a(nullptr);
    MakeFull(a, 8);
    a[0] = 1234;
    ASSERT_TRUE(a.Append(a[0])); // the reference points into the buffer that growth replaces
    EXPECT_EQ(1234, a[8]);
    ASSERT_TRUE(a.Insert(0, a[8]));
    EXPECT_EQ(1234, a[0]);
}

TEST(Array, RemoveCutsTheCountToTheEndAndIgnoresBadRanges)
{
    struct Case { int index; int count; std::vector<int> expected; };
    // The count is clipped at the end, so starting at 2 with count 10 leaves {0, 1}. Zero or
    // negative counts, and starts below zero or at or past the length, change nothing.
    const Case cases[] = {
        {2, 10, {0, 1}},
        {1, 2, {0, 3, 4}},
        {0, 5, {}},
        {4, 1, {0, 1, 2, 3}},
        {0, 0, {0, 1, 2, 3, 4}},
        {1, -3, {0, 1, 2, 3, 4}},
        {5, 1, {0, 1, 2, 3, 4}},  // at the end
        {9, 2, {0, 1, 2, 3, 4}},  // past the end: must not grow the length
        {-1, 1, {0, 1, 2, 3, 4}}, // negative: must not move memory before the buffer
    };
    for (const Case& c : cases)
    {
        Array<int> a(nullptr);
        Fill(a, 5);
        a.Remove(c.index, c.count);
        EXPECT_EQ(c.expected, Contents(a)) << "Remove(" << c.index << ", " << c.count << ")";
    }
    // Removing from an array with no elements leaves its length at 0.
    Array<int> empty(nullptr);
    empty.Remove(0, 1);
    EXPECT_EQ(0, empty.Length());
}

TEST(Array, PadToSizeFillsOnlyTheAddedElements)
{
    struct Case { int length; int n; std::vector<int> expected; };
    // A target at or below the current length changes nothing and still succeeds.
    const Case cases[] = {
        {5, 3, {0, 1, 2, 3, 4}},
        {0, 3, {9, 9, 9}},
        {2, 6, {0, 1, 9, 9, 9, 9}},
        {0, 0, {}},
        {0, -2, {}},
    };
    for (const Case& c : cases)
    {
        Array<int> a(nullptr);
        Fill(a, c.length);
        ASSERT_TRUE(a.PadToSize(c.n, 9));
        EXPECT_EQ(c.expected, Contents(a)) << c.length << " -> " << c.n;
    }
}

TEST(Array, EmptyAndPaddingWithinCapacityKeepTheBuffer)
{
    Array<int> a(nullptr);
    Fill(a, 20);
    const int* buffer = a.ReadAccess();
    int capacity = a.Capacity();

    a.Empty();
    EXPECT_EQ(0, a.Length());
    // Refilling up to the old capacity must reuse the same buffer.
    Fill(a, capacity);
    EXPECT_EQ(buffer, a.ReadAccess());

    a.Empty();
    ASSERT_TRUE(a.PadToSize(capacity, 1)); // empty but roomy: no fresh buffer
    a.Remove(0, 5);
    // After removing five, padding back to the capacity adds five elements and still fits the old
    // buffer.
    ASSERT_TRUE(a.PadToSize(capacity, 2));
    EXPECT_EQ(buffer, a.ReadAccess());
    EXPECT_EQ(capacity, a.Capacity());
}

TEST(Array, RecordsMoveWhole)
{
    struct Vertex { float x, y, u, v; unsigned char rgba[4]; };
    Array<Vertex> a(nullptr);
    for (int i = 0; i < 70; ++i)
    {
        a.Append(Vertex{(float)i, -(float)i, 0.5f, 0.25f, {(unsigned char)i, 1, 2, 3}});
    }
    a.Insert(3, Vertex{-1, -1, -1, -1, {9, 9, 9, 9}});
    // After the insert at 3, each original element k from 3 up sits at k + 1. Removing 20 from
    // index 10 drops originals 9 to 28, so index 10 holds 29 and the length is 71 - 20 = 51.
    a.Remove(10, 20);
    ASSERT_EQ(51, a.Length());
    EXPECT_EQ(-1.0f, a[3].x);
    EXPECT_EQ(2.0f, a[2].x);
    EXPECT_EQ(3.0f, a[4].x);
    EXPECT_EQ(29.0f, a[10].x); // elements 9..28 of the original went
    EXPECT_EQ(69.0f, a[50].x);
    EXPECT_EQ(69, a[50].rgba[0]);
    EXPECT_EQ(-69.0f, a[50].y);
}

TEST(ArrayStorage, PadToLengthAndCopyAllocate)
{
    Kel::ArrayStorage s(nullptr);
    EXPECT_TRUE(s.PadToLength(sizeof(int), 10));
    EXPECT_EQ(20, s.Capacity()); // max(10, 4) + min(10, 64)
    EXPECT_EQ(10, s.Length());
    // PadToLength reports false when no new buffer was needed: 15 fits in the capacity of 20, yet
    // the length still grows to 15.
    EXPECT_FALSE(s.PadToLength(sizeof(int), 15)); // fits already
    EXPECT_EQ(15, s.Length());
    EXPECT_TRUE(s.PadToLength(sizeof(int), 100));
    // 100 exceeds the capacity, so the new capacity is max(100, 4) + min(100, 64) = 164.
    EXPECT_EQ(164, s.Capacity());

    Array<int> from(nullptr);
    Fill(from, 5);
    Kel::ArrayStorage to(nullptr);
    // CopyAllocate returns the number of bytes copied and allocates exactly the source's length,
    // with no spare room.
    EXPECT_EQ(5 * sizeof(int), to.CopyAllocate(from, sizeof(int)));
    EXPECT_EQ(5, to.Length());
    EXPECT_EQ(5, to.Capacity());
    Array<int> none(nullptr);
    // An empty source copies zero bytes and leaves the length at 0.
    EXPECT_EQ(0u, to.CopyAllocate(none, sizeof(int)));
    EXPECT_EQ(0, to.Length());
}

TEST(ArrayStorage, CapacitiesWhoseByteCountWouldWrapAreRefused)
{
    // 100 elements of 2^60 bytes would overflow a 64-bit size_t. Each call must refuse and leave
    // the capacity at 0 instead of allocating a wrapped small size.
    const size_t huge = (size_t)1 << 60; // at most 7 such elements are addressable
    Kel::ArrayStorage s(nullptr);
    EXPECT_FALSE(s.PadToLength(huge, 100));
    EXPECT_EQ(0, s.Capacity());
    EXPECT_EQ(0, s.Length());
    EXPECT_EQ(nullptr, s.Expand(huge, 100));
    EXPECT_EQ(0, s.Capacity());
    EXPECT_FALSE(s.Preallocate(100, huge));
    EXPECT_EQ(0, s.Capacity());
}

namespace {

struct Counted
{
    // Counts destructor runs over all instances; each measurement resets it first.
    static int deleted;
    ~Counted() { ++deleted; }
};
int Counted::deleted = 0;

template <class A>
void FillCounted(A& a, int n)
{
    for (int i = 0; i < n; ++i)
    {
        a.Append(new Counted);
    }
    a.Append(nullptr); // null elements are skipped, never deleted
}

} // namespace

TEST(PtrArray, DeletesEveryElementOnceWhenEmptiedRemovedOrDestroyed)
{
    Counted::deleted = 0;
    {
        Kel::PtrArray<Counted> a(nullptr);
        FillCounted(a, 3);
    }
    // Destroying the array deletes the three objects and skips the null.
    EXPECT_EQ(3, Counted::deleted);

    Counted::deleted = 0;
    Kel::PtrArray<Counted> a(nullptr);
    FillCounted(a, 4);
    // With true, the removed elements at indices 1 and 2 are deleted, leaving three of the five
    // entries.
    a.Remove(1, 2, true);
    EXPECT_EQ(2, Counted::deleted);
    EXPECT_EQ(3, a.Length());
    Counted* kept = a[0];
    // With false, the element leaves the array without being deleted, and the caller deletes it.
    a.Remove(0, 1, false);
    EXPECT_EQ(2, Counted::deleted);
    delete kept;
    Counted::deleted = 0;
    // Out-of-range removals delete nothing.
    a.Remove(-1, 5, true);
    a.Remove(7, 5, true);
    EXPECT_EQ(0, Counted::deleted);
    a.Empty();
    // What is left is one object and the null, so Empty deletes one.
    EXPECT_EQ(1, Counted::deleted);
    EXPECT_EQ(0, a.Length());
}

TEST(LightPtrArray, NeverDeletesItsElements)
{
    Counted::deleted = 0;
    std::vector<Counted> objects(3);
    {
        Kel::LightPtrArray<Counted> a(nullptr);
        for (Counted& c : objects)
        {
            a.Append(&c);
        }
        a.Remove(0, 1);
        EXPECT_EQ(2, a.Length());
        // Calls Empty through the base-class reference.
        Kel::PtrArray<Counted>& asOwning = a;
        asOwning.Empty(); // virtual: still the non-owning Empty
        EXPECT_EQ(0, a.Length());
        a.Append(&objects[0]);
    }
    // The objects live in the vector, so the count must stay 0 because the array never deletes
    // anything.
    EXPECT_EQ(0, Counted::deleted);
}
