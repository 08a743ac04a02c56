// The host's window into a runtime's life: callbacks at fixed points of
// launch, suspension, resumption and teardown. Each does nothing unless the
// host overrides it. The runtime does not own its delegate; the host deletes
// it after the runtime.
#ifndef KEL_MRUNTIME_DELEGATE_H
#define KEL_MRUNTIME_DELEGATE_H

struct lua_State;

namespace Kel {

class Runtime;

class MRuntimeDelegate
{
public:
    // After the standard, engine and preload libraries are open, before the
    // Lua-side runtime module runs.
    virtual void DidInitializeLuaLibraries(Runtime&) {}
    // Around the game's main chunk; inside a Lua stack guard each.
    virtual void WillLoadMain(Runtime&) {}
    virtual void DidLoadMain(Runtime&) {}
    // The configuration gave a content table (on top of the stack), before
    // the runtime reads its keys.
    virtual void WillLoadConfig(Runtime&, lua_State*) {}
    // Right after the configuration chunk ran successfully, before the
    // global application table is read.
    virtual void DidLoadConfig(Runtime&, lua_State*) {}
    virtual void DidInitializeDisplay(Runtime&, lua_State*) {}
    virtual void WillSuspend(Runtime&) {}
    virtual void DidSuspend(Runtime&) {}
    virtual void WillResume(Runtime&) {}
    virtual void DidResume(Runtime&) {}
    // First thing in the runtime's destructor.
    virtual void WillDestroy(Runtime&) {}

    virtual ~MRuntimeDelegate() = default;
};

} // namespace Kel

#endif
