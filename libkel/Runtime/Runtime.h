// The per-application engine object.
//
// The host makes the engine (Engine/Engine.h), which makes one runtime over
// the platform together with what the runtime drives: the display, the
// physics world and the sound player, reached through MEngine. The host
// gives the runtime a delegate, loads the application into it
// (LoadApplication), begins its run loop and forwards life-cycle changes and
// platform events to it; finally it deletes the engine. The runtime owns the
// Lua context, the frame timer, the scheduler and the resource archive, says
// when the engine's parts are made ready, run and taken down, and is the
// timer's callback: every tick is one frame.
//
// Everything here runs on the main thread; only Scheduler::Append may be
// called from other threads.
//
// Game time: the runtime reads its platform's clock (MPlatform::
// GetAbsoluteTime) and subtracts every completed suspension. Clock readings
// are compared before they are subtracted, so a clock that steps backwards
// adds nothing, and the elapsed time the game sees never decreases.
#ifndef KEL_RUNTIME_H
#define KEL_RUNTIME_H

#include "Core/MCallback.h"
#include "Core/MCriticalSection.h"
#include "Core/MResourceCache.h"
#include "Core/String.h"

#include <cstdint>

struct lua_State;
struct Kel_Allocator;

namespace Kel {

class Archive;
class CachedResource;
class Display;
class LuaContext;
class MEngine;
class MEvent;
class MPlatform;
class MRuntimeDelegate;
class PhysicsWorld;
class PlatformOpenALPlayer;
class PlatformTimer;
class Scheduler;

class Runtime : public MCallback, public MResourceCache, public MCriticalSection
{
public:
    // Property bits (SetProperty / IsProperty).
    enum Property
    {
        kLaunchOption1Property = 0x2,        // copy of launch option 0x1
        kIsApplicationLoaded = 0x4,          // LoadApplication succeeded
        kIsMainStarted = 0x8,                // the load-main task began
        kExitOnError = 0x20,                 // content.exitOnError
        kShowRuntimeErrors = 0x40,           // application.showRuntimeErrors
        kIsLuaParserAvailable = 0x80,        // keep dofile, load, loadfile
        kDeferFirstFrame = 0x200,            // BeginRunLoop runs no frame
        kRenderDisabled = 0x400,             // frames do not render
        kIsPlainFiles = 0x800,               // config.lua / main.lua, no archive
        kShowRuntimeErrorsSet = 0x4000,      // showRuntimeErrors was given
    };

    // Launch options of LoadParameters.
    enum
    {
        kLaunchOption1 = 0x1,
        kNoAudioLaunchOption = 0x4,
        kDefaultLaunchOptions = 0x2,
    };

    // Suspend-override bits (SetSuspendOverrideProperty).
    enum
    {
        kBackgroundAudio = 0x1, // keep audio playing through the suspension
    };

    // Results of LoadApplication.
    enum
    {
        kLoadSuccess = 0,
        kLoadNoArchive = 1,
    };

    // Types of the "system" and "_internalSystem" events.
    enum SystemEventType
    {
        kApplicationExit = 0,
        kApplicationStart = 1,
        kApplicationSuspend = 2,
        kApplicationResume = 3,
        kApplicationOpen = 4,
    };

    struct LoadParameters
    {
        uint32_t launchOptions = kDefaultLaunchOptions;
        uint32_t orientation = 1; // portrait upright
        // Both at least 1: they replace width and height of content.
        int32_t contentWidth = -1;
        int32_t contentHeight = -1;
    };

    static const char kArchiveName[];     // "resource.zolvin-archive"
    static const char kConfigChunk[];     // "config.lu"
    static const char kMainChunk[];       // "main.lu"
    static const char kConfigFile[];      // "config.lua"
    static const char kMainFile[];        // "main.lua"

public:
    // Made by the engine, which hands in itself. A null callback makes the
    // runtime itself the timer's callback.
    Runtime(const MPlatform& platform, MEngine& engine, MCallback* callback = nullptr);
    virtual ~Runtime();

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void SetDelegate(MRuntimeDelegate* delegate) { fDelegate = delegate; }
    MRuntimeDelegate* GetDelegate() const { return fDelegate; }

    void SetProperty(uint16_t mask, bool value);
    bool IsProperty(uint16_t mask) const { return 0 != (fProperties & mask); }
    void SetSuspendOverrideProperty(uint32_t mask, bool value);
    bool IsSuspendOverrideProperty(uint32_t mask) const { return 0 != (fSuspendOverrides & mask); }

    // Launch: 0 on success, kLoadNoArchive when no archive was found.
    int LoadApplication(const LoadParameters& parameters);
    int LoadApplication(uint32_t launchOptions, uint32_t orientation);
    void BeginRunLoop();

