/*
 * Logs the exception currently being handled, by demangled type and message when it is a
 * std::exception, so it must be called from inside a catch block.
 */
#include "PluginInterface/PluginEntry.h"

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace Kel {

void PluginEntry_ReportException(const char* where, const char* role)
{
    // Describing the exception may itself fail (no memory): say what we can.
    try
    {
        try
        {
            // Rethrowing the active exception lets the handlers below sort it by type.
            throw;
        }
        catch (const std::exception& e)
        {
            int status = 0;
            char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
            Kel_Log("ERROR: %s: %s stopped by %s: %s\n", where, role,
                    (0 == status && name) ? name : typeid(e).name(), e.what());
            free(name);
        }
        catch (...)
        {
            Kel_Log("ERROR: %s: %s stopped by an exception of unknown type\n", where, role);
        }
    }
    catch (...)
    {
        Kel_Log("ERROR: %s: %s stopped by an exception\n", where, role);
    }
}

} // namespace Kel
