/*
 * Wires the engine's parts to the runtime. File-local tables give the runtime its opener lists:
 * libraries, preloaded modules, plugin loaders and a hook run after start. The constructor builds
 * the runtime, display and physics world and attaches the last two to the runtime. The MEngine
 * methods forward launch, frame, suspension and GPU calls to those parts. StartAudio makes the
 * sound player on first use and StopAudio destroys it. DidCloseState deletes the display and the
 * physics world, and the system-info queries check fDisplay so that they return zero, null or
 * false without one.
 */
#include "Engine/Engine.h"

#include "Audio/LuaLibAudio.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Library/LuaLibGraphics.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/GPUStream.h"
#include "Display/Textures/TextureFactory.h"
#include "PluginInterface/IOSLoader.h"
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaOpeners.h"
#include "Native/LuaLibNative.h"
#include "Physics/LuaLibPhysics.h"
#include "Physics/PhysicsWorld.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/ListenerNotifier.h"
#include "Platform/LuaLibCrypto.h"
#include "Platform/LuaLibMedia.h"
#include "Platform/LuaLibSystem.h"
#include "Platform/MPlatformDevice.h"
#include "Platform/PlatformData.h"
#include "Renderer/CommandBuffer.h"
#include "Runtime/Runtime.h"
#include "Sqlite/LuaSqlite3.h"
#include "ZolvinLuaLibrary.h"
#include "ZolvinPlugin.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

// ----------------------------------------------------------------------------
// The libraries of every floor, as the runtime's Lua state opens them

namespace {

Display* DisplayOf(lua_State* L)
{
    return &LuaContext::GetRuntime(L)->GetDisplay();
}

// A library whose opener leaves its table on the stack.
template <int (*open)(lua_State*)>
void OpenLibrary(lua_State* L)
{
    // Resets the stack to its height before the call, so the table the opener leaves does not stay
    // on the runtime's stack.
    const int top = lua_gettop(L);
    open(L);
    lua_settop(L, top);
}

void OpenPluginLibraries(lua_State* L)
{
    ZolvinLibraryProviderDefine(L, "native.popup");
    ZolvinLibraryInitialize(L);
}

void OpenDisplay(lua_State* L)
{
    // Uses the same stack reset as OpenLibrary, for initialisers that also need the runtime's
    // display.
    const int top = lua_gettop(L);
    LuaLibDisplay::Initialize(L, DisplayOf(L));
    lua_settop(L, top);
}

void OpenGraphics(lua_State* L)
{
    const int top = lua_gettop(L);
    LuaLibGraphics::Initialize(L, DisplayOf(L));
    lua_settop(L, top);
}

// system first: the libraries after it use its property accessors.
const LuaOpeners::Open kLibraries[] =
{
    OpenPluginLibraries,
    OpenLibrary<LuaLibSystem::Open>,
    OpenDisplay,
    OpenLibrary<LuaLibMedia::Open>,
    OpenLibrary<LuaLibAudio::Open>, // and al
    OpenLibrary<LuaLibNative::Open>,
    OpenGraphics,
    PlatformData::InitializeMetatable,
    nullptr,
};

// A module that `require` opens: the opener runs with require's arguments.
template <lua_CFunction open>
int LoadModule(lua_State* L)
{
    // Places only the opener on the stack, as a C function, for Lua::OpenModule to use.
    lua_pushcfunction(L, open);
    return 0;
}

template <lua_CFunction open>
int OpenModule(lua_State* L)
{
    return Lua::OpenModule(L, LoadModule<open>);
}

// Maps each module name to its opener for require; the null pair ends the list.
const LuaOpeners::Preload kPreloads[] =
{
    { "crypto", OpenModule<LuaLibCrypto::Open> },
    { "sqlite3", OpenModule<LuaSqlite3::Open> },
    { "physics", OpenModule<LuaLibPhysics::Open> },
    { nullptr, nullptr },
};

// Native plugins: behind Lua's own loaders, the executable's exported
// openers, then the game's plugins folder. This platform has no plugin
// context object of its own; a host may store one in its delegate.
void OpenPluginLoaders(lua_State* L)
{
    Zolvin::IOSLoader::Register(L, nullptr);
    Zolvin::LuaLibrary::InitializeMetatable(L);
}

// Null-terminated like the other opener lists.
const LuaOpeners::Open kLoaders[] = { OpenPluginLoaders, nullptr };

// Runtime._stage: the Lua-side runtime's handle on the current stage.
void SetRuntimeStage(lua_State* L)
{
    Lua::PushRuntime(L);
    // If the Runtime global is not a table, no field is set; the pop below removes what
    // PushRuntime pushed in either case.
    if (lua_istable(L, -1))
    {
        LuaLibDisplay::PushStage(L, DisplayOf(L));
        lua_setfield(L, -2, "_stage");
    }
    lua_pop(L, 1);
}

const LuaOpeners::Open kStarted[] = { SetRuntimeStage, nullptr };

const LuaOpeners kOpeners = { kLibraries, kPreloads, kLoaders, kStarted };

} // namespace