    // One frame (the timer's tick).
    void operator()() override;
    // A frame that only renders.
    void Render();

    void Suspend(bool sendEvents = true);
    void Resume(bool sendEvents = true);
    bool IsSuspended() const { return fSuspendState > 0; }
    // -1 before the run loop begins, 0 running, 1 suspended.
    int GetSuspendState() const { return fSuspendState; }

    // Time since construction minus the suspensions, in clock units and in
    // milliseconds (microsecond resolution).
    uint64_t GetElapsedTime() const;
    double GetElapsedMS() const;

    // The graphics backend's name ("glBackend").
    const char* GetBackend() const { return fBackend; }

    // Every platform event enters the engine here.
    void DispatchEvent(const MEvent& event);
    void DispatchSystemEvent(SystemEventType type);
    void DispatchInternalSystemEvent(SystemEventType type);

    // Full Lua collection, then the orphaned display objects.
    void Collect();

    // Pushes the launch-arguments table (made on demand with create) or nil;
    // returns 1.
    int PushLaunchArgs(lua_State* L, bool create);
    void ReleaseLaunchArgs();

    // Steps of LoadApplication.
    bool PushConfig(lua_State* L);
    void ReadConfig(lua_State* L);

    // The game's main chunk could not be found or loaded (it is not a
    // failure of the launch when main ran and raised an error). The message
    // is kept for the host; it was logged.
    bool HasLaunchFailed() const { return fLaunchFailed; }
    const char* GetLaunchError() const { return fLaunchError.GetString(); }
    void SetLaunchError(const char* message);

    // MResourceCache
    CachedResource* GetResource(const char* key) const override;
    void SetResource(CachedResource* resource, const char* key) override;
    Kel_Allocator* GetAllocator() const override { return fAllocator; }
    void AddResource(CachedResource& resource) override;

    // MCriticalSection
    void Begin() const override;
    void End() const override;

    void ReleaseGPUResources();
    void ReloadGPUResources();
    // The interface turned to an orientation (engine numbering): the display
    // turns the content with it.
    void WindowDidRotate(uint32_t orientation);

    // The engine's parts, handed in once it has made them.
    void Attach(Display& display, PhysicsWorld& physicsWorld);

    const MPlatform& GetPlatform() const { return fPlatform; }
    MEngine& GetEngine() const { return fEngine; }
    Display& GetDisplay() const { return *fDisplay; }
    // Null only when the state could not be made, or after destruction began.
    LuaContext* GetVMContext() const { return fVMContext; }
    lua_State* L() const;
    Scheduler& GetScheduler() const { return *fScheduler; }
    Archive* GetArchive() const { return fArchive; }
    PhysicsWorld& GetPhysicsWorld() const { return *fPhysicsWorld; }
    PlatformTimer* GetTimer() const { return fTimer; }
    // The sound player the engine made at launch; null before, without
    // sound (kNoAudioLaunchOption) and once teardown began.
    PlatformOpenALPlayer* GetAudioPlayer() const { return fAudioPlayer; }
    int GetFPS() const { return fFPS; }
    uint32_t GetFrame() const { return fFrame; }
    const char* GetLaunchAnalytics() const { return fLaunchAnalytics.GetString(); }

    // The Lua error handler's recursion guard.
    bool IsErrorHandlerBusy() const { return fErrorHandlerBusy; }
    void SetErrorHandlerBusy(bool busy) { fErrorHandlerBusy = busy; }

private:
    uint64_t Now() const;
    // Pushes the resource table (made on first use); false without Lua.
    bool PushResourceTable(lua_State* L) const;

    String fLaunchAnalytics;
    Kel_Allocator* fAllocator;
    const MPlatform& fPlatform;
    MEngine& fEngine;
    uint64_t fStartTime;
    uint64_t fSuspendedTime;
    uint64_t fSuspendTime;
    mutable uint64_t fLastElapsed; // keeps game time from going backwards
    CachedResource* fResourceHead;
    Display* fDisplay;
    LuaContext* fVMContext;
    PlatformTimer* fTimer;
    Scheduler* fScheduler;
    Archive* fArchive;
    PhysicsWorld* fPhysicsWorld;
    const char* fBackend;
    void* fBackendState;
    PlatformOpenALPlayer* fAudioPlayer;
    uint8_t fFPS;
    int8_t fSuspendState;
    uint16_t fProperties;
    uint32_t fSuspendOverrides;
    uint32_t fFrame;
    int fLaunchArgsRef;
    MRuntimeDelegate* fDelegate;
    bool fErrorHandlerBusy;
    bool fLaunchFailed;
    String fLaunchError;
};

} // namespace Kel

#endif
