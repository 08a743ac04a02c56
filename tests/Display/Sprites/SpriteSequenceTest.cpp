// Sequence tables as games write them, read into frames, times and loops.
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KelTest;
using Kel::SpriteObjectSequence;

namespace {

TEST(SpriteSequence, TablesGiveFramesTimesLoopsAndDirection)
{
    struct Case
    {
        const char* table;
        std::vector<int> sheetFrames;
        std::vector<float> frameMs; // per frame; empty for a total time
        float total;
        int loops;
        bool bounce;
        int length;
    };
    const Case cases[] = {
        { "{ name = 'run', start = 3, count = 4, time = 400, loopCount = 2 }",
          { 2, 3, 4, 5 }, {}, 400, 2, false, 8 },
        { "{ frames = { 1, 3, 5 }, time = { 100, 50 } }", { 0, 2, 4 }, { 100, 50, 50 }, 0, 0, false, 3 },
        { "{ frames = { 2, 1 }, time = { 0, -7, 9 } }", { 1, 0 }, { 1, 1 }, 0, 0, false, 2 },
        { "{ start = 1, count = 4, loopCount = -3, loopDirection = 'Bounce' }",
          { 0, 1, 2, 3 }, {}, 0, 3, true, 19 },
        { "{ start = 4, count = 0, loopDirection = 'bounce' }", { 3 }, {}, 0, 0, true, 1 },
        { "{ start = 1, count = 4, loopDirection = 'bounce' }", { 0, 1, 2, 3 }, {}, 0, 0, true, 6 },
        { "{ start = 1, count = 2, time = 0.9 }", { 0, 1 }, {}, 0, 0, false, 2 },
        { "{ start = 1, count = 2, time = 0/0 }", { 0, 1 }, {}, 0, 0, false, 2 },
        { "{ frames = { 1, 2 }, time = {} }", { 0, 1 }, {}, 0, 0, false, 2 },
        { "{ start = 1, count = 2, loopCount = 2^40 }", { 0, 1 }, {}, 0, 2147483647, false, 2147483647 },
    };
    for (const Case& c : cases)
    {
        SpriteFixture f;
        std::unique_ptr<SpriteObjectSequence> s(f.NewSequence(c.table));
        ASSERT_TRUE(s) << c.table;
        ASSERT_EQ((int)c.sheetFrames.size(), s->GetFrameCount()) << c.table;
        std::vector<int> frames;
        std::vector<float> times;
        for (int i = 0; i < s->GetFrameCount(); ++i)
        {
            frames.push_back(s->SheetFrameAt(i));
            if (s->HasFrameTimes())
            {
                times.push_back(s->GetFrameTime(i));
            }
        }
        EXPECT_EQ(c.sheetFrames, frames) << c.table;
        EXPECT_EQ(c.frameMs, times) << c.table;
        EXPECT_EQ(c.total, s->GetTotalTime()) << c.table;
        EXPECT_EQ(c.loops, s->GetLoopCount()) << c.table;
        EXPECT_EQ(c.bounce, s->IsBounce()) << c.table;
        EXPECT_EQ(c.length, s->GetEffectiveLength()) << c.table;
    }
}

TEST(SpriteSequence, TablesWithoutFramesGiveNoSequence)
{
    SpriteFixture f;
    for (const char* table : { "{ name = 'x' }", "{ start = 0, frames = 3 }", "{ frames = {} }", "7" })
    {
        EXPECT_EQ(nullptr, f.NewSequence(table)) << table;
    }
    EXPECT_EQ(0, lua_gettop(f.L));
}

TEST(SpriteSequence, ASequenceSheetGetsItsOwnPaintAndTheSpriteShowsIt)
{
    SpriteFixture f;
    ASSERT_EQ("", f.game.Try("other = newSheet(64, 64, { numFrames = 4, width = 32, height = 32 })"));
    std::unique_ptr<Kel::SpriteObject> sprite(f.NewSprite({ "{ name = 'a', frames = { 4, 3 }, sheet = other }",
                                                            "{ name = 'b', start = 2, count = 2 }" }));
    EXPECT_TRUE(sprite->IsSpriteFlag(Kel::SpriteObject::kUsesSequenceSheets));
    ASSERT_NE(sprite->GetPaint(), sprite->GetFill()) << "the first sequence shows its own sheet";
    EXPECT_EQ(3, sprite->GetFill()->GetFrame());
    Kel::Rect r;
    sprite->GetSelfBounds(r);
    EXPECT_EQ(32, r.xMax - r.xMin);
    sprite->SetSequence("b");
    EXPECT_EQ(sprite->GetPaint(), sprite->GetFill());
    EXPECT_EQ(1, sprite->GetFill()->GetFrame());
}

TEST(SpriteSequence, NoSpriteOverASheetWithoutFrames)
{
    SpriteFixture f;
    const Kel::ImageSheet::Ref empty(new Kel::ImageSheet(f.allocator, {}, 8, 8));
    EXPECT_EQ(nullptr, Kel::SpriteObject::Create(f.allocator, empty, &f.player, nullptr));
    EXPECT_EQ(0, f.player.GetNumSprites());
}

} // namespace
