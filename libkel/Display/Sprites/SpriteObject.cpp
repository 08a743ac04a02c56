/*
 * A sprite is a rect shape whose fill is an image-sheet paint. It holds a list of sequences, the
 * index of the current one, and an optional player whose clock drives Update. Create builds the
 * sprite and then calls Initialize, which makes the paint, installs it as the path's unowned fill
 * and registers with the player. Untimed sequences advance one step per Update; timed sequences
 * turn the player clock into a step using the start time, the time kept at a pause, an offset and
 * the time scale. ShowFrame shows the sheet frame for a step, and each advance may end with a
 * SpriteEvent.
 */
#include "Display/Sprites/SpriteObject.h"

#include "Display/Sprites/LuaSpriteObjectProxyVTable.h"
#include "Display/Paths/ClosedPath.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Paths/RectPath.h"
#include "Display/Sprites/SpritePlayer.h"
#include "Display/Sprites/SpriteEvent.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include "lua.h"
}

namespace Kel
{

namespace
{

// A time scale this close to 1 is 1, so rounding noise from scripts does
// not drift the timing.
double EffectiveScale(Real scale)
{
    // Example: with a scale of 1.0000001, the difference is within kRealEpsilon and the result is
    // exactly 1.0.
    return std::fabs(scale - 1.0f) <= kRealEpsilon ? 1.0 : (double)scale;
}

// NaN becomes 0, and values beyond either int32 limit saturate to that limit, so the cast is
// always in range.
int32_t ClampToInt32(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= (double)std::numeric_limits<int32_t>::max())
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= (double)std::numeric_limits<int32_t>::min())
    {
        return std::numeric_limits<int32_t>::min();
    }
    return (int32_t)value;
}

int64_t ClampToInt64(double value)
{
    // The limit sits just below the int64 maximum of about 9.22e18, so the clamped value always
    // fits the cast.
    const double limit = 9.0e18;
    if (std::isnan(value))
    {
        return 0;
    }
    return (int64_t)(value > limit ? limit : value < -limit ? -limit : value);
}

// Legacy records hold whole numbers made from single-precision values.
bool ReadLegacyNumber(lua_State* L, int table, const char* key, int32_t& out)
{
    lua_getfield(L, table, key);
    const bool isNumber = LUA_TNUMBER == lua_type(L, -1);
    if (isNumber)
    {
        // The value is rounded to float first, then truncated toward zero. For example, 3.7
        // becomes 3 and -2.5 becomes -2.
        out = ClampToInt32((double)(float)lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    return isNumber;
}

} // namespace

// Reads the frame table on top of the stack and leaves the stack as it found it. A missing
// subtable or field leaves that record value as it was, except the source size: when its table is
// present, a missing width or height becomes 0.
void SpriteObject::ReadLegacyFrame(lua_State* L, LegacyFrame& record)
{
    const int frame = lua_gettop(L);

    lua_getfield(L, frame, "spriteColorRect");
    if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        ReadLegacyNumber(L, t, "x", record.colorRectX);
        ReadLegacyNumber(L, t, "y", record.colorRectY);
    }
    lua_pop(L, 1);

    lua_getfield(L, frame, "textureRect");
    if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        ReadLegacyNumber(L, t, "x", record.textureX);
        ReadLegacyNumber(L, t, "y", record.textureY);
        ReadLegacyNumber(L, t, "width", record.textureWidth);
        ReadLegacyNumber(L, t, "height", record.textureHeight);
    }
    lua_pop(L, 1);

    lua_getfield(L, frame, "spriteSourceSize");
    if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        if (!ReadLegacyNumber(L, t, "width", record.sourceWidth))
        {
            record.sourceWidth = 0;
        }
        if (!ReadLegacyNumber(L, t, "height", record.sourceHeight))
        {
            record.sourceHeight = 0;
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, frame, "spriteTrimmed");
    // A missing or nil flag reads as 0.
    record.trimmed = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    lua_getfield(L, frame, "textureRotated");
    record.rotated = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
}

