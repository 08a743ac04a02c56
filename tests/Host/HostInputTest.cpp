// Input replayed through the kit's input road (the one window input takes)
// into the host view and the real runtime: what the game sees from Lua.
#include "HostFixture.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"

#include "Core/Point.h"
#include "Core/Rect.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace KelTest;
using Strings = std::vector<std::string>;

class InputTest : public HostTest
{
protected:
    // Each test gets a fresh copy of the recorder game in fGame, launched off screen, so
    // fDelegate, fView and fInput are set before the test body runs.
    void SetUp() override
    {
        CopyRecorder(fGame);
        Launch(fGame.Path());
    }

    // Keeps the lines that begin with "touch", "tap" or "drag", in the order recorded; a line
    // shorter than a prefix simply fails that compare.
    Strings Touches()
    {
        Strings out;
        for (const std::string& e : Events())
        {
            if (0 == e.compare(0, 5, "touch") || 0 == e.compare(0, 3, "tap") || 0 == e.compare(0, 4, "drag"))
            {
                out.push_back(e);
            }
        }
        return out;
    }

    // Lives for the whole test, so a test can shut down and relaunch the same folder.
    GameFolder fGame;
};

TEST_F(InputTest, AClickIsATouchThatBeginsAndEndsAndATapOfOne)
{
    // A click is a down and an up at the same point, so the touch starts and ends at 100,200 and
    // counts as one tap.
    Replay("0.1 click 100 200\n");
    RunFor(0.5);
    EXPECT_EQ((Strings{ "touch began 100,200 from 100,200 id 1", "touch ended 100,200 from 100,200 id 1",
                        "tap 1 at 100,200" }),
              Touches());
}

TEST_F(InputTest, ADoubleClickCountsTwoTapsAndWithATapDelayReportsOnlyTheSecond)
{
    // The second click comes 0.15 s after the first and 2 px right and 1 px down from it, so it
    // counts as the second tap.
    Replay("0.1 click 100 200\n0.25 click 102 201\n");
    RunFor(1.0);
    EXPECT_EQ((Strings{ "tap 1 at 100,200", "tap 2 at 102,201" }), EventsStartingWith("tap"));

    // The relaunch gives a new view and runtime: the tap delay is set on the new view, and the
    // expectations below see none of the first run's lines.
    Shutdown();
    Launch(fGame.Path());
    fView->SetTapDelay(0.3);
    Replay("0.1 click 100 200\n0.25 click 102 201\n");
    RunFor(0.5);
    EXPECT_TRUE(EventsStartingWith("tap").empty()) << "taps wait for the delay";
    RunFor(0.5);
    EXPECT_EQ((Strings{ "tap 2 at 102,201" }), EventsStartingWith("tap"));
    // The delay holds back only the tap lines: both clicks still report a began and an ended
    // touch.
    EXPECT_EQ(4u, EventsStartingWith("touch").size());
}

// The application owns the input: replayed and direct input go to the view
// it serves, and to nothing once it stopped serving it (the finger still
// down is dropped, not reported).
TEST_F(InputTest, TheApplicationsInputReachesOnlyTheViewItServes)
{
    Kel::KitApplication& app = Kel::KitApplication::Shared();
    // The fixture's fInput must be the shared application's input, or the direct calls below would
    // bypass the application.
    ASSERT_EQ(&app.GetInput(), fInput);
    Replay("0.1 down 1 50 60\n");
    RunFor(0.3);
    const Strings down{ "touch began 50,60 from 50,60 id 1" };
    EXPECT_EQ(down, Touches());

    // Finger 1 is still down here; stopping drops it without an ended or cancelled line, so the
    // recorded touches stay exactly `down`.
    app.StopEvents();
    EXPECT_EQ(0u, fInput->ActiveTouchCount());
    // Direct input while no view is served must record nothing.
    fInput->PointerDown(2, 10, 10);
    fInput->PointerUp(2, 10, 10);
    RunFor(0.3);
    EXPECT_EQ(down, Touches()) << "no view is served";

    app.StartEvents(fView, false);
    Replay("0.1 click 100 200\n");
    RunFor(0.5);
    // After events start again, the replayed click has id 2.
    EXPECT_EQ((Strings{ down[0], "touch began 100,200 from 100,200 id 2", "touch ended 100,200 from 100,200 id 2",
                        "tap 1 at 100,200" }),
              Touches());
}

