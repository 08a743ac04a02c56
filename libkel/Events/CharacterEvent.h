// A character was typed on a hardware keyboard. Delivered to Runtime with
// one result, recorded for the raiser like the key event's.
#ifndef KEL_CHARACTER_EVENT_H
#define KEL_CHARACTER_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputDevice;

class CharacterEvent : public EventBase
{
public:
    CharacterEvent(PlatformInputDevice* device, const char* character);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    bool GetResult() const { return fResult; }

    static const char kName[];

private:
    PlatformInputDevice* fDevice;
    const char* fCharacter; // UTF-8
    mutable bool fResult;
};

} // namespace Kel

#endif
