// Taps, mouse actions, drags, relative touches and multitouch through the
// real runtime: each kind reaches the display objects that listen for it,
// carries its fields into Lua, and multitouch keeps a focus per touch.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/DragEvent.h"
#include "Display/Scene/MouseEvent.h"
#include "Display/Scene/MultitouchEvent.h"
#include "Display/Scene/RelativeTouchEvent.h"
#include "Display/Scene/TapEvent.h"
#include "Display/Scene/TouchEvent.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

// Its bounds run from (0, 0) to (w, h) in local space, so a box is placed by its top-left corner.
// The hit test maps the content point into local space and counts the edges as inside.
class BoxObject : public Kel::DisplayObject
{
public:
    BoxObject(lua_State* L, Kel::Real w, Kel::Real h) : Kel::DisplayObject(L), fW(w), fH(h) {}

    void GetSelfBounds(Kel::Rect& rect) const override { rect = Kel::Rect(0, 0, fW, fH); }
    bool HitTest(Kel::Real x, Kel::Real y) override
    {
        Kel::Point q = ContentToLocal(Kel::Point(x, y));
        return q.x >= 0 && q.y >= 0 && q.x <= fW && q.y <= fH;
    }

private:
    Kel::Real fW, fH;
};

// Each listener records "who name phase". Runtime listeners also keep describe(e) in LAST, with
// the fields sorted so the strings compare stably. Object listeners return ANSWER[tag], so a test
// can make an object answer true.
const char kMain[] = R"(
    ANSWER = {}
    local function line(who, e)
        return who .. " " .. e.name .. (e.phase and (" " .. e.phase) or "")
    end
    -- Every field but the target, the time and the touch's identity.
    function describe(e)
        local fields = {}
        for k, v in pairs(e) do
            if k ~= "target" and k ~= "time" and k ~= "id" then fields[#fields + 1] = k .. "=" .. tostring(v) end
        end
        table.sort(fields)
        return table.concat(fields, " ")
    end
    function object(tag, kinds)
        local o = system.newEventDispatcher()
        for kind in kinds:gmatch("%a+") do
            o:addEventListener(kind, function(e) record(line(tag, e)) return ANSWER[tag] end)
        end
        return o
    end
    for _, kind in ipairs{ "touch", "tap", "mouse", "drag", "relativeTouch" } do
        Runtime:addEventListener(kind, function(e) record(line("Runtime", e)) LAST = describe(e) end)
    end
)";

class HitEvents : public ::testing::Test
{
protected:
    HitEvents()
    {
        h.Write("main.lua", kMain);
        h.Start();
        L = h.Runtime().L();
        stage = h.Runtime().GetDisplay().GetStage();
    }

    // An object listening for the given kinds ("touch tap"), placed at (x, y).
    BoxObject* Add(const char* tag, const char* kinds, Kel::Real x, Kel::Real y, Kel::Real w, Kel::Real hgt)
    {
        // The Lua proxy is pushed just before the BoxObject is built on L. Dispatch later expects
        // the Lua stack to be empty.
        h.Run(std::string("TMP = object('") + tag + "', '" + kinds + "')");
        lua_getglobal(L, "TMP");
        BoxObject* object = new BoxObject(L, w, hgt);
        const std::string names = kinds;
        // Only touch, tap and mouse get listener bits on the object. Drag and relativeTouch get
        // none.
        for (const char* kind : { "touch", "tap", "mouse" })
        {
            if (names.find(kind) != std::string::npos)
            {
                object->SetListenerBits(Kel::DisplayObject::ListenerMaskForName(kind), true);
            }
        }
        // Inserting at the end of the stage puts each later object above the earlier ones, which
        // the "below" and "above" tags rely on.
        stage->Insert(-1, object, false);
        object->Translate(x, y);
        return object;
    }

    std::string Dispatch(const Kel::MEvent& event)
    {
        // Only this dispatch's records are returned, joined as "a, b". The Lua stack must be
        // balanced afterwards.
        h.Recorded().clear();
        h.Runtime().DispatchEvent(event);
        EXPECT_EQ(0, lua_gettop(L));
        return Join(h.Recorded());
    }

    HeadlessGame h;
    lua_State* L = nullptr;
    Kel::StageObject* stage = nullptr;
};

