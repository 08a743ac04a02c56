// Touches through the real runtime and real Lua listeners: the focus object
// first, otherwise the hit objects topmost first and children before their
// group, and `Runtime` only when no display object took the touch.
#include "tests/Support/HeadlessGame.h"

#include "Core/Rect.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/TouchEvent.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

#include <string>

using namespace Kel::Test;

namespace {

// An axis-aligned rectangle from (0, 0) to (w, h), placed by translation.
class RectObject : public Kel::DisplayObject
{
public:
    RectObject(lua_State* L, Kel::Real w, Kel::Real h) : Kel::DisplayObject(L), fW(w), fH(h) {}

    // The bounds run from (0, 0) to (w, h) in the object's own coordinates; the offset given later
    // by Translate is not part of them.
    void GetSelfBounds(Kel::Rect& rect) const override
    {
        rect.SetEmpty();
        rect.UnionPoint(Kel::Point(0, 0));
        rect.UnionPoint(Kel::Point(fW, fH));
    }
    bool HitTest(Kel::Real x, Kel::Real y) override
    {
        // The point is mapped into local coordinates before the test, so a translated rectangle is
        // hit where it sits: a2 at (10, 10) takes (15, 15) as (5, 5). Points on an edge count as
        // inside.
        Kel::Point q = ContentToLocal(Kel::Point(x, y));
        return q.x >= 0 && q.y >= 0 && q.x <= fW && q.y <= fH;
    }

private:
    Kel::Real fW, fH;
};

// Each listener returns ANSWER[tag], which stays nil until a test sets it. The Runtime listener
// records only the phase and returns nothing.
const char kMain[] = R"(
    ANSWER = {}
    function object(tag)
        local o = system.newEventDispatcher()
        o:addEventListener("touch", function(e)
            record(tag .. " " .. e.phase .. " " .. e.x .. "," .. e.y)
            return ANSWER[tag]
        end)
        return o
    end
    Runtime:addEventListener("touch", function(e) record("Runtime " .. e.phase) end)
)";

class TouchDispatch : public ::testing::Test
{
protected:
    TouchDispatch()
    {
        // main.lua is written before Start, and L and stage are read only from the started
        // runtime.
        h.Write("main.lua", kMain);
        h.Start();
        L = h.Runtime().L();
        stage = h.Runtime().GetDisplay().GetStage();
    }

    // An object with a touch listener recording tag, inserted into parent.
    RectObject* Add(Kel::GroupObject* parent, const char* tag, Kel::Real x, Kel::Real y, Kel::Real w, Kel::Real hgt)
    {
        h.Run(std::string("TMP = object('") + tag + "')");
        // The dispatcher is pushed onto the Lua stack right before the RectObject is built from L.
        // The first test ends by checking that the stack is empty again.
        lua_getglobal(L, "TMP");
        RectObject* object = new RectObject(L, w, hgt);
        object->SetListenerBits(Kel::DisplayObject::kTouchListener, true);
        // Index -1 places each new object above the ones inserted before it, which gives the
        // topmost order the tests expect.
        parent->Insert(-1, object, false);
        object->Translate(x, y);
        return object;
    }

    std::string Touch(Kel::Real x, Kel::Real y, uint16_t phase = Kel::TouchEvent::kBegan)
    {
        // Cleared first, so the result holds only this touch's records, in call order.
        h.Recorded().clear();
        Kel::TouchEvent event(phase, x, y, x, y, -1);
        h.Runtime().DispatchEvent(event);
        return Join(h.Recorded());
    }

    HeadlessGame h;
    lua_State* L = nullptr;
    Kel::StageObject* stage = nullptr;
};

TEST_F(TouchDispatch, HitObjectsTopmostFirstChildrenBeforeTheirGroupThenRuntime)
{
    // Group A holds a1 below a2; b lies above A; all overlap at (15, 15).
    Kel::GroupObject* groupA = new Kel::GroupObject(h.Runtime().GetAllocator(), nullptr);
    stage->Insert(-1, groupA, false);
    Add(groupA, "a1", 0, 0, 20, 20);
    Add(groupA, "a2", 10, 10, 20, 20);
    Add(stage, "b", 12, 12, 5, 5);

    // b is topmost because it is a later stage child. a2 lies above a1 inside group A, and Runtime
    // comes last because every listener returned nil.
    EXPECT_EQ("b began 15,15, a2 began 15,15, a1 began 15,15, Runtime began", Touch(15, 15));
    // (5, 5) lies only in a1, since a2 starts at 10 and b at 12.
    EXPECT_EQ("a1 began 5,5, Runtime began", Touch(5, 5));
    EXPECT_EQ("Runtime began", Touch(100, 100)) << "nothing under the point";

    h.Run("ANSWER.a2 = true");
    EXPECT_EQ("b began 15,15, a2 began 15,15", Touch(15, 15)) << "a true answer ends the dispatch";
    h.Run("ANSWER.b = true");
    EXPECT_EQ("b began 15,15", Touch(15, 15));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(TouchDispatch, TheFocusObjectGetsEveryTouchAndObjectsUnderThePointAreNotAsked)
{
    RectObject* a = Add(stage, "a", 0, 0, 10, 10);
    Add(stage, "b", 50, 50, 10, 10);
    stage->SetFocus(a);

    // (55, 55) lies only in b, yet only the focus object a is asked. Runtime still follows because
    // a returned nil.
    EXPECT_EQ("a moved 55,55, Runtime moved", Touch(55, 55, Kel::TouchEvent::kMoved));
    h.Run("ANSWER.a = true");
    // A true answer from the focus object keeps Runtime out as well.
    EXPECT_EQ("a ended 55,55", Touch(55, 55, Kel::TouchEvent::kEnded));

    stage->SetFocus(nullptr);
    // With the focus cleared, hit testing picks b again.
    EXPECT_EQ("b began 55,55, Runtime began", Touch(55, 55));
}

} // namespace
