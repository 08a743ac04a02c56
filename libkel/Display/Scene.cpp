#include "Display/Scene.h"

#include "Display/Display.h"
#include "Display/DisplayObject.h"
#include "Events/FinalizeEvent.h"
#include "Platform/PlatformSurface.h"
#include "Renderer/CPUResource.h"
#include "Runtime.h"

#include <algorithm>

extern "C" {
#include "lua.h"
}

namespace Kel
{

Scene::Scene(Kel_Allocator* allocator, Display& display)
:   fDisplay(display),
    fReleaseQueueA(new PtrArray<CPUResource>(allocator)),
    fReleaseQueueB(new PtrArray<CPUResource>(allocator)),
    fCollecting(nullptr),
    fDrawnFrames(0),
    fIsValid(0),
    fFrameCounter(0)
{
}

Scene::~Scene()
{
    // Orphans go without finalize listeners: the Lua state may be gone.
    for (DisplayObject* object : fOrphans)
    {
        delete object;
    }
    delete fReleaseQueueB;
    delete fReleaseQueueA;
}

bool Scene::IsValid() const
{
    return 1 == fIsValid && Display::kForceRender != fDisplay.GetDrawMode() && fUpdatables.empty();
}

void Scene::Render(Renderer*, PlatformSurface* surface)
{
    if (!IsValid())
    {
        // The renderer's frame (begin, clear, stage, overlay, end, swap,
        // execute) is recorded here once the renderer records frames; until
        // then a drawn frame only presents the surface.
        ++fDrawnFrames;
        fIsValid = 1;
        if (surface)
        {
            surface->Flush();
        }
    }
    Collect(fDisplay.GetRuntime().L());
}

void Scene::Collect(lua_State* L)
{
    ++fFrameCounter; // 8-bit: 256 is a multiple of 32, so wrapping keeps the cadence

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

void Scene::Orphan(DisplayObject* object)
{
    if (!object)
    {
        return;
    }
    // Orphaned again while its own finalization runs: it is deleted at the
    // end of that collection already.
    if (fCollecting && fCollecting->end() != std::find(fCollecting->begin(), fCollecting->end(), object))
    {
        return;
    }
    if (fOrphans.end() == std::find(fOrphans.begin(), fOrphans.end(), object))
    {
        fOrphans.push_back(object);
    }
}

bool Scene::Adopt(DisplayObject* object)
{
    auto it = std::find(fOrphans.begin(), fOrphans.end(), object);
    if (fOrphans.end() != it)
    {
        fOrphans.erase(it);
        return true;
    }
    if (fCollecting)
    {
        it = std::find(fCollecting->begin(), fCollecting->end(), object);
        if (fCollecting->end() != it)
        {
            *it = nullptr;
            return true;
        }
    }
    return false;
}

namespace
{

bool HasDispatcher(lua_State* L, const DisplayObject& object)
{
    object.PushProxy(L);
    bool result = false;
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "dispatchEvent");
        result = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

} // namespace

// The batch is taken out of the orphanage before any listener runs, so that
// what Lua does meanwhile cannot touch a deleted object: objects orphaned by
// a listener wait for the next collection, an object taken back is removed
// from the batch and survives, and a nested collection (a listener running
// the Lua collector) is refused. Every listener runs before the first
// deletion, so a listener may still look at any object of the batch.
void Scene::CollectOrphans(lua_State* L)
{
    if (fCollecting || fOrphans.empty())
    {
        return;
    }
    std::vector<DisplayObject*> batch;
    batch.swap(fOrphans);
    fCollecting = &batch;

    if (L)
    {
        const FinalizeEvent event;
        for (size_t i = 0; i < batch.size(); ++i)
        {
            DisplayObject* object = batch[i];
            if (object && HasDispatcher(L, *object))
            {
                object->DispatchEvent(L, event);
            }
        }
    }

    fCollecting = nullptr;
    for (DisplayObject* object : batch)
    {
        delete object;
    }
}

} // namespace Kel
