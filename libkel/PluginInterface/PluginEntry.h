// The boundary between plugins and the engine: every exported function runs
// its body through PluginEntry, and every call of plugin code the engine
// makes outside Lua runs through PluginCallback. A C++ exception thrown
// below either is logged and turned into the function's failure result, so
// none crosses the interface. A Lua error is not a failure of this kind: it
// is Lua's own unwinding to the protected call that runs the code, and it
// passes through unchanged, as does a thread's cancellation.
#ifndef KEL_PLUGIN_ENTRY_H
#define KEL_PLUGIN_ENTRY_H

#include "Core/Log.h"

extern "C" {
#include "lua.h"
}

#include <cxxabi.h>
#include <exception>

namespace Kel {

// Logs the exception being handled; where names the function it stopped at.
void PluginEntry_ReportException(const char* where, const char* role);

// Runs body; any C++ exception stops here and is logged with role, while
// Lua errors and thread-cancellation unwinding pass through.
template <typename Result, typename Body>
Result PluginGuard(const char* where, const char* role, Result failure, Body&& body)
{
    try
    {
        return body();
    }
    catch (const lua_Error&)
    {
        throw;
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (...)
    {
        PluginEntry_ReportException(where, role);
    }
    return failure;
}

template <typename Result, typename Body>
Result PluginEntry(const char* where, Result failure, Body&& body)
{
    return PluginGuard(where, "engine", failure, body);
}

template <typename Body>
void PluginEntryVoid(const char* where, Body&& body)
{
    PluginEntry<int>(where, 0, [&]() { body(); return 0; });
}

// The same around a plugin's callback.
template <typename Result, typename Body>
Result PluginCallback(const char* where, Result failure, Body&& body)
{
    return PluginGuard(where, "plugin callback", failure, body);
}

} // namespace Kel

#endif
