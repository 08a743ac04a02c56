#include "RuntimeGuard.h"

#include "Platform/Interface/MPlatform.h"
#include "Runtime.h"
#include "Display/Scene/Display.h"

namespace Kel {

RuntimeGuard::RuntimeGuard(const Runtime& runtime)
:   fRuntime(runtime),
    fPlatform(runtime.GetPlatform())
{
    fPlatform.BeginRuntime(fRuntime);
}

RuntimeGuard::~RuntimeGuard()
{
    fRuntime.GetDisplay().Collect(fRuntime.L());
    fPlatform.EndRuntime(fRuntime);
}

} // namespace Kel
