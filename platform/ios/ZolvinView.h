// Kel::ZolvinView: the engine's host view. It is the GL view the runtime
// draws in, owns the runtime, its delegate and the platform (deleting them
// in that order), turns touches and keys into engine events, and runs one
// runtime frame per redraw of its controller.
//
// Life: InitializeRuntimeWithPlatform (platform, runtime, delegate exist),
// RunWithPath (observers added, resource path and parameters kept),
// BeginRunLoop (application loaded, frames flow), Suspend/Resume (counted;
// a suspended runtime is skipped by the redraw), Terminate.
//
// Input: without multitouch one touch event per change, with the start of
// the gesture kept by the view; with multitouch one multitouch event whose
// records carry each touch's own start. Moves also raise a drag event; a
// lifted touch with a tap count raises a tap event, after the tap delay
// when one is set (a second tap of a double tap cancels the pending first).
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_ZOLVINVIEW_H
#define KEL_PLATFORM_IOS_ZOLVINVIEW_H

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/ZolvinSensorObserver.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitTextEditor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct lua_State;

namespace Kel {

class AppleInputMFiDeviceListener;
class AppleWeakProxy;
class Engine;
class MEvent;
class MPlatform;
class Runtime;
class TapEvent;
class ZolvinRuntime;
class ZolvinViewController;
class ZolvinViewRuntimeDelegate;
struct KitMouse;
struct KitTouch;
struct KitPress;
class IPhoneNativeTextObject;

// The run's parameters ("orientation", "contentWidth", "contentHeight" and
// any launch arguments of the host), as text.
using ZolvinViewParameters = std::map<std::string, std::string>;

class ZolvinView;

class ZolvinViewLaunchDelegate
{
public:
    // 0 for success.
    virtual long RunView(ZolvinView& view, const char* path, const ZolvinViewParameters* parameters) = 0;

protected:
    ~ZolvinViewLaunchDelegate() = default;
};

// The host application's side of the "zolvinView" channel and of the
// view's suspension.
class ZolvinViewDelegate
{
public:
    // The Lua event table is at index 1 of L; answers the number of values
    // pushed as the listener's results.
    virtual int ReceiveEvent(ZolvinView&, lua_State*) { return 0; }
    virtual bool RespondsToReceiveEvent() const { return false; }
    virtual void WillSuspend(ZolvinView&) {}
    virtual void DidSuspend(ZolvinView&) {}
    virtual void WillResume(ZolvinView&) {}
    virtual void DidResume(ZolvinView&) {}

protected:
    ~ZolvinViewDelegate() = default;
};

class ZolvinView : public KitGLView, public IPhoneHostView, public ZolvinSensorObserver
{
public:
    ZolvinView(float width, float height, KitGLContext* context, ZolvinViewController* controller);
    ~ZolvinView() override;

    ZolvinViewController* GetViewController() const { return fController; }

    // Runtime and run.
    void InitializeRuntime();
    // Either may be null: a default is made. Nothing when a runtime exists.
    void InitializeRuntimeWithPlatform(MPlatform* platform, ZolvinViewRuntimeDelegate* delegate);
    long Run();
    long RunWithPath(const char* path, const ZolvinViewParameters* parameters);
    long RunWithPath(const char* path, const ZolvinViewParameters* parameters, int orientation);
    long BeginRunLoop();

    void Suspend();
    void Resume();
    void Terminate();
    int GetSuspendCount() const { return fSuspendCount; }

    // A null event is ignored.
    void DispatchEvent(const MEvent* event);

    // One redraw: a runtime frame unless it is suspended.
    void DrawRect() override;
    // The scene drawn again as it stands, without running a frame.
    void RedrawPicture() override;
    void DrawView();

    // Called after every frame the view runs (hosts count frames with it).
    void SetAfterFrame(std::function<void()> f) { fAfterFrame = std::move(f); }

    Runtime* GetRuntime() const { return fRuntime; }
    MPlatform* GetPlatform() const { return fPlatform; }
    ZolvinViewRuntimeDelegate* GetRuntimeDelegate() const { return fRuntimeDelegate; }
    const std::string& GetResourcePath() const { return fResourcePath; }
    int GetLoadOrientation() const { return fLoadOrientation; }

