/*
 * Reports text-field editing. The one-argument constructor serves the began, submitted and ended
 * phases with empty edit data, while the five-argument one always sets kEditing. Push writes the
 * edit details only in the editing phase.
 */
#include "Events/UserInputEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char UserInputEvent::kName[] = "userInput";

UserInputEvent::UserInputEvent(int phase)
:   fPhase(phase),
    fStartPosition(0),
    fNumDeleted(0),
    fNewCharacters(nullptr),
    fOldText(nullptr),
    fText(nullptr)
{
}

UserInputEvent::UserInputEvent(int startPosition, int numDeleted, const char* newCharacters, const char* oldText, const char* text)
:   fPhase(kEditing),
    fStartPosition(startPosition),
    fNumDeleted(numDeleted),
    fNewCharacters(newCharacters),
    fOldText(oldText),
    fText(text)
{
}

const char* UserInputEvent::Name() const
{
    return kName;
}

int UserInputEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    static const char* const kPhases[] = { "began", "editing", "submitted", "ended" };
    SetEnum(L, "phase", fPhase, kPhases, 4);
    // UserInputEvent(kBegan) therefore yields only phase "began"; the edit strings are stored as
    // pointers and read at Push.
    if (fPhase == kEditing)
    {
        SetInteger(L, "startPosition", fStartPosition);
        SetInteger(L, "numDeleted", fNumDeleted);
        SetString(L, "newCharacters", fNewCharacters);
        SetString(L, "oldText", fOldText);
        SetString(L, "text", fText);
    }
    return 1;
}

} // namespace Kel