// ----------------------------------------------------------------------------
// Making and taking down

Engine::Engine(const MPlatform& platform, MCallback* callback)
:   fRuntime(nullptr),
    fDisplay(nullptr),
    fPhysicsWorld(nullptr),
    fAudioPlayer(nullptr)
{
    // The runtime is built first because the display is built from it. The physics world uses the
    // platform's allocator, and Attach then gives both parts to the runtime.
    fRuntime = new Runtime(platform, *this, callback);
    fDisplay = new Display(*fRuntime);
    fPhysicsWorld = new PhysicsWorld(platform.GetAllocator());
    fRuntime->Attach(*fDisplay, *fPhysicsWorld);
}

Engine::~Engine()
{
    // The runtime's teardown takes the parts down (StopAudio,
    // WillCloseState, DidCloseState).
    delete fRuntime;
    fRuntime = nullptr;
}

const LuaOpeners& Engine::GetLuaOpeners() const
{
    return kOpeners;
}

void Engine::StopAudio()
{
    if (fAudioPlayer)
    {
        // The channels are halted, with the runtime passed in for their callbacks, before the
        // player is deleted.
        fAudioPlayer->HaltChannelsWithCallbacks(*fRuntime);
        delete fAudioPlayer;
        fAudioPlayer = nullptr;
    }
}

void Engine::WillCloseState()
{
    // Runs while the Lua state is still open; the display object itself is deleted only in
    // DidCloseState, after the state closes.
    fDisplay->Teardown();
}

void Engine::DidCloseState()
{
    // The contact listener is cleared first, so the physics world has none while the display and
    // the world are taken down.
    fPhysicsWorld->ClearContactListener();

    delete fDisplay;
    fDisplay = nullptr;

    // The world is stopped before it is deleted.
    fPhysicsWorld->StopWorld();
    delete fPhysicsWorld;
    fPhysicsWorld = nullptr;
}

// ----------------------------------------------------------------------------
// Launch

void Engine::ReadConfig(lua_State* L)
{
    // Each field is read from the config table at the stack top and popped again, so that table
    // stays at -1 for the next read.
    lua_getfield(L, -1, "multisample");
    if (lua_toboolean(L, -1))
    {
        fDisplay->SetMultisample(true);
    }
    lua_pop(L, 1);

    lua_getfield(L, -1, "audioPlayFrequency");
    const lua_Integer frequency = lua_tointeger(L, -1);
    // A missing or non-numeric field reads as 0, and so do negative values; all of these pass 0.
    PlatformOpenALPlayer::SetAudioPlayFrequency(frequency > 0 ? (uint32_t)frequency : 0);
    lua_pop(L, 1);

    lua_getfield(L, -1, "maxSources");
    // maxSources is passed unchecked; a missing field gives 0.
    PlatformOpenALPlayer::SetMaxSources((int)lua_tointeger(L, -1));
    lua_pop(L, 1);
}

void Engine::InitializeDisplay(lua_State* L, int content, uint32_t orientation, const char* backend,
                               void* backendState)
{
    fDisplay->Initialize(L, content, orientation, backend, backendState);
}

PlatformOpenALPlayer* Engine::StartAudio()
{
    if (!fAudioPlayer)
    {
        fAudioPlayer = new PlatformOpenALPlayer();
        // Carries the completion events of `audio.play` to the runtime's state.
        fAudioPlayer->SetNotifier(new ListenerNotifier(fRuntime->GetVMContext()->GetStateHandle(), false));
    }
    return fAudioPlayer;
}

// ----------------------------------------------------------------------------
// Frames

void Engine::BeginRunLoop(int fps)
{
    // fps 30 gives a frame interval of 1/30, about 0.0333 seconds.
    fPhysicsWorld->SetFrameInterval(1.0f / fps);
    // The display calls back into UpdateFrame through this updater during its update.
    fDisplay->SetFrameUpdater(this);
    fDisplay->Start();
}

