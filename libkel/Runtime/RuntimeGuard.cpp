/*
 * Construction opens the platform's runtime scope; destruction collects orphaned display objects
 * while that scope is still open, and only then closes it.
 */
#include "Runtime/RuntimeGuard.h"

#include "Runtime/MEngine.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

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
