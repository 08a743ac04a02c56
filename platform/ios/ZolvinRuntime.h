// Kel::ZolvinRuntime: the context object plugins receive from the host:
// the window's view controller, the Lua state, point conversion, and
// nested suspend and resume. The application delegate implements it, and
// so does the view controller's plugin context.
#ifndef KEL_PLATFORM_IOS_ZOLVINRUNTIME_H
#define KEL_PLATFORM_IOS_ZOLVINRUNTIME_H

struct lua_State;

namespace Kel {

class KitGLViewController;

class ZolvinRuntime
{
public:
    // Content units to view points.
    virtual void ZolvinPointToUIKitPoint(float& x, float& y) const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual KitGLViewController* AppViewController() const = 0;
    virtual lua_State* L() const = 0;

protected:
    ~ZolvinRuntime() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINRUNTIME_H
