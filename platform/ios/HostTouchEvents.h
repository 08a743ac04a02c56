// The tap, drag and multitouch events the host view raises. The engine's
// display defines them; until a build of the engine has them, the host
// carries minimal versions of its own here with the same constructors and
// Lua fields:
//   - TapEvent: "tap" at a point with numTaps, hit-tested like a touch,
//     to tap listeners;
//   - DragEvent: "drag" to Runtime with integer xDelta, yDelta;
//   - MultitouchEvent: every record dispatched as its own touch event,
//     through that touch's focus when it has one (cleared when the touch
//     ends), else hit-tested.
#ifndef KEL_PLATFORM_IOS_HOSTTOUCHEVENTS_H
#define KEL_PLATFORM_IOS_HOSTTOUCHEVENTS_H

#include "Display/TouchEvent.h"

#if __has_include("Display/TapEvent.h")
#include "Display/TapEvent.h"
#define KEL_HOST_HAS_ENGINE_TAP_EVENT 1
#elif __has_include("Events/TapEvent.h")
#include "Events/TapEvent.h"
#define KEL_HOST_HAS_ENGINE_TAP_EVENT 1
#endif

#if __has_include("Display/DragEvent.h")
#include "Display/DragEvent.h"
#define KEL_HOST_HAS_ENGINE_DRAG_EVENT 1
#elif __has_include("Events/DragEvent.h")
#include "Events/DragEvent.h"
#define KEL_HOST_HAS_ENGINE_DRAG_EVENT 1
#endif

#if __has_include("Display/MultitouchEvent.h")
#include "Display/MultitouchEvent.h"
#define KEL_HOST_HAS_ENGINE_MULTITOUCH_EVENT 1
#elif __has_include("Events/MultitouchEvent.h")
#include "Events/MultitouchEvent.h"
#define KEL_HOST_HAS_ENGINE_MULTITOUCH_EVENT 1
#endif

#include "Display/Display.h"
#include "Display/DisplayObject.h"
#include "Display/StageObject.h"
#include "EventBase.h"
#include "Runtime.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

#ifndef KEL_HOST_HAS_ENGINE_TAP_EVENT
class TapEvent : public HitEvent
{
public:
    TapEvent(int numTaps, Real x, Real y) : HitEvent(x, y), fNumTaps(numTaps) {}

    const char* Name() const override { return "tap"; }
    uint8_t GetListenerMask() const override { return DisplayObject::kTapListener; }
    int Push(lua_State* L) const override
    {
        HitEvent::Push(L);
        lua_pushinteger(L, fNumTaps);
        lua_setfield(L, -2, "numTaps");
        return 1;
    }

    int GetNumTaps() const { return fNumTaps; }

private:
    int fNumTaps;
};
#endif

#ifndef KEL_HOST_HAS_ENGINE_DRAG_EVENT
class DragEvent : public EventBase
{
public:
    DragEvent(Real xStart, Real yStart, Real x, Real y)
    :   fXDelta(x - xStart), fYDelta(y - yStart) {}

    const char* Name() const override { return "drag"; }
    int Push(lua_State* L) const override
    {
        EventBase::Push(L);
        lua_pushinteger(L, (lua_Integer)fXDelta);
        lua_setfield(L, -2, "xDelta");
        lua_pushinteger(L, (lua_Integer)fYDelta);
        lua_setfield(L, -2, "yDelta");
        return 1;
    }

private:
    Real fXDelta;
    Real fYDelta;
};
#endif

#ifndef KEL_HOST_HAS_ENGINE_MULTITOUCH_EVENT
class MultitouchEvent : public EventBase
{
public:
    // The records stay the caller's.
    MultitouchEvent(TouchEvent* records, int count) : fRecords(records), fCount(count) {}

    const char* Name() const override { return "touch"; }
    int Push(lua_State* L) const override
    {
        return fCount > 0 ? fRecords[0].Push(L) : EventBase::Push(L);
    }
    void Dispatch(lua_State* L, Runtime& runtime) const override
    {
        StageObject* stage = runtime.GetDisplay().GetStage();
        for (int i = 0; i < fCount; ++i)
        {
            const TouchEvent& record = fRecords[i];
            DisplayObject* focus = stage ? stage->GetFocus(record.GetId()) : nullptr;
            if (focus)
            {
                record.DispatchToFocus(L, runtime, stage, focus);
            }
            else
            {
                record.Dispatch(L, runtime);
            }
            const uint16_t phase = record.GetPhase();
            if (stage && record.GetId() && (TouchEvent::kEnded == phase || TouchEvent::kCancelled == phase))
            {
                stage->SetFocus(nullptr, record.GetId());
            }
        }
    }

private:
    TouchEvent* fRecords;
    int fCount;
};
#endif

} // namespace Kel

#endif // KEL_PLATFORM_IOS_HOSTTOUCHEVENTS_H
