// Sprites played frame by frame through the player, checked against a model
// written here from the sequence's description alone: the step a sprite is
// on follows from the time since play began (or the number of frames for
// untimed sequences), and the event of a frame follows from the position
// that step lands on.
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

using namespace KelTest;
using Kel::SpriteObject;

namespace {

struct PlayCase
{
    const char* sequence;     // the Lua table
    int n;                    // frames
    int loops;                // 0: forever
    bool bounce;
    std::vector<int> sheetFrames; // 0-based sheet frame of each position
    double totalMs;           // 0: untimed (unless frame times)
    std::vector<double> frameMs;  // per-position times, or empty
    double scale;
    int dt;                   // ms between display frames
    int frames;               // display frames to simulate
};

// Independent model ------------------------------------------------------------

int Position(const PlayCase& c, long step)
{
    if (c.n < 2)
    {
        return 0;
    }
    if (!c.bounce)
    {
        return int(step % c.n);
    }
    const long i = step % (2 * c.n - 2);
    return int(i < c.n ? i : 2 * c.n - i - 2);
}

long Steps(const PlayCase& c)
{
    if (!c.bounce)
    {
        return long(c.n) * std::max(c.loops, 1);
    }
    if (c.loops >= 1)
    {
        // c swings out and back, ending on the first frame again.
        return c.n < 2 ? c.loops : 2L * c.loops * (c.n - 1) + 1;
    }
    return c.n == 1 ? 1 : 2L * c.n - 2;
}

// The step reached u display frames after play began.
long StepAt(const PlayCase& c, int u)
{
    if (c.totalMs <= 0 && c.frameMs.empty())
    {
        return u;
    }
    const double t = double(u) * c.dt * c.scale;
    if (c.frameMs.empty())
    {
        return long(std::floor(t / (std::trunc(c.totalMs) / c.n)));
    }
    long step = 0;
    double end = c.frameMs[0];
    while (end <= t)
    {
        ++step;
        end += c.frameMs[Position(c, step)];
    }
    return step;
}

struct Expected
{
    int sheetFrame;
    std::string event;
};

std::vector<Expected> Model(const PlayCase& c)
{
    std::vector<Expected> out;
    const long length = Steps(c);
    long previous = -1;
    for (int u = 0; u < c.frames; ++u)
    {
        long k = StepAt(c, u);
        const bool finite = c.loops > 0;
        if (finite)
        {
            k = std::min(k, length - 1);
        }
        std::string event;
        if (0 == u)
        {
            event = "began";
        }
        else if (k != previous && (!finite || previous < length - 1))
        {
            const int p = Position(c, k);
            if (finite && k == length - 1)
            {
                event = "ended";
            }
            else if (c.bounce && p == c.n - 1)
            {
                event = "bounce";
            }
            else if (p == 0)
            {
                event = "loop";
            }
            else
            {
                event = "next";
            }
        }
        if (finite && previous >= length - 1)
        {
            k = previous;
        }
        previous = k;
        out.push_back({ c.sheetFrames[Position(c, k)], event });
    }
    return out;
}

std::string Describe(const std::vector<Expected>& run)
{
    std::ostringstream s;
    for (size_t u = 0; u < run.size(); ++u)
    {
        s << run[u].sheetFrame << (run[u].event.empty() ? "" : ":" + run[u].event) << " ";
    }
    return s.str();
}

// The cases -----------------------------------------------------------------------

const PlayCase kCases[] = {
    // A run of sheet frames 2..5, 100 ms each, played twice.
    { "{ name = 'run', start = 3, count = 4, time = 400, loopCount = 2 }",
      4, 2, false, { 2, 3, 4, 5 }, 400, {}, 1.0, 16, 60 },
    // A frame list with per-frame times; the last given time repeats.
    { "{ frames = { 1, 3, 5 }, time = { 100, 50 }, loopCount = 1 }",
      3, 1, false, { 0, 2, 4 }, 0, { 100, 50, 50 }, 1.0, 10, 30 },
    // Back and forth forever: 0 1 2 3 2 1 0 1 ...
    { "{ start = 1, count = 4, time = 400, loopDirection = 'bounce' }",
      4, 0, true, { 0, 1, 2, 3 }, 400, {}, 1.0, 16, 80 },
    { "{ start = 2, count = 4, loopCount = 2, loopDirection = 'BOUNCE' }",
      4, 2, true, { 1, 2, 3, 4 }, 0, {}, 1.0, 16, 20 },
    { "{ frames = { 8, 7, 6 } }",
      3, 0, false, { 7, 6, 5 }, 0, {}, 1.0, 16, 10 },
    { "{ start = 1, count = 5, time = 500, loopCount = 3 }",
      5, 3, false, { 0, 1, 2, 3, 4 }, 500, {}, 2.0, 16, 60 },
    { "{ frames = { 1, 2, 3 }, time = { 30, 60, 90 }, loopDirection = 'bounce' }",
      3, 0, true, { 0, 1, 2 }, 0, { 30, 60, 90 }, 0.5, 17, 60 },
    { "{ frames = { 4, 3, 2, 1 }, time = { 40, 80, 20, 60 }, loopCount = 2 }",
      4, 2, false, { 3, 2, 1, 0 }, 0, { 40, 80, 20, 60 }, 1.0, 16, 40 },
    { "{ start = 6, loopCount = 3 }",
      1, 3, false, { 5 }, 0, {}, 1.0, 16, 6 },
    { "{ start = 1, count = 2, time = 100, loopDirection = 'bounce' }",
      2, 0, true, { 0, 1 }, 100, {}, 1.0, 20, 30 },
    { "{ start = 1, count = 7, time = 350, loopCount = 1 }",
      7, 1, false, { 0, 1, 2, 3, 4, 5, 6 }, 350, {}, 0.75, 33, 25 },
    // Half a millisecond for the whole sequence truncates to no time per
    // frame: the sequence steps once per display frame instead of dividing
    // by zero.
    { "{ start = 1, count = 3, time = 0.5, loopCount = 2 }",
      3, 2, false, { 0, 1, 2 }, 0, {}, 1.0, 16, 10 },
};

TEST(SpritePlay, FrameAndEventOfEveryDisplayFrameMatchTheModel)
{
    for (const PlayCase& c : kCases)
    {
        SpriteFixture f;
        std::unique_ptr<SpriteObject> sprite(f.NewSprite({ c.sequence }));
        ASSERT_EQ(1, sprite->GetNumSequences()) << c.sequence;
        if (c.scale != 1.0)
        {
            sprite->SetTimeScale((float)c.scale);
        }
        const uint64_t base = 5000;
        f.player.Run(f.L, base);
        sprite->Play();

        const std::vector<Expected> expected = Model(c);
        std::vector<Expected> actual;
        for (int u = 0; u < c.frames; ++u)
        {
            f.player.Run(f.L, base + uint64_t(u) * c.dt);
            actual.push_back({ SpriteFixture::ShownFrame(*sprite), f.TakeEvents() });
            // The shown frame sizes the sprite.
            Kel::Rect bounds;
            sprite->GetSelfBounds(bounds);
            ASSERT_EQ(10 + actual.back().sheetFrame, bounds.yMax - bounds.yMin) << c.sequence;
        }
        EXPECT_EQ(Describe(expected), Describe(actual)) << c.sequence;
        if (c.loops > 0)
        {
            EXPECT_FALSE(sprite->IsPlaying()) << c.sequence << " should have ended";
            EXPECT_EQ(c.bounce ? 0 : c.n - 1, sprite->GetFrame()) << c.sequence;
        }
        else
        {
            EXPECT_TRUE(sprite->IsPlaying()) << c.sequence;
        }
    }
}

// The examples of the sequence description, step by step.
TEST(SpritePlay, RunOfFourPlayedTwiceShowsFrameFourAt250AndEndsOnFiveBy900)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(
        f.NewSprite({ "{ name = 'run', start = 3, count = 4, time = 400, loopCount = 2 }" }));
    f.player.Run(f.L, 1000);
    sprite->Play();
    f.player.Run(f.L, 1000);
    EXPECT_EQ("began", f.TakeEvents());
    f.player.Run(f.L, 1250);
    EXPECT_EQ(4, SpriteFixture::ShownFrame(*sprite));
    EXPECT_EQ(2, sprite->GetFrame());
    f.player.Run(f.L, 1900);
    EXPECT_EQ(5, SpriteFixture::ShownFrame(*sprite));
    EXPECT_EQ("next ended", f.TakeEvents());
    EXPECT_FALSE(sprite->IsPlaying());

