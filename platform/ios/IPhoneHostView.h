// Kel::IPhoneHostView: what the iOS platform classes ask of the host view
// (the view the runtime draws into, with its view controller and the
// application delegate behind it). The host's view implements it; the
// platform keeps a plain pointer (not owned) and, without a view, answers as
// a platform with no screen: no surface, no safe area, scale 1.
//
// Sizes are in points unless the name says pixels.
#ifndef KEL_PLATFORM_IOS_IPHONEHOSTVIEW_H
#define KEL_PLATFORM_IOS_IPHONEHOSTVIEW_H

#include <memory>

namespace Kel {

class KitGLView;
class MCallback;
class PlatformSurface;
class PlatformTimer;
class ZolvinSensorObserver;

class IPhoneHostView
{
public:
    // The surface over this view and the frame timer that follows its view
    // controller's redraw; new objects for the caller.
    virtual PlatformSurface* CreateViewSurface() = 0;
    virtual PlatformTimer* CreateViewTimer(MCallback& callback) = 0;

    // Pixels per point.
    virtual float GetContentScaleFactor() const = 0;
    virtual void GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const = 0;

    // Ends text editing: the keyboard goes away.
    virtual void DismissKeyboard() = 0;
    // Gives the keyboard to a native text object's view (an opaque handle
    // of the host's own native views).
    virtual void FocusNativeView(void* nativeView) { (void)nativeView; }
    // A text field's clear button was tapped: the field takes the keyboard
    // and its text is removed as a typed change would remove it.
    virtual void ClearNativeText(void* nativeView) { (void)nativeView; }
    // A native view's object is going: the host forgets it (focus, pending
    // text events).
    virtual void NativeViewWillGo(void* nativeView) { (void)nativeView; }

    // The kit view that alerts, the activity overlay and native views are
    // laid on (null: nothing can be shown over the game).
    virtual KitGLView* GetOverlayView() { return nullptr; }

    // Multitouch on: every touch reaches the view, not only the first.
    virtual void SetMultipleTouchEnabled(bool enabled) { (void)enabled; }

    // Seconds between the taps of a multi-tap.
    virtual double GetTapDelay() const = 0;
    virtual void SetTapDelay(double delay) = 0;

    // The interface style of the view controller: dark or not.
    virtual bool IsDarkMode() const { return false; }

    // The application's UI state changed: the host shows it as it can.
    virtual void StatusBarDidChange(bool hidden, int style) { (void)hidden; (void)style; }
    virtual void IdleTimerDidChange(bool disabled) { (void)disabled; }

    // An unhandled Lua error: the host suspends the runtime and shows the
    // alert with one "OK" button, whose press goes to the application
    // delegate (which ends the application for an error's alert; otherwise
    // the runtime resumes).
    virtual void ShowRuntimeErrorAlert(const char* title, const char* message) = 0;
    // What stands for the view among the sensor observers (its weak proxy);
    // null when the view watches no sensors.
    virtual std::shared_ptr<ZolvinSensorObserver> GetSensorObserver() { return nullptr; }

protected:
    ~IPhoneHostView() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEHOSTVIEW_H
