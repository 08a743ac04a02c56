// Groups of many children walk them on the worker threads: the picture, the
// bounds Lua reads and the culling come out the same as on one thread. The
// scene mixes children a worker may take (plain rectangles and images that
// only move) with children left to the walking thread (circles, rounded and
// stroked rectangles, groups, an object whose colour changes, children of a
// group whose alpha changes), at the top and in a moved group inside
// another; objects leave the screen and come back between frames.
#include "Core/WorkerPool.h"
#include "Display/Objects/GroupObject.h"

#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <thread>

using Kel::GroupObject;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

const int kSize = 128;

// The pool's size and the groups' threshold as the program starts them,
// whatever the test sets; groups of 4,096 children walk concurrently here,
// to keep the scene small.
struct PoolRestored
{
    const int threads = Kel::WorkerPool::Shared().GetThreadCount();
    const int32_t children = GroupObject::GetConcurrentWalkChildren();
    PoolRestored() { GroupObject::SetConcurrentWalkChildren(4096); }
    ~PoolRestored()
    {
        Kel::WorkerPool::Shared().SetThreadCount(threads);
        GroupObject::SetConcurrentWalkChildren(children);
    }
};

void BuildScene(HeadlessGame& g)
{
    g.WritePNG("tile.png", 4, 4, [](int x, int y) {
        return (uint32_t)((60 * x + 10) << 24 | (50 * y + 30) << 16 | ((x ^ y) * 40) << 8 | 0xFF);
    });
    g.Run(R"(
        math.randomseed(5)
        local W = display.contentWidth
        display.setDefault("background", 0.1, 0.1, 0.1)
        local entries = {}
        local function add(o)
            entries[#entries + 1] = { o = o, x = math.random(0, W + 40), y = math.random(0, W + 40),
                                      r = math.random(360) }
            return o
        end
        local function fill(o, translucent)
            o:setFillColor(math.random(), math.random(), math.random(), translucent and 0.5 or 1)
            return o
        end
        local function plain(parent, count)
            for i = 1, count do
                local o
                if i % 9 == 0 then
                    o = add(display.newImageRect(parent, "tile.png", 5, 4))
                else
                    o = fill(add(display.newRect(parent, 0, 0, math.random(2, 6), math.random(2, 6))), i % 4 == 0)
                end
                -- Left to the walking thread, here and there among the rest.
                if i % 97 == 0 then
                    fill(add(display.newCircle(parent, 0, 0, 3)))
                elseif i % 101 == 0 then
                    fill(add(display.newRoundedRect(parent, 0, 0, 6, 4, 1)))
                elseif i % 103 == 0 then
                    local s = fill(add(display.newRect(parent, 0, 0, 5, 5)))
                    s.strokeWidth = 1
                    s:setStrokeColor(1, 1, 0)
                elseif i % 211 == 0 then
                    local sub = add(display.newGroup())
                    parent:insert(sub)
                    fill(display.newRect(sub, 0, 0, 4, 4))
                end
            end
        end
        plain(display.currentStage, 4600)
        outer = display.newGroup()
        inner = display.newGroup()
        outer:insert(inner)
        plain(inner, 4400)
        recoloured = entries[20].o

        -- Every object's place from t alone, so that a pose can be drawn
        -- again after another one.
        function pose(t)
            for _, e in ipairs(entries) do
                e.o.x = (e.x + 5 * t) % (W + 40) - 20
                e.o.y = (e.y + 3 * t) % (W + 40) - 20
                e.o.rotation = e.r + 11 * t
            end
            inner.x, inner.y = (4 * t) % 30, (2 * t) % 20
            outer.alpha = (t % 2 == 0) and 1 or 0.6
            recoloured:setFillColor((t % 5) / 5, 0.5, 1 - (t % 3) / 3)
        end

        function bounds()
            local b, c = inner.contentBounds, display.currentStage.contentBounds
            return table.concat({ b.xMin, b.yMin, b.xMax, b.yMax, c.xMin, c.yMin, c.xMax, c.yMax }, " ")
        end
    )");
}

} // anonymous namespace

TEST(ConcurrentWalk, ManyChildrenDrawTheSameOnOneThreadAndOnSeveral)
{
    HeadlessGame g(kSize, kSize, Kel::Test::PixelContent(kSize, kSize));
    KEL_REQUIRE_HEADLESS_GAME(g);
    PoolRestored restore;
    Kel::WorkerPool& pool = Kel::WorkerPool::Shared();
    BuildScene(g);

    for (int t = 1; t <= 4; ++t)
    {
        SCOPED_TRACE("pose " + std::to_string(t));
        // One thread, from the previous pose.
        pool.SetThreadCount(1);
        const uint64_t walks = GroupObject::GetConcurrentWalkCount();
        ASSERT_TRUE(g.Run("pose(" + std::to_string(t) + ")"));
        const Pixels alone = g.Redraw();
        const std::string aloneBounds = g.Eval("bounds()");
        EXPECT_EQ(walks, GroupObject::GetConcurrentWalkCount());

        // Several threads, reaching the same pose from another one.
        ASSERT_TRUE(g.Run("pose(" + std::to_string(t + 50) + ")"));
        g.Redraw();
        pool.SetThreadCount(4);
        ASSERT_TRUE(g.Run("pose(" + std::to_string(t) + ")"));
        const Pixels shared = g.Redraw();
        // Both large groups, in both walks.
        EXPECT_LE(walks + 4, GroupObject::GetConcurrentWalkCount());
        EXPECT_EQ(aloneBounds, g.Eval("bounds()"));

        ASSERT_FALSE(shared.bytes.empty());
        EXPECT_EQ("", shared.Differences(alone)) << "on several threads, on one";
        // The scene is drawn at all: few pixels are the background.
        EXPECT_LT(shared.Count(0, 0, kSize, kSize, Kel::Test::Color(26, 26, 26, 255)), kSize * kSize / 4);
    }
}
