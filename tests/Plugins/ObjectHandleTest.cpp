// Checked handles of display objects and the display-tree operations of the
// plugin interface, on a real game's display tree: scopes and their keys,
// open slots filled by the walking functions, group handles, and orphans
// kept alive while a callback holds handles to them.
#include "PluginTestSupport.h"

#include "Core/HandleScope.h"
#include "Display/Objects/DisplayHandleTypes.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <set>

using Kel::HandleScope;

namespace {

// A handle of a scope that ended, made at the same stack depth each time.
__attribute__((noinline)) HandleScope::Handle HandleOfEndedScope(void* object)
{
    // The scope is a local, so the handle it returns outlives it. `noinline` keeps every call at
    // the same stack depth, so a second call builds its scope in the same stack place as the
    // first.
    HandleScope scope;
    return scope.Add(object, Kel::RendererHandleType());
}

// The fixture runs a 64x64 headless game and a Lua chunk that makes a group holding a rect, then
// an empty group. It caches raw pointers into the stage's tree, which stay valid only while the
// game and the Lua globals hold those objects.
class ObjectHandles : public testing::Test
{
protected:
    ObjectHandles() : game(64, 64, "content = { width = 64, height = 64 }")
    {
        EXPECT_TRUE(game.IsValid()) << game.Error();
        game.Run(R"(
            group = display.newGroup()
            rect = display.newRect( group, 10, 10, 4, 4 )
            empty = display.newGroup()
        )");
        // Children are indexed in creation order: `group` was made first, so it is stage child 0
        // and `empty` is child 1.
        stage = &game.Stage();
        group = stage->ChildAt(0)->AsGroupObject();
        // The rect is the group's only child because `newRect` was given the group as its parent.
        rect = group->ChildAt(0);
        empty = stage->ChildAt(1)->AsGroupObject();
    }

    Kel::Test::HeadlessGame game;
    Kel::StageObject* stage = nullptr;
    Kel::GroupObject* group = nullptr;
    Kel::DisplayObject* rect = nullptr;
    Kel::GroupObject* empty = nullptr;
};

} // namespace

// A scope has room for eight handles. `Resolve` checks both that the handle belongs to a live
// scope and that it carries the requested type tag.
TEST_F(ObjectHandles, ScopesHandOutEightCheckedHandlesThatDieWithTheScope)
{
    // Nine ints serve only as nine distinct addresses to register; their contents are never read.
    int objects[9];
    // With no scope alive, even an arbitrary value cast to a handle resolves to null.
    EXPECT_EQ(nullptr, HandleScope::Resolve((HandleScope::Handle)&objects[0], Kel::RendererHandleType()))
        << "no live scope";
    {
        HandleScope scope;
        // Collecting into a set proves the eight handles are distinct.
        std::set<HandleScope::Handle> handles;
        for (int i = 0; i < 8; i++)
        {
            handles.insert(scope.Add(&objects[i], Kel::RendererHandleType()));
        }
        EXPECT_EQ(8u, handles.size());
        // Zero is the failure value and never a valid handle.
        EXPECT_EQ(0u, handles.count(0));
        // The ninth `Add` fails with 0 because the eight places are taken.
        EXPECT_EQ(0u, scope.Add(&objects[8], Kel::RendererHandleType())) << "the ninth";
        int i = 0;
        for (HandleScope::Handle h : handles)
        {
            EXPECT_NE(nullptr, HandleScope::Resolve(h, Kel::RendererHandleType()));
            // The same handle asked for under a different type tag resolves to null.
            EXPECT_EQ(nullptr, HandleScope::Resolve(h, Kel::ShaderHandleType())) << "another type";
            ++i;
        }
        EXPECT_EQ(0u, scope.OpenSlot()) << "full";

        // Closed, the scope's handles die; new ones come under a new key.
        const HandleScope::Handle before = *handles.begin();
        // `Close` kills every handle of the scope, but the scope stays usable. Later `Add` calls
        // issue values under a fresh key, so an old value cannot alias a new one.
        scope.Close();
        EXPECT_EQ(nullptr, HandleScope::Resolve(before, Kel::RendererHandleType()));
        const HandleScope::Handle again = scope.Add(&objects[0], Kel::RendererHandleType());
        EXPECT_NE(0u, again);
        EXPECT_NE(before, again);
        EXPECT_EQ(&objects[0], HandleScope::Resolve(again, Kel::RendererHandleType()));
    }
    // A kept handle is dead, also when a later scope lies at the same place.
    const HandleScope::Handle first = HandleOfEndedScope(&objects[0]);
    const HandleScope::Handle second = HandleOfEndedScope(&objects[0]);
    EXPECT_NE(first, second);
    EXPECT_EQ(nullptr, HandleScope::Resolve(first, Kel::RendererHandleType()));
    EXPECT_EQ(nullptr, HandleScope::Resolve(second, Kel::RendererHandleType()));
}

