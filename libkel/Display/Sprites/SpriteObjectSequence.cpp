/*
 * Builds sprite sequences from Lua tables and maps a play's step count onto sequence positions and
 * sheet frames. Create reads each field, pins every number into range and hands its malloc'd frame
 * and time arrays to the constructor, which derives the per-frame time. GetEffectiveLength,
 * PositionForStep and FrameForPlayed cover forward and bounce plays, and GetDurationOfSteps adds
 * up the times of the steps they walk. Every return path of Create leaves the Lua stack at its
 * entry height.
 */
#include "Display/Sprites/SpriteObjectSequence.h"

#include "Core/Log.h"
#include "Display/Sprites/ImageSheetPaint.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <strings.h>

extern "C" {
#include "lua.h"
}

namespace Kel
{

namespace
{

// Frame counts and indices are held in int16_t, so 32767 is the ceiling for both.
const int32_t kMaxFrames = std::numeric_limits<int16_t>::max();

// Whole numbers from Lua: non-numbers and NaN read as 0; out-of-range
// values are pinned so the conversion stays defined.
int64_t ToInteger(lua_State* L, int index)
{
    if (LUA_TNUMBER != lua_type(L, index))
    {
        return 0;
    }
    const double value = lua_tonumber(L, index);
    if (std::isnan(value))
    {
        return 0;
    }
    // Pinning to nine quadrillion keeps the value inside int64_t's range, so the cast never
    // overflows.
    const double limit = 9.0e15;
    return (int64_t)(value > limit ? limit : value < -limit ? -limit : value);
}

int16_t ToFrameIndex(int64_t value)
{
    return (int16_t)(value > kMaxFrames ? kMaxFrames : value < -kMaxFrames ? -kMaxFrames : value);
}

} // namespace

SpriteObjectSequence* SpriteObjectSequence::Create(Kel_Allocator* allocator, lua_State* L, int index)
{
    // Relative indices become absolute because the fields pushed below would shift them;
    // pseudo-indices, at or below the registry index, stay as they are. Example: with three values
    // on the stack, -1 becomes 3.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    if (!lua_istable(L, index))
    {
        return nullptr;
    }
    const int top = lua_gettop(L);

    lua_getfield(L, index, "name");
    String name(allocator, lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "");
    lua_getfield(L, index, "start");
    const int64_t start = ToInteger(L, -1);
    lua_getfield(L, index, "loopCount");
    // A negative loopCount counts as its magnitude, so -2 plays like 2.
    int64_t loopCount = std::llabs(ToInteger(L, -1));
    if (loopCount > std::numeric_limits<int32_t>::max())
    {
        loopCount = std::numeric_limits<int32_t>::max();
    }
    lua_getfield(L, index, "loopDirection");
    const char* direction = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    // Any direction string other than "bounce", in any letter case, plays forward.
    const int32_t bounce = direction && 0 == strcasecmp(direction, "bounce") ? kBounceDirection : kForward;
    lua_settop(L, top);

    int16_t runStart = -1;
    int16_t* frames = nullptr;
    int32_t count = 0;
    // A start of at least 1 selects a run of sheet frames; otherwise a "frames" table is required.
    // Example: start 5 with count 3 gives runStart 4, and SheetFrameAt shows sheet frames 4, 5 and
    // 6.
    if (start >= 1)
    {
        runStart = ToFrameIndex(start - 1);
        lua_getfield(L, index, "count");
        const int64_t c = ToInteger(L, -1);
        lua_pop(L, 1);
        // A missing, zero, negative or single count gives one frame.
        count = c < 2 ? 1 : c > kMaxFrames ? kMaxFrames : (int32_t)c;
    }
    else
    {
        lua_getfield(L, index, "frames");
        if (!lua_istable(L, -1))
        {
            lua_settop(L, top);
            return nullptr;
        }
        const size_t length = lua_objlen(L, -1);
        if (0 == length)
        {
            // A sequence without frames has nothing to show and no length to
            // divide its time by.
            Kel_Log("WARNING: sprite sequence '%s' has an empty 'frames' table; the sequence is ignored\n",
                    name.GetString());
            lua_settop(L, top);
            return nullptr;
        }
        if (length > (size_t)kMaxFrames)
        {
            Kel_Log("WARNING: sprite sequence '%s' has %lu frames; only the first %d are used\n",
                    name.GetString(), (unsigned long)length, (int)kMaxFrames);
        }
        count = length > (size_t)kMaxFrames ? kMaxFrames : (int32_t)length;
        frames = static_cast<int16_t*>(malloc(sizeof(int16_t) * (size_t)count));
        if (!frames)
        {
            lua_settop(L, top);
            return nullptr;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            lua_rawgeti(L, -1, i + 1);
            // Lua frame numbers are 1-based; the stored indices are 0-based.
            frames[i] = ToFrameIndex(ToInteger(L, -1) - 1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    float totalTime = 0;
    float* frameTimes = nullptr;
    lua_getfield(L, index, "time");
    if (LUA_TNUMBER == lua_type(L, -1))
    {
        const double t = lua_tonumber(L, -1);
        // Below one millisecond the per-frame time truncates to nothing:
        // such a sequence advances one frame per display frame, like an
        // untimed one, instead of dividing by zero. Non-finite times are
        // refused the same way.
        if (std::isfinite(t) && t >= 1.0)
        {
            totalTime = (float)(t > 1.0e12 ? 1.0e12 : t);
        }
    }
    else if (lua_istable(L, -1))
    {
        // Only the first count times are read; extra entries are ignored.
        const int32_t given = (int32_t)std::min<size_t>(lua_objlen(L, -1), (size_t)count);
        // An empty table has no last time to repeat: the sequence is untimed.
        if (given > 0)
        {
            frameTimes = static_cast<float*>(malloc(sizeof(float) * (size_t)count));
            // When this allocation fails, frameTimes stays null and totalTime stays 0, so the
            // sequence plays untimed.
            if (frameTimes)
            {
                for (int32_t i = 0; i < given; ++i)
                {
                    lua_rawgeti(L, -1, i + 1);
                    int64_t ms = ToInteger(L, -1);
                    lua_pop(L, 1);
                    // Each per-frame time is at least 1 ms.
                    frameTimes[i] = (float)(ms < 2 ? 1 : ms > (int64_t)1e12 ? (int64_t)1e12 : ms);
                }
                // Frames beyond the given times repeat the last one: times {100, 50} on four
                // frames become 100, 50, 50, 50.
                for (int32_t i = given; i < count; ++i)
                {
                    frameTimes[i] = frameTimes[given - 1];
                }
            }
        }
    }
    lua_settop(L, top);

    // The constructor takes over frames and frameTimes; the destructor frees both.
    SpriteObjectSequence* sequence = new SpriteObjectSequence(
        allocator, name.GetString(), totalTime, frameTimes, runStart, frames, (int16_t)count,
        (int32_t)loopCount, bounce);

    lua_getfield(L, index, "sheet");
    // Only an image sheet userdata counts; any other value leaves the sequence without a sheet of
    // its own.
    if (const ImageSheet::Ref* sheet = ImageSheet::TestUserdata(L, -1))
    {
        sequence->SetSheet(allocator, *sheet);
    }
    lua_settop(L, top);
    return sequence;
}

SpriteObjectSequence::SpriteObjectSequence(Kel_Allocator* allocator, const char* name,
                                           float totalTime, float* frameTimes, int16_t start,
                                           int16_t* frames, int16_t count, int32_t loopCount,
                                           int32_t direction)
:   fPaint(nullptr),
    fSheet(),
    fName(allocator, name ? name : ""),
    fTotalTime(totalTime),
    fFrameTimes(frameTimes),
    fTimePerFrame(0),
    fFrameCount(count < 1 ? 1 : count),
    fStart(frames ? -1 : start),
    fFrames(frames),
    fLoopCount(loopCount < 0 ? -loopCount : loopCount),
    fDirection(direction)
{
    // Example: a time of 1000 over 3 frames gives 333.33 ms per frame. Only a totalTime of 0 gives
    // a non-positive result here.
    fTimePerFrame = std::trunc(fTotalTime) / (float)fFrameCount;
    if (fTimePerFrame <= 0)
    {
        fTotalTime = 0; // too short to time: one frame per display frame
        fTimePerFrame = 0;
    }
}

SpriteObjectSequence::~SpriteObjectSequence()
{
    free(fFrames);
    free(fFrameTimes);
    delete fPaint;
}

void SpriteObjectSequence::SetSheet(Kel_Allocator*, const ImageSheet::Ref& sheet)
{
    // A second call or an empty reference changes nothing, so fPaint is set at most once.
    if (fSheet.NotNull() || !sheet.NotNull())
    {
        return;
    }
    fPaint = ImageSheetPaint::New(sheet);
    fSheet = sheet;
}

// Examples: forward with 4 frames and loop count 3 gives 12 steps, and count 0 gives 4. Bounce
// with 4 frames and count 2 gives 13 steps (0123210123210). Bounce with count 0 gives one swing
// without the return to 0 (012321, 6 steps).
int32_t SpriteObjectSequence::GetEffectiveLength() const
{
    const int64_t n = fFrameCount;
    const int64_t c = fLoopCount;
    int64_t length;
    if (kForward == fDirection)
    {
        length = n * (c > 1 ? c : 1);
    }
    else if (c >= 1)
    {
        length = n < 2 ? c : 2 * c * (n - 1) + 1;
    }
    else
    {
        length = 1 == n ? 1 : 2 * n - 2;
    }
    // Huge loop counts play for as long as 32 bits can count.
    return length > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : (int32_t)length;
}

int32_t SpriteObjectSequence::PositionForStep(int64_t step) const
{
    const int64_t n = fFrameCount;
    if (step < 0 || n < 2)
    {
        return 0;
    }
    if (kForward == fDirection)
    {
        return (int32_t)(step % n);
    }
    // A bounce repeats every 2n-2 steps. With 4 frames, step 4 maps to position 2 and step 6 back
    // to 0.
    const int64_t i = step % (2 * n - 2);
    return (int32_t)(i < n ? i : 2 * n - i - 2);
}

// Played is clamped to the last step, so a finished play keeps showing its final frame. Example:
// forward with 3 frames and count 2 has last step 5; played 7 gives 5 % 3, position 2. Bounce with
// 4 frames and count 1 ends at step 6, back on position 0. Steps on the way back return before
// phase is touched.
int32_t SpriteObjectSequence::FrameForPlayed(int32_t played, Phase* phase) const
{
    const int64_t n = fFrameCount;
    const int64_t c = fLoopCount;
    const int64_t e = played > 0 ? played : 0;
    int64_t f = 0;
    if (kForward == fDirection)
    {
        const int64_t last = n * (c > 1 ? c : 1) - 1;
        f = e < last ? e : last;
        if (f >= n)
        {
            f %= n;
        }
        if (0 == f && phase)
        {
            *phase = kLoop;
        }
    }
    else if (kBounceDirection == fDirection)
    {
        if (c >= 1)
        {
            const int64_t last = 2 * c * (n - 1);
            f = n < 2 ? 0 : (e < last ? e : last) % (2 * n - 2);
        }
        else
        {
            f = 1 == n ? 0 : (e < 2 * n - 3 ? e : 2 * n - 3) % (2 * n - 2);
        }
        if (f >= n)
        {
            return SheetFrameAt((int32_t)(2 * n - f - 2)); // on the way back
        }
        if (phase)
        {
            if (n - 1 == f)
            {
                *phase = kBounce;
            }
            else if (0 == f)
            {
                *phase = kLoop;
            }
        }
    }
    else
    {
        // A direction that is neither forward nor bounce always shows position 0.
        return SheetFrameAt(0);
    }
    return SheetFrameAt((int32_t)f);
}

// Steps are summed through PositionForStep, so a bounce counts its way-back frames again. Example:
// bounce times {10, 20, 30} over 4 steps visit positions 0, 1, 2, 1 and give 80 ms.
double SpriteObjectSequence::GetDurationOfSteps(int32_t count) const
{
    if (!IsTimed() || count <= 0)
    {
        return 0;
    }
    if (!fFrameTimes)
    {
        return (double)fTimePerFrame * count;
    }
    double sum = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        sum += fFrameTimes[PositionForStep(k)];
    }
    return sum;
}

} // namespace Kel
