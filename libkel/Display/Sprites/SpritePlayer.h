// Advances every playing sprite once per display update on the runtime's
// millisecond clock. The display owns one; sprites join it when they are
// made and leave it when they are destroyed.
//
// Sprite listeners run inside Run and may remove or destroy any sprite,
// including the one being updated (a listener may run the Lua collector,
// which deletes orphaned display objects). A sprite that leaves while Run
// iterates is marked and its slot cleared at once, so the rest of the run
// never reads it; the cleared slots are dropped when the run ends.
#ifndef KEL_DISPLAY_SPRITE_PLAYER_H
#define KEL_DISPLAY_SPRITE_PLAYER_H

#include "Core/Array.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class SpriteObject;

class SpritePlayer
{
public:
    explicit SpritePlayer(Kel_Allocator* allocator);
    ~SpritePlayer();

    SpritePlayer(const SpritePlayer&) = delete;
    SpritePlayer& operator=(const SpritePlayer&) = delete;

    // Ignores null and sprites already present.
    void Add(SpriteObject* sprite);
    void Remove(SpriteObject* sprite);

    // One update of every sprite present when the run starts, at clock ms.
    void Run(lua_State* L, uint64_t clock);
    uint64_t GetClock() const { return fClock; }

    int32_t GetNumSprites() const { return fSprites.Length() - fPendingRemovals; }
    bool Contains(const SpriteObject* sprite) const { return Find(sprite) >= 0; }
    bool IsRunning() const { return 0 != fRunning; }

private:
    int32_t Find(const SpriteObject* sprite) const;

    uint64_t fClock;
    Array<SpriteObject*> fSprites;
    int32_t fPendingRemovals; // cleared slots waiting for the run to end
    int32_t fRunning;
};

} // namespace Kel

#endif
