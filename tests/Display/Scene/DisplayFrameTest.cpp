// The display's steps of one frame through the real runtime: updatables are
// queued before the physics step and "enterFrame", "lateUpdate" follows
// "enterFrame", and the frame then renders and collects.
#include "tests/Support/RuntimeFixture.h"

#include "Display/Display.h"
#include "Display/Scene.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

using namespace KelTest;

namespace {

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
    TempGame game;
    game.Write("main.lua", R"(
        Runtime:addEventListener("lateUpdate", function(e) record("lateUpdate " .. e.frame) end)
        Runtime:addEventListener("enterFrame", function(e) record("enterFrame " .. e.frame) end)
    )");
    Harness h(game);
    h.Start();
    Kel::Display& display = h.runtime->GetDisplay();
    RecordingUpdatable updatable(h.record);
    display.GetScene().AddUpdatable(&updatable);
    h.record.clear();
    const uint32_t renders = display.GetRenderCount();
    const uint32_t drawn = display.GetScene().GetDrawnFrameCount();

    // The event carries the number of frames completed before this one.
    const uint32_t before = h.runtime->GetFrame();
    h.Tick(2);
    const std::string f1 = std::to_string(before), f2 = std::to_string(before + 1);
    EXPECT_EQ("updatable, enterFrame " + f1 + ", lateUpdate " + f1
              + ", updatable, enterFrame " + f2 + ", lateUpdate " + f2, Join(h.record));
    EXPECT_EQ(renders + 2, display.GetRenderCount());
    EXPECT_EQ(drawn + 2, display.GetScene().GetDrawnFrameCount()) << "an updatable draws every frame";
    display.GetScene().RemoveUpdatable(&updatable);
}

TEST(DisplayFrame, RenderNowDrawsAValidFrameAndRendersInOneMillisecondHaveNoDeltaTime)
{
    TempGame game;
    game.Write("main.lua", "");
    Harness h(game);
    h.Start();
    Kel::Display& display = h.runtime->GetDisplay();
    Kel::Scene& scene = display.GetScene();

    display.Render();
    const uint32_t drawn = scene.GetDrawnFrameCount();
    display.Render();
    EXPECT_EQ(drawn, scene.GetDrawnFrameCount());
    EXPECT_EQ(0.0f, display.GetDeltaTime()) << "the stepped clock did not move";
    display.RenderNow();
    EXPECT_EQ(drawn + 1, scene.GetDrawnFrameCount());
    EXPECT_EQ(0, lua_gettop(h.runtime->L()));
}

} // namespace
