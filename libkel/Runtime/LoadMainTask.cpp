/*
 * Runs the game's main chunk as a scheduled task, in a fixed order: mark main as started, tell the
 * delegate, run main, dispatch applicationStart, tell the delegate again. Each delegate call runs
 * under a LuaStackGuard. RunMain loads main from the archive unless the runtime uses plain files,
 * in which case it loads from the resource directory. It treats a runtime error inside main as a
 * success, and fails the launch only when main cannot be found or loaded.
 */
#include "Runtime/LoadMainTask.h"

#include "Runtime/Archive.h"
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaStackGuard.h"
#include "Runtime/LuaContext.h"
#include "Runtime/MRuntimeDelegate.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

void LoadMainTask::operator()(Scheduler&)
{
    Runtime& runtime = fRuntime;
    // Set before the state check, so a runtime without a Lua state still counts main as started.
    runtime.SetProperty(Runtime::kIsMainStarted, true);

    lua_State* L = runtime.L();
    if (!L)
    {
        return;
    }

    MRuntimeDelegate* delegate = runtime.GetDelegate();
    if (delegate)
    {
        LuaStackGuard guard(L, "WillLoadMain()");
        delegate->WillLoadMain(runtime);
    }

    RunMain();

    // Dispatched even when RunMain failed, since its result is not checked here.
    runtime.DispatchSystemEvent(Runtime::kApplicationStart);

    if (delegate)
    {
        LuaStackGuard guard(L, "DidLoadMain()");
        delegate->DidLoadMain(runtime);
    }
}

bool LoadMainTask::RunMain()
{
    Runtime& runtime = fRuntime;
    lua_State* L = runtime.L();
    const int top = lua_gettop(L);

    // Starting from a load failure means a missing archive or missing main file falls through to
    // the failure path.
    int status = LUA_ERRFILE;
    bool reported = false;
    String text(runtime.GetAllocator());

    // The launch-arguments table becomes main's single argument, which is why both loads pass 1 as
    // the argument count.
    runtime.PushLaunchArgs(L, false);
    if (!runtime.IsProperty(Runtime::kIsPlainFiles))
    {
        Archive* archive = runtime.GetArchive();
        if (archive)
        {
            status = archive->DoResource(L, Runtime::kMainChunk, 1);
        }
        if (0 != status && LUA_ERRRUN != status)
        {
            // The archive leaves its load error on the stack unreported.
            const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            text.Set(message ? message : "resource (main.lu) could not be loaded");
        }
    }
    else
    {
        String path(runtime.GetAllocator());
        runtime.GetPlatform().PathForFile(Runtime::kMainFile, MPlatform::kResourceDir, MPlatform::kTestFileExists, path);
        const char* p = path.GetString();
        if (p && *p)
        {
            // Load and run errors are reported by the Lua context.
            status = runtime.GetVMContext()->DoFile(p, 1, true);
            // DoFile logs its own load errors through HandleError, so this stops a second log
            // entry; a missing file is still logged below.
            reported = true;
            if (0 != status && LUA_ERRRUN != status)
            {
                text.Set("main.lua could not be loaded");
            }
        }
        else
        {
            text.Set("main.lua does not exist in the game's folder");
        }
    }
    // Drops the launch arguments and any error value left behind, restoring the caller's stack.
    lua_settop(L, top);

    // A runtime error inside main was reported by the error handler and is
    // the game's business; not finding or not loading main fails the launch.
    if (0 == status || LUA_ERRRUN == status)
    {
        return true;
    }
    if (!reported)
    {
        Kel_Log("ERROR: Failed to load the game's main chunk: %s\n", text.GetString());
    }
    runtime.SetLaunchError(text.GetString());
    return false;
}

} // namespace Kel
