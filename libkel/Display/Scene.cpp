/*
 * Holds the display's stages and decides, frame by frame, whether anything must be drawn. It then
 * runs a cadence of deferred work: CPU resources queued for release pass through two queues
 * swapped every fourth frame, and orphaned objects are collected every thirty-second frame.
 */
#include "Display/Scene.h"

#include "Display/Display.h"
#include "Display/StageObject.h"
#include "Display/TextureFactory.h"
#include "Platform/PlatformSurface.h"
#include "Renderer/CPUResource.h"
#include "Runtime.h"

#include <utility>


namespace Kel
{

Scene::Scene(Kel_Allocator* allocator, Display& display)
:   fDisplay(display),
    fReleaseQueueA(new PtrArray<CPUResource>(allocator)),
    fReleaseQueueB(new PtrArray<CPUResource>(allocator)),
    fCurrentStage(new StageObject(allocator, this, &display)),
    fOffscreenStage(new StageObject(allocator, this, &display)),
    fOrphanage(new StageObject(allocator, this, &display)),
    fHitTestOrphanage(new StageObject(allocator, this, &display)),
    fOverlay(new StageObject(allocator, this, &display)),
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

bool Scene::IsValid() const
{
    return 1 == fIsValid && Display::kForceRender != fDisplay.GetDrawMode() && fUpdatables.empty();
}

void Scene::Render(Renderer* renderer, PlatformSurface* surface)
{
    // Changes in the trees reach the scene through their stages.
    const bool stageChanged = fCurrentStage->TakeInvalid();
    if (fOverlay->TakeInvalid() || stageChanged)
    {
        fIsValid = 0;
    }
    // A frame is drawn when invalidated, in force-render mode, or while any updatable is
    // registered.
    if (!IsValid())
    {
        // The renderer's frame (begin, clear, stage, overlay, end, swap,
        // execute) is recorded here once the renderer records frames; until
        // then a drawn frame only presents the surface.
        if (renderer)
        {
            TextureFactory& textures = fDisplay.GetTextureFactory();
            textures.Preload(*renderer);
            textures.UpdateTextures(*renderer);
        }
        ++fDrawnFrames;
        fIsValid = 1;
        if (surface)
        {
            surface->Flush();
        }
    }
    // Collection runs on every call, whether or not a frame was drawn.
    Collect(fDisplay.GetRuntime().L());
}

void Scene::Collect(lua_State* L)
{
    ++fFrameCounter; // 8-bit: 256 is a multiple of 32, so wrapping keeps the cadence

    // A resource queued into A moves to B at the next multiple of 4 and is emptied at the one
    // after. Queued at counter 7, it moves at 8 and goes at 12, so it lasts five to eight Collect
    // calls.
    if (0 == (fFrameCounter & 3))
    {
        fReleaseQueueB->Empty();
        std::swap(fReleaseQueueA, fReleaseQueueB);
    }
    if (0 == (fFrameCounter & 31))
    {
        CollectOrphans(L);
    }
}

void Scene::QueueRelease(CPUResource* resource)
{
    if (resource)
    {
        fReleaseQueueA->Append(resource);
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
    // Guards against re-entry while orphan collection is running.
    if (fCollecting)
    {
        return;
    }
    fCollecting = true;
    GroupObject::CollectOrphans(L, fCurrentStage, *fOrphanage);
    fCollecting = false;
}

void Scene::FinalizeAll(lua_State* L)
{
    // Without a state nothing is finalized. Orphans are collected first, then the auxiliary
    // stages, then every stage in the chain below the current one.
    if (!L)
    {
        return;
    }
    CollectOrphans(L);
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
