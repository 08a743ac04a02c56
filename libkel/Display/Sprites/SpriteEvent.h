// A sprite's animation began, advanced, bounced, looped or ended; delivered to
// the sprite itself.
#ifndef KEL_SPRITE_EVENT_H
#define KEL_SPRITE_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class DisplayObject;

class SpriteEvent : public EventBase
{
public:
    enum Phase
    {
        kBegan = 0,
        kNext = 1,
        kBounce = 2,
        kLoop = 3,
        kEnded = 4,
    };

    SpriteEvent(DisplayObject& sprite, uint8_t phase);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    // Straight to the sprite object.
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    static const char kName[];

private:
    DisplayObject& fSprite;
    uint8_t fPhase;
};

} // namespace Kel

#endif
