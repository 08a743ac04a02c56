// The runtime's registry of cached resources and the reference count they
// live by.
#include "tests/Support/HeadlessGame.h"

#include "Core/CachedResource.h"

#include <gtest/gtest.h>

using namespace Kel::Test;

namespace {

// Counts its destructor runs into the caller's int, so a test can see exactly when the cache's
// reference count deletes it.
class CountedResource : public Kel::CachedResource
{
public:
    CountedResource(Kel::MResourceCache& cache, const char* key, int& deletions)
    :   Kel::CachedResource(cache, key), fDeletions(deletions) {}
    ~CountedResource() override { ++fDeletions; }

private:
    int& fDeletions;
};

// main.lua must exist before SetUp starts the game, hence the write in the constructor.
struct ResourceCacheTest : public ::testing::Test
{
    ResourceCacheTest() { h.Write("main.lua", ""); }
    void SetUp() override { h.Start(); }

    HeadlessGame h;
};

TEST_F(ResourceCacheTest, AKeyedResourceIsFoundByItsKeyUntilItDies)
{
    Kel::Runtime& runtime = h.Runtime();
    int deletions = 0;
    // A null key finds nothing rather than matching a keyless resource.
    EXPECT_EQ(nullptr, runtime.GetResource(nullptr));
    EXPECT_EQ(nullptr, runtime.GetResource("sheet"));

    // Constructing with a key registers the resource under that key. The first Retain is balanced
    // by the last Release below.
    CountedResource* sheet = new CountedResource(runtime, "sheet", deletions);
    sheet->Retain();
    EXPECT_EQ(sheet, runtime.GetResource("sheet"));
    EXPECT_STREQ("sheet", sheet->GetKey());
    EXPECT_TRUE(sheet->IsLinked());

    sheet->Retain();
    sheet->Release();
    // The retain and release pair only moves the count; the delete comes with the Release that
    // balances the first Retain.
    EXPECT_EQ(0, deletions) << "the registry holds no reference of its own";
    sheet->Release();
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(nullptr, runtime.GetResource("sheet"));
}

TEST_F(ResourceCacheTest, AFreshResourceDiesWithItsFirstReleaseAndLeavesTheList)
{
    Kel::Runtime& runtime = h.Runtime();
    int deletions = 0;
    CountedResource* a = new CountedResource(runtime, nullptr, deletions);
    CountedResource* b = new CountedResource(runtime, nullptr, deletions);
    // Adding puts the resource at the head of the list, so b, added last, links to a.
    runtime.AddResource(*a);
    runtime.AddResource(*b);
    EXPECT_EQ(a, b->GetNext());

    b->SetKey("late key");
    b->SetKey("second key");
    // The test expects the first key to stay: the second SetKey neither renames nor adds an entry.
    EXPECT_EQ(b, runtime.GetResource("late key"));
    EXPECT_EQ(nullptr, runtime.GetResource("second key"));

    a->Release();
    EXPECT_EQ(1, deletions);
    // The deleted a has been unlinked, so b no longer points at it.
    EXPECT_NE(a, b->GetNext());
    b->Release();
    EXPECT_EQ(2, deletions);
    EXPECT_EQ(nullptr, runtime.GetResource("late key"));
}

TEST_F(ResourceCacheTest, UnsettingAnUnknownKeyChangesNothing)
{
    Kel::Runtime& runtime = h.Runtime();
    int deletions = 0;
    CountedResource* kept = new CountedResource(runtime, "kept", deletions);
    runtime.SetResource(nullptr, "nothing here");
    EXPECT_EQ(kept, runtime.GetResource("kept"));
    EXPECT_TRUE(kept->IsLinked());
    // Never retained, so this first Release deletes it.
    kept->Release();
}

} // namespace
