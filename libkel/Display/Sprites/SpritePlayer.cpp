#include "Display/Sprites/SpritePlayer.h"

#include "Display/Sprites/SpriteObject.h"

namespace Kel
{

SpritePlayer::SpritePlayer(Kel_Allocator* allocator)
:   fClock(0),
    fSprites(allocator),
    fPendingRemovals(0),
    fRunning(0)
{
}

SpritePlayer::~SpritePlayer()
{
    // Sprites that outlive the player must not call back into it.
    for (int32_t i = 0, n = fSprites.Length(); i < n; ++i)
    {
        if (SpriteObject* sprite = fSprites[i])
        {
            sprite->DetachPlayer();
        }
    }
}

int32_t SpritePlayer::Find(const SpriteObject* sprite) const
{
    const SpriteObject* const* data = fSprites.ReadAccess();
    for (int32_t i = 0, n = fSprites.Length(); i < n; ++i)
    {
        if (data[i] == sprite)
        {
            return i;
        }
    }
    return -1;
}

void SpritePlayer::Add(SpriteObject* sprite)
{
    if (!sprite || Find(sprite) >= 0)
    {
        return;
    }
    sprite->SetSpriteFlag(SpriteObject::kRemovalPending, false);
    fSprites.Append(sprite);
}

void SpritePlayer::Remove(SpriteObject* sprite)
{
    if (!sprite)
    {
        return;
    }
    const int32_t index = Find(sprite);
    if (index < 0)
    {
        return;
    }
    if (!fRunning)
    {
        fSprites.Remove(index, 1);
        return;
    }
    // The sprite may be freed right after this call (a listener collected
    // it): the run must find an empty slot, never the pointer.
    sprite->SetSpriteFlag(SpriteObject::kRemovalPending, true);
    fSprites[index] = nullptr;
    ++fPendingRemovals;
}

void SpritePlayer::Run(lua_State* L, uint64_t clock)
{
    fClock = clock;
    if (fRunning)
    {
        return; // a listener re-entered the display update
    }
    fRunning = 1;
    // Sprites added by listeners during the run wait for the next one.
    const int32_t count = fSprites.Length();
    for (int32_t i = 0; i < count; ++i)
    {
        // Read the slot afresh each time: listeners may have cleared it or
        // grown (and moved) the array.
        SpriteObject* sprite = fSprites[i];
        if (sprite && !sprite->IsSpriteFlag(SpriteObject::kRemovalPending))
        {
            sprite->Update(L, clock);
        }
    }
    fRunning = 0;

    if (fPendingRemovals > 0)
    {
        int32_t kept = 0;
        SpriteObject** data = fSprites.WriteAccess();
        for (int32_t i = 0, n = fSprites.Length(); i < n; ++i)
        {
            if (data[i])
            {
                data[kept++] = data[i];
            }
        }
        fSprites.Remove(kept, fSprites.Length() - kept);
        fPendingRemovals = 0;
    }
}

} // namespace Kel
