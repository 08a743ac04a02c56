// Group insert, release, reorder, orphan collection and per-touch focus.
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kel;
using namespace KelTest;

namespace
{

// Spells the group's children in order as letters, where 'a' is names[0], 'b' is names[1] and so
// on. Children not found in names add nothing.
std::string Order(const GroupObject& g, const std::vector<DisplayObject*>& names)
{
    std::string s;
    for (int32_t i = 0; i < g.NumChildren(); ++i)
    {
        for (size_t k = 0; k < names.size(); ++k)
        {
            if (names[k] == g.ChildAt(i))
            {
                s += char('a' + k);
            }
        }
    }
    return s;
}

} // namespace

TEST(Group, InsertAndReorder)
{
    // Indexes count positions in the final order, so moving a from 0 to 2 in abc gives bac, and
    // any index past the end or -1 appends.
    struct Case { const char* what; int moved; int32_t index; const char* order; };
    // Children a, b, c in a group; d is new (index 3 in the names).
    const Case cases[] = {
        { "new child at 2 goes before c", 3, 2, "abdc" },
        { "new child at -1 is appended", 3, -1, "abcd" },
        { "new child past the end is appended", 3, 10, "abcd" },
        { "new child at 0 goes first", 3, 0, "dabc" },
        { "a from 0 to 2 lands before c", 0, 2, "bac" },
        { "c to 0", 2, 0, "cab" },
        { "a to -1 goes last", 0, -1, "bca" },
        { "b at its own place", 1, 1, "abc" },
    };
    for (const Case& c : cases)
    {
        StageFixture f;
        std::vector<DisplayObject*> objects;
        for (int i = 0; i < 4; ++i)
        {
            objects.push_back(new TriangleObject(Square(5)));
        }
        for (int i = 0; i < 3; ++i)
        {
            f.stage->Insert(-1, objects[i], false);
        }
        // The fourth object is only inserted in its own case; otherwise the test deletes it here
        // and Order only compares against its pointer.
        if (3 != c.moved)
        {
            delete objects[3];
        }
        // Settles the stage and clears the render request, so the TakeInvalid after the insert
        // reflects only that insert.
        f.Update();
        f.stage->Prepare(nullptr);
        f.stage->TakeInvalid();
        f.stage->Insert(c.index, objects[c.moved], false);
        EXPECT_EQ(c.order, Order(*f.stage, objects)) << c.what;
        EXPECT_EQ(f.stage, objects[c.moved]->GetParent()) << c.what;
        // Only the case that leaves abc unchanged may skip the render request.
        bool sameOrder = std::string("abc") == c.order;
        EXPECT_EQ(!sameOrder, f.stage->TakeInvalid()) << c.what << ": render request";
    }
}

// Insert with true resets the child's transform, so the earlier translate of (3, 4) is gone, and
// marks transform and stage bounds dirty. Release hands back the child and clears its parent, but
// returns null for an empty index and for -1. Inserting null or a stage object adds nothing.
// Removing index 0 shifts g2 down to index 0.
TEST(Group, MovingBetweenGroupsReparentsAndCarriesTheStage)
{
    StageFixture f;
    auto* g1 = new GroupObject(f.allocator, nullptr);
    auto* g2 = new GroupObject(f.allocator, nullptr);
    f.stage->Insert(-1, g1, false);
    f.stage->Insert(-1, g2, false);
    EXPECT_EQ(f.stage, g1->GetStage());
    auto* o = new TriangleObject(Square(5));
    g1->Insert(-1, o, false);
    o->Translate(3, 4);
    g2->Insert(0, o, true);
    EXPECT_EQ(0, g1->NumChildren());
    EXPECT_EQ(1, g2->NumChildren());
    EXPECT_EQ(g2, o->GetParent());
    EXPECT_EQ(0, o->GetTransform().GetX()) << "reset transform";
    EXPECT_TRUE(o->IsDirty(DisplayObject::kTransformFlag | DisplayObject::kStageBoundsFlag));

    DisplayObject* taken = g2->Release(0);
    EXPECT_EQ(o, taken);
    EXPECT_EQ(nullptr, o->GetParent());
    EXPECT_EQ(nullptr, g2->Release(0));
    EXPECT_EQ(nullptr, g2->Release(-1));
    // The released object belongs to no group any more, so the test frees it.
    delete taken;

    // Refused: null children and stages.
    g1->Insert(-1, nullptr, false);
    StageObject other(f.allocator, nullptr, nullptr);
    g1->Insert(-1, &other, false);
    EXPECT_EQ(0, g1->NumChildren());
    EXPECT_EQ(-1, g1->Find(&other));

    f.stage->Remove(0);
    EXPECT_EQ(1, f.stage->NumChildren());
    EXPECT_EQ(g2, f.stage->ChildAt(0));
}

