/*
 * Drives one game's life: it builds the Lua context, frame timer and scheduler, loads config and
 * the display through the engine, and queues the main chunk. Each timer tick runs operator(),
 * which runs the scheduler and then the engine's update and render inside a RuntimeGuard. Suspend
 * and Resume move fSuspendState among -1 (loop not begun), 0 (running) and 1 (suspended), and they
 * add the time spent suspended to fSuspendedTime so that elapsed time excludes it. Cached
 * resources are keyed in a registry table under the runtime's address and linked after
 * fResourceHead. The destructor closes everything in the order that MEngine requires.
 */
#include "Runtime/Runtime.h"

#include "Runtime/Archive.h"
#include "Core/CachedResource.h"
#include "Core/FrameHeap.h"
#include "Runtime/LoadMainTask.h"
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "Runtime/MEngine.h"
#include "Events/MEvent.h"
#include "Runtime/MRuntimeDelegate.h"
#include "PlatformInterface/MPlatform.h"
#include "PlatformInterface/PlatformTimer.h"
#include "Runtime/RuntimeGuard.h"
#include "Runtime/Scheduler.h"
#include "Core/AbsoluteTime.h"
#include "Events/InternalSystemEvent.h"
#include "Events/SystemEvent.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

const char Runtime::kArchiveName[] = "resource.zolvin-archive";
const char Runtime::kConfigChunk[] = "config.lu";
const char Runtime::kMainChunk[] = "main.lu";
const char Runtime::kConfigFile[] = "config.lua";
const char Runtime::kMainFile[] = "main.lua";

// Marks fLaunchArgsRef as holding no launch arguments table.
static const int kNoRef = LUA_NOREF; // -2

Runtime::Runtime(const MPlatform& platform, MEngine& engine, MCallback* callback)
:   fLaunchAnalytics(platform.GetAllocator()),
    fAllocator(platform.GetAllocator()),
    fPlatform(platform),
    fEngine(engine),
    fStartTime(platform.GetAbsoluteTime()),
    fSuspendedTime(0),
    fSuspendTime(0),
    fLastElapsed(0),
    fResourceHead(nullptr),
    fDisplay(nullptr),
    fVMContext(nullptr),
    fTimer(nullptr),
    fScheduler(nullptr),
    fArchive(nullptr),
    fPhysicsWorld(nullptr),
    fBackend("glBackend"),
    fBackendState(nullptr),
    fAudioPlayer(nullptr),
    fFPS(30),
    fSuspendState(-1),
    fProperties(0),
    fSuspendOverrides(0),
    fFrame(0),
    fLaunchArgsRef(kNoRef),
    fDelegate(nullptr),
    fErrorHandlerBusy(false),
    fLaunchFailed(false),
    fLaunchError(platform.GetAllocator())
{
    FrameHeap::KeepFreedMemory();
    // Sentinel head of the cached resource list. It is retained here and released as the
    // destructor's final step.
    fResourceHead = new CachedResource(*this, nullptr);
    fVMContext = LuaContext::New(fAllocator, platform, this, &engine.GetLuaOpeners());
    // Each timer tick calls the host's callback when one is given, and otherwise calls this
    // runtime's operator().
    fTimer = platform.CreateTimerWithCallback(callback ? *callback : static_cast<MCallback&>(*this));
    fScheduler = new Scheduler(*this);
    fResourceHead->Retain();

    // A missing Lua context or timer is reported to the platform, but construction still
    // completes; LoadApplication checks fVMContext again.
    if (!fVMContext || !fTimer)
    {
        platform.RaiseError(0, nullptr);
    }
}

Runtime::~Runtime()
{
    if (fDelegate)
    {
        fDelegate->WillDestroy(*this);
    }

    // Sent while the state and display still live, and only if the application loaded, since
    // DispatchSystemEvent checks that.
    DispatchSystemEvent(kApplicationExit);

    // The sound player reports its completions to the Lua state, so it must stop before the state
    // closes.
    if (fAudioPlayer)
    {
        fEngine.StopAudio();
        fAudioPlayer = nullptr;
    }

    delete fArchive;
    fArchive = nullptr;

    delete fScheduler;
    fScheduler = nullptr;

    // The timer stops before the state closes, so no frame can run during teardown.
    if (fTimer)
    {
        fTimer->Stop();
        delete fTimer;
        fTimer = nullptr;
    }

    // WillCloseState must come before the state is deleted and DidCloseState after it, as MEngine
    // lays out.
    fEngine.WillCloseState();

    // The launch arguments' reference goes with the state.
    fLaunchArgsRef = kNoRef;
    LuaContext::Delete(fVMContext);
    fVMContext = nullptr;
    SetProperty(kIsMainStarted, false);

    fEngine.DidCloseState();
    // DidCloseState has done away with the display and the physics world, so the pointers are
    // cleared.
    fDisplay = nullptr;
    fPhysicsWorld = nullptr;

    fResourceHead->Release();
    fResourceHead = nullptr;
}

