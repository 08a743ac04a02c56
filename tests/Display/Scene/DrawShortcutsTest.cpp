// The GL backend's draw shortcuts (plain white fills drawn without reading
// their texture, opaque draws under the normal blend drawn without
// blending) change no pixel: a scene of every kind of fill, translucent and
// opaque, under masks and other blend modes, draws byte for byte the same
// with the shortcuts on and off, and the shortcuts are taken. The same
// holds for batches streamed through GL buffers against batches drawn from
// client memory.
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/GL/GLDriverThread.h"

#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

using Kel::GLCommandBuffer;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace {

const int kSize = 96;

// Turns the shortcuts and streaming back on whatever the test does.
struct ShortcutsOn
{
    ~ShortcutsOn()
    {
        GLCommandBuffer::SetDrawShortcutsEnabled(true);
        GLCommandBuffer::SetStreamsClientVertices(true);
    }
};

// Every kind of fill, translucent and opaque, in many batches, under masks
// and other blend modes, and a snapshot; moveAll() moves everything and
// changes which rect is hidden.
void BuildScene(HeadlessGame& g)
{
    // Opaque, opaque white, and partly transparent pictures, with texels
    // that differ so that filtering between them shows.
    g.WritePNG("opaque.png", 8, 8, [](int x, int y) {
        return (uint32_t)((30 * x + 10) << 24 | (25 * y + 40) << 16 | ((x ^ y) * 30) << 8 | 0xFF);
    });
    g.WritePNG("white.png", 4, 4, 0xFFFFFFFFu);
    g.WritePNG("clear.png", 8, 8, [](int x, int y) {
        return (uint32_t)(0xC0 << 24 | (20 * y) << 16 | 0x80 << 8 | (x < 4 ? 0xFF : 40 * y));
    });
    g.Run(R"(
        math.randomseed(11)
        local W = display.contentWidth
        display.setDefault("background", 0.2, 0.3, 0.4)
        local function place(o, i)
            o.x, o.y = math.random(W), math.random(W)
            o.rotation = math.random(360)
            return o
        end
        for i = 1, 60 do
            local r = place(display.newRect(0, 0, math.random(4, 20), math.random(4, 20)), i)
            r:setFillColor(math.random(), math.random(), math.random(), i % 3 == 0 and 0.5 or 1)
        end
        for i = 1, 20 do
            local name = ({ "opaque.png", "white.png", "clear.png" })[i % 3 + 1]
            local im = place(display.newImageRect(name, math.random(6, 24), math.random(6, 24)), i)
            if i % 4 == 0 then im:setFillColor(math.random(), math.random(), math.random()) end
            if i % 5 == 0 then im.alpha = 0.6 end
        end
        local added = place(display.newRect(0, 0, 30, 12), 0)
        added:setFillColor(0.5, 0.2, 0.1)
        added.blendMode = "add"
        local box = display.newContainer(40, 40)
        box.x, box.y = W / 2, W / 2
        for i = 1, 10 do
            local r = display.newRect(box, math.random(-20, 20), math.random(-20, 20), 14, 9)
            r.rotation = 17 * i
            r:setFillColor(math.random(), math.random(), math.random())
        end
        box:insert(display.newImageRect("opaque.png", 16, 16))
        -- Drawn into a texture of its own through another projection first.
        snap = display.newSnapshot(40, 40)
        snap.x, snap.y = W * 0.7, W * 0.3
        for i = 1, 6 do
            local im = display.newImageRect(snap.group, "white.png", 10, 10)
            im.x, im.y, im.rotation = math.random(-15, 15), math.random(-15, 15), 30 * i
            im:setFillColor(math.random(), math.random(), math.random())
        end
        snap.rotation = 20
        -- Each move also hides one rect and shows another, so the batches'
        -- triangle lists change from round to round too.
        local moves = 0
        function moveAll()
            moves = moves + 1
            for i = 1, display.currentStage.numChildren do
                local o = display.currentStage[i]
                o.x, o.rotation = o.x + 3, o.rotation + 7
            end
            display.currentStage[3 + moves].isVisible = false
            display.currentStage[2 + moves].isVisible = true
            snap:invalidate()
        end
    )");
}

// A frame drawn one way, then one drawn the other way, compared; then the
// same after everything moved (the variants and the stream copies hold
// values of an earlier frame by then). setWay(false) and setWay(true)
// choose the way; taken() counts the draws that took the second one.
void ExpectBothWaysDrawTheSame(HeadlessGame& g, void (*setWay)(bool), uint64_t (*const* taken)(),
                               int takenCount)
{
    for (int round = 0; round < 3; ++round)
    {
        if (round > 0)
        {
            g.Run("moveAll()");
        }
        // The snapshot draws its group again in each frame compared.
        setWay(false);
        g.Run("snap:invalidate()");
        const Pixels without = g.Redraw();
        setWay(true);
        g.Run("snap:invalidate()");
        uint64_t before[4] = {};
        for (int i = 0; i < takenCount; ++i)
        {
            before[i] = taken[i]();
        }
        const Pixels with = g.Redraw();

        for (int i = 0; i < takenCount; ++i)
        {
            EXPECT_LT(before[i], taken[i]()) << "way " << i << " not taken";
        }
        ASSERT_FALSE(with.bytes.empty());
        EXPECT_EQ("", with.Differences(without)) << "round " << round << ": this way, the other";
        // The scene is drawn at all: far from every pixel is the background.
        EXPECT_LT(with.Count(0, 0, kSize, kSize, Kel::Test::Color(51, 77, 102, 255)), kSize * kSize * 3 / 4);
    }
}

} // anonymous namespace

TEST(DrawShortcuts, EveryKindOfFillDrawsTheSamePixelsWithAndWithoutThem)
{
    HeadlessGame g(kSize, kSize, Kel::Test::PixelContent(kSize, kSize));
    KEL_REQUIRE_HEADLESS_GAME(g);
    ShortcutsOn restore;
    BuildScene(g);
    uint64_t (*const taken[])() = {&GLCommandBuffer::GetWhiteFillDrawCount,
                                   &GLCommandBuffer::GetUnblendedDrawCount};
    ExpectBothWaysDrawTheSame(g, &GLCommandBuffer::SetDrawShortcutsEnabled, taken, 2);
}

TEST(DrawShortcuts, StreamedBatchesDrawTheSamePixelsAsBatchesInClientMemory)
{
    HeadlessGame g(kSize, kSize, Kel::Test::PixelContent(kSize, kSize));
    KEL_REQUIRE_HEADLESS_GAME(g);
    ShortcutsOn restore;
    if (!Kel::GLDriverThread::IsOn())
    {
        GTEST_SKIP() << "batches are streamed only while the driver runs its own GL thread";
    }
    BuildScene(g);
    uint64_t (*const taken[])() = {&GLCommandBuffer::GetStreamedDrawCount};
    ExpectBothWaysDrawTheSame(g, &GLCommandBuffer::SetStreamsClientVertices, taken, 1);
}