void Engine::Update()
{
    fDisplay->Update();
}

void Engine::UpdateFrame()
{
    // Each step uses the runtime's elapsed milliseconds.
    fPhysicsWorld->StepWorld(fRuntime->GetElapsedMS());
}

void Engine::Render()
{
    fDisplay->Render();
}

void Engine::CollectOrphans(lua_State* L)
{
    if (fDisplay)
    {
        fDisplay->Collect(L);
    }
}

// ----------------------------------------------------------------------------
// Suspension and the GPU

void Engine::SuspendAudio()
{
    if (fAudioPlayer)
    {
        fAudioPlayer->Suspend();
    }
}

void Engine::ResumeAudio()
{
    if (!fAudioPlayer)
    {
        return;
    }
    // Suspension is checked first. A player that is interrupted but not suspended only ends its
    // interruption, and a player in neither state is left alone.
    if (fAudioPlayer->IsSuspended())
    {
        fAudioPlayer->Resume();
    }
    else if (fAudioPlayer->IsInInterruption())
    {
        fAudioPlayer->EndInterruption();
    }
}

void Engine::ReleaseGPUResources()
{
    fDisplay->ReleaseGPUResources();
}

void Engine::ReloadGPUResources()
{
    fDisplay->ReloadGPUResources();
}

void Engine::WindowDidRotate(uint32_t orientation)
{
    if (fDisplay)
    {
        fDisplay->WindowDidRotate(orientation);
    }
}

// ----------------------------------------------------------------------------
// What the system library asks

int32_t Engine::GetTextureMemoryUsed() const
{
    return fDisplay ? fDisplay->GetTextureFactory().GetTextureMemoryUsed() : 0;
}

int32_t Engine::GetMaxTextureSize() const
{
    return fDisplay ? fDisplay->GetMaxTextureSize() : 0;
}

int32_t Engine::GetMaxUniformVectorsCount() const
{
    return fDisplay ? fDisplay->GetMaxUniformVectorsCount() : 0;
}

int32_t Engine::GetMaxVertexTextureUnits() const
{
    return fDisplay ? fDisplay->GetMaxVertexTextureUnits() : 0;
}

bool Engine::SupportsHighPrecisionFragmentShaders() const
{
    return fDisplay && fDisplay->GetGpuSupportsHighPrecisionFragmentShaders();
}

bool Engine::SupportsScaledCaptures() const
{
    bool canScale = false;
    // HasFramebufferBlit fills canScale, so scaled captures need both blit support and scaling.
    return fDisplay && fDisplay->HasFramebufferBlit(&canScale) && canScale;
}

MSystemInfo::VertexAttributes Engine::GetVertexAttributes() const
{
    // Zero-initialised, so without a display every count and flag reports none.
    VertexAttributeSupport support = {};
    if (fDisplay)
    {
        fDisplay->GetVertexAttributes(support);
    }
    VertexAttributes attributes;
    attributes.maxCount = support.maxCount;
    attributes.hasInstancing = support.hasInstancing;
    attributes.hasDivisors = support.hasDivisors;
    // Instance id support is taken from whether the display reported a suffix string.
    attributes.hasInstanceId = nullptr != support.suffix;
    return attributes;
}

const char* Engine::GetGlString(const char* name) const
{
    return fDisplay ? fDisplay->GetGlString(name) : nullptr;
}

DeviceOrientation::Type Engine::GetLaunchOrientation() const
{
    return fDisplay ? fDisplay->GetStream().GetLaunchOrientation() : DeviceOrientation::kUnknown;
}

bool Engine::SetCollisionReports(int eventType, bool on)
{
    unsigned bit = 0;
    // Unknown event types return false without touching physics; known types return true even when
    // there is no physics world.
    switch (eventType)
    {
        case MPlatformDevice::kCollisionEvent: bit = PhysicsWorld::kCollisionListener; break;
        case MPlatformDevice::kPreCollisionEvent: bit = PhysicsWorld::kPreCollisionListener; break;
        case MPlatformDevice::kPostCollisionEvent: bit = PhysicsWorld::kPostCollisionListener; break;
        case MPlatformDevice::kParticleCollisionEvent: bit = PhysicsWorld::kParticleCollisionListener; break;
        default: return false;
    }
    if (fPhysicsWorld)
    {
        fPhysicsWorld->SetProperty(bit, on);
    }
    return true;
}

} // namespace Kel
