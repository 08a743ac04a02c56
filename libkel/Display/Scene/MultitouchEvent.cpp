/*
 * Walks the borrowed records in order and looks up the current stage and that touch's focus for
 * each one. A focused touch goes through the record's focus dispatch, followed at once by the
 * release of parked objects. Any other touch takes the record's own full dispatch.
 */
#include "Display/Scene/MultitouchEvent.h"

#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/TouchEvent.h"
#include "Runtime/Runtime.h"

namespace Kel
{

MultitouchEvent::MultitouchEvent(const TouchEvent* touches, int32_t count)
:   fTouches(touches),
    fCount(touches ? count : 0)
{
}

const char* MultitouchEvent::Name() const
{
    return HitEvent::kName;
}

void MultitouchEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    // The constructor sets the count to 0 for a null array, so this also keeps fTouches from being
    // read when it is null.
    if (fCount < 1)
    {
        return;
    }
    // Read once, before any listener runs; this first record's phase decides for every record
    // whether its focus is dropped.
    const uint16_t phase = fTouches[0].GetPhase();
    const bool ending = TouchEvent::kEnded == phase || TouchEvent::kCancelled == phase;
    for (int32_t i = 0; i < fCount; ++i)
    {
        const TouchEvent& record = fTouches[i];
        // A listener may push a new stage: ask for the current one each time.
        StageObject* stage = runtime.GetDisplay().GetStage();
        DisplayObject* focus = stage ? stage->GetFocus(record.GetId()) : nullptr;
        if (focus)
        {
            record.DispatchToFocus(L, runtime, stage, focus);
            HitEvent::ReleaseParkedObjects(runtime.GetDisplay());
            if (ending)
            {
                // The listener may have cleared or moved the focus itself.
                if (StageObject* now = runtime.GetDisplay().GetStage())
                {
                    // The object is passed with a null second argument to take away the focus it
                    // held.
                    now->SetFocus(focus, nullptr);
                }
            }
        }
        else
        {
            record.Dispatch(L, runtime);
        }
    }
}

} // namespace Kel
