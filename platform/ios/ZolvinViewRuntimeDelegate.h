// Kel::ZolvinViewRuntimeDelegate: the host view's runtime delegate. Once
// the engine's Lua libraries (and the plugin loaders) are in place it
// stores the view's plugin context for plugins; after the configuration ran it gives the
// application a default identifier (application.metadata.appId, the
// bundle's identifier) unless the configuration set one.
#ifndef KEL_PLATFORM_IOS_ZOLVINVIEWRUNTIMEDELEGATE_H
#define KEL_PLATFORM_IOS_ZOLVINVIEWRUNTIMEDELEGATE_H

#include "Runtime/MRuntimeDelegate.h"

namespace Kel {

class ZolvinRuntime;
class ZolvinView;

class ZolvinViewRuntimeDelegate : public MRuntimeDelegate
{
public:
    explicit ZolvinViewRuntimeDelegate(ZolvinView* view) : fView(view) {}
    ~ZolvinViewRuntimeDelegate() override = default;

    void DidInitializeLuaLibraries(Runtime& runtime) override;
    void DidLoadConfig(Runtime& runtime, lua_State* L) override;
    void DidInitializeDisplay(Runtime&, lua_State*) override {}

    virtual ZolvinRuntime* GetPluginContext() const;
    ZolvinView* GetView() const { return fView; }

    static void SetDefaultApplicationIdentifier(lua_State* L, const char* identifier);

private:
    ZolvinView* fView;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINVIEWRUNTIMEDELEGATE_H
