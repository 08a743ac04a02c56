// One named sequence of a sprite: which sheet frames it shows in what order,
// how long each lasts, how often it repeats and whether it runs forward or
// back and forth ("bounce").
//
// Positions: a sequence of n frames played with loop count c and direction
// d takes L steps (GetEffectiveLength); step k shows the sheet frame that
// FrameForPlayed(k) answers. Forward runs 0 .. n-1 again and again; bounce
// runs 0 .. n-1 .. 1 0 1 ... and ends back at 0 after c full swings.
#ifndef KEL_DISPLAY_SPRITE_OBJECT_SEQUENCE_H
#define KEL_DISPLAY_SPRITE_OBJECT_SEQUENCE_H

#include "Core/String.h"
#include "Display/Sprites/ImageSheet.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class ImageSheetPaint;

class SpriteObjectSequence
{
public:
    // The sprite event phases; kNoPhase means no event.
    enum Phase
    {
        kNoPhase = -1,
        kBegan = 0,
        kNext,
        kBounce,
        kLoop,
        kEnded,
    };

    enum Direction
    {
        kForward = 0,
        kBounceDirection = 1,
    };

    // Reads the sequence table at index (negative counts from the top).
    // Null when the table names no frames (no "start" of at least 1 and no
    // "frames" table, or an empty "frames" table).
    static SpriteObjectSequence* Create(Kel_Allocator* allocator, lua_State* L, int index);

    // frameTimes (malloc'd, count entries) and frames (malloc'd, count
    // entries, or null for a run from start) become the sequence's.
    SpriteObjectSequence(Kel_Allocator* allocator, const char* name, float totalTime,
                         float* frameTimes, int16_t start, int16_t* frames, int16_t count,
                         int32_t loopCount, int32_t direction);
    ~SpriteObjectSequence();

    SpriteObjectSequence(const SpriteObjectSequence&) = delete;
    SpriteObjectSequence& operator=(const SpriteObjectSequence&) = delete;

    // Gives the sequence its own sheet (once; an empty reference does
    // nothing).
    void SetSheet(Kel_Allocator* allocator, const ImageSheet::Ref& sheet);

    // The sheet frame shown at step played; phase, when given, becomes
    // "loop" or "bounce" at a turning point and is left alone otherwise.
    int32_t FrameForPlayed(int32_t played, Phase* phase) const;

    // The sequence position (0 .. n-1) that step k of an endless play of
    // the sequence shows.
    int32_t PositionForStep(int64_t step) const;
    // The sheet frame at a sequence position.
    int32_t SheetFrameAt(int32_t position) const
    {
        return fFrames ? fFrames[position] : int32_t(fStart) + position;
    }

    int32_t GetEffectiveLength() const;
    // Milliseconds of the first count steps (0 for an untimed sequence).
    double GetDurationOfSteps(int32_t count) const;
    // Milliseconds of the frame at a sequence position.
    float GetFrameTime(int32_t position) const { return fFrameTimes ? fFrameTimes[position] : fTimePerFrame; }

    bool IsTimed() const { return fTotalTime > 0 || fFrameTimes; }
    bool HasFrameTimes() const { return nullptr != fFrameTimes; }

    ImageSheetPaint* GetPaint() const { return fPaint; }
    const ImageSheet::Ref& GetSheet() const { return fSheet; }
    const char* GetName() const { return fName.GetString(); }
    float GetTotalTime() const { return fTotalTime; }
    float GetTimePerFrame() const { return fTimePerFrame; }
    int32_t GetFrameCount() const { return fFrameCount; }
    int32_t GetStart() const { return fStart; }
    int32_t GetLoopCount() const { return fLoopCount; }
    bool IsBounce() const { return kBounceDirection == fDirection; }

private:
    ImageSheetPaint* fPaint;
    ImageSheet::Ref fSheet;
    String fName;
    float fTotalTime;
    float* fFrameTimes;
    float fTimePerFrame;
    int16_t fFrameCount;
    int16_t fStart;
    int16_t* fFrames;
    int32_t fLoopCount;
    int32_t fDirection;
};

} // namespace Kel

#endif
