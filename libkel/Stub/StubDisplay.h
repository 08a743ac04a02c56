// Stand-in for the display (Kel::Display) as far as the runtime drives it:
// initialisation from the configuration's content table, the start of the run
// loop, the per-frame update (frame updater, then the enterFrame and
// lateUpdate events), render and collection, and teardown. It owns no scene,
// renderer or surface: rendering and collection only count their calls.
// It owns the frame profiler: update and render are timed in its "update"
// and "render" profiles, with the marks of the steps the stand-in has.
//
// Replaced by the display subsystem's Kel::Display (libkel/Display/Display.h):
// delete this file pair and include that header in Runtime.cpp and
// RuntimeGuard.cpp in its place.
#ifndef KEL_STUB_DISPLAY_H
#define KEL_STUB_DISPLAY_H

#include "Profiling.h"

#include <cstdint>

struct lua_State;

namespace Kel {

class MFrameUpdater;
class Runtime;

class Display
{
public:
    explicit Display(Runtime& owner);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Reads width and height of the content table at configIndex (0: none).
    // False when already initialised.
    virtual bool Initialize(lua_State* L, int configIndex, uint32_t orientation,
                            const char* backend, void* backendState);
    virtual void Teardown();
    virtual void Start();
    virtual void Render();
    virtual void ReleaseGPUResources();
    virtual void ReloadGPUResources();

    // Frame updater (physics step), enterFrame, lateUpdate.
    void Update();
    void Collect(lua_State* L);

    void SetFrameUpdater(MFrameUpdater* updater) { fFrameUpdater = updater; }
    void SetMultisample(bool enabled) { fMultisample = enabled; }
    bool IsMultisample() const { return fMultisample; }

    int GetContentWidth() const { return fContentWidth; }
    int GetContentHeight() const { return fContentHeight; }
    bool IsInitialized() const { return fInitialized; }
    bool IsStarted() const { return fStarted; }
    // Calls so far, for tests of the frame's steps.
    uint32_t GetRenderCount() const { return fRenderCount; }
    uint32_t GetCollectCount() const { return fCollectCount; }

    Profiling& GetProfiling() { return fProfiling; }

private:
    Runtime& fOwner;
    MFrameUpdater* fFrameUpdater;
    Profiling fProfiling;
    int fContentWidth;
    int fContentHeight;
    uint32_t fRenderCount;
    uint32_t fCollectCount;
    bool fMultisample;
    bool fInitialized;
    bool fStarted;
    bool fCollecting;
};

} // namespace Kel

#endif