void Runtime::Attach(Display& display, PhysicsWorld& physicsWorld)
{
    fDisplay = &display;
    fPhysicsWorld = &physicsWorld;
}

lua_State* Runtime::L() const
{
    return fVMContext ? fVMContext->L() : nullptr;
}

void Runtime::SetProperty(uint16_t mask, bool value)
{
    // Sets or clears only the bits in mask. For example, 0b0101 with mask 0b0010 set becomes
    // 0b0111.
    fProperties = value ? (fProperties | mask) : (fProperties & ~mask);
}

void Runtime::SetSuspendOverrideProperty(uint32_t mask, bool value)
{
    fSuspendOverrides = value ? (fSuspendOverrides | mask) : (fSuspendOverrides & ~mask);
}

void Runtime::SetLaunchError(const char* message)
{
    // A null message is stored as the empty string.
    fLaunchFailed = true;
    fLaunchError.Set(message ? message : "");
}

// ----------------------------------------------------------------------------
// Launch

// Exists only while the configuration chunk runs: build tools make that
// chunk hand its build metadata to it. The engine has no use for it.
static int InitializeMetadata(lua_State*)
{
    return 0;
}

int Runtime::LoadApplication(uint32_t launchOptions, uint32_t orientation)
{
    LoadParameters parameters;
    parameters.launchOptions = launchOptions;
    parameters.orientation = orientation;
    return LoadApplication(parameters);
}

int Runtime::LoadApplication(const LoadParameters& parameters)
{
    // Asked to exist: a bundle lookup answers nothing for a missing file, a
    // plain directory lookup would answer the path anyway.
    String archivePath(fAllocator);
    fPlatform.PathForFile(kArchiveName, MPlatform::kSystemResourceDir, MPlatform::kTestFileExists, archivePath);

    // Without a state nothing else can run, so the launch fails and reports kLoadNoArchive.
    if (!fVMContext)
    {
        Kel_Log("ERROR: The application cannot load: there is no Lua state.\n");
        return kLoadNoArchive;
    }
    fVMContext->Initialize(fPlatform, this);
    lua_State* L = fVMContext->L();

    if (!IsProperty(kIsLuaParserAvailable))
    {
        fVMContext->DisableParser();
    }

    if (!IsProperty(kIsPlainFiles))
    {
        const char* path = archivePath.GetString();
        // In archive mode, a missing archive aborts the launch before any configuration is read.
        if (!path || !*path)
        {
            return kLoadNoArchive;
        }
        fArchive = new Archive(fAllocator, path);
        fArchive->InstallPackageLoader(L);
    }

    // Either way, a content table ends up on top: the config's own, or an empty one with room for
    // width and height.
    if (PushConfig(L))
    {
        if (fDelegate)
        {
            fDelegate->WillLoadConfig(*this, L);
        }
        ReadConfig(L);
    }
    else
    {
        lua_createtable(L, 0, 2);
    }
    const int content = lua_gettop(L);

    // The host's content size overrides the config's, but only when both sides are at least 1.
    if (parameters.contentWidth >= 1 && parameters.contentHeight >= 1)
    {
        lua_pushinteger(L, parameters.contentWidth);
        lua_setfield(L, content, "width");
        lua_pushinteger(L, parameters.contentHeight);
        lua_setfield(L, content, "height");
    }

    {
        RuntimeGuard guard(*this);

        fEngine.InitializeDisplay(L, content, parameters.orientation, fBackend, fBackendState);
        if (fDelegate)
        {
            fDelegate->DidInitializeDisplay(*this, L);
        }

        // Defined by the Lua-side runtime module; a game may replace it.
        lua_getglobal(L, "sendLaunchAnalytics");
        if (lua_isfunction(L, -1))
        {
            if (0 == Lua::DoCall(L, 0, 1) && lua_isstring(L, -1))
            {
                fLaunchAnalytics.Set(lua_tostring(L, -1));
            }
        }
        lua_pop(L, 1); // the result, the error value or the non-function
        lua_pop(L, 1); // content

        // The application table that config.lua set is removed once its content has been read.
        lua_pushnil(L);
        lua_setglobal(L, "application");

        // fAudioPlayer stays null when the launch options forbid audio or when the engine has no
        // player.
        if (0 == (parameters.launchOptions & kNoAudioLaunchOption))
        {
            fAudioPlayer = fEngine.StartAudio();
        }

        SetProperty(kLaunchOption1Property, 0 != (parameters.launchOptions & kLaunchOption1));

        // The main chunk is queued to the scheduler rather than run here.
        fScheduler->Append(new LoadMainTask(*this));
    }

    // System events are dispatched only once this flag is set.
    SetProperty(kIsApplicationLoaded, true);
    return kLoadSuccess;
}

