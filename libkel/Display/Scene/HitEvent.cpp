/*
 * Implements the touch-point event. Push fills the Lua event table with the current point and a
 * time that is fixed on first push. Dispatch converts the screen point to content units, then
 * offers the event to the focus chain or to the tree built by the stage's hit test, and falls back
 * to `Runtime`. Afterwards, objects that a listener removed during the dispatch are moved from the
 * display's hit-test orphanage into its ordinary orphanage.
 */
#include "Display/Scene/HitEvent.h"

#include "Core/Array.h"
#include "Core/Matrix.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

namespace Kel
{

const char HitEvent::kName[] = "touch";

// Both point pairs start as the screen point; only Dispatch overwrites fX and fY with content
// coordinates, so a Push before Dispatch reports screen values.
HitEvent::HitEvent(Real x, Real y)
:   fX(x),
    fY(y),
    fXScreen(x),
    fYScreen(y),
    fTime(-1.0),
    fId(nullptr)
{
}

const char* HitEvent::Name() const
{
    return kName;
}

int HitEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    lua_pushnumber(L, fX);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, fY);
    lua_setfield(L, -2, "y");
    if (fTime < 0.0)
    {
        // Every later push of this event carries the same time.
        Runtime* runtime = LuaContext::GetRuntime(L);
        // Without a runtime the time is 0, which is not negative, so it also stays fixed from then
        // on.
        fTime = runtime ? runtime->GetElapsedMS() : 0.0;
    }
    lua_pushnumber(L, fTime);
    lua_setfield(L, -2, "time");
    return 1;
}

void HitEvent::ScreenToContent(const Display& display, Real xScreen, Real yScreen, Real& x, Real& y)
{
    // Inverse of the stream's content-to-screen mapping: with scale 0.5 and offset 20, screen x
    // 100 becomes 100 * 0.5 - 20 = 30.
    x = xScreen * display.GetContentScaleX() - display.GetContentOffsetX();
    y = yScreen * display.GetContentScaleY() - display.GetContentOffsetY();
}

void HitEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    Display& display = runtime.GetDisplay();
    ScreenToContent(display, fXScreen, fYScreen, fX, fY);

    StageObject* stage = display.GetStage();
    DisplayObject* focus = stage ? stage->GetFocus() : nullptr;
    bool handled = false;
    if (focus)
    {
        handled = DispatchToFocusChain(L, runtime, focus);
    }
    else if (stage)
    {
        // Refreshes the stage's transforms from the identity so the hit test below reads current
        // positions.
        stage->UpdateTransform(Matrix());
        HitTestResult* root = new HitTestResult(stage, nullptr);
        stage->HitTestChildren(fX, fY, *root, &display);
        handled = DispatchHits(L, *root);
        delete root; // clears the in-hit-test bit of every hit object
    }
    if (!handled)
    {
        DispatchToRuntime(L, *this, 0);
    }

    ReleaseParkedObjects(display);
}

void HitEvent::ReleaseParkedObjects(Display& display)
{
    GroupObject* parked = display.GetHitTestOrphanage();
    GroupObject* orphanage = display.GetOrphanage();
    if (parked && orphanage)
    {
        // Counting down keeps each index valid even when inserting a child into the orphanage
        // takes it out of the parked group.
        for (int32_t i = parked->NumChildren() - 1; i >= 0; --i)
        {
            orphanage->Insert(-1, parked->ChildAt(i), false);
        }
    }
}

bool HitEvent::DispatchToFocusChain(lua_State* L, Runtime& runtime, DisplayObject* focus) const
{
    ScreenToContent(runtime.GetDisplay(), fXScreen, fYScreen, fX, fY);

    Array<DisplayObject*> chain(runtime.GetAllocator());
    // Collects the focus object and its ancestors, stopping after, and including, the first object
    // rendered off-screen, and marks each one as a hit-test result while the dispatch runs.
    for (DisplayObject* object = focus; object; object = object->GetParent())
    {
        chain.Append(object);
        object->SetProperty(DisplayObject::kIsHitTestResult, true);
        if (object->IsProperty(DisplayObject::kIsRenderedOffScreen))
        {
            break;
        }
    }

    const uint8_t mask = GetListenerMask();
    bool handled = false;
    // Visits every collected object even after one handled the event, so each one's hit-test mark
    // is cleared; with the base mask of 0 no object here is asked at all.
    for (int32_t i = 0, n = chain.Length(); i < n; ++i)
    {
        DisplayObject* object = chain[i];
        if (!handled && 0 != (mask & object->GetListenerBits()))
        {
            handled = object->DispatchEvent(L, *this);
        }
        object->SetProperty(DisplayObject::kIsHitTestResult, false);
    }
    return handled;
}

bool HitEvent::DispatchHits(lua_State* L, const HitTestResult& node) const
{
    const uint8_t mask = GetListenerMask();
    // A child with hits of its own is walked recursively; a leaf is asked only when its listener
    // bits match the mask.
    for (const HitTestResult* child = node.GetFirstChild(); child; child = child->GetNextSibling())
    {
        bool handled = false;
        if (child->GetChildCount() > 0)
        {
            handled = DispatchHits(L, *child);
        }
        else if (0 != (mask & child->GetTarget()->GetListenerBits()))
        {
            handled = child->GetTarget()->DispatchEvent(L, *this);
        }
        if (handled)
        {
            return true;
        }
    }
    // No child handled it, so the node's own object is asked last and without the mask check; at
    // the root that is the stage.
    return node.GetTarget()->DispatchEvent(L, *this);
}

} // namespace Kel