    // Play after the end starts over.
    sprite->Play();
    EXPECT_TRUE(sprite->IsPlaying());
    EXPECT_EQ(2, SpriteFixture::ShownFrame(*sprite));
    f.player.Run(f.L, 2000);
    EXPECT_EQ("began", f.TakeEvents());
}

} // namespace

namespace {

TEST(SpritePlay, PauseKeepsThePositionAndTimeScaleChangesKeepIt)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({ "{ start = 1, count = 8, time = 800 }" }, false));
    f.player.Run(f.L, 100);
    sprite->Play();
    f.player.Run(f.L, 100);
    f.player.Run(f.L, 350);
    EXPECT_EQ(2, sprite->GetFrame());
    sprite->Pause();
    EXPECT_FALSE(sprite->IsPlaying());
    f.player.Run(f.L, 5000);
    EXPECT_EQ(2, sprite->GetFrame()) << "a paused sprite stays";
    sprite->Play();
    f.player.Run(f.L, 5040);
    EXPECT_EQ(2, sprite->GetFrame());
    f.player.Run(f.L, 5060);
    EXPECT_EQ(3, sprite->GetFrame()) << "resumed 250 ms in, frame 3 begins 50 ms later";

    // 320 ms in; doubling the speed keeps that position and halves the 80 ms
    // left of frame 3.
    f.player.Run(f.L, 5070);
    sprite->SetTimeScale(2.0f);
    f.player.Run(f.L, 5070);
    EXPECT_EQ(3, sprite->GetFrame());
    f.player.Run(f.L, 5109);
    EXPECT_EQ(3, sprite->GetFrame());
    f.player.Run(f.L, 5110);
    EXPECT_EQ(4, sprite->GetFrame());
}