bool Runtime::PushConfig(lua_State* L)
{
    // Every failure path restores this top, so the caller's stack is left unchanged.
    const int top = lua_gettop(L);

    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, InitializeMetadata, 1);
    lua_setglobal(L, "initializeMetadata");

    // A missing archive or missing config file leaves LUA_ERRFILE, and the launch continues with
    // defaults.
    int status = LUA_ERRFILE;
    if (!IsProperty(kIsPlainFiles))
    {
        if (fArchive)
        {
            status = fArchive->DoResource(L, kConfigChunk, 0);
            if (LUA_ERRSYNTAX == status || LUA_ERRMEM == status)
            {
                // A game without config.lu is fine; a broken one is reported
                // (the archive does not report load errors itself).
                Kel_Log("ERROR: Failed to load %s: %s\n", kConfigChunk,
                        lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
            }
        }
    }
    else
    {
        String path(fAllocator);
        fPlatform.PathForFile(kConfigFile, MPlatform::kResourceDir, MPlatform::kTestFileExists, path);
        const char* p = path.GetString();
        if (p && *p)
        {
            status = fVMContext->DoFile(p, 0, true);
        }
    }

    // initializeMetadata is removed whether or not the chunk succeeded.
    lua_pushnil(L);
    lua_setglobal(L, "initializeMetadata");

    if (0 != status)
    {
        // The launch goes on with defaults.
        lua_settop(L, top);
        return false;
    }

    if (fDelegate)
    {
        fDelegate->DidLoadConfig(*this, L);
    }

    lua_getglobal(L, "application");
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return false;
    }

    lua_getfield(L, -1, "showRuntimeErrors");
    // kShowRuntimeErrorsSet records whether the key is present at all, even when it is false.
    // kShowRuntimeErrors is only ever set here, never cleared.
    SetProperty(kShowRuntimeErrorsSet, !lua_isnil(L, -1));
    if (lua_toboolean(L, -1))
    {
        SetProperty(kShowRuntimeErrors, true);
    }
    lua_pop(L, 1);

    lua_getfield(L, -1, "content");
    if (lua_istable(L, -1))
    {
        // Only the content table stays on top.
        lua_remove(L, -2); // application
        return true;
    }
    lua_settop(L, top);
    return false;
}

void Runtime::ReadConfig(lua_State* L)
{
    lua_getfield(L, -1, "fps");
    // Only exactly 60 changes the rate; any other value, such as 45, keeps 30.
    if (lua_isnumber(L, -1) && 60 == lua_tonumber(L, -1))
    {
        fFPS = 60;
    }
    lua_pop(L, 1);

    lua_getfield(L, -1, "exitOnError");
    if (lua_toboolean(L, -1))
    {
        SetProperty(kExitOnError, true);
    }
    lua_pop(L, 1);

    // multisample, audioPlayFrequency and maxSources
    fEngine.ReadConfig(L);
}

// ----------------------------------------------------------------------------
// Run loop and frames

