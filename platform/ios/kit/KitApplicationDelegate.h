// Kel::KitApplicationDelegate: the application's life-cycle messages, the
// counterpart of an application delegate. Every message defaults to
// nothing.
#ifndef KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H
#define KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H

namespace Kel {

class KitApplication;

class KitApplicationDelegate
{
public:
    virtual bool WillFinishLaunching(KitApplication&) { return true; }
    virtual bool DidFinishLaunching(KitApplication&) { return true; }
    virtual void WillResignActive(KitApplication&) {}
    virtual void DidBecomeActive(KitApplication&) {}
    virtual void DidEnterBackground(KitApplication&) {}
    virtual void WillEnterForeground(KitApplication&) {}
    virtual void WillTerminate(KitApplication&) {}
    virtual void DidReceiveMemoryWarning(KitApplication&) {}
    // Accelerometer samples stopped: the next one starts a new stream.
    virtual void AccelerometerStreamEnded() {}

protected:
    ~KitApplicationDelegate() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H
