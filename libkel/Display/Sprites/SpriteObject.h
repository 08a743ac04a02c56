// A rectangle that shows the frames of an image sheet in named sequences.
// The sprite owns its paints (its own over its sheet, and those of
// sequences with sheets of their own); the path only shows them.
//
// Play state: stopped, playing (flag kPlaying), paused (a paused time kept
// while not playing), finished (flag kFinished). Timing runs on the sprite
// player's millisecond clock: the elapsed time since play began (start
// time), plus a time offset that keeps the position when the time scale
// changes, times the scale, gives the step; sequences with per-frame times
// walk their frames forward from where the last update stopped.
//
// Update may call the sprite's Lua listeners, which may destroy the sprite:
// nothing in Update touches the object after the event is dispatched.
#ifndef KEL_DISPLAY_SPRITE_OBJECT_H
#define KEL_DISPLAY_SPRITE_OBJECT_H

#include "Core/PtrArray.h"
#include "Display/Paths/RectObject.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/SpriteObjectSequence.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class Display;
class ImageSheetPaint;
class SpritePlayer;

class SpriteObject : public RectObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    enum SpriteFlag : uint16_t
    {
        kPlaying = 0x1,
        kStarted = 0x2,         // the "began" step is done
        kFinished = 0x4,
        kRemovalPending = 0x8,  // left the player while it was running
        kUsesSequenceSheets = 0x10,
        kShowsTrimmedFrame = 0x20,
    };

    // The older sprite-sheet exporters' frame record.
    struct LegacyFrame
    {
        int32_t colorRectX;
        int32_t colorRectY;
        int32_t sourceWidth;
        int32_t sourceHeight;
        int32_t textureX;
        int32_t textureY;
        int32_t textureWidth;
        int32_t textureHeight;
        uint8_t trimmed;
        uint8_t rotated;
    };

    // Reads the frame table on the top of the stack into record; fields the
    // table does not give keep their values.
    static void ReadLegacyFrame(lua_State* L, LegacyFrame& record);

    // Null when the sheet has no frames. With L, the table on the top of the
    // stack becomes the sprite's Lua face (popped).
    static SpriteObject* Create(Kel_Allocator* allocator, const ImageSheet::Ref& sheet,
                                SpritePlayer* player, Display* display, lua_State* L = nullptr);

    SpriteObject(Kel_Allocator* allocator, const ImageSheet::Ref& sheet, SpritePlayer* player);
    // The table on the top of L's stack becomes the sprite's Lua face
    // (popped).
    SpriteObject(Kel_Allocator* allocator, const ImageSheet::Ref& sheet, SpritePlayer* player,
                 lua_State* L);
    ~SpriteObject() override;

    // Makes the sprite's own paint the fill and joins the player.
    void Initialize(Kel_Allocator* allocator);

    // Takes ownership; null is ignored.
    void AddSequence(SpriteObjectSequence* sequence);

    void Play();
    void Pause();
    // A name that no sequence has (or none) restarts the current sequence.
    void SetSequence(const char* name);
    // index: 0-based position in the current sequence.
    void SetFrame(int32_t index);
    void SetTimeScale(Real scale);
    Real GetTimeScale() const { return fTimeScale; }
    void UseFrameForAnchors(int32_t index);

    bool IsPlaying() const;
    // 0-based position in the current sequence.
    int32_t GetFrame() const;
    int32_t GetNumFrames() const;
    const char* GetSequenceName() const;
    int32_t GetNumSequences() const { return fSequences.Length(); }
    int32_t GetPlayed() const { return fPlayed; }

    // One step of the play at the player's clock (ms). The sprite may be
    // gone when this returns (its listeners ran).
    void Update(lua_State* L, uint64_t clock);

    // DisplayObject
    void GetAnchorBounds(Rect& rect) const override;
    bool GetFrameOffset(Real& dx, Real& dy, bool force) const override;
    bool GetAnchorFrameOffset(Real& dx, Real& dy) const override;

    // The paint that shows the frames now (the sprite's own, or the current
    // sequence's when sequences bring their own sheets).
    ImageSheetPaint* GetFill() const { return fFill; }
    ImageSheetPaint* GetPaint() const { return fPaint; }
    const ImageSheet::Ref& GetSheet() const { return fSheet; }

    bool IsSpriteFlag(uint16_t flag) const { return 0 != (fSpriteFlags & flag); }
    void SetSpriteFlag(uint16_t flag, bool on)
    {
        fSpriteFlags = on ? uint16_t(fSpriteFlags | flag) : uint16_t(fSpriteFlags & ~flag);
    }
    uint16_t GetSpriteFlags() const { return fSpriteFlags; }

    // The player is going away before the sprite.
    void DetachPlayer() { fPlayer = nullptr; }

private:
    SpriteObjectSequence* CurrentSequence() const;
    uint64_t PlayerClock() const;
    void ResetTiming();
    void ShowFrame(int32_t sheetFrame);
    // Shows the step's frame; a "next" step turns into "loop" or "bounce"
    // at the sequence's turning points.
    void ShowPosition(const SpriteObjectSequence& sequence, int32_t position,
                      SpriteObjectSequence::Phase& phase);
    void DropCachedMatrix();
    void Restart();
    void SetSpriteFill(ImageSheetPaint* paint);

    ImageSheetPaint* fPaint = nullptr;
    ImageSheet::Ref fSheet;
    PtrArray<SpriteObjectSequence> fSequences;
    SpritePlayer* fPlayer = nullptr;
    ImageSheetPaint* fFill = nullptr;
    Real fTimeScale = 1.0f;
    int32_t fCurrentSequence = 0;
    int32_t fPlayed = 0;
    const ImageFrame* fAnchorFrame = nullptr;
    // Player clock (ms) when play began, shifted by seeks; signed because a
    // seek early in the game may put it before the clock's zero.
    int64_t fStartTime = 0;
    uint64_t fPausedTime = 0;
    int32_t fTimeOffset = 0;
    int32_t fFrameCounter = 0;
    double fFrameEnd = 0; // double: long plays must keep millisecond steps
    uint16_t fSpriteFlags = 0;
};

} // namespace Kel

#endif