    ZolvinRuntime* GetPluginContext() const { return fPluginContext; }
    void SetPluginContext(ZolvinRuntime* context) { fPluginContext = context; }
    ZolvinViewLaunchDelegate* GetLaunchDelegate() const { return fLaunchDelegate; }
    void SetLaunchDelegate(ZolvinViewLaunchDelegate* delegate) { fLaunchDelegate = delegate; }
    ZolvinViewDelegate* GetZolvinViewDelegate() const { return fViewDelegate; }
    void SetZolvinViewDelegate(ZolvinViewDelegate* delegate) { fViewDelegate = delegate; }
    bool GetObserveSuspendResume() const { return fObserveSuspendResume; }
    void SetObserveSuspendResume(bool observe) { fObserveSuspendResume = observe; }
    bool GetBeginRunLoopManually() const { return fBeginRunLoopManually; }
    void SetBeginRunLoopManually(bool manually) { fBeginRunLoopManually = manually; }

    // IPhoneHostView
    PlatformSurface* CreateViewSurface() override;
    PlatformTimer* CreateViewTimer(MCallback& callback) override;
    float GetContentScaleFactor() const override { return KitGLView::GetContentScaleFactor(); }
    void GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const override;
    void DismissKeyboard() override;
    void FocusNativeView(void* nativeView) override;
    void ClearNativeText(void* nativeView) override;
    void NativeViewWillGo(void* nativeView) override;
    KitGLView* GetOverlayView() override { return this; }
    // The game is suspended (the view's own count, so that the window's
    // focus coming back does not resume it) and the alert shows over it,
    // once any other alert has gone. Its "OK" goes to the application
    // delegate, which ends the application for an error's alert; otherwise
    // the game resumes. Further errors meanwhile show nothing more.
    void ShowRuntimeErrorAlert(const char* title, const char* message) override;
    // From the error until its alert's button is pressed.
    bool IsShowingRuntimeErrorAlert() const { return fRuntimeErrorAlert; }

    // The interface turned (interface numbering): the runtime's display
    // turns the content with it.
    void NotifyRuntimeAboutOrientationChange(int interfaceOrientation);
    // The view's bounds changed: the next redraw draws the whole scene.
    void SetBounds(float width, float height) override;

    std::shared_ptr<ZolvinSensorObserver> GetSensorObserver() override;
    // The desktop's style: dark when its settings prefer it.
    bool IsDarkMode() const override;

    // Sensors (as an observer of the shared sensors, through its proxy).
    // The gyroscope is polled before each frame, at most once per update
    // interval; the first poll after StartPolling only records the time.
    void DidOrientationChange() override;
    bool ConformsToGyroscopeObserver() const override { return true; }
    void StartPolling() override;
    void StopPolling() override;
    void PollAndDispatchMotionEvents();
    void LocationDidUpdate(const KitLocation& location) override;
    void LocationDidFail(int code, const char* message) override;
    void HeadingDidUpdate(double trueHeading, double magneticHeading) override;
    bool IsGyroscopePolling() const { return fGyroscopeEnabled; }

    AppleInputMFiDeviceListener* GetInputDeviceListener() const { return fMFiInputListener.get(); }

    // Input settings.
    double GetTapDelay() const override { return fTapDelay; }
    void SetTapDelay(double seconds) override { fTapDelay = seconds; }
    int GetInhibitCount() const { return fInhibitCount; }
    void SetInhibitCount(int count) { fInhibitCount = count; }
    bool IsMultipleTouchEnabled() const override { return fMultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) override { fMultipleTouchEnabled = enabled; }
    // With multitouch off, each native view and the game still take one
    // finger of their own at a time, as separate views do, and a native
    // view that follows several fingers (a map's pinch) takes them all.
    bool TakesAnotherTouchAt(float x, float y, const TouchSet& down) const override;

    // KitResponder
    void TouchesBegan(const TouchSet& touches) override;
    void TouchesMoved(const TouchSet& touches) override;
    void TouchesEnded(const TouchSet& touches) override;
    void TouchesCancelled(const TouchSet& touches) override;
    // A mouse event to the game, hit-tested as touches are; over a shown
    // native view (or while a press that began on one lasts) the view has
    // the mouse: the wheel goes to it and the game gets nothing.
    void MouseChanged(const KitMouse& mouse) override;
    // What a notch of the wheel scrolls, in points.
    static constexpr float kScrollPerNotch = 40.f;
    void PressesBegan(const PressSet& presses) override;
    void PressesEnded(const PressSet& presses) override;