// A null or empty sheet gives no sprite. A sprite is built only for a non-empty sheet.
SpriteObject* SpriteObject::Create(Kel_Allocator* allocator, const ImageSheet::Ref& sheet,
                                   SpritePlayer* player, Display*, lua_State* L)
{
    if (!sheet.NotNull() || sheet->IsEmpty())
    {
        if (L)
        {
            lua_pop(L, 1); // the face that would have been the sprite's
        }
        return nullptr;
    }
    // Only the constructor that takes L attaches a proxy. Initialize must follow either
    // constructor before the sprite is used.
    SpriteObject* sprite = L ? new SpriteObject(allocator, sheet, player, L)
                             : new SpriteObject(allocator, sheet, player);
    sprite->Initialize(allocator);
    return sprite;
}

namespace
{

// The rect takes the first frame's size, or 0 by 0 when there is no frame.
RectPath* NewSpritePath(Kel_Allocator* allocator, const ImageSheet::Ref& sheet)
{
    const ImageFrame* first = sheet.NotNull() ? sheet->GetFrame(0) : nullptr;
    return RectPath::NewRect(allocator, first ? (Real)first->GetWidth() : 0,
                             first ? (Real)first->GetHeight() : 0);
}

} // namespace

SpriteObject::SpriteObject(Kel_Allocator* allocator, const ImageSheet::Ref& sheet,
                           SpritePlayer* player)
:   RectObject(NewSpritePath(allocator, sheet)),
    fSheet(sheet),
    fSequences(allocator),
    fPlayer(player)
{
    SetClassName("SpriteObject");
}

SpriteObject::SpriteObject(Kel_Allocator* allocator, const ImageSheet::Ref& sheet,
                           SpritePlayer* player, lua_State* L)
:   SpriteObject(allocator, sheet, player)
{
    if (L)
    {
        AttachProxy(L);
    }
}

// The sprite leaves the player first, so the player cannot update a half-destroyed sprite.
SpriteObject::~SpriteObject()
{
    if (fPlayer)
    {
        fPlayer->Remove(this);
    }
    // The path lets go of the fill without deleting it: the paints are ours.
    SetFill(nullptr);
    // fPaint is the one paint deleted here. A sequence's paint may be the current fill, but it is
    // only let go, never deleted.
    fFill = nullptr;
    delete fPaint;
    fPaint = nullptr;
    fSequences.Empty();
}

// Keeps fFill and the path's fill on the same paint, because ShowFrame changes frames through
// fFill.
void SpriteObject::SetSpriteFill(ImageSheetPaint* paint)
{
    fFill = paint;
    SetFill(paint);
}

void SpriteObject::Initialize(Kel_Allocator*)
{
    // Marked as not owned before any fill is set, so the path never deletes paints that belong to
    // the sprite or its sequences.
    GetPath().SetOwnership(ClosedPath::kFillNotOwned, true);
    if (!fPaint)
    {
        fPaint = ImageSheetPaint::New(fSheet);
    }
    SetSpriteFill(fPaint);
    if (fPlayer)
    {
        fPlayer->Add(this);
    }
}

SpriteObjectSequence* SpriteObject::CurrentSequence() const
{
    // A negative or out-of-range index means no current sequence.
    return fCurrentSequence >= 0 && fCurrentSequence < fSequences.Length()
        ? fSequences[fCurrentSequence] : nullptr;
}

uint64_t SpriteObject::PlayerClock() const
{
    return fPlayer ? fPlayer->GetClock() : 0;
}

// Takes ownership of the sequence, and deletes it when it cannot be appended.
void SpriteObject::AddSequence(SpriteObjectSequence* sequence)
{
    if (!sequence)
    {
        return;
    }
    // Set once, by the first sequence with its own non-null sheet that differs from the sprite's.
    // After that, SetSequence swaps fills.
    if (!IsSpriteFlag(kUsesSequenceSheets) && sequence->GetSheet().NotNull()
        && sequence->GetSheet() != fSheet)
    {
        SetSpriteFlag(kUsesSequenceSheets, true);
    }
    if (!fSequences.Append(sequence))
    {
        delete sequence;
        return;
    }
    // Only the first sequence changes what is shown; later ones wait for SetSequence.
    if (1 == fSequences.Length())
    {
        // A first sequence with a sheet of its own shows its own frames
        // from the start, not the sprite sheet's frame of that number.
        if (IsSpriteFlag(kUsesSequenceSheets) && sequence->GetPaint())
        {
            SetSpriteFill(sequence->GetPaint());
            Invalidate(kGeometryFlag | kPaintFlag);
        }
        ResetTiming();
        ShowFrame(sequence->FrameForPlayed(0, nullptr));
    }
}