TEST_F(InputTest, TapsFarApartOrTooLateCountOneEach)
{
    // The second click is 50 px from the first, and the third comes 0.8 s after the second at the
    // same spot, so each counts as a tap of 1.
    Replay("0.1 click 100 200\n0.2 click 150 200\n1.0 click 150 200\n");
    RunFor(1.5);
    EXPECT_EQ((Strings{ "tap 1 at 100,200", "tap 1 at 150,200", "tap 1 at 150,200" }), EventsStartingWith("tap"));
}

TEST_F(InputTest, ADragMovesFromWhereItBeganAndIsNoTap)
{
    // A drag reports its position relative to where it began: 40-10, 50-10 gives 30,40 and 80-10,
    // 90-10 gives 70,80. No tap follows because the finger moved.
    Replay("0.1 down mouse 10 10\n0.2 move mouse 40 50\n0.3 move mouse 80 90\n0.4 up mouse 80 90\n");
    RunFor(0.6);
    EXPECT_EQ((Strings{ "touch began 10,10 from 10,10 id 1",
                        "touch moved 40,50 from 10,10 id 1", "drag 30,40",
                        "touch moved 80,90 from 10,10 id 1", "drag 70,80",
                        "touch ended 80,90 from 10,10 id 1" }),
              Touches());
}

TEST_F(InputTest, WithMultitouchEveryFingerIsItsOwnTouchWithItsOwnStart)
{
    // With multitouch on, three fingers down at the same instant each get their own id and start
    // point. Finger 2's drag is 60-50, 70-50 = 10,20.
    fView->SetMultipleTouchEnabled(true);
    Replay("0.1 down 1 10 10\n0.1 down 2 50 50\n0.1 down 3 90 90\n"
           "0.2 move 2 60 70\n0.3 up 2 60 70\n0.4 up 1 10 10\n0.4 cancel 3\n");
    RunFor(0.6);
    // Only finger 1, which lifted where it began, taps. The cancelled finger reports its last
    // position and no tap.
    EXPECT_EQ((Strings{ "touch began 10,10 from 10,10 id 1", "touch began 50,50 from 50,50 id 2",
                        "touch began 90,90 from 90,90 id 3",
                        "touch moved 60,70 from 50,50 id 2", "drag 10,20",
                        "touch ended 60,70 from 50,50 id 2",
                        "touch ended 10,10 from 10,10 id 1", "tap 1 at 10,10",
                        "touch cancelled 90,90 from 90,90 id 3" }),
              Touches());
}

TEST_F(InputTest, WithoutMultitouchOnlyTheFirstFingerCounts)
{
    // Finger 2 is dropped, its up included. Finger 1 lifts 2 px from where it began and still
    // taps, at the lift point, with no moved line.
    Replay("0.1 down 1 10 10\n0.1 down 2 50 50\n0.2 up 2 50 50\n0.3 up 1 12 12\n");
    RunFor(0.5);
    EXPECT_EQ((Strings{ "touch began 10,10 from 10,10 id 1", "touch ended 12,12 from 10,10 id 1",
                        "tap 1 at 12,12" }),
              Touches());
}

TEST_F(InputTest, AnInhibitedViewDropsTouches)
{
    // Any nonzero inhibit count drops the whole click. Back at zero, the same click yields its
    // three lines: began, ended and tap.
    fView->SetInhibitCount(1);
    Replay("0.1 click 100 200\n");
    RunFor(0.3);
    EXPECT_TRUE(Touches().empty());
    fView->SetInhibitCount(0);
    Replay("0.1 click 100 200\n");
    RunFor(0.3);
    EXPECT_EQ(3u, Touches().size());
}