    // The touch's position in pixels of the view.
    void LocationInView(const KitTouch& touch, float& x, float& y) const;
    // -1 (none) unless the device reports a force, or the touch is a stylus.
    static float GetTouchForce(const KitTouch& touch);

    void DispatchTouches(const TouchSet& touches);
    void DispatchTapEvent(const TapEvent& event);
    void DispatchKeyEvent(uint32_t keyCode, uint32_t modifierFlags, int phase);
    void DispatchTypeEvent(int pressType, int phase);

    // Whether a press's text becomes a character event: more than one
    // byte, or one printable byte.
    static bool IsCharacterText(const std::string& text);

private:
    // While a modal layer or the activity overlay shows, touches go to the
    // presenter (for the layer's buttons) and keys nowhere: true when the
    // input was taken so.
    bool InputTakenByOverlay(const TouchSet& touches, int phase);
    // A touch that begins on a shown native view goes to that view for its
    // whole gesture, never to the scene: true when the input was taken so.
    bool InputTakenByNativeView(const TouchSet& touches, int phase);

    // Text editing of the text field or box that has the keyboard: keys,
    // the input method's text and pre-edit text go to it, never to the
    // game. Every change (typing, deleting, cutting, pasting, clearing,
    // undo and redo) is proposed to the object; one it accepts is made at
    // once and reported 0.05 s later as an editing event of its own, with
    // the text as that change left it.
    void TextPress(const KitPress& press);
    void InsertText(const std::string& text) override;
    void SetMarkedText(const std::string& text) override;
    bool ProposeTextChange(size_t start, size_t end, const std::string& replacement,
                           KitTextEditor::EditKind kind = KitTextEditor::kEditOther);
    void EndTextEditing();
    void DispatchUserInput(IPhoneNativeTextObject* object, int phase);
    void PlaceTextInput();

    void InitCommon();
    void DeallocCommon();
    void AddApplicationObserver();
    void RemoveApplicationObserver();
    void WillBeginRunLoop(const ZolvinViewParameters* parameters);
    void PresentRuntimeErrorAlert(const std::string& title, const std::string& message);
    static int ZolvinViewListener(lua_State* L);

    ZolvinViewController* fController;
    std::string fResourcePath;
    std::map<const KitTouch*, std::pair<float, float>> fTouchesData;
    std::map<const KitTouch*, KitOverlay*> fNativeViewTouches;
    // The mouse's buttons went down on a native view: until they are all
    // up, the mouse is the view's.
    bool fMouseOnNativeView;
    IPhoneNativeTextObject* fActiveText;
    // Editing events waiting to be sent, by sequence number: the timer and
    // the object they go to.
    std::map<uint64_t, std::pair<uint64_t, IPhoneNativeTextObject*>> fPendingEdits;
    uint64_t fNextEdit;
    // The single tap waiting for the tap delay (0: none).
    uint64_t fPendingTap;
    float fStartTouchX;
    float fStartTouchY;
    double fTapDelay;
    int fInhibitCount;
    int fSuspendCount;
    bool fShouldInvalidate;
    bool fBeganRunLoop;
    int fLoadOrientation;
    std::unique_ptr<ZolvinViewParameters> fParams;
    bool fObserveSuspendResume;
    bool fBeginRunLoopManually;
    bool fMultipleTouchEnabled;
    ZolvinViewDelegate* fViewDelegate;
    MPlatform* fPlatform;
    Engine* fEngine;
    Runtime* fRuntime; // the engine's
    ZolvinViewRuntimeDelegate* fRuntimeDelegate;
    ZolvinRuntime* fPluginContext;
    ZolvinViewLaunchDelegate* fLaunchDelegate;
    std::function<void()> fAfterFrame;
    int fLastContentHeight;
    bool fRuntimeErrorAlert;
    bool fGyroscopeEnabled;
    uint64_t fGyroscopePreviousTimestampZolvin; // engine time (ms) of the last poll
    bool fHasGyroscopeSample;                   // "no sample yet" is its own state
    double fGyroscopePreviousTimestamp;
    std::unique_ptr<AppleInputMFiDeviceListener> fMFiInputListener;
    std::shared_ptr<AppleWeakProxy> fObserverProxy;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINVIEW_H