void Runtime::BeginRunLoop()
{
    // Integer milliseconds: 30 fps gives 33 and 60 fps gives 16.
    const uint32_t interval = 1000 / fFPS;
    fEngine.BeginRunLoop(fFPS);

    if (fTimer)
    {
        fTimer->SetInterval(interval);
    }
    // Only the first call starts the timer. A runtime that suspended before its loop began stays
    // suspended.
    if (fSuspendState < 0)
    {
        if (fTimer)
        {
            fTimer->Start();
        }
        fSuspendState = 0;
    }

    // Unless kDeferFirstFrame is set, the first frame runs right away.
    if (!IsProperty(kDeferFirstFrame))
    {
        (*this)();
    }
}

void Runtime::operator()()
{
    RuntimeGuard guard(*this);
    FrameHeap::Watch();

    const int before = fSuspendState;
    fScheduler->Run();
    const int after = fSuspendState;

    // A task that suspended a running runtime cancels this frame's update;
    // a runtime that was already suspended still updates when driven.
    if (!(before <= 0 && after >= 1))
    {
        fEngine.Update();
        ++fFrame;
    }

    if (!IsProperty(kRenderDisabled))
    {
        fEngine.Render();
    }
}

void Runtime::Render()
{
    RuntimeGuard guard(*this);
    fEngine.Render();
}

// ----------------------------------------------------------------------------
// Time, suspension and resumption

uint64_t Runtime::Now() const
{
    return fPlatform.GetAbsoluteTime();
}

uint64_t Runtime::GetElapsedTime() const
{
    // While suspended, elapsed time stays frozen at the moment of suspension.
    const uint64_t reference = (1 == fSuspendState) ? fSuspendTime : Now();

    // Compare before subtracting: unsigned differences of a clock that went
    // backwards would wrap to nearly 2^64.
    const uint64_t span = reference > fStartTime ? reference - fStartTime : 0;
    uint64_t result = span > fSuspendedTime ? span - fSuspendedTime : 0;

    // Keeps the result from decreasing: it never falls below the value last returned.
    if (result < fLastElapsed)
    {
        result = fLastElapsed;
    }
    fLastElapsed = result;
    return result;
}

double Runtime::GetElapsedMS() const
{
    return (double)Kel_AbsoluteToMicroseconds(GetElapsedTime()) / 1000.0;
}

void Runtime::Suspend(bool sendEvents)
{
    // A runtime whose loop has not begun (-1) also counts as suspended, so it gets no WillSuspend
    // or DidSuspend.
    const bool wasSuspended = (0 != fSuspendState);
    if (!wasSuspended && fDelegate)
    {
        fDelegate->WillSuspend(*this);
    }

    // Suspension events are sent only from the running state.
    if (sendEvents && 0 == fSuspendState)
    {
        DispatchSystemEvent(kApplicationSuspend);
        DispatchInternalSystemEvent(kApplicationSuspend);
    }

    const bool keepAudio = 0 != (fSuspendOverrides & kBackgroundAudio);
    if (!keepAudio)
    {
        fEngine.SuspendAudio();
    }

    if (0 == fSuspendState && fTimer)
    {
        fTimer->Stop();
    }
    // A repeated Suspend keeps the first suspension time.
    if (fSuspendState <= 0)
    {
        fSuspendState = 1;
        fSuspendTime = Now();
    }

    // The host's override bits ask for a suspension the platform does not
    // take part in.
    if (0 == fSuspendOverrides)
    {
        fPlatform.Suspend();
    }

    if (!wasSuspended && fDelegate && fSuspendState >= 1)
    {
        fDelegate->DidSuspend(*this);
    }
}

void Runtime::Resume(bool sendEvents)
{
    const int before = fSuspendState;
    // Only a suspended runtime adds to the time accounting. For example, suspended at 100 and
    // resumed at 150 adds 50 to fSuspendedTime.
    if (before >= 1)
    {
        if (fDelegate)
        {
            fDelegate->WillResume(*this);
        }
        if (1 == fSuspendState)
        {
            const uint64_t now = Now();
            if (now > fSuspendTime)
            {
                fSuspendedTime += now - fSuspendTime;
            }
            fSuspendTime = 0;
            if (fTimer)
            {
                fTimer->Start();
            }
            fSuspendState = 0;
        }
    }

    // Audio and the platform are resumed on every call, even when the runtime was not suspended.
    fEngine.ResumeAudio();

    fPlatform.Resume();

    const bool resumed = before >= 1 && 0 == fSuspendState;
    if (resumed && fDelegate)
    {
        fDelegate->DidResume(*this);
    }

    // Override bits last for one suspension only.
    fSuspendOverrides = 0;

    // Only a runtime that was suspended tells the game it resumed.
    if (sendEvents && resumed)
    {
        // The internal event comes first here, which is the reverse of the order Suspend uses.
        DispatchInternalSystemEvent(kApplicationResume);
        DispatchSystemEvent(kApplicationResume);
    }
}