TEST_F(InputTest, KeysCarryTheirNamesCodesAndModifiersAndTypeCharacters)
{
    // Key codes given as numbers take their names: 4 is "a" and 8 is "e". An unknown code, 200,
    // has an empty name. An empty text= types no character. The caps modifier is reported as
    // shift. The button lines come out as keys with code 0.
    Replay("0.10 key down a shift\n"
           "0.11 key up a shift\n"
           "0.20 key down capsLock caps\n"
           "0.30 key down enter\n"
           "0.40 key down 4 ctrl alt cmd text=\n"
           "0.50 key down 200\n"
           "0.60 key down 8 text=\xc3\xa9\n"
           "0.70 key down up\n"
           "0.80 button down playPause\n"
           "0.81 button up up\n");
    RunFor(1.0);
    const Strings events = Events();
    // Guards the begin() + 1 below, which skips the first recorded line.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ((Strings{ "key down a 4 shift", "character A", "key up a 4 shift",
                        "key down capsLock 57 shift",
                        "key down enter 40",
                        "key down a 4 ctrl alt cmd",
                        "key down  200",
                        "key down e 8", "character \xc3\xa9",
                        "key down up 82",
                        "key down buttonX 0", "key up up 0" }),
              Strings(events.begin() + 1, events.end()));
}

namespace {

// A 20 x 20 box on the stage whose touch listener records "box touch PHASE".
class BoxObject : public Kel::DisplayObject
{
public:
    explicit BoxObject(lua_State* L) : Kel::DisplayObject(L) {}
    // The box spans 0..20 on both axes in its own coordinates, the same square HitTest accepts.
    void GetSelfBounds(Kel::Rect& rect) const override { rect = Kel::Rect(0, 0, 20, 20); }
    bool HitTest(Kel::Real x, Kel::Real y) override
    {
        // Converts the content point into the box's own coordinates. The bounds are inclusive, so
        // a point on an edge (such as 20,20) hits.
        Kel::Point q = ContentToLocal(Kel::Point(x, y));
        return q.x >= 0 && q.y >= 0 && q.x <= 20 && q.y <= 20;
    }
};

} // anonymous namespace

TEST_F(InputTest, AFingerWithAFocusGoesToItsObjectOnlyUntilItLifts)
{
    fView->SetMultipleTouchEnabled(true);
    lua_State* L = fView->GetRuntime()->L();
    // The listener returns true after recording.
    ASSERT_EQ(0, luaL_dostring(L, "BOX = system.newEventDispatcher()\n"
                                  "BOX:addEventListener('touch', function(e)\n"
                                  "  EVENTS[#EVENTS + 1] = 'box touch ' .. e.phase return true end)"));
    // BOX sits on the Lua stack while the box is made; the stack is emptied right after.
    lua_getglobal(L, "BOX");
    BoxObject* box = new BoxObject(L);
    // Marks the box as having a touch listener.
    box->SetListenerBits(Kel::DisplayObject::ListenerMaskForName("touch"), true);
    lua_settop(L, 0);
    Kel::StageObject* stage = fView->GetRuntime()->GetDisplay().GetStage();
    stage->Insert(-1, box, false);

    Replay("0.1 down 1 100 100\n0.1 down 2 200 200\n");
    // Both downs, at 0.1 s, have been handled by now, so FindTouch(1) finds finger 1's touch to
    // focus.
    RunFor(0.15);
    // Finger 1 is given to the box (as a game does with setFocus).
    stage->SetFocus(box, (void*)fInput->FindTouch(1));
    // Times are relative to this replay. Finger 1's move and up must go to the box alone; finger
    // 2, and finger 3 after finger 1 lifts, reach Runtime.
    Replay("0.1 move 1 150 150\n0.1 move 2 210 210\n0.2 up 1 150 150\n0.3 down 3 300 300\n0.4 up 3 300 300\n");
    RunFor(0.5);
    // (Touch objects may be reused once lifted: their ids are left out.)
    EXPECT_EQ((Strings{ "touch began 100,100 from 100,100", "touch began 200,200 from 200,200",
                        "box touch moved", "touch moved 210,210 from 200,200",
                        "box touch ended",
                        "touch began 300,300 from 300,300", "touch ended 300,300 from 300,300" }),
              [&]() {
                  Strings out;
                  for (const std::string& e : Events())
                  {
                      if (0 == e.compare(0, 5, "touch") || 0 == e.compare(0, 3, "box"))
                      {
                          // Cuts each line at " id ". Lines without one, such as the box lines,
                          // are kept whole, since find returns npos.
                          out.push_back(e.substr(0, e.find(" id ")));
                      }
                  }
                  return out;
              }())
        << "the focused finger never falls back to Runtime; after it lifts the focus is gone";
    // Once the focused finger lifted, the stage holds no focus for that touch.
    EXPECT_EQ(nullptr, stage->GetFocus((void*)box->GetFocusId()));
}