// fFrameEnd is set only for sequences with per-frame times; for others it is left as it was.
void SpriteObject::ResetTiming()
{
    fFrameCounter = 0;
    const SpriteObjectSequence* sequence = CurrentSequence();
    if (sequence && sequence->HasFrameTimes())
    {
        fFrameEnd = sequence->GetFrameTime(0);
    }
}

void SpriteObject::DropCachedMatrix()
{
    // The transform is a mutable cache of the object; dropping its matrix
    // makes the next read rebuild it with the new frame offset.
    const_cast<Transform&>(GetTransform()).Invalidate();
}

// Example: step 12 on a 10-frame sheet shows frame 9. A sheet that is missing or empty leaves
// everything unchanged.
void SpriteObject::ShowFrame(int32_t sheetFrame)
{
    ImageSheetPaint* paint = fFill;
    const ImageSheet* sheet = paint ? paint->GetSheet().Get() : nullptr;
    if (!sheet || sheet->IsEmpty())
    {
        return;
    }
    const int32_t index = Clamp<int32_t>(0, sheetFrame, sheet->GetNumFrames() - 1);
    paint->SetFrame(index);
    const ImageFrame* frame = sheet->GetFrame(index);
    SetSelfBounds((Real)frame->GetWidth(), (Real)frame->GetHeight());
    const bool trimmed = frame->IsTrimmed();
    // The transform is redone when either the new frame or the one shown before is trimmed,
    // because the offset changes in both cases.
    if (trimmed || IsSpriteFlag(kShowsTrimmedFrame))
    {
        Invalidate(kTransformFlag);
        if (sheet->IsTrimCorrected())
        {
            DropCachedMatrix();
        }
    }
    SetSpriteFlag(kShowsTrimmedFrame, trimmed);
    Invalidate(kGeometryFlag);
    GetPath().Invalidate(ClosedPath::kFillTexture); // coordinates follow the frame
}

// Only kNext is raised to kBounce or kLoop. kBegan and kEnded stay as they are.
void SpriteObject::ShowPosition(const SpriteObjectSequence& sequence, int32_t position,
                                SpriteObjectSequence::Phase& phase)
{
    SpriteObjectSequence::Phase turn = SpriteObjectSequence::kNext;
    ShowFrame(sequence.FrameForPlayed(position, &turn));
    if (SpriteObjectSequence::kNext == phase
        && (SpriteObjectSequence::kBounce == turn || SpriteObjectSequence::kLoop == turn))
    {
        phase = turn;
    }
}

void SpriteObject::Restart()
{
    // Clears every flag except kUsesSequenceSheets, including playing, started and finished, so a
    // restart leaves the sprite stopped on its first frame.
    fSpriteFlags &= kUsesSequenceSheets;
    fPlayed = 0;
    fStartTime = 0;
    fTimeOffset = 0;
    fPausedTime = 0;
    ResetTiming();
    if (const SpriteObjectSequence* sequence = CurrentSequence())
    {
        ShowFrame(sequence->FrameForPlayed(0, nullptr));
    }
}

void SpriteObject::Play()
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    if (IsSpriteFlag(kFinished))
    {
        Restart();
    }
    // A finished sprite restarts first. A sprite that is already playing and not at the end is
    // left alone.
    const int32_t length = sequence ? sequence->GetEffectiveLength() : 0;
    if (IsSpriteFlag(kPlaying) && fPlayed < length)
    {
        return;
    }
    const int64_t clock = (int64_t)PlayerClock();
    bool resumed = false;
    if (0 != fPausedTime)
    {
        // May lie before the clock's zero when the kept time is longer than
        // the clock has run (a frame set early in the game): the start is
        // signed so such a sprite still plays.
        fStartTime = clock - (int64_t)fPausedTime;
        fPausedTime = 0;
        resumed = true;
    }
    if (!IsSpriteFlag(kPlaying))
    {
        SetSpriteFlag(kPlaying, true);
        if (!resumed && 0 == fStartTime)
        {
            fStartTime = clock;
        }
    }
}