TEST(SpritePlay, SetFrameSeeksAndPlayContinuesFromThere)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({ "{ start = 1, count = 4, time = 400 }" }, false));
    sprite->SetFrame(10);
    EXPECT_EQ(4, sprite->GetPlayed()) << "positions clamp to the frame count";
    EXPECT_EQ(0, sprite->GetFrame());

    sprite->SetFrame(2);
    EXPECT_EQ(2, SpriteFixture::ShownFrame(*sprite));
    f.player.Run(f.L, 1000);
    sprite->Play();
    f.player.Run(f.L, 1000);
    f.player.Run(f.L, 1099);
    EXPECT_EQ(2, sprite->GetFrame());
    f.player.Run(f.L, 1100);
    EXPECT_EQ(3, sprite->GetFrame());

    // A seek after a time-scale change lands on the frame asked for.
    sprite->SetTimeScale(4.0f);
    sprite->SetFrame(1);
    f.player.Run(f.L, 1100);
    EXPECT_EQ(1, sprite->GetFrame());
    f.player.Run(f.L, 1124);
    EXPECT_EQ(1, sprite->GetFrame());
    f.player.Run(f.L, 1125);
    EXPECT_EQ(2, sprite->GetFrame());
}

TEST(SpritePlay, AFrameSetBeforeTheClockHasRunThatLongStillPlays)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({ "{ start = 1, count = 4, time = 400, loopCount = 1 }" }));
    f.player.Run(f.L, 50);
    sprite->SetFrame(3); // 300 ms into the sequence, 50 ms into the game
    sprite->Play();
    f.player.Run(f.L, 50);
    EXPECT_EQ("began", f.TakeEvents());
    f.player.Run(f.L, 160);
    EXPECT_EQ("ended", f.TakeEvents());
    EXPECT_FALSE(sprite->IsPlaying());
}

TEST(SpritePlay, ATimeScaleWithinRoundingOfOneCountsAsOne)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({ "{ start = 1, count = 4, time = 400, loopCount = 1 }" }));
    sprite->SetTimeScale(1.0000001f);
    f.player.Run(f.L, 1000);
    sprite->Play();
    sprite->SetFrame(3);
    f.player.Run(f.L, 1000);
    f.player.Run(f.L, 1100);
    EXPECT_EQ("began ended", f.TakeEvents()) << "a scale slightly above 1 must not lose the last millisecond";
}