// ----------------------------------------------------------------------------
// Events

void Runtime::DispatchEvent(const MEvent& event)
{
    RuntimeGuard guard(*this);
    if (lua_State* L = this->L())
    {
        event.Dispatch(L, *this);
    }
}

void Runtime::DispatchSystemEvent(SystemEventType type)
{
    // Internal system events skip this loaded check.
    if (IsProperty(kIsApplicationLoaded))
    {
        SystemEvent e(type);
        DispatchEvent(e);
    }
}

void Runtime::DispatchInternalSystemEvent(SystemEventType type)
{
    InternalSystemEvent e(type);
    DispatchEvent(e);
}

void Runtime::Collect()
{
    lua_State* L = this->L();
    if (L)
    {
        fVMContext->Collect();
    }
    // The engine collects orphans even when there is no state.
    fEngine.CollectOrphans(L);
}

int Runtime::PushLaunchArgs(lua_State* L, bool create)
{
    // The launch arguments table is made once and reused after that. Every path pushes exactly one
    // value.
    if (kNoRef != fLaunchArgsRef)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fLaunchArgsRef);
    }
    else if (create)
    {
        lua_newtable(L);
        // luaL_ref pops the copy, which leaves the table on the stack for the caller.
        lua_pushvalue(L, -1);
        fLaunchArgsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    else
    {
        lua_pushnil(L);
    }
    return 1;
}

void Runtime::ReleaseLaunchArgs()
{
    lua_State* L = this->L();
    if (L && kNoRef != fLaunchArgsRef)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, fLaunchArgsRef);
    }
    // The reference is cleared even without a state, since it would be meaningless without one.
    fLaunchArgsRef = kNoRef;
}

// ----------------------------------------------------------------------------
// Resource registry

bool Runtime::PushResourceTable(lua_State* L) const
{
    if (!L)
    {
        return false;
    }
    // Each runtime's table lives in the registry under the runtime's own address, and it is
    // created the first time it is needed.
    const void* key = static_cast<const void*>(this);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<void*>(key));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return true;
}

CachedResource* Runtime::GetResource(const char* key) const
{
    lua_State* L = this->L();
    if (!key || !PushResourceTable(L))
    {
        return nullptr;
    }
    lua_getfield(L, -1, key);
    // A missing field, or one that is not userdata, answers null. Both the field and the table are
    // popped.
    CachedResource* resource = static_cast<CachedResource*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return resource;
}

void Runtime::SetResource(CachedResource* resource, const char* key)
{
    lua_State* L = this->L();
    if (!key || !PushResourceTable(L))
    {
        return;
    }
    // Storing a resource links it after the head. Storing null unlinks the old resource and clears
    // its key.
    if (resource)
    {
        lua_pushlightuserdata(L, resource);
        lua_setfield(L, -2, key);
        CachedResource::InsertAfter(*fResourceHead, *resource);
    }
    else
    {
        lua_getfield(L, -1, key);
        if (CachedResource* old = static_cast<CachedResource*>(lua_touserdata(L, -1)))
        {
            old->Unlink();
        }
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setfield(L, -2, key);
    }
    // Pops the resource table.
    lua_pop(L, 1);
}

void Runtime::AddResource(CachedResource& resource)
{
    CachedResource::InsertAfter(*fResourceHead, resource);
}

// ----------------------------------------------------------------------------
// Critical section, GPU resources

void Runtime::Begin() const
{
    fPlatform.BeginRuntime(*this);
}

void Runtime::End() const
{
    fPlatform.EndRuntime(*this);
}

// These GPU and rotation calls pass straight to the engine without taking the runtime guard.
void Runtime::ReleaseGPUResources()
{
    fEngine.ReleaseGPUResources();
}

void Runtime::ReloadGPUResources()
{
    fEngine.ReloadGPUResources();
}

void Runtime::WindowDidRotate(uint32_t orientation)
{
    fEngine.WindowDidRotate(orientation);
}

} // namespace Kel