// Slot use in this scope: `r`, `g`, `up`, `top`, `beyond` and `outer` take six of the eight
// places, which the checks near the end count off.
TEST_F(ObjectHandles, GroupsPassAsDisplayObjectsAndTheWalkFillsOpenSlots)
{
    // No scope is alive, so no slot can be reserved.
    EXPECT_EQ(0u, ZolvinObjectGetAvailableSlot()) << "outside every callback";
    // `kept` is copied out so the calls after the block can show it died with its scope.
    HandleScope::Handle kept = 0;
    {
        HandleScope scope;
        const HandleScope::Handle r = scope.Add(rect, Kel::DisplayObjectHandleType());
        // The group is stored under the display-object tag, but it also resolves under the group
        // tag, so resolution goes by the object's actual kind rather than only the stored tag.
        const HandleScope::Handle g = scope.Add(group, Kel::DisplayObjectHandleType());
        kept = r;
        EXPECT_EQ(rect, HandleScope::Resolve(r, Kel::DisplayObjectHandleType()));
        EXPECT_EQ(nullptr, HandleScope::Resolve(r, Kel::GroupObjectHandleType())) << "a rect is no group";
        EXPECT_EQ(group, HandleScope::Resolve(g, Kel::GroupObjectHandleType())) << "stored as a group";
        EXPECT_EQ(group, HandleScope::Resolve(g, Kel::DisplayObjectHandleType()));

        // Parent, then the parent's parent: the stage, whose own parent is
        // nothing.
        const ZolvinHandle up = ZolvinObjectGetAvailableSlot();
        ASSERT_NE(0u, up);
        EXPECT_EQ(nullptr, HandleScope::Resolve(up, Kel::DisplayObjectHandleType())) << "open, not filled";
        // The call returns 1 and writes the rect's parent into the open slot; `up` can then be
        // used as an input.
        EXPECT_EQ(1, ZolvinObjectGetParent(r, up));
        EXPECT_EQ(group, HandleScope::Resolve(up, Kel::GroupObjectHandleType()));
        EXPECT_EQ(group, HandleScope::Resolve(up, Kel::DisplayObjectHandleType()));
        const ZolvinHandle top = ZolvinObjectGetAvailableSlot();
        EXPECT_EQ(1, ZolvinObjectGetParent(up, top));
        EXPECT_EQ(stage, HandleScope::Resolve(top, Kel::GroupObjectHandleType()));
        const ZolvinHandle beyond = ZolvinObjectGetAvailableSlot();
        // The stage has no parent, so the call still returns 1 but leaves `beyond` unfilled.
        EXPECT_EQ(1, ZolvinObjectGetParent(top, beyond)) << "the stage is a root";
        EXPECT_EQ(nullptr, HandleScope::Resolve(beyond, Kel::DisplayObjectHandleType()));

        // Children: an index at the count leaves the slot open; filling
        // again replaces what the slot holds.
        EXPECT_EQ(1, ZolvinGroupObjectGetNumChildren(g));
        // A handle to a non-group reports zero children rather than failing.
        EXPECT_EQ(0, ZolvinGroupObjectGetNumChildren(r)) << "a rect";
        // Index 1 equals the count and -1 is negative; both are out of range, return 0 and leave
        // `beyond` open.
        EXPECT_EQ(0, ZolvinGroupObjectGetChild(g, 1, beyond));
        EXPECT_EQ(0, ZolvinGroupObjectGetChild(g, -1, beyond));
        EXPECT_EQ(0, ZolvinGroupObjectGetChild(r, 0, beyond)) << "a rect has no children";
        EXPECT_EQ(1, ZolvinGroupObjectGetChild(g, 0, beyond));
        EXPECT_EQ(rect, HandleScope::Resolve(beyond, Kel::DisplayObjectHandleType()));
        // Refilling `beyond` with the stage's child 0 replaces the rect it held with the group.
        EXPECT_EQ(1, ZolvinGroupObjectGetChild(top, 0, beyond));
        EXPECT_EQ(group, HandleScope::Resolve(beyond, Kel::GroupObjectHandleType()));
        // The output must be an open slot, so a filled handle or 0 is refused.
        EXPECT_EQ(0, ZolvinObjectGetParent(r, r)) << "not an open slot";
        EXPECT_EQ(0, ZolvinObjectGetParent(r, 0));

        // Both calls return 1 for a handle whose scope is alive.
        EXPECT_EQ(1, ZolvinObjectSendMessage(r, 1, 2, 3)) << "a plain rect ignores it";
        EXPECT_EQ(1, ZolvinObjectInvalidate(r));

        // An inner scope cannot fill an outer scope's slot.
        const ZolvinHandle outer = ZolvinObjectGetAvailableSlot();
        {
            HandleScope inner;
            const HandleScope::Handle again = inner.Add(rect, Kel::DisplayObjectHandleType());
            // `again` belongs to the inner scope, which cannot write into a slot of the outer
            // scope, so the call returns 0.
            EXPECT_EQ(0, ZolvinObjectGetParent(again, outer));
            // A slot reserved here comes from the inner scope and so differs from `outer`; this
            // uses one of the inner scope's places, not the outer's.
            EXPECT_EQ(0, ZolvinObjectGetAvailableSlot() == outer);
        }
        // Six places are used (`r`, `g`, `up`, `top`, `beyond`, `outer`), so two remain.
        EXPECT_NE(0u, ZolvinObjectGetAvailableSlot()) << "the seventh slot";
        EXPECT_NE(0u, ZolvinObjectGetAvailableSlot()) << "the eighth";
        EXPECT_EQ(0u, ZolvinObjectGetAvailableSlot()) << "the eight slots are used";

        // A second scope opened while the full one is still alive hands out working handles of its
        // own.
        HandleScope other;
        const HandleScope::Handle e = other.Add(empty, Kel::DisplayObjectHandleType());
        EXPECT_EQ(0, ZolvinGroupObjectGetNumChildren(e));
    }
    // Both scopes ended with the block, so operations on the kept handle return 0.
    EXPECT_EQ(0, ZolvinObjectInvalidate(kept)) << "after its callback";
    EXPECT_EQ(0, ZolvinObjectSendMessage(kept, 0, 0, 0));
}

// A handle held in a live scope keeps a removed display object from being finalized until the
// scope ends.
TEST_F(ObjectHandles, OrphansLiveOnWhileACallbackHoldsHandles)
{
    // The `finalize` listener sets a global flag that shows when the rect's finalization has run.
    game.Run(R"(
        finalized = false
        rect:addEventListener( "finalize", function() finalized = true end )
    )");
    {
        HandleScope scope;
        const HandleScope::Handle r = scope.Add(rect, Kel::DisplayObjectHandleType());
        // What Lua run from inside the callback may do.
        game.Run("display.remove( rect ); rect = nil; collectgarbage(); collectgarbage()");
        // The display collection pass skips the rect because a live scope still holds a handle to
        // it.
        game.Display().Collect(game.L());
        EXPECT_EQ("false", game.Results("return finalized"));
        EXPECT_EQ(rect, HandleScope::Resolve(r, Kel::DisplayObjectHandleType()));
        EXPECT_EQ(1, ZolvinObjectInvalidate(r));
    }
    // With the scope gone, the next collection finalizes the orphan and the listener sets the
    // flag.
    game.Display().Collect(game.L());
    EXPECT_EQ("true", game.Results("return finalized"));
}
