#include "Display/Scene/Scene.h"

#include "Core/AbsoluteTime.h"
#include "Core/HandleScope.h"
#include "Core/Matrix.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/MDebugDrawer.h"
#include "Display/Textures/TextureFactory.h"
#include "Lua/LuaUserdataProxy.h"
#include "Platform/PlatformSurface.h"
#include "Renderer/CPUResource.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"

#include <utility>


namespace Kel
{

Scene::Scene(Kel_Allocator* allocator, Display& display)
:   fDisplay(display),
    fReleaseQueueA(new PtrArray<CPUResource>(allocator)),
    fReleaseQueueB(new PtrArray<CPUResource>(allocator)),
    fProxyQueue(allocator),
    fCurrentStage(new StageObject(allocator, this, &display, this)),
    fOffscreenStage(new StageObject(allocator, this, &display, this)),
    fOrphanage(new StageObject(allocator, this, &display, this)),
    fHitTestOrphanage(new StageObject(allocator, this, &display, this)),
    fOverlay(new StageObject(allocator, this, &display, this)),
    fCollecting(false),
    fDrawnFrames(0),
    fIsValid(0),
    fFrameCounter(0)
{
    fOffscreenStage->SetProperty(DisplayObject::kIsRenderedOffScreen, true);
}

Scene::~Scene()
{
    delete fOverlay;
    delete fHitTestOrphanage;
    delete fOrphanage;
    delete fCurrentStage;
    delete fOffscreenStage;
    delete fReleaseQueueB;
    delete fReleaseQueueA;
}

bool Scene::IsShown(const StageObject& stage) const
{
    return fCurrentStage == &stage;
}

int Scene::GetContentWidth() const
{
    return fDisplay.GetContentWidth();
}

int Scene::GetContentHeight() const
{
    return fDisplay.GetContentHeight();
}

const Rect& Scene::GetScreenContentBounds() const
{
    return fDisplay.GetScreenContentBounds();
}

const PaintServices& Scene::GetPaintServices() const
{
    return fDisplay.GetPaintServices();
}

const DisplayDefaults& Scene::GetDefaults() const
{
    return fDisplay.GetDefaults();
}

Runtime& Scene::GetRuntime() const
{
    return fDisplay.GetRuntime();
}

Renderer* Scene::GetRenderer() const
{
    return fDisplay.GetRenderer();
}

bool Scene::GetImageFilename(const char* name, int baseDirectory, String& out) const
{
    return fDisplay.GetImageFilename(name, baseDirectory, out);
}

bool Scene::IsValid() const
{
    // The debug drawing changes without the tree changing (a body falls
    // asleep): those modes draw every frame.
    const Display::DrawMode mode = fDisplay.GetDrawMode();
    return 1 == fIsValid && Display::kForceRender != mode && Display::kHybrid != mode && Display::kDebug != mode
        && fUpdatables.empty();
}

namespace
{

void Mark(Profiling::Scope* scope, const char* text)
{
    if (scope)
    {
        scope->AddEntry(text);
    }
}

} // namespace

void Scene::Render(Renderer* renderer, PlatformSurface* surface, Profiling::Scope* scope,
                   float deltaTime)
{
    // Changes in the trees reach the scene through their stages.
    const bool stageChanged = fCurrentStage->TakeInvalid();
    if (fOverlay->TakeInvalid() || stageChanged)
    {
        fIsValid = 0;
    }
    if (!IsValid())
    {
        ++fDrawnFrames;
        if (renderer && surface)
        {
            DrawFrame(*renderer, *surface, scope, deltaTime);
        }
        else
        {
            // Headless: nothing to draw into; the trees are still walked so
            // that transforms, culling and preparation behave the same.
            const Matrix identity;
            fCurrentStage->UpdateTransform(identity);
            fCurrentStage->Prepare(&fDisplay);
            fOverlay->UpdateTransform(identity);
            fOverlay->Prepare(&fDisplay);
            fIsValid = 1;
        }
        // What the frame's own walk invalidated is in this frame already.
        fCurrentStage->TakeInvalid();
        fOverlay->TakeInvalid();
    }
    Collect(fDisplay.GetRuntime().L());
    Mark(scope, "Scene: Collect");
}

void Scene::DrawFrame(Renderer& renderer, PlatformSurface& surface, Profiling::Scope* scope,
                      float deltaTime)
{
    const DisplayDefaults& defaults = fDisplay.GetDefaults();
    const uint64_t elapsed = fDisplay.GetRuntime().GetElapsedTime();
    const float totalTime = float(Kel_AbsoluteToMilliseconds(elapsed)) / 1000.0f;

    renderer.BeginFrame(totalTime, deltaTime, defaults.GetTimeTransform(),
                        fDisplay.GetContentScaleX(), fDisplay.GetContentScaleY(), false);
    Mark(scope, "Scene: Begin Render");

    TextureFactory& textures = fDisplay.GetTextureFactory();
    textures.Preload(renderer);
    Mark(scope, "Scene: Preload");
    textures.UpdateTextures(renderer);
    Mark(scope, "Scene: UpdateTextures");

    renderer.SetMultisampleEnabled(fDisplay.IsMultisample());
    renderer.SetViewport(0, 0, fDisplay.GetWindowWidth(), fDisplay.GetWindowHeight());
    float view[16];
    float projection[16];
    fDisplay.GetViewProjection(view, projection);
    renderer.SetFrustum(view, projection);
    Mark(scope, "Scene: Setup");

    Clear(renderer);

    const Matrix identity;
    fCurrentStage->UpdateTransform(identity);
    fCurrentStage->Prepare(&fDisplay);
    Mark(scope, "Scene: Issue Clear Command");

    fCurrentStage->WillDraw(renderer);
    const Display::DrawMode mode = fDisplay.GetDrawMode();
    if (Display::kDebug != mode)
    {
        // Debug mode shows only the physics debug drawing.
        renderer.SetWireframeEnabled(Display::kWireframe == mode);
        fCurrentStage->Draw(renderer);
        renderer.SetWireframeEnabled(false);
    }
    fCurrentStage->DidDraw(renderer);
    MDebugDrawer* debugDrawer = fDisplay.GetDebugDrawer();
    if (debugDrawer && (Display::kHybrid == mode || Display::kDebug == mode))
    {
        debugDrawer->DebugDraw(renderer);
    }

    fOverlay->UpdateTransform(identity);
    fOverlay->Prepare(&fDisplay);
    fOverlay->Draw(renderer);

    renderer.EndFrame();
    // A frame with time-dependent effects changes by itself: draw it again.
    fIsValid = (0 == renderer.GetTimeDependencyCount()) ? 1 : 0;
    Mark(scope, "Scene: Issue Draw Commands");

    renderer.Swap();
    Mark(scope, "Scene: Swap");
    // The frame's GL commands go to this surface whatever another piece of
    // code left bound since the last frame.
    surface.SetCurrent();
    renderer.Render();
    Mark(scope, "Scene: Process Render Commands");

    surface.Flush();
    Mark(scope, "Scene: Flush");
}

void Scene::Clear(Renderer& renderer)
{
    const DisplayDefaults& defaults = fDisplay.GetDefaults();
    const float k = 1.0f / 255.0f;
    Renderer::ExtraClearOptions options;
    options.clearDepth = defaults.enableDepth ? 1 : 0;
    options.clearStencil = defaults.enableStencil ? 1 : 0;
    options.depthValue = defaults.depthClearValue;
    options.stencilValue = (uint32_t)defaults.stencilClearValue;
    renderer.Clear(defaults.clearColor.r * k, defaults.clearColor.g * k, defaults.clearColor.b * k,
                   defaults.clearColor.a * k, &options);
    renderer.BeginDrawing();
}

void Scene::RenderObject(Renderer& renderer, PlatformSurface* surface, DisplayObject& object)
{
    if (object.GetStage() != fCurrentStage)
    {
        return;
    }
    Clear(renderer);
    const Matrix identity;
    object.UpdateTransform(identity);
    object.Prepare(&fDisplay);
    object.WillDraw(renderer);
    object.Draw(renderer);
    object.DidDraw(renderer);
    if (surface)
    {
        surface->Flush();
    }
    fIsValid = 1;
}

void Scene::Collect(lua_State* L)
{
    ++fFrameCounter; // 8-bit: 256 is a multiple of 32, so wrapping keeps the cadence
    fDisplay.GetTextureFactory().DropLetGo();

    if (0 == (fFrameCounter & 3))
    {
        fReleaseQueueB->Empty();
        std::swap(fReleaseQueueA, fReleaseQueueB);
    }
    if (0 == (fFrameCounter & 31) || fOrphansPending)
    {
        CollectOrphans(L);
        if (L)
        {
            for (int32_t i = 0; i < fProxyQueue.Length(); ++i)
            {
                fProxyQueue[i]->Invalidate(L);
            }
        }
        fProxyQueue.Empty();
    }
}

void Scene::QueueRelease(CPUResource* resource)
{
    if (resource)
    {
        fReleaseQueueA->AppendGrowing(resource);
    }
}

StageObject* Scene::PushStage()
{
    StageObject* stage = new StageObject(fDisplay.GetRuntime().GetAllocator(), this, &fDisplay, this);
    stage->SetStageBelow(fCurrentStage);
    fCurrentStage = stage;
    return stage;
}

void Scene::PopStage()
{
    StageObject* below = fCurrentStage->GetStageBelow();
    if (!below)
    {
        return; // the first stage stays
    }
    StageObject* old = fCurrentStage;
    fCurrentStage = below;
    old->SetStageBelow(nullptr); // the stage below survives
    delete old;
    fIsValid = 0;
}

void Scene::QueueReleaseProxy(LuaUserdataProxy* proxy)
{
    if (proxy)
    {
        fProxyQueue.AppendGrowing(proxy);
    }
}

void Scene::QueueUpdatables()
{
    for (MUpdatable* updatable : fUpdatables)
    {
        updatable->QueueUpdate();
    }
}

void Scene::CollectOrphans(lua_State* L)
{
    if (fCollecting)
    {
        return;
    }
    // A plugin callback is running with handles to objects that Lua (a
    // collection run from the callback) could orphan: deleting them now
    // would leave the caller with freed objects. The next collection after
    // the callback does it.
    if (HandleScope::Innermost())
    {
        fOrphansPending = true;
        return;
    }
    fOrphansPending = false;
    fCollecting = true;
    GroupObject::CollectOrphans(L, fCurrentStage, *fOrphanage);
    fCollecting = false;
}

void Scene::FinalizeAll(lua_State* L)
{
    if (!L)
    {
        return;
    }
    CollectOrphans(L);
    // The finalize listeners run Lua, which may remove objects (their own,
    // their group) and collect garbage: while the scope is open, removed
    // objects wait in the orphanage, so none is deleted under the walk.
    HandleScope keepObjects;
    keepObjects.OpenSlot();
    StageObject* const stages[] = { fOverlay, fHitTestOrphanage, fOrphanage, fOffscreenStage };
    for (StageObject* stage : stages)
    {
        stage->FinalizeChildren(L);
    }
    for (StageObject* stage = fCurrentStage; stage; stage = stage->GetStageBelow())
    {
        stage->FinalizeChildren(L);
    }
}

} // namespace Kel