TEST_F(HitEvents, TapsAndMouseActionsReachOnlyObjectsListeningForThem)
{
    Add("below", "tap mouse", 0, 0, 20, 20);
    Add("above", "touch", 0, 0, 20, 20);

    // The tap at (5, 5) hits both boxes. "above" does not listen for taps, so the tap reaches
    // "below", and then Runtime, because the listener returns nil.
    EXPECT_EQ("below tap, Runtime tap", Dispatch(Kel::TapEvent(2, 5, 5)));
    EXPECT_EQ("name=tap numTaps=2 x=5 y=5", h.Eval("LAST"));
    EXPECT_EQ("above touch began, Runtime touch began",
              Dispatch(Kel::TouchEvent(Kel::TouchEvent::kBegan, 5, 5, 5, 5, -1)));

    EXPECT_EQ("below mouse, Runtime mouse",
              Dispatch(Kel::MouseEvent(Kel::MouseEvent::kDown, 1, true, false, false, 5, 5, 0, 2.5f,
                                       true, false, false, true)));
    EXPECT_EQ("clickCount=1 isAltDown=false isCommandDown=true isCtrlDown=false isMiddleButtonDown=false "
              "isPrimaryButtonDown=true isSecondaryButtonDown=false isShiftDown=true name=mouse scrollX=0 "
              "scrollY=2.5 type=down x=5 y=5", h.Eval("LAST"));
    // An unknown type leaves the field out.
    Dispatch(Kel::MouseEvent(6, 0, false, false, false, 50, 50, 0, 0, false, false, false, false));
    EXPECT_EQ(std::string::npos, h.Eval("LAST").find("type="));

    // Once "below" answers true, the tap is handled and Runtime never sees it.
    h.Run("ANSWER.below = true");
    EXPECT_EQ("below tap", Dispatch(Kel::TapEvent(1, 5, 5)));
}

TEST_F(HitEvents, DragsAndRelativeTouchesGoToRuntimeOnly)
{
    Add("o", "touch tap mouse drag relativeTouch", 0, 0, 100, 100);

    // The deltas are 20.75 - 10 = 10.75, giving 10, and 6.25 - 10 = -3.75, giving -3. No object
    // gets the drag, though one listens for it.
    EXPECT_EQ("Runtime drag", Dispatch(Kel::DragEvent(10, 10, 20.75f, 6.25f)));
    EXPECT_EQ("name=drag x=20.75 xDelta=10 y=6.25 yDelta=-3", h.Eval("LAST")) << "deltas truncate toward zero";

    // The deltas equal x and y, and both starts are 0. tapCount shows up only in the ended phase.
    EXPECT_EQ("Runtime relativeTouch moved", Dispatch(Kel::RelativeTouchEvent(Kel::TouchEvent::kMoved, 3, 4, -2)));
    EXPECT_EQ("name=relativeTouch phase=moved x=4 xDelta=4 xStart=0 y=-2 yDelta=-2 yStart=0", h.Eval("LAST"));
    EXPECT_EQ("Runtime relativeTouch ended", Dispatch(Kel::RelativeTouchEvent(Kel::TouchEvent::kEnded, 3, 0, 0)));
    EXPECT_EQ("name=relativeTouch phase=ended tapCount=3 x=0 xDelta=0 xStart=0 y=0 yDelta=0 yStart=0", h.Eval("LAST"));
}

TEST_F(HitEvents, EachTouchOfAMultitouchKeepsItsOwnFocusUntilItEnds)
{
    BoxObject* a = Add("a", "touch", 0, 0, 20, 20);
    Add("b", "touch", 50, 50, 20, 20);
    // These ids are only distinct pointer values that name two touches.
    void* const t1 = reinterpret_cast<void*>(0x10);
    void* const t2 = reinterpret_cast<void*>(0x20);
    // a holds t1's focus before any touch is sent.
    stage->SetFocus(a, t1);

    // Each touch of the batch sits at (v, v) with its start also at (v, v). All touches share one
    // phase, and each gets its id before they are wrapped into one multitouch event.
    auto touches = [&](uint16_t phase, std::vector<std::pair<void*, Kel::Real>> records) {
        std::vector<Kel::TouchEvent> events;
        for (const auto& r : records)
        {
            events.emplace_back(phase, r.second, r.second, r.second, r.second, -1.0f);
            events.back().SetId(r.first);
        }
        return Dispatch(Kel::MultitouchEvent(events.data(), (int32_t)events.size()));
    };

    // t1 stays with a even over b, with no Runtime fallback; t2 is hit-tested.
    EXPECT_EQ("a touch moved, b touch moved, Runtime touch moved",
              touches(Kel::TouchEvent::kMoved, {{t1, 60}, {t2, 60}}));
    // t2 begins at (5, 5), over a. Because a holds t1's focus, only Runtime gets this touch.
    EXPECT_EQ("Runtime touch began", touches(Kel::TouchEvent::kBegan, {{t2, 5}}))
        << "an object holding a touch's focus is not hit by another touch";

    // Ending t1 reaches only its focus, a, with no Runtime line. It clears the focus on both the
    // stage and the object.
    EXPECT_EQ("a touch ended", touches(Kel::TouchEvent::kEnded, {{t1, 60}}));
    EXPECT_EQ(nullptr, stage->GetFocus(t1));
    EXPECT_EQ(nullptr, a->GetFocusId());
    // With the focus gone, t1 is hit-tested again and lands on a.
    EXPECT_EQ("a touch began, Runtime touch began", touches(Kel::TouchEvent::kBegan, {{t1, 5}}));
    // An empty multitouch reaches no listener.
    EXPECT_EQ("", touches(Kel::TouchEvent::kBegan, {}));
}

} // namespace
