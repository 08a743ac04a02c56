// Editing in a native text field or box: began, editing (with what changed),
// submitted, ended.
#ifndef KEL_USER_INPUT_EVENT_H
#define KEL_USER_INPUT_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class UserInputEvent : public EventBase
{
public:
    enum Phase
    {
        kBegan = 0,
        kEditing = 1,
        kSubmitted = 2,
        kEnded = 3,
    };

    explicit UserInputEvent(int phase);
    UserInputEvent(int startPosition, int numDeleted, const char* newCharacters, const char* oldText, const char* text);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    int fPhase;
    int fStartPosition;
    int fNumDeleted;
    const char* fNewCharacters;
    const char* fOldText;
    const char* fText;
};

} // namespace Kel

#endif
