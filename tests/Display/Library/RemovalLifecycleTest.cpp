// What becomes of removed objects: taken back in the same frame they stay
// whole; left alone they are finalized ("finalize" listeners run) and their
// proxy tables become garbage, and their memory serves the objects made
// next. And the writes a game makes every frame do not allocate, yet
// "_lastChange" still says where they came from.
#include "tests/Support/HeadlessGame.h"

#include "Core/ObjectPool.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;
using Kel::Test::PixelContent;

namespace {

// A game on a 320 x 480 display whose content units are its pixels.
class RemovalLifecycle : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{320, 480, PixelContent(320, 480)};
};

TEST_F(RemovalLifecycle, RemovedAndReinsertedInOneFrameKeepsItsFields)
{
    ASSERT_EQ("true", d.Results(
        "weak = setmetatable({}, { __mode = 'v' })\n"
        "keeper = display.newGroup()\n"
        "local r = display.newRect(10, 10, 4, 4)\n"
        "r.tag = 'kept'\n"
        "r.score = 42\n"
        "r:addEventListener('finalize', function() finalized = (finalized or 0) + 1 end)\n"
        "weak.r = r\n"
        "r:removeSelf()\n"
        "keeper:insert(r)\n"
        "return r.parent == keeper"));
    // Frames pass, the orphans are collected, Lua collects.
    for (int i = 0; i < 40; ++i)
    {
        d.RunFrames();
    }
    EXPECT_EQ("nil 0", d.Results("collectgarbage('collect') return finalized, display.getCurrentStage().numChildren - 1"));
    EXPECT_EQ("kept 42 true 1 true", d.Results(
        "local r = weak.r\n"
        "r.x = 3\n"
        "return r.tag, r.score, r.parent == keeper, keeper.numChildren, r._lastChange == 'test.lua:2: '"));
    EXPECT_EQ(0u, d.Display().GetScene().GetOrphanage()->NumChildren());
    d.Results("keeper:removeSelf() collectgarbage('collect') keeper = nil weak = nil finalized = nil");
}

TEST_F(RemovalLifecycle, RemovedObjectsAreFinalizedAndTheirTablesCollected)
{
    ASSERT_EQ("0", d.Results(
        "weak = setmetatable({}, { __mode = 'v' })\n"
        "local g = display.newGroup()\n"
        "local r = display.newRect(10, 10, 4, 4)\n"
        "g:insert(r)\n"
        "r:addEventListener('finalize', function(event) finalized = event.name end)\n"
        "weak.r, weak.g = r, g\n"
        "g:removeSelf()\n"
        "return display.getCurrentStage().numChildren"));
    // The object waits in the orphanage until the collection; Lua still
    // holds the tables there.
    Kel::Scene& scene = d.Display().GetScene();
    EXPECT_EQ(1, scene.GetOrphanage()->NumChildren());
    EXPECT_EQ("table table nil", d.Results("collectgarbage('collectlua') return type(weak.r), type(weak.g), finalized"));

    // collectgarbage("collect") collects Lua, then the orphans (finalize
    // runs); the next collection takes the tables no one holds any more.
    EXPECT_EQ("finalize", d.Results("collectgarbage('collect') return finalized"));
    EXPECT_EQ(0, scene.GetOrphanage()->NumChildren());
    EXPECT_EQ("nil nil", d.Results("collectgarbage() return weak.r, weak.g"));
    d.Results("weak = nil finalized = nil");
}

TEST_F(RemovalLifecycle, ListenerBitsFollowTheListeners)
{
    lua_State* L = d.L();
    d.Results("listened = display.newRect(0, 0, 4, 4)");
    lua_getglobal(L, "listened");
    Kel::DisplayObject* object = static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(L, -1));
    lua_pop(L, 1);
    ASSERT_NE(nullptr, object);
    d.Results("local f = function() end\n"
         "listened:addEventListener('touch', f)\n"
         "listened:addEventListener('tap', f)\n"
         "listened:addEventListener('somethingElse', f)\n"
         "listened:removeEventListener('touch', f)");
    EXPECT_EQ(Kel::DisplayObject::kTapListener, object->GetListenerBits());
    d.Results("listened._setHasListener(listened, 'finalize', true) listened:_setHasListener('mouse', 1)");
    EXPECT_EQ(Kel::DisplayObject::kTapListener | Kel::DisplayObject::kFinalizeListener
              | Kel::DisplayObject::kMouseListener, object->GetListenerBits());
    d.Results("listened = nil");
}

// Counts the Lua state's allocations (new blocks and growth) between two
// points, passing everything on to the state's own allocator.
class AllocationCounter
{
public:
    explicit AllocationCounter(lua_State* L) : fL(L) { fOriginal = lua_getallocf(L, &fOriginalData); }
    ~AllocationCounter() { Stop(); }

    void Start() { lua_setallocf(fL, Count, this); }
    void Stop() { lua_setallocf(fL, fOriginal, fOriginalData); }
    int Allocations() const { return fAllocations; }

private:
    static void* Count(void* ud, void* ptr, size_t osize, size_t nsize)
    {
        AllocationCounter* self = static_cast<AllocationCounter*>(ud);
        if (nsize > osize)
        {
            ++self->fAllocations;
        }
        return self->fOriginal(self->fOriginalData, ptr, osize, nsize);
    }

