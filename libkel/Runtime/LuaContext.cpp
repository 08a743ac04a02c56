#include "Runtime/LuaContext.h"

#include "Core/DeferredExit.h"
#include "Core/ImmediateExit.h"
#include "Lua/EmbeddedChunks.h"
#include "Lua/EngineEnvironment.h"
#include "Core/FrameHeap.h"
#include "Core/Log.h"
#include "Lua/LuaInterrupt.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaProxyConstant.h"
#include "Lua/LuaStackGuard.h"
#include "Lua/LuaUserdataProxy.h"
#include "Core/MCriticalSection.h"
#include "Lua/LuaOpeners.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/MRuntimeDelegate.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include "lualib.h"
int luaopen_lpeg(lua_State* L);
}

namespace Kel {

// ----------------------------------------------------------------------------
// The state's allocation record: the user data of its allocation function,
// through which engine code finds its way back from a bare lua_State.

namespace {

// Freed small blocks wait in lists by size class for the next request of
// their class: a game's steady frames make and drop the same small Lua
// objects every frame (event tables, temporary tables, closures), and these
// lists hand them back without asking the heap. Sizes are rounded up to the
// class step, so a block always holds at least its class size, even after
// the state shrank it in place.
const size_t kClassStep = 16;
const size_t kClassCount = 32;            // blocks up to 512 bytes
const size_t kMaxPooledBytes = 64u << 20; // past this, freed blocks go back to the heap

struct FreeBlock
{
    FreeBlock* next;
};

struct AllocationRecord
{
    Kel_Allocator* allocator;
    const MPlatform* platform;
    Runtime* runtime;
    LuaContext* context;
    FreeBlock* freeLists[kClassCount];
    size_t pooledBytes;
};

inline size_t ClassOf(size_t size)
{
    return (size + kClassStep - 1) / kClassStep; // 1-based; 0 for size 0
}

void* TakeBlock(AllocationRecord* record, size_t size)
{
    const size_t c = ClassOf(size);
    if (c <= kClassCount)
    {
        if (FreeBlock* block = record->freeLists[c - 1])
        {
            record->freeLists[c - 1] = block->next;
            record->pooledBytes -= c * kClassStep;
            return block;
        }
    }
    void* block = malloc(c * kClassStep);
    // Objects are made with their Lua tables: the heap's growth is seen
    // here soon after it happens.
    FrameHeap::Watch();
    return block;
}

void GiveBlock(AllocationRecord* record, void* block, size_t size)
{
    const size_t c = ClassOf(size);
    if (0 == c || c > kClassCount || record->pooledBytes + c * kClassStep > kMaxPooledBytes)
    {
        free(block);
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = record->freeLists[c - 1];
    record->freeLists[c - 1] = freed;
    record->pooledBytes += c * kClassStep;
}

void DrainBlocks(AllocationRecord* record)
{
    for (size_t c = 0; c < kClassCount; ++c)
    {
        while (FreeBlock* block = record->freeLists[c])
        {
            record->freeLists[c] = block->next;
            free(block);
        }
    }
    record->pooledBytes = 0;
}

void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    AllocationRecord* record = static_cast<AllocationRecord*>(ud);
    if (0 == newSize)
    {
        if (block)
        {
            GiveBlock(record, block, oldSize);
        }
        return nullptr;
    }
    if (!block || 0 == oldSize)
    {
        return TakeBlock(record, newSize);
    }
    if (ClassOf(newSize) <= ClassOf(oldSize))
    {
        return block; // shrinking, or growing within the class, never fails
    }
    if (ClassOf(newSize) <= kClassCount)
    {
        void* grown = TakeBlock(record, newSize);
        if (grown)
        {
            memcpy(grown, block, oldSize);
            GiveBlock(record, block, oldSize);
        }
        return grown;
    }
    return realloc(block, ClassOf(newSize) * kClassStep);
}

AllocationRecord* GetRecord(lua_State* L)
{
    if (!L)
    {
        return nullptr;
    }
    void* ud = nullptr;
    lua_Alloc f = lua_getallocf(L, &ud);
    return (f == Allocate) ? static_cast<AllocationRecord*>(ud) : nullptr;
}

int PanicReturn(lua_State*)
{
    return 0; // the core then reports the error and ends the process
}

} // namespace

LuaContext::LuaContext(lua_State* L, const LuaOpeners* openers)
:   fL(L),
    fOpeners(openers)
{
    fHandle.cell = ValidityCell::Create();
    fHandle.state = L;
}

LuaContext::~LuaContext()
{
}

LuaContext* LuaContext::New(Kel_Allocator* allocator, const MPlatform& platform, Runtime* runtime,
                            const LuaOpeners* openers)
{
    AllocationRecord* record = static_cast<AllocationRecord*>(calloc(1, sizeof(AllocationRecord)));
    if (!record)
    {
        return nullptr;
    }
    record->allocator = allocator;
    record->platform = &platform;
    record->runtime = runtime;

    lua_State* L = lua_newstate(Allocate, record);
    if (!L)
    {
        free(record);
        return nullptr;
    }

    lua_pushlightuserdata(L, const_cast<char*>(Lua::kMainThreadKey));
    lua_pushlightuserdata(L, L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    LuaContext* context = new LuaContext(L, openers);
    record->context = context;

    MCriticalSection* section = runtime ? static_cast<MCriticalSection*>(runtime) : nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(Lua::kCriticalSectionKey));
    lua_pushlightuserdata(L, section);
    lua_rawset(L, LUA_REGISTRYINDEX);

    return context;
}

void LuaContext::Delete(LuaContext* context)
{
    if (!context)
    {
        return;
    }
    AllocationRecord* record = GetRecord(context->fL);
    lua_close(context->fL);
    context->fHandle.cell.Invalidate();
    context->fHandle.state = nullptr;
    delete context;
    if (record)
    {
        DrainBlocks(record);
    }
    free(record);
}

Kel_Allocator* LuaContext::GetAllocator(lua_State* L)
{
    AllocationRecord* record = GetRecord(L);
    return record ? record->allocator : nullptr;
}

const MPlatform* LuaContext::GetPlatform(lua_State* L)
{
    AllocationRecord* record = GetRecord(L);
    return record ? record->platform : nullptr;
}

Runtime* LuaContext::GetRuntime(lua_State* L)
{
    AllocationRecord* record = GetRecord(L);
    return record ? record->runtime : nullptr;
}

LuaContext* LuaContext::GetContext(lua_State* L)
{
    AllocationRecord* record = GetRecord(L);
    return record ? record->context : nullptr;
}

// ----------------------------------------------------------------------------
// Libraries

namespace {

// The engine's print: tostring of every argument, joined by tabs, one line.
int Print(lua_State* L)
{
    int n = lua_gettop(L);
    luaL_Buffer buffer;
    lua_getglobal(L, "tostring");
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i)
    {
        // The separator goes in first: adding to the buffer may push onto
        // the stack, and luaL_addvalue takes the value from the top.
        if (i > 1)
        {
            luaL_addchar(&buffer, '\t');
        }
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
        {
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    printf("%s\n", lua_tostring(L, -1));
    fflush(stdout);
    lua_pop(L, 2); // the line and tostring: the stack as it came
    return 0;
}

// os.exit([code]): the process ends inside the call, with the status
// asked for (EXIT_SUCCESS by default), as Lua's own os.exit ends it: the
// game's code after the call never runs and the game hears nothing more
// (no applicationExit). The host keeps what must not be lost first
// (ImmediateExit). The state is marked dead before: whatever is destroyed
// on the way out sees it gone and never calls into it.
int Exit(lua_State* L)
{
    const int status = luaL_optint(L, 1, EXIT_SUCCESS);
    if (LuaContext* context = LuaContext::GetContext(L))
    {
        context->MarkStateDead();
    }
    ImmediateExit::Exit(status);
}

int OpenBaseLibrary(lua_State* L)
{
    static const luaL_Reg kFunctions[] = { { "print", KEL_LUA_CHECKED(Print) }, { nullptr, nullptr } };
    luaL_register(L, "zolvinbaselib", kFunctions);
    return 1;
}

// Replaces dofile, load and loadfile when the parser is disabled.
int ParserNotLoaded(lua_State* L)
{
    Kel_Log("Error: %s() is not available because the parser is not loaded\n", lua_tostring(L, lua_upvalueindex(1)));
    return 0;
}

// The preload entry of an embedded module: loads the chunk named by the
// upvalue and runs it with the arguments of `require`.
int LoadEmbeddedChunk(lua_State* L)
{
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(lua_tostring(L, lua_upvalueindex(1)));
    return chunk->load(L);
}

int OpenEmbeddedModule(lua_State* L)
{
    return Lua::OpenModule(L, LoadEmbeddedChunk);
}

int LoadLpeg(lua_State* L)
{
    lua_pushcfunction(L, luaopen_lpeg);
    return 0;
}

int OpenLpeg(lua_State* L)
{
    return Lua::OpenModule(L, LoadLpeg);
}

// Built-in modules: the name `require` uses and the embedded chunk it loads.
// Modules whose chunk is not part of this build get no preload entry, so
// that `require` reports them as not found.
const struct { const char* module; const char* chunk; } kEmbeddedModules[] =
{
    { "ZolvinArgs", "ZolvinArgs" },
    { "re", "re" },
    { "easing", "easing" },
    { "launchpad", "launchpad" },
    { "dkjson", "dkjson" },
    { "json", "json" },
    { "widget", "widget" },
    { "widget_button", "widget_button" },
    { "widget_momentumScrolling", "widget_momentumScrolling" },
    { "widget_pickerWheel", "widget_pickerWheel" },
    { "widget_progressView", "widget_progressView" },
    { "widget_scrollview", "widget_scrollview" },
    { "widget_searchField", "widget_searchField" },
    { "widget_segmentedControl", "widget_segmentedControl" },
    { "widget_slider", "widget_slider" },
    { "widget_spinner", "widget_spinner" },
    { "widget_stepper", "widget_stepper" },
    { "widget_switch", "widget_switch" },
    { "widget_tabbar", "widget_tabbar" },
    { "widget_tableview", "widget_tableview" },
    { "widget_theme_android", "widget_theme_android" },
    { "widget_theme_android_sheet", "widget_theme_android_sheet" },
    { "widget_theme_ios", "widget_theme_ios" },
    { "widget_theme_ios_sheet", "widget_theme_ios_sheet" },
    { "widget_theme_ios7", "widget_theme_ios7" },
    { "widget_theme_ios7_sheet", "widget_theme_ios7_sheet" },
    { "widget_theme_android_holo_light", "widget_theme_android_holo_light" },
    { "widget_theme_android_holo_light_sheet", "widget_theme_android_holo_light_sheet" },
    { "widget_theme_android_holo_dark", "widget_theme_android_holo_dark" },
    { "widget_theme_android_holo_dark_sheet", "widget_theme_android_holo_dark_sheet" },
    { "composer", "composer" },
    { "composer_scene", "composer_scene" },
    { "timer", "timer" },
    { "transition", "transition" },
    { "transition-v1", "transition_v1" },
};

void RegisterPreloads(lua_State* L, const LuaOpeners* openers)
{
    Lua::RegisterModuleLoader(L, "lpeg", OpenLpeg, 0);
    for (const LuaOpeners::Preload* p = openers ? openers->preloads : nullptr; p && p->module; ++p)
    {
        Lua::RegisterModuleLoader(L, p->module, p->open, 0);
    }
    for (const auto& m : kEmbeddedModules)
    {
        if (Kel_FindEmbeddedChunk(m.chunk))
        {
            lua_pushstring(L, m.chunk);
            Lua::RegisterModuleLoader(L, m.module, OpenEmbeddedModule, 1);
        }
    }
}

void RunOpeners(lua_State* L, const LuaOpeners::Open* open)
{
    for (; open && *open; ++open)
    {
        (*open)(L);
    }
}

} // namespace

void LuaContext::SetPackagePaths(const MPlatform& platform)
{
    String resources(GetAllocator(fL));
    String system(GetAllocator(fL));
    String plugins(GetAllocator(fL));
    platform.PathForFile(nullptr, MPlatform::kResourceDir, 0, resources);
    platform.PathForFile(nullptr, MPlatform::kSystemResourceDir, 0, system);
    platform.PathForFile(nullptr, MPlatform::kPluginsDir, 0, plugins);
    const char* r = resources.GetString() ? resources.GetString() : "";
    const char* s = system.GetString() ? system.GetString() : "";
    const char* p = plugins.GetString();

    lua_pushfstring(fL, "%s/?.lua;%s/?.lua;", r, s);
    if (p && *p)
    {
        lua_pushfstring(fL, "%s/?.lua;%s", p, lua_tostring(fL, -1));
        lua_remove(fL, -2);
    }
    setenv("LUA_PATH", lua_tostring(fL, -1), 1);

    // Native modules only from the system and plugin directories, never
    // from the current directory of the process.
    lua_pushfstring(fL, "%s/?.so;", s);
    if (p && *p)
    {
        lua_pushfstring(fL, "%s/?.so;%s", p, lua_tostring(fL, -1));
        lua_remove(fL, -2);
    }
    setenv("LUA_CPATH", lua_tostring(fL, -1), 1);
    lua_pop(fL, 2);
}

void LuaContext::OpenLibraries(Runtime* runtime)
{
    lua_State* L = fL;
    luaL_openlibs(L);
    if (runtime)
    {
        // Made before the first engine chunk loads: every one runs with it.
        EngineEnvironment::Create(L);
    }
    LuaInterrupt::InstallCoroutineEntries(L);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_pushcfunction(L, KEL_LUA_CHECKED(Exit));
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);

