/*
 * Opens the platform's runtime scope on construction; on destruction the engine collects orphans
 * from the runtime's Lua state before the scope ends.
 */
#include "RuntimeGuard.h"

#include "MEngine.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime.h"

namespace Kel {

RuntimeGuard::RuntimeGuard(const Runtime& runtime)
:   fRuntime(runtime),
    fPlatform(runtime.GetPlatform())
{
    fPlatform.BeginRuntime(fRuntime);
}

RuntimeGuard::~RuntimeGuard()
{
    fRuntime.GetEngine().CollectOrphans(fRuntime.L());
    fPlatform.EndRuntime(fRuntime);
}

} // namespace Kel