    lua_State* fL;
    lua_Alloc fOriginal;
    void* fOriginalData = nullptr;
    int fAllocations = 0;
};

TEST_F(RemovalLifecycle, PerFrameWritesAllocateNothingAndStillReportTheirLine)
{
    lua_State* L = d.L();
    ASSERT_EQ("true", d.Results(
        "movers = {}\n"
        "for i = 1, 50 do movers[i] = display.newRect(i, i, 4, 4) end\n"
        "function moveAll(frame)\n"
        "  for i = 1, #movers do\n"
        "    local o = movers[i]\n"
        "    o.x = frame + i\n"
        "    o.y = frame - i\n"
        "    o.rotation = frame\n"
        "  end\n"
        "end\n"
        "moveAll(0)\n"
        "return true"));
    lua_getglobal(L, "moveAll");
    lua_pushnumber(L, 1);
    ASSERT_EQ(0, lua_pcall(L, 1, 0, 0)); // stacks and caches settle

    AllocationCounter counter(L);
    counter.Start();
    for (int frame = 2; frame < 12; ++frame)
    {
        lua_getglobal(L, "moveAll");
        lua_pushnumber(L, frame);
        ASSERT_EQ(0, lua_pcall(L, 1, 0, 0));
    }
    counter.Stop();
    EXPECT_EQ(0, counter.Allocations());

    EXPECT_EQ("test.lua:8:  21 1 11", d.Results("local o = movers[10] return o._lastChange, o.x, o.y, o.rotation"));
    // A write from another chunk is reported with that chunk's name.
    const char other[] = "\n\nmovers[10].alpha = 0.5";
    ASSERT_EQ(0, luaL_loadbuffer(L, other, sizeof(other) - 1, "@other.lua"));
    ASSERT_EQ(0, lua_pcall(L, 0, 0, 0));
    EXPECT_EQ("other.lua:3: ", d.Results("return movers[10]._lastChange"));
    // A write where Lua knows no line keeps the last record.
    EXPECT_EQ("other.lua:3:  5", d.Results("local set = getmetatable(movers[10]).__newindex\n"
                                      "pcall(set, movers[10], 'x', 5)\n"
                                      "return movers[10]._lastChange, movers[10].x"));
    d.Results("for i = 1, #movers do movers[i]:removeSelf() end movers = nil moveAll = nil");
}

TEST_F(RemovalLifecycle, CreateAndRemoveCyclesReuseMemoryAndKeepObjectsApart)
{
    // One cycle: make n rectangles (one with a stroke), remove them all,
    // collect; the frames after it empty the scene's release queues.
    d.Run("function cycle(n)\n"
          "  local objects = {}\n"
          "  for i = 1, n do objects[i] = display.newRect(i % 300, i % 400, 4, 4) end\n"
          "  objects[1]:setStrokeColor(1, 0, 0)\n"
          "  objects[1].strokeWidth = 2\n"
          "  for i = 1, n do objects[i]:removeSelf() end\n"
          "  return objects[n]\n"
          "end\n"
          "removed = cycle(4000)\n"
          "collectgarbage()");
    d.RunFrames(10);
    const size_t slabs = Kel::ObjectPool::GetSlabCount();
    const size_t live = Kel::ObjectPool::GetLiveBlockCount();
    for (int i = 0; i < 5; ++i)
    {
        d.Run("cycle(4000) collectgarbage()");
        d.RunFrames(10);
        // Every block comes back; the few slabs beyond the first count are
        // those that a block made during the cycle (and still live) keeps.
        EXPECT_EQ(live, Kel::ObjectPool::GetLiveBlockCount()) << "cycle " << i;
        EXPECT_LE(Kel::ObjectPool::GetSlabCount(), slabs + 6) << "cycle " << i;
    }
    if (Kel::ObjectPool::UsesSlabs())
    {
        // While the 4000 objects live the pool holds far more.
        d.Run("held = {} for i = 1, 4000 do held[i] = display.newRect(0, 0, 4, 4) end");
        EXPECT_GT(Kel::ObjectPool::GetSlabCount(), slabs + 30);
        d.Run("for i = 1, #held do held[i]:removeSelf() end held = nil collectgarbage()");
        d.RunFrames(10);
        EXPECT_LE(Kel::ObjectPool::GetSlabCount(), slabs + 6);
    }

    // New objects take the memory and table slots of removed ones: each
    // still answers for itself, and a removed object's table stays plain.
    EXPECT_EQ("1000 true true nil nil nil", d.Results(
        "kept = {}\n"
        "local distinct = {}\n"
        "for i = 1, 1000 do\n"
        "  local r = display.newRect(0, 0, 4, 4)\n"
        "  r.x, r.tag = i, i\n"
        "  kept[i] = r\n"
        "  distinct[r] = true\n"
        "end\n"
        "local count, fine = 0, true\n"
        "for r in pairs(distinct) do count = count + 1 end\n"
        "for i = 1, 1000 do fine = fine and kept[i].x == i and kept[i].tag == i end\n"
        "return count, fine, distinct[removed] == nil, getmetatable(removed), rawget(removed, '_proxy'), removed.x"));
    EXPECT_EQ("1000", d.Results("return display.getCurrentStage().numChildren"));
    d.Results("for i = 1, #kept do kept[i]:removeSelf() end kept = nil removed = nil cycle = nil collectgarbage()");
}

} // namespace
