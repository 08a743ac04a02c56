// Kel::ZolvinViewPluginContext: the context plugins receive when the view
// controller hosts the engine; suspend and resume go through the view's
// own counter.
#ifndef KEL_PLATFORM_IOS_ZOLVINVIEWPLUGINCONTEXT_H
#define KEL_PLATFORM_IOS_ZOLVINVIEWPLUGINCONTEXT_H

#include "platform/ios/ZolvinRuntime.h"

namespace Kel {

class Runtime;
class ZolvinViewController;

class ZolvinViewPluginContext : public ZolvinRuntime
{
public:
    explicit ZolvinViewPluginContext(ZolvinViewController* owner) : fOwner(owner) {}
    virtual ~ZolvinViewPluginContext() = default;

    void ZolvinPointToUIKitPoint(float& x, float& y) const override;
    void Suspend() override;
    void Resume() override;
    KitGLViewController* AppViewController() const override;
    lua_State* L() const override;

    // Content units to view points with the runtime's display (shared with
    // the application delegate).
    static void ConvertPoint(const Runtime* runtime, float& x, float& y);

private:
    ZolvinViewController* fOwner;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINVIEWPLUGINCONTEXT_H
