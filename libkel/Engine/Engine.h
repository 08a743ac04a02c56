// Kel::Engine: the engine put together. It makes one runtime over the host's
// platform and what the runtime drives: the display, the physics world and
// (at launch) the sound player; it hands the runtime's Lua state the
// libraries of every floor, and answers the system library's questions about
// the renderer and the physics world.
//
// The host makes one engine, reaches the game through GetRuntime and deletes
// the engine last: the runtime goes first and, in its teardown, has the
// engine take down its parts in the runtime's order (MEngine).
//
// One frame, as the runtime's timer drives it: the scheduler's tasks run
// (Runtime), then Update: the display advances its sprites and queues its
// updatables, then steps the physics world to the game's clock through its
// frame updater (this engine), then dispatches enterFrame and lateUpdate, so
// that listeners see where the bodies are this frame; then Render.
//
// Main thread only.
#ifndef KEL_ENGINE_ENGINE_H
#define KEL_ENGINE_ENGINE_H

#include "Core/MFrameUpdater.h"
#include "Runtime/MEngine.h"
#include "Platform/MSystemInfo.h"

namespace Kel {

class Display;
class MCallback;
class MPlatform;
class PhysicsWorld;
class PlatformOpenALPlayer;
class Runtime;

class Engine : public MEngine, public MFrameUpdater, public MSystemInfo
{
public:
    // A null callback makes the runtime itself the timer's callback.
    explicit Engine(const MPlatform& platform, MCallback* callback = nullptr);
    virtual ~Engine();

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Runtime& GetRuntime() const { return *fRuntime; }

    // MEngine
    const LuaOpeners& GetLuaOpeners() const override;
    MSystemInfo& GetSystemInfo() override { return *this; }
    void ReadConfig(lua_State* L) override;
    void InitializeDisplay(lua_State* L, int content, uint32_t orientation, const char* backend,
                           void* backendState) override;
    PlatformOpenALPlayer* StartAudio() override;
    void BeginRunLoop(int fps) override;
    void Update() override;
    void Render() override;
    void CollectOrphans(lua_State* L) override;
    void SuspendAudio() override;
    void ResumeAudio() override;
    void ReleaseGPUResources() override;
    void ReloadGPUResources() override;
    void WindowDidRotate(uint32_t orientation) override;
    void StopAudio() override;
    void WillCloseState() override;
    void DidCloseState() override;

    // MFrameUpdater: the display's update steps the physics world here.
    void UpdateFrame() override;

    // MSystemInfo
    int32_t GetTextureMemoryUsed() const override;
    int32_t GetMaxTextureSize() const override;
    int32_t GetMaxUniformVectorsCount() const override;
    int32_t GetMaxVertexTextureUnits() const override;
    bool SupportsHighPrecisionFragmentShaders() const override;
    bool SupportsScaledCaptures() const override;
    VertexAttributes GetVertexAttributes() const override;
    const char* GetGlString(const char* name) const override;
    DeviceOrientation::Type GetLaunchOrientation() const override;
    bool SetCollisionReports(int eventType, bool on) override;

private:
    Runtime* fRuntime;
    Display* fDisplay;
    PhysicsWorld* fPhysicsWorld;
    PlatformOpenALPlayer* fAudioPlayer;
};

} // namespace Kel

#endif