void SpriteObject::Pause()
{
    if (!IsPlaying())
    {
        return;
    }
    // The kept time is the elapsed clock, not a step. A negative span is kept as 0, and Play then
    // treats the sprite as never paused.
    const int64_t elapsed = (int64_t)PlayerClock() - fStartTime;
    fPausedTime = elapsed > 0 ? (uint64_t)elapsed : 0;
    fStartTime = 0;
    SetSpriteFlag(kPlaying, false);
}

void SpriteObject::SetSequence(const char* name)
{
    const SpriteObjectSequence* current = CurrentSequence();
    // A null name, the current name or an unknown name keeps the current sequence. Every path ends
    // in Restart.
    if (name && current && 0 != strcmp(name, current->GetName()))
    {
        for (int32_t i = 0, n = fSequences.Length(); i < n; ++i)
        {
            SpriteObjectSequence* sequence = fSequences[i];
            if (i == fCurrentSequence || 0 != strcmp(name, sequence->GetName()))
            {
                continue;
            }
            if (IsSpriteFlag(kUsesSequenceSheets))
            {
                SetSpriteFill(sequence->GetPaint() ? sequence->GetPaint() : fPaint);
                Invalidate(kGeometryFlag | kPaintFlag);
            }
            // An anchor frame belongs to the old sequence's sheet, so it is dropped and the
            // transform rebuilt.
            if (fAnchorFrame)
            {
                fAnchorFrame = nullptr;
                Invalidate(kTransformFlag);
                DropCachedMatrix();
            }
            fCurrentSequence = i;
            break;
        }
    }
    Restart();
}

void SpriteObject::SetFrame(int32_t index)
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    if (!sequence)
    {
        return;
    }
    // The upper bound is the frame count itself, one past the last position.
    const int32_t position = Clamp<int32_t>(0, index, sequence->GetFrameCount());
    if (sequence->IsTimed())
    {
        const double scale = EffectiveScale(fTimeScale);
        // Example: steps of 100 each, position 3, scale 2 gives c 300 and scaled 150. If playing
        // at clock 1000, the start becomes 850, and Update computes (1000-850)*2 = 300, which is
        // step 3 again.
        const double c = std::trunc(sequence->GetDurationOfSteps(position));
        const int64_t scaled = ClampToInt64(std::trunc(c / scale));
        if (IsPlaying())
        {
            fStartTime = (int64_t)PlayerClock() - scaled;
        }
        else
        {
            fPausedTime = (uint64_t)(scaled > 0 ? scaled : 0);
        }
        // The start (or kept) time now encodes the whole position at the
        // current scale; an offset left from an earlier scale change would
        // move the sprite off the frame just set.
        fTimeOffset = 0;
        fPlayed = position;
        ResetTiming();
    }
    else
    {
        fPlayed = position;
    }
    ShowFrame(sequence->FrameForPlayed(position, nullptr));
}

void SpriteObject::SetTimeScale(Real scale)
{
    // Zero, negative, NaN and infinite scales are ignored.
    if (!(scale > 0) || !std::isfinite(scale))
    {
        return; // no time runs backwards or stops dead
    }
    if (const SpriteObjectSequence* sequence = CurrentSequence())
    {
        if (IsPlaying())
        {
            const double d = (double)((int64_t)PlayerClock() - fStartTime);
            // Solves (d+old offset)*old scale = (d+new offset)*new scale. Example: scale 1 to 2
            // with d 300 and offset 0 gives an offset of -150, and (300-150)*2 = 300 keeps the
            // position.
            fTimeOffset = ClampToInt32(std::trunc((double)fTimeScale * (d + fTimeOffset) / scale - d));
        }
        else
        {
            const double c = std::trunc(sequence->GetDurationOfSteps(fPlayed));
            // When paused, Play will set the start to clock minus the kept time, so this offset
            // makes (kept time + offset) * scale equal c.
            fTimeOffset = ClampToInt32(std::trunc(c / scale - (double)fPausedTime));
        }
    }
    // With no current sequence, only the scale is stored.
    fTimeScale = scale;
}

