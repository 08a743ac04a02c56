// What the display draws and what waits to be destroyed.
//
// Deletion is deferred so that the renderer never sees a dead resource:
// released CPU resources go to queue A; every 4th render call queue B is
// emptied (its resources deleted) and the queues swap, so a resource lives
// through at least one whole 4-frame period after its owner dropped it.
// Every 32nd render call the orphaned display objects are finalized and
// deleted. A render call whose picture would not change draws nothing but
// still collects, so the cadence counts render calls, not drawn frames.
//
// Orphan collection runs Lua ("finalize" listeners). Those listeners may
// take an orphan back, orphan further objects or run the Lua collector,
// which would collect orphans in turn: a collection never starts while
// another runs, so no listener can delete what the running one still walks.
#ifndef KEL_DISPLAY_SCENE_SCENE_H
#define KEL_DISPLAY_SCENE_SCENE_H

#include "Core/Array.h"
#include "Display/Objects/MStageHost.h"
#include "Display/Textures/MTextureHost.h"
#include "Runtime/Profiling.h"
#include "Core/PtrArray.h"

#include <cstdint>
#include <set>

struct lua_State;

namespace Kel
{

class CPUResource;
class Display;
class DisplayDefaults;
class DisplayObject;
class LuaUserdataProxy;
class PlatformSurface;
class Renderer;
class Runtime;
class StageObject;
struct PaintServices;
struct Rect;

// The host of its stages (MStageHost) and of the display's textures
// (MTextureHost): what they ask of the display goes through the scene. Its
// own answers are final, so that callers holding the scene itself call
// them directly, as before.
class Scene : public MStageHost, public MTextureHost
{
public:
    // An object that needs a step every frame (emitters, particle systems);
    // while one is registered every frame is drawn.
    class MUpdatable
    {
    public:
        virtual ~MUpdatable() = default;
        virtual void QueueUpdate() = 0;
    };

    Scene(Kel_Allocator* allocator, Display& display);
    virtual ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One render call: draws unless the last frame is still valid, then
    // collects by the 4- and 32-frame cadence. The frame is recorded into
    // the renderer, executed and presented on the surface; without either
    // the frame is only counted. Marks go to the profiling scope when given.
    void Render(Renderer* renderer, PlatformSurface* surface, Profiling::Scope* scope = nullptr,
                float deltaTime = 0.0f);

    // Draws one object of the current stage alone (captures); nothing for
    // objects of other trees. The frame counts as valid afterwards.
    void RenderObject(Renderer& renderer, PlatformSurface* surface, DisplayObject& object);

    // The frame's clear: the defaults' clear colour and depth and stencil
    // options, then the start of drawing.
    void Clear(Renderer& renderer);

    // The scene owns the resource from now on and deletes it within 4 to 7
    // render calls after the next collection.
    void QueueRelease(CPUResource* resource) final;
    // The proxy is invalidated (its Lua reference dropped) by the next
    // 32-frame collection; not owned.
    void QueueReleaseProxy(LuaUserdataProxy* proxy) final;

    void AddUpdatable(MUpdatable* updatable) { fUpdatables.insert(updatable); }
    void RemoveUpdatable(MUpdatable* updatable) { fUpdatables.erase(updatable); }
    void QueueUpdatables();

    bool IsValid() const;
    void Invalidate() final { fIsValid = 0; }

    // The visible tree's root, the root of off-screen trees, where removed
    // objects wait for collection (and, during a hit dispatch, where objects
    // removed by listeners wait for the dispatch to end), and the overlay
    // drawn above the current stage.
    StageObject* GetCurrentStage() const { return fCurrentStage; }
    StageObject* GetOffscreenStage() const final { return fOffscreenStage; }
    StageObject* GetOrphanage() const final { return fOrphanage; }
    StageObject* GetHitTestOrphanage() const final { return fHitTestOrphanage; }
    bool IsShown(const StageObject& stage) const final;
    StageObject* GetOverlay() const { return fOverlay; }

    // A new current stage above the old one, which it owns; popping deletes
    // it and makes the one below current again (the first stage is never
    // popped).
    StageObject* PushStage();
    void PopStage();

    // Finalizes and deletes every orphan now. Does nothing while a
    // collection is already running.
    void CollectOrphans(lua_State* L);
    // Finalizes every object of every stage (proxies let go of Lua) while
    // the Lua state still exists; the objects stay in place.
    void FinalizeAll(lua_State* L);

    uint8_t GetFrameCounter() const { return fFrameCounter; }
    // Render calls that drew a frame.
    uint32_t GetDrawnFrameCount() const { return fDrawnFrames; }

private:
    // MStageHost and MTextureHost: the display's answers, which the display
    // itself gives everyone else.
    int GetContentWidth() const override;
    int GetContentHeight() const override;
    const Rect& GetScreenContentBounds() const override;
    const PaintServices& GetPaintServices() const override;
    const DisplayDefaults& GetDefaults() const override;
    Display& GetDisplay() const override { return fDisplay; }
    Runtime& GetRuntime() const override;
    Renderer* GetRenderer() const override;
    bool GetImageFilename(const char* name, int baseDirectory, String& out) const override;

    void Collect(lua_State* L);
    void DrawFrame(Renderer& renderer, PlatformSurface& surface, Profiling::Scope* scope,
                   float deltaTime);

    Display& fDisplay;
    PtrArray<CPUResource>* fReleaseQueueA;
    PtrArray<CPUResource>* fReleaseQueueB;
    Array<LuaUserdataProxy*> fProxyQueue;
    StageObject* fCurrentStage;
    StageObject* fOffscreenStage;
    StageObject* fOrphanage;
    StageObject* fHitTestOrphanage;
    StageObject* fOverlay;
    bool fCollecting;
    bool fOrphansPending = false; // a collection was deferred while plugin handles lived
    std::set<MUpdatable*> fUpdatables;
    uint32_t fDrawnFrames;
    uint8_t fIsValid;
    uint8_t fFrameCounter;
};

} // namespace Kel

#endif
