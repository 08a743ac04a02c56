/*
 * Owns the scene, sprite player, GPU stream and target surface, and drives them through the frame.
 * Initialize runs once and reads an optional Lua content table into the stream. Start initializes
 * the stream against the surface. Update advances sprites, queues updatables and dispatches
 * enterFrame, then lateUpdate. Render measures the frame delta and renders the scene into the
 * target. Collect gathers orphaned objects without re-entering itself.
 */
#include "Display/Display.h"

#include "AbsoluteTime.h"
#include "Display/GPUStream.h"
#include "Display/Scene.h"
#include "Display/SpritePlayer.h"
#include "Events/EnterFrameEvent.h"
#include "Events/LateUpdateEvent.h"
#include "Log.h"
#include "MFrameUpdater.h"
#include "Platform/PlatformSurface.h"
#include "Runtime.h"
#include "RuntimeGuard.h"

#include <strings.h>

extern "C" {
#include "lua.h"
}

namespace Kel
{

Display::Display(Runtime& owner)
:   fOwner(owner),
    fFrameUpdater(nullptr),
    fProfiling(owner.GetAllocator()),
    fDeltaTime(0.0f),
    fLastRenderTime(owner.GetElapsedTime()),
    fRenderer(nullptr),
    fScene(new Scene(owner.GetAllocator(), *this)),
    fSpritePlayer(new SpritePlayer(owner.GetAllocator())),
    fStream(new GPUStream(owner.GetAllocator())),
    fTarget(nullptr),
    fRenderCount(0),
    fCollectCount(0),
    fDrawMode(kDefault),
    fMultisample(false),
    fInitialized(false),
    fStarted(false),
    fCollecting(false)
{
}

Display::~Display()
{
    // The display owns the target surface, so it is deleted here and whenever SetTargetSurface
    // replaces it.
    delete fTarget;
    delete fStream;
    delete fScene;
    delete fSpritePlayer;
}

void Display::SetTargetSurface(PlatformSurface* surface)
{
    // Passing the current surface again keeps it; any other value deletes the old one first.
    if (surface != fTarget)
    {
        delete fTarget;
        fTarget = surface;
    }
}

namespace
{

const char* StringField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    // A nil or missing field yields null.
    const char* value = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1); // the string stays alive in the content table
    return value;
}

int IntegerField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    // A missing or non-numeric field yields 0, which later makes ReadContentTable stop before
    // sizing the stream.
    const int value = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

RenderingStream::Alignment AlignmentFor(const char* name, const char* low, const char* high)
{
    // Names match case-insensitively, so "LEFT" gives low. Null or any other name gives centre.
    if (name && 0 == strcasecmp(name, low))
    {
        return RenderingStream::kAlignmentLow;
    }
    if (name && 0 == strcasecmp(name, high))
    {
        return RenderingStream::kAlignmentHigh;
    }
    return RenderingStream::kAlignmentCenter;
}

} // namespace

bool Display::Initialize(lua_State* L, int configIndex, uint32_t orientation, const char*, void*)
{
    // Only the first call does any work; later calls return false with nothing read.
    if (fInitialized)
    {
        return false;
    }
    fInitialized = true;

    if (L && configIndex > 0 && lua_istable(L, configIndex))
    {
        ReadContentTable(L, configIndex);
    }
    if (fTarget)
    {
        fStream->Preinitialize(*fTarget, DeviceOrientation::Type(orientation));
    }
    return true;
}

void Display::ReadContentTable(lua_State* L, int index)
{
    int width = IntegerField(L, index, "width");
    int height = IntegerField(L, index, "height");

    RenderingStream::ScaleMode mode = RenderingStream::kNone;
    static const struct { const char* name; RenderingStream::ScaleMode mode; } kModes[] = {
        { "zoomEven", RenderingStream::kZoomEven },
        { "zoomStretch", RenderingStream::kZoomStretch },
        { "letterbox", RenderingStream::kLetterbox },
        { "adaptive", RenderingStream::kAdaptive },
    };
    if (const char* scale = StringField(L, index, "scale"))
    {
        // An unrecognised scale name leaves kNone, which later becomes kZoomStretch.
        for (const auto& m : kModes)
        {
            if (0 == strcasecmp(scale, m.name))
            {
                mode = m.mode;
            }
        }
    }
    // Adaptive mode ignores the configured width and height and takes the surface's adaptive size;
    // without a surface the configured values stay.
    if (RenderingStream::kAdaptive == mode && fTarget)
    {
        width = fTarget->AdaptiveWidth();
        height = fTarget->AdaptiveHeight();
    }
    // A non-positive size returns before the stream is sized, so alignment is not set either.
    if (width < 1 || height < 1)
    {
        return;
    }
    if (RenderingStream::kNone == mode)
    {
        mode = RenderingStream::kZoomStretch;
    }
    fStream->SetContentSize(width, height);
    if (fTarget)
    {
        // The scale mode reaches the stream only when a target surface exists.
        fStream->Initialize(mode, (Real)fTarget->AdaptiveWidth(), (Real)fTarget->AdaptiveHeight());
    }
    fStream->SetContentAlignment(AlignmentFor(StringField(L, index, "xAlign"), "left", "right"),
                                 AlignmentFor(StringField(L, index, "yAlign"), "top", "bottom"));
}

