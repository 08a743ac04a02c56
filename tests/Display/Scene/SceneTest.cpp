// The scene's cadence through the real runtime: frames that would not change
// are skipped, released resources live through a whole 4-frame period, and
// orphans are finalized (with their Lua "finalize" listeners) every 32nd
// render call, also when those listeners take objects back, orphan others or
// run the Lua collector.
#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Renderer/CPUResource.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

// Records the render call during which it was deleted.
class ProbeResource : public Kel::CPUResource
{
public:
    ProbeResource(Kel_Allocator* allocator, const Kel::Display& display, uint32_t& deletedAt)
    :   Kel::CPUResource(allocator), fDisplay(display), fDeletedAt(deletedAt) {}
    ~ProbeResource() override { fDeletedAt = fDisplay.GetRenderCount(); }
    ResourceType GetType() const override { return kGeometry; }

private:
    const Kel::Display& fDisplay;
    uint32_t& fDeletedAt;
};

class Updatable : public Kel::Scene::MUpdatable
{
public:
    void QueueUpdate() override { ++count; }
    int count = 0;
};

const char kMain[] = R"(
    function object(tag)
        local o = system.newEventDispatcher()
        o.tag = tag
        o:addEventListener("finalize", function(e)
            record("finalize " .. tag .. " frame " .. FRAME())
            if ON_FINALIZE and ON_FINALIZE[tag] then ON_FINALIZE[tag](e) end
        end)
        return o
    end
)";

class SceneCadence : public ::testing::Test
{
public:
    SceneCadence()
    {
        h.Write("main.lua", "");
        // Loaded, not started: no frame has run, so the counts start at 0.
        EXPECT_EQ(Kel::Runtime::kLoadSuccess, h.Load());
        L = h.Runtime().L();
        display = &h.Runtime().GetDisplay();
        scene = &display->GetScene();
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &SceneCadence::Frame, 1);
        lua_setglobal(L, "FRAME");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &SceneCadence::Reorphan, 1);
        lua_setglobal(L, "REORPHAN");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &SceneCadence::Readopt, 1);
        lua_setglobal(L, "READOPT");
        h.Run(kMain);
        h.Recorded().clear();
    }

    static SceneCadence& Self(lua_State* L)
    {
        return *static_cast<SceneCadence*>(lua_touserdata(L, lua_upvalueindex(1)));
    }
    static int Frame(lua_State* L)
    {
        lua_pushinteger(L, Self(L).display->GetRenderCount());
        return 1;
    }
    // REORPHAN(tag): removes the object made for tag once more.
    static int Reorphan(lua_State* L)
    {
        SceneCadence& self = Self(L);
        self.scene->GetOrphanage()->Insert(-1, self.objects.at(luaL_checkstring(L, 1)), false);
        return 0;
    }
    // READOPT(tag): inserts the object made for tag into the visible tree.
    static int Readopt(lua_State* L)
    {
        SceneCadence& self = Self(L);
        self.scene->GetCurrentStage()->Insert(-1, self.objects.at(luaL_checkstring(L, 1)), false);
        return 0;
    }

    // An object whose proxy is object(tag), handed to the orphanage.
    Kel::DisplayObject* Orphan(const std::string& tag)
    {
        h.Run("TMP = object('" + tag + "')");
        lua_getglobal(L, "TMP");
        Kel::DisplayObject* object = new Kel::DisplayObject(L);
        object->SetListenerBits(Kel::DisplayObject::kFinalizeListener, true);
        objects[tag] = object;
        scene->GetOrphanage()->Insert(-1, object, false);
        return object;
    }

    void RenderUntil(uint32_t renderCount)
    {
        while (display->GetRenderCount() < renderCount)
        {
            display->Render();
        }
    }

    HeadlessGame h;
    lua_State* L = nullptr;
    Kel::Display* display = nullptr;
    Kel::Scene* scene = nullptr;
    std::map<std::string, Kel::DisplayObject*> objects;
    int32_t OrphanCount() const { return scene->GetOrphanage()->NumChildren(); }
};

TEST_F(SceneCadence, ReleasedResourcesAreDeletedAtTheSecondFourFrameStepAfterQueueing)
{
    struct Case { uint32_t queuedAfter; uint32_t deletedAt; };
    const Case cases[] = {
        { 0, 8 }, { 3, 8 },     // before the 4th render call's collection
        { 4, 12 }, { 7, 12 },   // after it
        { 8, 16 },
        { 254, 260 },           // across the 8-bit counter's wrap
    };
    std::vector<uint32_t> deletedAt(sizeof cases / sizeof cases[0], 0);
    for (size_t i = 0; i < deletedAt.size(); ++i)
    {
        // Cases are ordered by queueing time, so one run covers them all.
        RenderUntil(cases[i].queuedAfter);
        scene->QueueRelease(new ProbeResource(h.Runtime().GetAllocator(), *display, deletedAt[i]));
    }
    RenderUntil(300);
    for (size_t i = 0; i < deletedAt.size(); ++i)
    {
        EXPECT_EQ(cases[i].deletedAt, deletedAt[i]) << "queued after render " << cases[i].queuedAfter;
    }
}