void SpriteObject::UseFrameForAnchors(int32_t index)
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    const ImageSheet* sheet = fFill ? fFill->GetSheet().Get() : nullptr;
    if (!sequence || !sheet || sheet->IsEmpty())
    {
        return;
    }
    // The position is clamped to the sequence, then the sheet frame to the sheet. The stored frame
    // feeds GetAnchorBounds and GetAnchorFrameOffset.
    const int32_t position = Clamp<int32_t>(0, index, sequence->GetFrameCount() - 1);
    const int32_t frame = Clamp<int32_t>(0, sequence->FrameForPlayed(position, nullptr),
                                         sheet->GetNumFrames() - 1);
    fAnchorFrame = sheet->GetFrame(frame);
    Invalidate(kTransformFlag);
    DropCachedMatrix();
}

bool SpriteObject::IsPlaying() const
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    // The playing flag alone is not enough: a sprite whose step has reached the effective length
    // counts as stopped.
    return IsSpriteFlag(kPlaying) && sequence && fPlayed < sequence->GetEffectiveLength();
}

int32_t SpriteObject::GetFrame() const
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    if (!sequence)
    {
        return 0;
    }
    if (IsSpriteFlag(kFinished))
    {
        // A finished bounce sequence reports its first position, and any other finished sequence
        // its last.
        return sequence->IsBounce() ? 0 : sequence->GetFrameCount() - 1;
    }
    return sequence->PositionForStep(fPlayed);
}

int32_t SpriteObject::GetNumFrames() const
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    return sequence ? sequence->GetFrameCount() : 0;
}

const char* SpriteObject::GetSequenceName() const
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    return sequence ? sequence->GetName() : nullptr;
}