void Display::Teardown()
{
    fScene->FinalizeAll(fOwner.L());
}

StageObject* Display::GetStage() const { return fScene->GetCurrentStage(); }
StageObject* Display::GetOrphanage() const { return fScene->GetOrphanage(); }
StageObject* Display::GetHitTestOrphanage() const { return fScene->GetHitTestOrphanage(); }

void Display::Start()
{
    RuntimeGuard guard(fOwner);
    if (fTarget)
    {
        fStream->Initialize();
    }
    fStarted = true;
}

void Display::Update()
{
    Profiling::Scope scope(fProfiling, fProfiling.GetUpdateIndex());
    scope.AddEntry("Display::Update Begin");
    // Sprites advance by elapsed milliseconds before Lua sees the frame events.
    fSpritePlayer->Run(fOwner.L(), (uint64_t)fOwner.GetElapsedMS());
    fScene->QueueUpdatables();
    if (fFrameUpdater)
    {
        fFrameUpdater->UpdateFrame();
    }
    scope.AddEntry("Prepare for frame event");

    lua_State* L = fOwner.L();
    if (L)
    {
        // enterFrame is dispatched before lateUpdate; without a Lua state neither runs.
        EnterFrameEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("FrameEvent");
        LateUpdateEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("LateUpdate");
    }
    Profiling::ResetSums();
    scope.AddEntry("Display::Update End");
}

void Display::Render()
{
    Profiling::Scope scope(fProfiling, fProfiling.GetRenderIndex());
    scope.AddEntry("Display::Render Begin");
    ++fRenderCount;
    const uint64_t now = fOwner.GetElapsedTime();
    // The delta is in seconds, so 16 ms gives 0.016. The first render measures from construction.
    fDeltaTime = float(Kel_AbsoluteToMilliseconds(now - fLastRenderTime)) / 1000.0f;
    fLastRenderTime = now;
    fScene->Render(fRenderer, fTarget);
    scope.AddEntry("Display::Render End");
}

void Display::RenderNow()
{
    // Begin and End bracket an immediate render of the whole scene, which is invalidated first.
    fOwner.Begin();
    fScene->Invalidate();
    Render();
    fOwner.End();
}

void Display::Invalidate()
{
    fScene->Invalidate();
}

void Display::ReleaseGPUResources()
{
}

void Display::ReloadGPUResources()
{
}

void Display::Collect(lua_State* L)
{
    // Finalize listeners may run the Lua collector, which collects again.
    if (fCollecting)
    {
        return;
    }
    fCollecting = true;
    ++fCollectCount;
    fScene->CollectOrphans(L);
    fCollecting = false;
}

void Display::SetDrawMode(const char* name)
{
    // The mode is reset first, so null or an unknown name leaves the default. Matching is
    // case-sensitive, so "Wireframe" also gives the default.
    fDrawMode = kDefault;
    if (!name)
    {
        return;
    }
    if (0 == strcmp(name, "forceRender"))
    {
        Kel_Log("WARNING: [display.setDrawMode()] The 'forceRender' mode is deprecated, as it is no longer necessary to force updates to time-based shader effects.\n");
        fDrawMode = kForceRender;
    }
    else if (0 == strcmp(name, "wireframe"))
    {
        fDrawMode = kWireframe;
    }
    else if (0 == strcmp(name, "hybrid"))
    {
        fDrawMode = kHybrid;
    }
    else if (0 == strcmp(name, "debug"))
    {
        fDrawMode = kDebug;
    }
}

// A stream that has neither a surface nor a configured size marks its size
// unset with -1; the display reports no content then.
int Display::GetContentWidth() const { return fStream->GetContentWidth() > 0 ? fStream->GetContentWidth() : 0; }
int Display::GetContentHeight() const { return fStream->GetContentHeight() > 0 ? fStream->GetContentHeight() : 0; }
float Display::GetContentScaleX() const { return fStream->GetContentScaleX(); }
float Display::GetContentScaleY() const { return fStream->GetContentScaleY(); }
float Display::GetContentOffsetX() const { return fStream->GetContentOffsetX(); }
float Display::GetContentOffsetY() const { return fStream->GetContentOffsetY(); }

} // namespace Kel