// CollectOrphans logs the group's children last-inserted first, then the group, then the earlier
// sibling loose: deeper objects before their parent, and later siblings before earlier ones. It
// also empties the orphanage and clears both the stage's default focus and the per-touch focus
// keyed by &log, which pointed at orphans.
TEST(Group, OrphanCollectionFinalizesDeepestFirstThenDeletes)
{
    StageFixture f;
    std::vector<const DisplayObject*> log;
    GroupObject orphanage(f.allocator, nullptr);
    auto* group = new RecordingGroup(f.allocator, &log);
    auto* first = new TriangleObject(Square(5));
    auto* second = new TriangleObject(Square(5));
    auto* loose = new TriangleObject(Square(5));
    first->fFinalized = &log;
    second->fFinalized = &log;
    loose->fFinalized = &log;
    group->Insert(-1, first, false);
    group->Insert(-1, second, false);
    orphanage.Insert(-1, loose, false);
    orphanage.Insert(-1, group, false);

    f.stage->Insert(-1, new TriangleObject(Square(5)), false);
    f.stage->SetFocus(second);
    f.stage->SetFocus(first, &log);

    GroupObject::CollectOrphans(nullptr, f.stage, orphanage);
    std::vector<const DisplayObject*> expected = { second, first, group, loose };
    EXPECT_EQ(expected, log);
    EXPECT_EQ(0, orphanage.NumChildren());
    EXPECT_EQ(nullptr, f.stage->GetFocus());
    EXPECT_EQ(nullptr, f.stage->GetFocus(&log));
}

// Focusing o for a second touch moves its focus id there, so the first touch no longer finds it.
// Clearing that touch resets the id. A null touch key finds nothing.
TEST(Group, PerTouchFocus)
{
    StageFixture f;
    auto* o = new TriangleObject(Square(5));
    f.stage->Insert(-1, o, false);
    int t1 = 0, t2 = 0;
    f.stage->SetFocus(o, &t1);
    f.stage->SetFocus(o, &t2);
    EXPECT_EQ(&t2, o->GetFocusId());
    EXPECT_EQ(nullptr, f.stage->GetFocus(&t1));
    EXPECT_EQ(o, f.stage->GetFocus(&t2));
    f.stage->SetFocus(nullptr, &t2);
    EXPECT_EQ(nullptr, o->GetFocusId());
    EXPECT_EQ(nullptr, f.stage->GetFocus(&t2));
    EXPECT_EQ(nullptr, f.stage->GetFocus(nullptr));

    // A focused object deleted with its group leaves no dangling entry.
    f.stage->SetFocus(o, &t1);
    // Removing the focused child must leave no focus entry for the touch that held it.
    f.stage->Remove(0);
    EXPECT_EQ(nullptr, f.stage->GetFocus(&t1));
}

namespace
{

// Runs a script-like action from its finalize listener.
class ActingObject : public TriangleObject
{
public:
    // Runs the action before the base Finalize, so the action still sees a complete object.
    ActingObject(std::function<void(ActingObject&)> action)
    :   TriangleObject(Square(5)), fAction(std::move(action))
    {
    }
    void Finalize(lua_State* L) override
    {
        fAction(*this);
        TriangleObject::Finalize(L);
    }
    std::function<void(ActingObject&)> fAction;
};

} // namespace

// A finalize listener that puts the object back into the tree keeps it alive;
// one that triggers another collection does not free anything twice.
TEST(Group, FinalizeListenersMayReinsertOrCollectAgain)
{
    // The keeper re-inserts itself into the stage while being finalized and survives. The
    // collector starts a nested CollectOrphans, and nested ending at 1 shows it was finalized only
    // once. Afterwards the orphanage is empty and the keeper is the stage's only child.
    StageFixture f;
    GroupObject orphanage(f.allocator, nullptr);
    auto* keeper = new ActingObject([&](ActingObject& self) { f.stage->Insert(-1, &self, false); });
    int nested = 0;
    auto* collector = new ActingObject([&](ActingObject&) {
        ++nested;
        GroupObject::CollectOrphans(nullptr, f.stage, orphanage);
    });
    orphanage.Insert(-1, keeper, false);
    orphanage.Insert(-1, collector, false);
    orphanage.Insert(-1, new TriangleObject(Square(5)), false);

    GroupObject::CollectOrphans(nullptr, f.stage, orphanage);
    EXPECT_EQ(1, nested);
    EXPECT_EQ(0, orphanage.NumChildren());
    ASSERT_EQ(1, f.stage->NumChildren());
    EXPECT_EQ(keeper, f.stage->ChildAt(0));
    EXPECT_EQ(f.stage, keeper->GetParent());
}