void SpriteObject::Update(lua_State* L, uint64_t clock)
{
    const SpriteObjectSequence* sequence = CurrentSequence();
    if (!sequence || !IsSpriteFlag(kPlaying))
    {
        return;
    }
    const int32_t length = sequence->GetEffectiveLength();
    // Nothing happens when the step has reached the length or the clock has not yet reached the
    // start time.
    if (fPlayed >= length || (int64_t)clock < fStartTime)
    {
        return;
    }

    SpriteObjectSequence::Phase phase = SpriteObjectSequence::kNoPhase;
    // The first update after Play shows the current step and reports began without advancing.
    if (!IsSpriteFlag(kStarted))
    {
        SetSpriteFlag(kStarted, true);
        ShowFrame(sequence->FrameForPlayed(fPlayed, nullptr));
        phase = SpriteObjectSequence::kBegan;
    }
    else if (!sequence->IsTimed())
    {
        const int32_t p = fPlayed + 1;
        phase = SpriteObjectSequence::kNext;
        // A loop count of 0 means endless: after the last step it goes back to 0 with a loop
        // phase. Example with length 4 and a finite count: from step 2, p is 3, which is not below
        // 3, so the sprite ends on step 3.
        if (0 == sequence->GetLoopCount())
        {
            if (p < length)
            {
                fPlayed = p;
            }
            else
            {
                fPlayed = 0;
                phase = SpriteObjectSequence::kLoop;
            }
        }
        else if (p < length - 1)
        {
            fPlayed = p;
        }
        else
        {
            fPlayed = length - 1;
            SetSpriteFlag(kPlaying, false);
            SetSpriteFlag(kFinished, true);
            phase = SpriteObjectSequence::kEnded;
        }
        ShowPosition(*sequence, fPlayed, phase);
    }
    else
    {
        // t is the elapsed clock plus the offset, in scaled units, as SetFrame and SetTimeScale
        // assume.
        const double t = ((double)((int64_t)clock - fStartTime) + fTimeOffset)
                         * EffectiveScale(fTimeScale);
        const bool endless = 0 == sequence->GetLoopCount();
        int64_t d;
        if (!sequence->HasFrameTimes())
        {
            // Example: 100 per frame and t 350 gives step 3.
            d = ClampToInt64(std::floor(t / sequence->GetTimePerFrame()));
        }
        else
        {
            // Walks on from where the last update stopped: constant work per
            // frame unless the clock jumped.
            while (fFrameEnd <= t)
            {
                if (!endless && fFrameCounter >= length)
                {
                    break;
                }
                if (endless && fFrameCounter >= length && fFrameEnd == t)
                {
                    break;
                }
                ++fFrameCounter;
                fFrameEnd += sequence->GetFrameTime(sequence->PositionForStep(fFrameCounter));
            }
            d = fFrameCounter;
        }

        if (!endless)
        {
            // No new step means no change and no event.
            if (d <= fPlayed)
            {
                return;
            }
            phase = SpriteObjectSequence::kNext;
            if (d >= length - 1)
            {
                fPlayed = length - 1;
                if (!IsSpriteFlag(kFinished))
                {
                    SetSpriteFlag(kPlaying, false);
                    SetSpriteFlag(kFinished, true);
                    phase = SpriteObjectSequence::kEnded;
                }
            }
            else
            {
                fPlayed = (int32_t)d;
            }
            ShowPosition(*sequence, fPlayed, phase);
        }
        else
        {
            const int32_t wrappedStep = (int32_t)(d % length);
            // Example: length 4, fPlayed 3, d 4 gives a wrapped step of 0, which is shown as step
            // 0 with a loop phase.
            const bool wrapped = d >= length && wrappedStep < fPlayed;
            int32_t reference = fPlayed;
            if (wrapped)
            {
                phase = SpriteObjectSequence::kLoop;
                // The walk goes on from the position reached, so frames
                // after the wrap keep their times and nothing is replayed.
                fFrameCounter = wrappedStep;
                reference = 0;
            }
            if (wrappedStep <= reference)
            {
                if (!wrapped)
                {
                    return;
                }
                fPlayed = 0;
                ShowPosition(*sequence, 0, phase);
            }
            else
            {
                fPlayed = wrappedStep;
                phase = SpriteObjectSequence::kNext;
                ShowPosition(*sequence, fPlayed, phase);
            }
        }
    }

    // An event is sent only when a Lua state was given, a phase was set and the sprite has a
    // sprite listener.
    if (L && SpriteObjectSequence::kNoPhase != phase && (GetListenerBits() & kSpriteListener))
    {
        SpriteEvent event(*this, (uint8_t)phase);
        DispatchEvent(L, event);
        // The listeners may have destroyed this sprite: nothing after this.
    }
}

void SpriteObject::GetAnchorBounds(Rect& rect) const
{
    if (fAnchorFrame)
    {
        // An anchor frame gives bounds of that frame's size centered on the origin, instead of the
        // rect's own bounds.
        const Real hw = (Real)(fAnchorFrame->GetWidth() / 2);
        const Real hh = (Real)(fAnchorFrame->GetHeight() / 2);
        rect = Rect(-hw, -hh, hw, hh);
        return;
    }
    RectObject::GetAnchorBounds(rect);
}

bool SpriteObject::GetFrameOffset(Real& dx, Real& dy, bool force) const
{
    const ImageFrame* frame = fFill ? fFill->GetFrameData() : nullptr;
    // Only trimmed frames have an offset, and only on trim-corrected sheets unless force is set.
    if (!frame || !(force || frame->GetSheet().IsTrimCorrected()) || !frame->IsTrimmed())
    {
        return false;
    }
    dx = frame->GetOffsetX();
    dy = frame->GetOffsetY();
    return true;
}

bool SpriteObject::GetAnchorFrameOffset(Real& dx, Real& dy) const
{
    if (fAnchorFrame)
    {
        // An untrimmed anchor frame still returns true, with a zero offset.
        dx = fAnchorFrame->IsTrimmed() ? fAnchorFrame->GetOffsetX() : 0;
        dy = fAnchorFrame->IsTrimmed() ? fAnchorFrame->GetOffsetY() : 0;
        return true;
    }
    return GetFrameOffset(dx, dy, false);
}

const LuaProxyVTable& SpriteObject::ProxyVTable() const
{
    // Lua property access on sprites goes through the sprite table.
    return LuaSpriteObjectProxyVTable::Constant();
}

} // namespace Kel