TEST(SpritePlay, SequencesSwitchByNameAndUnknownNamesRestart)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({
        "{ name = 'walk', start = 1, count = 3 }",
        "{ name = 'jump', frames = { 7, 8 }, loopCount = 1 }" }));
    EXPECT_STREQ("walk", sprite->GetSequenceName());
    f.player.Run(f.L, 0);
    sprite->Play();
    f.player.Run(f.L, 16);
    f.player.Run(f.L, 32);
    EXPECT_EQ(1, sprite->GetFrame());

    sprite->SetSequence("nothing");
    EXPECT_STREQ("walk", sprite->GetSequenceName());
    EXPECT_EQ(0, sprite->GetFrame());
    EXPECT_FALSE(sprite->IsPlaying()) << "switching stops and rewinds";

    sprite->SetSequence("jump");
    EXPECT_STREQ("jump", sprite->GetSequenceName());
    EXPECT_EQ(2, sprite->GetNumFrames());
    EXPECT_EQ(6, SpriteFixture::ShownFrame(*sprite));
    f.TakeEvents();
    sprite->Play();
    f.player.Run(f.L, 48);
    f.player.Run(f.L, 64);
    EXPECT_EQ("began ended", f.TakeEvents());
    EXPECT_EQ(7, SpriteFixture::ShownFrame(*sprite));
}

TEST(SpritePlay, AnchorFrameGivesTheAnchorBounds)
{
    SpriteFixture f;
    std::unique_ptr<SpriteObject> sprite(f.NewSprite({ "{ start = 2, count = 5 }" }));
    sprite->UseFrameForAnchors(9); // clamps to position 4: sheet frame 5, 10 x 15
    Kel::Rect r;
    sprite->GetAnchorBounds(r);
    EXPECT_EQ(Kel::Rect(-5, -7, 5, 7), r) << "halves are whole numbers";
    Kel::Real dx = 1, dy = 1;
    EXPECT_TRUE(sprite->GetAnchorFrameOffset(dx, dy));
    EXPECT_EQ(0, dx);
    sprite->GetSelfBounds(r);
    EXPECT_EQ(11, r.yMax - r.yMin) << "the sprite keeps the shown frame's size";
}

// Listeners may destroy sprites, their own included, while the player runs:
// the rest of the run skips them and they leave the list afterwards.
SpriteFixture* gFixture = nullptr;
std::vector<SpriteObject*> gSprites;

int DestroySprite(lua_State* L)
{
    const int index = (int)lua_tointeger(L, 1);
    delete gSprites[index];
    gSprites[index] = nullptr;
    return 0;
}

TEST(SpritePlayer, ListenersThatDestroySpritesDoNotMakeTheRunReadThem)
{
    SpriteFixture f;
    gFixture = &f;
    lua_register(f.L, "destroySprite", DestroySprite);
    gSprites.clear();
    for (int i = 0; i < 4; ++i)
    {
        gSprites.push_back(f.NewSprite({ "{ start = 1, count = 3 }" }));
    }
    // The second sprite's first event destroys itself and the third.
    f.game.Run("face = { dispatchEvent = function(self, e) events[#events + 1] = 'x' .. e.phase;"
               " destroySprite(1); destroySprite(2) end }");
    delete gSprites[1];
    lua_getglobal(f.L, "face");
    gSprites[1] = new SpriteObject(f.allocator, f.sheet, &f.player, f.L);
    gSprites[1]->Initialize(f.allocator);
    gSprites[1]->SetListenerBits(Kel::DisplayObject::kSpriteListener, true);
    gSprites[1]->AddSequence(f.NewSequence("{ start = 1, count = 3 }"));
    // List order is now 0, 2, 3, 1: move 1 to the second slot by rebuilding.
    for (int i : { 2, 3 })
    {
        f.player.Remove(gSprites[i]);
        f.player.Add(gSprites[i]);
    }
    // Order: 0, 1, 2, 3.
    for (SpriteObject* s : gSprites)
    {
        s->Play();
    }
    f.player.Run(f.L, 0);
    EXPECT_EQ("began xbegan began", f.TakeEvents()) << "the third never ran";
    EXPECT_EQ(nullptr, gSprites[1]);
    EXPECT_EQ(nullptr, gSprites[2]);
    EXPECT_EQ(2, f.player.GetNumSprites());
    f.player.Run(f.L, 16);
    EXPECT_EQ("next next", f.TakeEvents());
    delete gSprites[0];
    delete gSprites[3];
    EXPECT_EQ(0, f.player.GetNumSprites());
    gFixture = nullptr;
}

} // namespace
