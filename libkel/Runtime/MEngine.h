// What a runtime drives but does not make: its display, its physics world
// and its sound player, and the libraries of its Lua state.
//
// The engine floor (Engine/), above every subsystem, makes them, hands them
// to the runtime and answers these calls; the runtime only names them. The
// runtime calls in the order its launch, frame and teardown need, so the
// order of each stays written in the runtime (Runtime.cpp) and the frame's
// own steps in the engine (Engine.cpp).
//
// Main thread only.
#ifndef KEL_MENGINE_H
#define KEL_MENGINE_H

#include <cstdint>

struct lua_State;

namespace Kel {

class MSystemInfo;
class PlatformOpenALPlayer;
struct LuaOpeners;

class MEngine
{
public:
    // The libraries the runtime's Lua state opens beyond its own, handed to
    // the state when it is made.
    virtual const LuaOpeners& GetLuaOpeners() const = 0;
    // What the system library asks of the display, renderer and physics.
    virtual MSystemInfo& GetSystemInfo() = 0;

    // Launch ---------------------------------------------------------------

    // The content table of config.lua is on top of the stack: the engine
    // reads its own keys (multisample, audioPlayFrequency, maxSources).
    virtual void ReadConfig(lua_State* L) = 0;
    // The display reads the content table at index (0: none).
    virtual void InitializeDisplay(lua_State* L, int content, uint32_t orientation, const char* backend,
                                   void* backendState) = 0;
    // Makes the sound player, which reports its completions to the
    // runtime's Lua state; null when there is none.
    virtual PlatformOpenALPlayer* StartAudio() = 0;

    // Frames ---------------------------------------------------------------

    // The run loop begins at fps frames a second.
    virtual void BeginRunLoop(int fps) = 0;
    // One frame's update: sprites, physics, enterFrame and lateUpdate.
    virtual void Update() = 0;
    virtual void Render() = 0;
    // Deletes the display objects that were removed since the last call.
    virtual void CollectOrphans(lua_State* L) = 0;

    // Suspension and the GPU -----------------------------------------------

    virtual void SuspendAudio() = 0;
    virtual void ResumeAudio() = 0;
    virtual void ReleaseGPUResources() = 0;
    virtual void ReloadGPUResources() = 0;
    // The window turned with the interface (engine orientation): the
    // display turns the content with it.
    virtual void WindowDidRotate(uint32_t /*orientation*/) {}

    // Teardown, in the runtime's order -------------------------------------

    // The sound player halts every channel with a completion and goes.
    virtual void StopAudio() = 0;
    // Before the Lua state closes: every display object lets go of its proxy.
    virtual void WillCloseState() = 0;
    // After: the display and the physics world go.
    virtual void DidCloseState() = 0;

protected:
    ~MEngine() = default;
};

} // namespace Kel

#endif
