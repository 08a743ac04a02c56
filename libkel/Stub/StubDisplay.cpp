/*
 * Drives a display that owns no scene or renderer. It reads the content width and height from the
 * configuration once, marks itself started, and counts render and collection calls. On each update
 * it runs the frame updater and then dispatches the enterFrame and lateUpdate events to the
 * runtime's Lua state. Update and Render time their steps in the display's own profiler.
 */
#include "Stub/StubDisplay.h"

#include "MFrameUpdater.h"
#include "Runtime.h"
#include "RuntimeGuard.h"
#include "Events/EnterFrameEvent.h"
#include "Events/LateUpdateEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

Display::Display(Runtime& owner)
:   fOwner(owner),
    fFrameUpdater(nullptr),
    fProfiling(owner.GetAllocator()),
    fContentWidth(0),
    fContentHeight(0),
    fRenderCount(0),
    fCollectCount(0),
    fMultisample(false),
    fInitialized(false),
    fStarted(false),
    fCollecting(false)
{
}

Display::~Display()
{
}

bool Display::Initialize(lua_State* L, int configIndex, uint32_t, const char*, void*)
{
    if (fInitialized)
    {
        return false;
    }
    // Set before the table is read, so a second call answers false even when the first had no
    // table. A width or height missing from the table reads as 0.
    fInitialized = true;

    if (L && configIndex > 0 && lua_istable(L, configIndex))
    {
        lua_getfield(L, configIndex, "width");
        fContentWidth = (int)lua_tointeger(L, -1);
        lua_getfield(L, configIndex, "height");
        fContentHeight = (int)lua_tointeger(L, -1);
        lua_pop(L, 2);
    }
    return true;
}

void Display::Teardown()
{
}

void Display::Start()
{
    RuntimeGuard guard(fOwner);
    fStarted = true;
}

void Display::Render()
{
    Profiling::Scope scope(fProfiling, fProfiling.GetRenderIndex());
    scope.AddEntry("Display::Render Begin");
    ++fRenderCount;
    scope.AddEntry("Display::Render End");
}

void Display::ReleaseGPUResources()
{
}

void Display::ReloadGPUResources()
{
}

void Display::Update()
{
    Profiling::Scope scope(fProfiling, fProfiling.GetUpdateIndex());
    scope.AddEntry("Display::Update Begin");
    if (fFrameUpdater)
    {
        fFrameUpdater->UpdateFrame();
    }
    scope.AddEntry("Prepare for frame event");

    // Without a Lua state the events are skipped, but the frame updater has already run and the
    // profiling sums are still reset.
    lua_State* L = fOwner.L();
    if (L)
    {
        EnterFrameEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("FrameEvent");
        LateUpdateEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("LateUpdate");
    }
    Profiling::ResetSums();
    scope.AddEntry("Display::Update End");
}

void Display::Collect(lua_State*)
{
    // The re-entrancy guard matters once collection runs Lua finalizers.
    if (fCollecting)
    {
        return;
    }
    fCollecting = true;
    ++fCollectCount;
    fCollecting = false;
}

} // namespace Kel
