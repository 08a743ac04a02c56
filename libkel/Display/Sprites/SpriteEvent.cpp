/*
 * Builds the Lua table for a sprite animation event. The table holds the base event fields, a
 * phase string and the sprite as target, and the event is dispatched only to that sprite's
 * listeners.
 */
#include "Display/Sprites/SpriteEvent.h"

#include "Display/Objects/DisplayObject.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char SpriteEvent::kName[] = "sprite";

SpriteEvent::SpriteEvent(DisplayObject& sprite, uint8_t phase)
:   fSprite(sprite),
    fPhase(phase)
{
}

const char* SpriteEvent::Name() const
{
    return kName;
}

int SpriteEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // Indexed by fPhase in the order of SpriteEvent::Phase; SetEnum gets the count of five.
    static const char* const kPhases[] = { "began", "next", "bounce", "loop", "ended" };
    SetEnum(L, "phase", fPhase, kPhases, 5);
    fSprite.PushProxy(L);
    // The sprite's proxy is pushed and stored as the target field of the event table below it.
    lua_setfield(L, -2, "target");
    return 1;
}

void SpriteEvent::Dispatch(lua_State* L, Runtime&) const
{
    fSprite.DispatchEvent(L, *this);
}

} // namespace Kel
