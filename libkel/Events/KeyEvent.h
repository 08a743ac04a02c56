// A hardware key went down or up. Delivered to Runtime with one result: the
// event records whether a listener handled it, so that the raiser can pass
// unhandled keys on to the system.
#ifndef KEL_KEY_EVENT_H
#define KEL_KEY_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputDevice;

class KeyEvent : public EventBase
{
public:
    enum Phase
    {
        kDown = 0,
        kUp = 1,
    };

    KeyEvent(PlatformInputDevice* device, int phase, const char* keyName, int nativeKeyCode,
             bool isShiftDown, bool isAltDown, bool isCtrlDown, bool isCommandDown);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    bool GetResult() const { return fResult; }

    static const char kName[];

private:
    PlatformInputDevice* fDevice;
    int fPhase;
    const char* fKeyName;
    int fNativeKeyCode;
    bool fIsShiftDown;
    bool fIsAltDown;
    bool fIsCtrlDown;
    bool fIsCommandDown;
    mutable bool fResult; // written by the delivery
};

} // namespace Kel

#endif