    lua_pushcfunction(L, OpenBaseLibrary);
    lua_pushstring(L, "zolvinbaselib");
    lua_call(L, 1, 0);

    RegisterPreloads(L, fOpeners);

    if (runtime)
    {
        LuaProxy::Initialize(L);
        LuaProxyConstant::Initialize(L);
        LuaUserdataProxy::Initialize(L);
        RunOpeners(L, fOpeners ? fOpeners->libraries : nullptr);
    }
}

void LuaContext::RunInitModule()
{
    const Kel_EmbeddedChunk* init = Kel_FindEmbeddedChunk("init");
    if (!init || 0 != init->load(fL))
    {
        lua_settop(fL, 0);
        return;
    }
    int status = DoCall(fL, 0, 0);
    if (status != 0)
    {
        // A runtime error was reported by the handler during the call.
        if (status != LUA_ERRRUN && !lua_isnil(fL, -1))
        {
            HandleError(fL, LabelForStatus(status), false);
        }
        lua_pop(fL, 1);
    }
}

void LuaContext::Initialize(const MPlatform& platform, Runtime* runtime)
{
    lua_State* L = fL;
    lua_atpanic(L, PanicReturn);
    SetPackagePaths(platform);

    lua_gc(L, LUA_GCSTOP, 0);
    OpenLibraries(runtime);
    lua_gc(L, LUA_GCRESTART, 0);

    if (!runtime)
    {
        return;
    }
    RunOpeners(L, fOpeners ? fOpeners->loaders : nullptr);
    if (MRuntimeDelegate* delegate = runtime->GetDelegate())
    {
        delegate->DidInitializeLuaLibraries(*runtime);
    }
    RunInitModule();
    RunOpeners(L, fOpeners ? fOpeners->started : nullptr);
    // Start-up is over: the engine's libraries keep these globals, whatever
    // the game's configuration and main chunk assign.
    EngineEnvironment::TakeGlobals(L);
}

void LuaContext::DisableParser()
{
    static const char* const kNames[] = { "dofile", "load", "loadfile" };
    for (const char* name : kNames)
    {
        lua_pushstring(fL, name);
        lua_pushcclosure(fL, ParserNotLoaded, 1);
        lua_setglobal(fL, name);
    }
    // The engine's libraries see the globals the game starts with.
    EngineEnvironment::TakeGlobals(fL);
}

// ----------------------------------------------------------------------------
// Calls

const char* LuaContext::LabelForStatus(int status)
{
    switch (status)
    {
        case LUA_ERRRUN: return "Runtime error";
        case LUA_ERRSYNTAX: return "Syntax error";
        case LUA_ERRMEM: return "Out of Memory error";
        default: return "Generic error";
    }
}

// The traceback handler, made once per state and kept in the registry, so
// that a protected call allocates nothing of its own.
static const char kTracebackHandlerKey = 0;

static void PushTracebackHandler(lua_State* L)
{
    void* key = const_cast<char*>(&kTracebackHandlerKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        lua_pushcfunction(L, LuaContext::TracebackHandler);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

int LuaContext::DoCall(lua_State* L, int nargs, int nresults)
{
    int base = lua_gettop(L) - nargs;
    PushTracebackHandler(L);
    lua_insert(L, base);
    int status = LuaInterrupt::ProtectedCall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status != 0)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return status;
}

int LuaContext::DoBuffer(lua_CFunction loader, Lua::PushArguments pushArguments)
{
    lua_State* L = fL;
    int status = loader(L);
    int nargs = pushArguments ? pushArguments(L) : 0;
    if (status != 0)
    {
        // A chunk that does not load is as much a failure as one that
        // raises: report it, and leave the stack as it was.
        lua_pop(L, nargs);
        if (!lua_isnil(L, -1))
        {
            HandleError(L, LabelForStatus(status), false);
        }
        lua_pop(L, 1);
        return status;
    }
    status = DoCall(L, nargs, 0);
    if (status != 0)
    {
        // A runtime error was reported once, by the handler, during the call.
        if (status != LUA_ERRRUN && !lua_isnil(L, -1))
        {
            HandleError(L, LabelForStatus(status), false);
        }
        lua_pop(L, 1);
    }
    return status;
}

int LuaContext::DoFile(const char* path, int nargs, bool discardResults)
{
    lua_State* L = fL;
    int status = luaL_loadfile(L, path);
    if (0 == status)
    {
        lua_insert(L, -(nargs + 1));
        status = DoCall(L, nargs, discardResults ? 0 : LUA_MULTRET);
    }
    else
    {
        lua_insert(L, -(nargs + 1));
        lua_pop(L, nargs);
    }
    if (status != 0)
    {
        if (status != LUA_ERRRUN && !lua_isnil(L, -1))
        {
            HandleError(L, LabelForStatus(status), false);
        }
        lua_pop(L, 1);
    }
    return status;
}

void LuaContext::Collect()
{
    lua_gc(fL, LUA_GCCOLLECT, 0);
}

bool LuaContext::IsBinaryChunkFile(const char* path)
{
    if (!path)
    {
        return false;
    }
    FILE* f = fopen(path, "rb");
    if (!f)
    {
        return false;
    }
    int c = getc(f);
    if (c == '#')
    {
        while ((c = getc(f)) != EOF && c != '\n') {}
        if (c == '\n')
        {
            c = getc(f);
        }
    }
    fclose(f);
    return c == LUA_SIGNATURE[0];
}

// ----------------------------------------------------------------------------
// Error handling

int LuaContext::TracebackHandler(lua_State* L)
{
    return HandleError(L, "Runtime error", true);
}

// A custom error handler (a crash reporter, ZolvinLuaSetErrorHandler): it
// hears every error reported here, and takes the alert's place. Argument 1
// is the error, and its own errors stay inside. False when there is none.
static bool CallCustomErrorHandler(lua_State* L, int errorIndex)
{
    lua_CFunction handler = Lua::GetErrorHandler(nullptr);
    if (!handler)
    {
        return false;
    }
    int top = lua_gettop(L);
    lua_pushcfunction(L, handler);
    lua_pushvalue(L, errorIndex);
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, top);
    return true;
}

int LuaContext::HandleError(lua_State* L, const char* label, bool dispatchEvent)
{
    int errorIndex = lua_gettop(L);
    if (!lua_isstring(L, errorIndex))
    {
        // error({}), error(nil), error(print): an error all the same, which
        // the game must hear of. It is described in Lua's own words and
        // reported as any other (the description takes the value's place,
        // as the traceback takes a message's).
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, errorIndex));
        lua_replace(L, errorIndex);
    }
    const char* message = lua_tostring(L, errorIndex);
    if (!message)
    {
        message = "";
    }

    // The traceback replaces the error value as the result of the handler.
    // A game that removed debug.traceback still gets its errors reported,
    // without a trace.
    const char* trace = "";
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        if (lua_isfunction(L, -1))
        {
            lua_pushvalue(L, errorIndex);
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
        }
    }
    if (!lua_isstring(L, -1))
    {
        lua_pop(L, 1);
        lua_pushvalue(L, errorIndex);
    }
    const char* full = lua_tostring(L, -1);
    size_t messageLength = strlen(message);
    trace = (0 == strncmp(full, message, messageLength)) ? full + messageLength : full;
    if (0 == strcmp(trace, "\nstack traceback:"))
    {
        trace = "";
    }
    // One entry, the label and the message on its first line: a log read
    // without its line breaks still shows where one ends and the other
    // begins.
    Kel_Log("ERROR: %s: %s%s\n", label, message, trace);

    Runtime* runtime = GetRuntime(L);
    if (!runtime)
    {
        CallCustomErrorHandler(L, errorIndex);
        return 1;
    }
    if (runtime->IsErrorHandlerBusy())
    {
        Kel_Log("ERROR: Preventing recursive custom error handler call! Errors in error handle will not be handled by itself.\n\n");
        return 1;
    }
    runtime->SetErrorHandlerBusy(true);

    bool handled = false;
    if (dispatchEvent)
    {
        Lua::NewEvent(L, "unhandledError");
        lua_pushstring(L, message);
        lua_setfield(L, -2, "errorMessage");
        lua_pushstring(L, trace);
        lua_setfield(L, -2, "stackTrace");
        Lua::DispatchRuntimeEvent(L, 1);
        handled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
    }

    // A line number at the raising level means the game's own code (or the
    // native `error`) raised it; stripped engine code has none.
    lua_Debug ar;
    bool hasLine = lua_getstack(L, 1, &ar) && lua_getinfo(L, "l", &ar) && ar.currentline != 0;
    bool show = runtime->IsProperty(kShowRuntimeErrorsSetProperty)
        ? runtime->IsProperty(kShowRuntimeErrorsProperty)
        : (hasLine || 0 == strcmp(label, "Syntax error"));

    // The custom handler hears the error whatever the game's settings and
    // listeners say of the alert, which it replaces.
    const bool heard = CallCustomErrorHandler(L, errorIndex);
    if (!heard && (strstr(message, "\nJava Stack Trace:") || (show && !handled)))
    {
        if (const MPlatform* platform = GetPlatform(L))
        {
            platform->RuntimeErrorNotification(label, message, trace);
        }
    }

    if (runtime->IsProperty(kExitOnErrorProperty))
    {
        Kel_Log("%s\n", message);
        Kel_Log("Exiting Application due to trapped Lua script error.\n");
        DeferredExit::Request(EXIT_FAILURE);
    }

    runtime->SetErrorHandlerBusy(false);
    return 1;
}

int LuaContext::PanicHandler(lua_State* L)
{
    HandleError(L, "Runtime error", true);
    if (lua_isstring(L, 1))
    {
        fprintf(stderr, "%s\n", lua_tostring(L, 1));
    }
    fprintf(stderr, "Exiting Application due to trapped Lua script error.\n");
    exit(EXIT_FAILURE);
    return 0;
}

} // namespace Kel
