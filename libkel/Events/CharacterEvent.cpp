/*
 * Builds the "character" event table and delivers it to Runtime, asking for one result, which
 * becomes the event's handled flag.
 */
#include "Events/CharacterEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char CharacterEvent::kName[] = "character";

CharacterEvent::CharacterEvent(PlatformInputDevice* device, const char* character)
:   fDevice(device),
    fCharacter(character),
    fResult(false)
{
}

const char* CharacterEvent::Name() const
{
    return kName;
}

int CharacterEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    if (fDevice)
    {
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
    }
    SetString(L, "character", fCharacter);
    return 1;
}

void CharacterEvent::Dispatch(lua_State* L, Runtime&) const
{
    DispatchToRuntime(L, *this, 1);
    // Lua truthiness decides the result: nil, false or a failed delivery all give false. The value
    // is then popped so the stack is back at its starting height.
    fResult = lua_toboolean(L, -1);
    lua_pop(L, 1);
}

} // namespace Kel
