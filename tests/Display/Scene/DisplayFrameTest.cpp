// The display's steps of one frame through the real runtime: updatables are
// queued before the physics step and "enterFrame", "lateUpdate" follows
// "enterFrame", and the frame then renders and collects.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

using namespace Kel::Test;

namespace {

// Appends "updatable" to the shared record each time the scene queues its updates, so the recorded
// order shows where updatables run against the Lua events.
class RecordingUpdatable : public Kel::Scene::MUpdatable
{
public:
    explicit RecordingUpdatable(Record& record) : fRecord(record) {}
    void QueueUpdate() override { fRecord.push_back("updatable"); }

private:
    Record& fRecord;
};

TEST(DisplayFrame, UpdatablesThenEnterFrameThenLateUpdateThenRenderEachFrame)
{
    HeadlessGame h;
    h.Write("main.lua", R"(
        Runtime:addEventListener("lateUpdate", function(e) record("lateUpdate " .. e.frame) end)
        Runtime:addEventListener("enterFrame", function(e) record("enterFrame " .. e.frame) end)
    )");
    h.Start();
    Kel::Display& display = h.Runtime().GetDisplay();
    RecordingUpdatable updatable(h.Recorded());
    display.GetScene().AddUpdatable(&updatable);
    // Drops whatever Start recorded, so the check covers only the two frames run below.
    h.Recorded().clear();
    // Baselines taken after setup, so the checks count only the two frames run below.
    const uint32_t renders = display.GetRenderCount();
    const uint32_t drawn = display.GetScene().GetDrawnFrameCount();

    // The event carries the number of frames completed before this one.
    const uint32_t before = h.Runtime().GetFrame();
    // With before = 5, the expected record reads "updatable, enterFrame 5, lateUpdate 5,
    // updatable, enterFrame 6, lateUpdate 6".
    h.RunFrames(2);
    const std::string f1 = std::to_string(before), f2 = std::to_string(before + 1);
    EXPECT_EQ("updatable, enterFrame " + f1 + ", lateUpdate " + f1
              + ", updatable, enterFrame " + f2 + ", lateUpdate " + f2, Join(h.Recorded()));
    EXPECT_EQ(renders + 2, display.GetRenderCount());
    EXPECT_EQ(drawn + 2, display.GetScene().GetDrawnFrameCount()) << "an updatable draws every frame";
    // The scene was given a pointer to this local, so it is removed before the local goes out of
    // scope.
    display.GetScene().RemoveUpdatable(&updatable);
}

TEST(DisplayFrame, RenderNowDrawsAValidFrameAndRendersInOneMillisecondHaveNoDeltaTime)
{
    HeadlessGame h;
    h.Write("main.lua", "");
    h.Start();
    Kel::Display& display = h.Runtime().GetDisplay();
    Kel::Scene& scene = display.GetScene();

    display.Render();
    const uint32_t drawn = scene.GetDrawnFrameCount();
    // A second Render with no time passed draws nothing, while RenderNow below draws anyway.
    display.Render();
    EXPECT_EQ(drawn, scene.GetDrawnFrameCount());
    EXPECT_EQ(0.0f, display.GetDeltaTime()) << "the stepped clock did not move";
    display.RenderNow();
    EXPECT_EQ(drawn + 1, scene.GetDrawnFrameCount());
    // Rendering must leave the Lua stack empty.
    EXPECT_EQ(0, lua_gettop(h.Runtime().L()));
}

} // namespace