TEST_F(SceneCadence, AFrameIsDrawnOnlyWhenInvalidForcedOrSomethingUpdatesEveryFrame)
{
    display->Render();
    display->Render();
    display->Render();
    EXPECT_EQ(1u, scene->GetDrawnFrameCount()) << "an unchanged frame is skipped";
    EXPECT_EQ(3, scene->GetFrameCounter()) << "a skipped frame still counts for collection";

    display->Invalidate();
    display->Render();
    display->Render();
    EXPECT_EQ(2u, scene->GetDrawnFrameCount());

    Updatable emitter;
    scene->AddUpdatable(&emitter);
    display->Update();
    display->Render();
    display->Render();
    EXPECT_EQ(4u, scene->GetDrawnFrameCount()) << "an updatable makes every frame draw";
    EXPECT_EQ(1, emitter.count);
    scene->RemoveUpdatable(&emitter);
    display->Render();
    EXPECT_EQ(4u, scene->GetDrawnFrameCount());

    display->SetDrawMode("forceRender");
    display->Render();
    display->Render();
    EXPECT_EQ(6u, scene->GetDrawnFrameCount());
    display->SetDrawMode("no such mode");
    EXPECT_EQ(Kel::Display::kDefault, display->GetDrawMode());
    display->Render();
    EXPECT_EQ(6u, scene->GetDrawnFrameCount());
}

TEST_F(SceneCadence, OrphansAreFinalizedEveryThirtySecondRenderCallAcrossTheCountersWrap)
{
    Orphan("a");
    RenderUntil(31);
    EXPECT_EQ("", Join(h.Recorded()));
    display->Render();
    EXPECT_EQ("finalize a frame 32", Join(h.Recorded()));
    EXPECT_EQ(0, OrphanCount());

    RenderUntil(33);
    Orphan("b");
    RenderUntil(250);
    Orphan("c");
    RenderUntil(290);
    EXPECT_EQ("finalize a frame 32, finalize b frame 64, finalize c frame 256", Join(h.Recorded()));
    EXPECT_EQ(0, lua_gettop(L));
}

// Finalize listeners run Lua in the middle of the collection (orphans are
// finalized last first): none of what they do may reach an object that was
// already deleted.
TEST_F(SceneCadence, FinalizeListenersThatReorphanReadoptOrCollectTouchNoFreedObject)
{
    h.Run(R"(
        ON_FINALIZE = {
            d = function() READOPT('b') end,                   -- takes one of the batch back
            c = function() REORPHAN('c') end,                  -- removed again mid-collection
            a = function() collectgarbage('collect') end,      -- collects again from inside
            b = function() record('b after being taken back') end,
        }
    )");
    Orphan("a");
    Orphan("b");
    Orphan("c");
    Orphan("d");
    RenderUntil(32);
    EXPECT_EQ("finalize d frame 32, finalize c frame 32, finalize a frame 32", Join(h.Recorded()));
    EXPECT_EQ(0, OrphanCount());
    ASSERT_EQ(0, scene->GetCurrentStage()->Find(objects["b"]));

    // The object taken back lives on and is finalized when removed again.
    h.Recorded().clear();
    scene->GetOrphanage()->Insert(-1, objects["b"], false);
    RenderUntil(64);
    EXPECT_EQ("finalize b frame 64, b after being taken back", Join(h.Recorded()));
}

// Orphans removed by a finalize listener wait for the next collection.
TEST_F(SceneCadence, ObjectsOrphanedDuringACollectionWaitForTheNext)
{
    h.Run("ON_FINALIZE = { a = function() NEXT() end }");
    Orphan("a");
    RenderUntil(31);
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, [](lua_State* L) -> int {
        Self(L).Orphan("late");
        return 0;
    }, 1);
    lua_setglobal(L, "NEXT");
    display->Render();
    EXPECT_EQ("finalize a frame 32", Join(h.Recorded()));
    EXPECT_EQ(1, OrphanCount());
    RenderUntil(64);
    EXPECT_EQ("finalize a frame 32, finalize late frame 64", Join(h.Recorded()));
}

} // namespace

namespace {

TEST(SceneStages, PushedStagesStackAndPoppingRestoresTheOneBelowIntact)
{
    HeadlessGame h;
    h.Write("main.lua", "");
    h.Start();
    Kel::Scene& scene = h.Runtime().GetDisplay().GetScene();
    Kel::StageObject* first = scene.GetCurrentStage();
    first->Insert(-1, new Kel::GroupObject(h.Runtime().GetAllocator(), nullptr), false);

    Kel::StageObject* second = scene.PushStage();
    Kel::StageObject* third = scene.PushStage();
    EXPECT_EQ(third, scene.GetCurrentStage());
    EXPECT_EQ(second, third->GetStageBelow());
    EXPECT_EQ(first, second->GetStageBelow()) << "a deeper stack stays linked";
    EXPECT_EQ(third, h.Runtime().GetDisplay().GetStage());

    scene.PopStage();
    EXPECT_EQ(second, scene.GetCurrentStage());
    scene.PopStage();
    EXPECT_EQ(first, scene.GetCurrentStage());
    EXPECT_EQ(1, first->NumChildren());
    scene.PopStage();
    EXPECT_EQ(first, scene.GetCurrentStage()) << "the first stage is never popped";

    // Stages left pushed go with the scene.
    scene.PushStage();
    scene.PushStage();
}

} // namespace
