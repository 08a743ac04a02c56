// Kel::ZolvinDelegate: an application delegate of a plugin (named in the
// Info.plist key ZolvinDelegates) or of the host. It gets the application's
// life-cycle messages, the loading of the main chunk, and commands.
//
// Plugins make their delegate classes known by name with Register, the way
// the system finds a class from its name.
#ifndef KEL_PLATFORM_IOS_ZOLVINDELEGATE_H
#define KEL_PLATFORM_IOS_ZOLVINDELEGATE_H

#include "platform/ios/kit/KitApplicationDelegate.h"

#include <functional>
#include <memory>
#include <string>

namespace Kel {

class ZolvinRuntime;

class ZolvinDelegate : public KitApplicationDelegate
{
public:
    using Factory = std::function<ZolvinDelegate*()>;

    virtual ~ZolvinDelegate() = default;

    virtual void WillLoadMain(ZolvinRuntime&) {}
    virtual void DidLoadMain(ZolvinRuntime&) {}
    // Commands of the launch-argument protocol ("pushLaunchArgKey",
    // "pushLaunchArgValue"): the answer is the number of Lua values pushed.
    virtual int Execute(ZolvinRuntime&, const char* command, const void* param) { return 0; }
    // Whether the delegate handles Execute at all.
    virtual bool RespondsToExecute() const { return false; }
    // An URL opened by the system: true when the delegate took it.
    virtual bool OpenURL(const char* url) { return false; }

    // Registers a class by name (a second registration replaces the first).
    static void Register(const char* name, Factory factory);
    static void Unregister(const char* name);
    // A new instance of the named class, null when no class has that name.
    static ZolvinDelegate* Create(const char* name);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINDELEGATE_H
