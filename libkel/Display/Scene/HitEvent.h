// Events that happen at a point of the screen (touches, taps). Their
// dispatch converts the screen point into content coordinates and offers
// the event to display objects before `Runtime`: first to the object holding
// the touch focus and its ancestors, otherwise to the objects under the
// point, children before their group and topmost first. The first object
// whose listeners answer true ends the dispatch; when none does, `Runtime`
// gets it.
#ifndef KEL_DISPLAY_HIT_EVENT_H
#define KEL_DISPLAY_HIT_EVENT_H

#include "Core/Real.h"
#include "Events/EventBase.h"

#include <cstdint>

namespace Kel
{

class Display;
class DisplayObject;
class HitTestResult;

class HitEvent : public EventBase
{
public:
    HitEvent(Real x, Real y);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    // The listener bit of this event kind; 0 asks only groups and the stage.
    virtual uint8_t GetListenerMask() const { return 0; }

    static void ScreenToContent(const Display& display, Real xScreen, Real yScreen, Real& x, Real& y);

    // Objects that listeners removed while a dispatch held them were parked;
    // once the dispatch is over they become ordinary orphans.
    static void ReleaseParkedObjects(Display& display);

    Real GetX() const { return fX; }
    Real GetY() const { return fY; }
    void SetId(void* id) { fId = id; }
    void* GetId() const { return fId; }

    static const char kName[];

protected:
    // Focus object first, then its ancestors up to the stage.
    bool DispatchToFocusChain(lua_State* L, Runtime& runtime, DisplayObject* focus) const;
    // Children before their group, topmost first; the node's own object last.
    bool DispatchHits(lua_State* L, const HitTestResult& node) const;

private:
    // Dispatch fills in the content point and the time of the first push.
    mutable Real fX;
    mutable Real fY;
    Real fXScreen;
    Real fYScreen;
    mutable double fTime;
    void* fId;
};

} // namespace Kel

#endif
