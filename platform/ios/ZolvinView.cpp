/*
 * Hosts the engine inside a GL view. It builds the platform, engine and runtime, launches the
 * application and runs each frame, and turns touches, mouse, key presses, motion, location and
 * orientation reports into runtime events. RunWithPath prepares resources and parameters,
 * BeginRunLoop loads the application and starts the loop, and Terminate tears all of it down
 * again; DrawRect runs a frame only once the loop has begun and while the runtime is not
 * suspended. A focused native text object is edited through the view: key presses and typed or
 * marked text become proposed changes, which are applied at once and reported to the object as
 * events a short delay later. Touches go first to a presenting overlay, then to native views, and
 * only then to the game; fTouchesData and fNativeViewTouches keep per-finger state between phases,
 * keyed by the touch pointer.
 */
#include "platform/ios/ZolvinView.h"

#include "platform/ios/AppleGameInputDeviceManager.h"
#include "platform/ios/AppleInputMFiDeviceListener.h"
#include "platform/ios/AppleKeyServices.h"
#include "platform/ios/AppleWeakProxy.h"
#include "platform/ios/IPhoneDeviceServices.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/IPhoneViewSurface.h"
#include "platform/ios/InterfaceOrientation.h"
#include "platform/ios/IPhoneHostedPlatform.h"
#include "platform/ios/IPhoneNativeTextObject.h"
#include "platform/ios/IPhoneViewTimer.h"
#include "platform/ios/ZolvinViewController.h"
#include "platform/ios/ZolvinViewRuntimeDelegate.h"
#include "platform/ios/kit/KitAlertView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitApplicationDelegate.h"
#include "platform/ios/kit/KitBundle.h"
#include "RunLoop/KitClock.h"
#include "platform/ios/kit/KitDesktopSettings.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "platform/ios/kit/KitLocationManager.h"
#include "platform/ios/kit/KitMotionManager.h"
#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitInput.h"
#include "platform/ios/kit/KitMouse.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPress.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitRunLoop.h"
#include "platform/ios/kit/KitTouch.h"

#include "Core/AbsoluteTime.h"
#include "Core/DeviceOrientation.h"
#include "Display/Scene/Display.h"
#include "Engine/Engine.h"
#include "Display/Scene/DragEvent.h"
#include "Display/Scene/MouseEvent.h"
#include "Display/Scene/MultitouchEvent.h"
#include "Display/Scene/TapEvent.h"
#include "Display/Scene/TouchEvent.h"
#include "Events/CharacterEvent.h"
#include "Events/GyroscopeEvent.h"
#include "Events/HeadingEvent.h"
#include "Events/LocationEvent.h"
#include "Events/OrientationEvent.h"
#include "Events/ResizeEvent.h"
#include "Events/KeyEvent.h"
#include "Events/UserInputEvent.h"
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/MPlatformDevice.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

extern "C" {
#include "lua.h"
}

#include <GLES2/gl2.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace Kel {

namespace {

// Seconds between tries to show the runtime-error alert while another one
// shows.
const double kRuntimeErrorAlertRetry = 0.1;

} // anonymous namespace

// Members start inert. InitCommon then resets the per-run state and creates the proxy that
// GetSensorObserver hands out.
ZolvinView::ZolvinView(float width, float height, KitGLContext* context, ZolvinViewController* controller)
:   KitGLView(width, height, context),
    fController(controller),
    fMouseOnNativeView(false),
    fActiveText(nullptr),
    fNextEdit(1),
    fPendingTap(0),
    fStartTouchX(0.f),
    fStartTouchY(0.f),
    fTapDelay(0.0),
    fInhibitCount(0),
    fSuspendCount(0),
    fShouldInvalidate(false),
    fBeganRunLoop(false),
    fLoadOrientation(1),
    fObserveSuspendResume(true),
    fBeginRunLoopManually(false),
    fMultipleTouchEnabled(false),
    fViewDelegate(nullptr),
    fPlatform(nullptr),
    fEngine(nullptr),
    fRuntime(nullptr),
    fRuntimeDelegate(nullptr),
    fPluginContext(nullptr),
    fLaunchDelegate(nullptr),
    fLastContentHeight(-1),
    fRuntimeErrorAlert(false),
    fGyroscopeEnabled(false),
    fGyroscopePreviousTimestampZolvin(0),
    fHasGyroscopeSample(false),
    fGyroscopePreviousTimestamp(0.0)
{
    InitCommon();
}

// DeallocCommon runs Terminate, so the engine, runtime, platform and runtime delegate are freed
// here as well.
ZolvinView::~ZolvinView()
{
    DeallocCommon();
}

// Resets state that a run fills in. InitCommon runs only from the constructor, so the proxy made
// here is the only one the view ever has.
void ZolvinView::InitCommon()
{
    fResourcePath.clear();
    fTouchesData.clear();
    fTapDelay = 0.0;
    fInhibitCount = 0;
    fSuspendCount = 0;
    fShouldInvalidate = false;
    fParams.reset();
    fObserveSuspendResume = true;
    fLastContentHeight = -1;
    fLoadOrientation = 1;
    fObserverProxy = std::make_shared<AppleWeakProxy>(this);
}

// Terminate comes first, then any delayed blocks still queued for this view (waiting taps, edit
// events, alert retries) are cancelled, so none of them runs against a destroyed view.
void ZolvinView::DeallocCommon()
{
    Terminate();
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fParams.reset();
    fTouchesData.clear();
    fResourcePath.clear();
}

void ZolvinView::InitializeRuntime()
{
    InitializeRuntimeWithPlatform(nullptr, nullptr);
}

// Once a runtime exists, later calls change nothing, and a platform or delegate passed then is
// ignored. A null platform or delegate gets a default built around this view. Terminate deletes
// whichever one was used, so the view owns it in both cases.
void ZolvinView::InitializeRuntimeWithPlatform(MPlatform* platform, ZolvinViewRuntimeDelegate* delegate)
{
    if (fRuntime)
    {
        return;
    }
    fPlatform = platform ? platform : new IPhoneHostedPlatform(this, KitBundle::MainBundle().BundlePath().c_str());
    fEngine = new Engine(*fPlatform);
    // fRuntime points into the engine and is never deleted by itself; deleting fEngine in
    // Terminate ends it.
    fRuntime = &fEngine->GetRuntime();
    fRuntimeDelegate = delegate ? delegate : new ZolvinViewRuntimeDelegate(this);
    fRuntime->SetDelegate(fRuntimeDelegate);
    // The display draws into this view's drawable.
    fRuntime->GetDisplay().SetTargetSurface(fPlatform->CreateScreenSurface());
    fRuntime->SetProperty(0x1000, false);
    fRuntime->SetProperty(Runtime::kIsLuaParserAvailable, false);
}

long ZolvinView::Run()
{
    return RunWithPath(nullptr, nullptr);
}

// The "orientation" parameter, when present, picks the launch orientation through
// DeviceOrientation::TypeForString. Without parameters or without that key the launch uses 1.
long ZolvinView::RunWithPath(const char* path, const ZolvinViewParameters* parameters)
{
    int orientation = 1;
    if (parameters)
    {
        auto it = parameters->find("orientation");
        if (it != parameters->end())
        {
            orientation = DeviceOrientation::TypeForString(it->second.c_str());
        }
    }
    return RunWithPath(path, parameters, orientation);
}

// Builds the runtime if needed, then returns 1 without touching observers or parameters once main
// has started. Otherwise it records the resource path, texture limit, orientation and a copy of
// the parameters. It then either begins the loop now or, with fBeginRunLoopManually set, returns 0
// and leaves BeginRunLoop to the caller.
long ZolvinView::RunWithPath(const char* path, const ZolvinViewParameters* parameters, int orientation)
{
    InitializeRuntime();
    // The MFi listener is made once per runtime. Terminate resets it, so a new runtime gets a new
    // listener.
    if (!fMFiInputListener)
    {
        AppleGameInputDeviceManager* manager =
            dynamic_cast<AppleGameInputDeviceManager*>(&fPlatform->GetDevice().GetInputDeviceManager());
        fMFiInputListener.reset(new AppleInputMFiDeviceListener(fRuntime, manager));
    }
    if (fRuntime->IsProperty(Runtime::kIsMainStarted))
    {
        return 1;
    }
    AddApplicationObserver();
    // A null path becomes empty. That keeps the platform's resource directory unchanged and gives
    // HostStandIn a null path.
    fResourcePath = path ? path : "";
    if (!fResourcePath.empty())
    {
        fPlatform->SetResourceDirectory(String(fPlatform->GetAllocator(), fResourcePath.c_str()));
    }
    BindDrawable();
    // Image decoding and text rendering size their bitmaps by these.
    HostStandIn::SetResourcePath(fResourcePath.empty() ? nullptr : fResourcePath.c_str());
    // The texture limit is queried after BindDrawable. A result of 0 or less leaves HostStandIn's
    // limit unset.
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize > 0)
    {
        HostStandIn::SetMaxTextureSize((uint32_t)maxTextureSize);
    }
    fLoadOrientation = orientation;
    // The parameters are copied, so the caller's map may be gone by the time BeginRunLoop and
    // WillBeginRunLoop read them.
    fParams.reset(parameters ? new ZolvinViewParameters(*parameters) : nullptr);
    return fBeginRunLoopManually ? 0 : BeginRunLoop();
}

// Starts at most once per runtime: fBeganRunLoop blocks a second start and Terminate clears it.
// Returns 0 on success, 1 if already begun, or LoadApplication's nonzero result, in which case the
// listener is not started and the loop does not begin. The flag is set before loading, so a second
// call after a failed load also returns 1.
long ZolvinView::BeginRunLoop()
{
    if (fBeganRunLoop)
    {
        return 1;
    }
    fBeganRunLoop = true;

    Runtime::LoadParameters launch;
    launch.orientation = (uint32_t)fLoadOrientation;
    if (fParams)
    {
        // The content size is used only when both "contentWidth" and "contentHeight" exist and
        // both parse to at least 1. For example "320" and "480" give 320x480, while "0" or a
        // non-number (atoi gives 0) leaves the launch defaults.
        auto w = fParams->find("contentWidth");
        auto h = fParams->find("contentHeight");
        if (w != fParams->end() && h != fParams->end())
        {
            const int width = atoi(w->second.c_str());
            const int height = atoi(h->second.c_str());
            if (width >= 1 && height >= 1)
            {
                launch.contentWidth = width;
                launch.contentHeight = height;
            }
        }
    }
    BindDrawable();
    const int result = fRuntime->LoadApplication(launch);
    if (0 != result)
    {
        return result;
    }
    if (fMFiInputListener)
    {
        fMFiInputListener->Start();
    }
    WillBeginRunLoop(fParams.get());
    BindDrawable();
    fRuntime->BeginRunLoop();
    // The first frame ran inside BeginRunLoop: show it.
    Present();
    return 0;
}

// Each launch parameter becomes a string field of the table that PushLaunchArgs leaves on the
// stack, so {"orientation": "portrait"} sets the field orientation to "portrait". The single pop
// removes that pushed value whether or not it was a table. Last, ZolvinViewListener is registered
// with this view as its upvalue.
void ZolvinView::WillBeginRunLoop(const ZolvinViewParameters* parameters)
{
    lua_State* L = fRuntime->L();
    if (!L)
    {
        return;
    }
    if (parameters)
    {
        fRuntime->PushLaunchArgs(L, true);
        if (lua_istable(L, -1))
        {
            for (const auto& entry : *parameters)
            {
                lua_pushstring(L, entry.second.c_str());
                lua_setfield(L, -2, entry.first.c_str());
            }
        }
        lua_pop(L, 1);
    }
    Lua::AddZolvinViewListener(L, ZolvinViewListener, this);
}

// Lua C function whose first upvalue is the view. It returns no results when there is no view,
// when the delegate does not take events, or when the first argument is not a table. Otherwise the
// stack is cut down to that table, and the delegate's return value is the number of Lua results.
int ZolvinView::ZolvinViewListener(lua_State* L)
{
    ZolvinView* view = (ZolvinView*)lua_touserdata(L, lua_upvalueindex(1));
    if (!view || !lua_istable(L, 1) || !view->fViewDelegate || !view->fViewDelegate->RespondsToReceiveEvent())
    {
        return 0;
    }
    lua_settop(L, 1);
    return view->fViewDelegate->ReceiveEvent(*view, L);
}

// Removing first means a second call does not register the handlers twice. Resign-active suspends
// and become-active resumes, each only while fObserveSuspendResume is set, and both go through the
// counter in Suspend and Resume.
void ZolvinView::AddApplicationObserver()
{
    KitApplication& app = KitApplication::Shared();
    RemoveApplicationObserver();
    app.AddObserver(this, KitApplication::kWillResignActiveNotification, [this]() {
        if (fObserveSuspendResume)
        {
            Suspend();
        }
    });
    app.AddObserver(this, KitApplication::kDidBecomeActiveNotification, [this]() {
        if (fObserveSuspendResume)
        {
            Resume();
        }
    });
}

void ZolvinView::RemoveApplicationObserver()
{
    KitApplication::Shared().RemoveObserver(this);
}

// Calls nest: only the first of several suspends the runtime and tells the delegate, and each
// needs a matching Resume. For example, an app resign (count 0 to 1) followed by a runtime-error
// alert (1 to 2) keeps the runtime suspended until two Resumes bring the count back to 0.
void ZolvinView::Suspend()
{
    if (!fRuntime)
    {
        return;
    }
    if (0 == fSuspendCount++)
    {
        if (fViewDelegate)
        {
            fViewDelegate->WillSuspend(*this);
        }
        fRuntime->Suspend(true);
        if (fViewDelegate)
        {
            fViewDelegate->DidSuspend(*this);
        }
    }
}

// Extra calls at count 0 are ignored, so the count never goes below 0. Only the call that reaches
// 0 resumes the runtime, and it invalidates the display so the next frame redraws the whole
// picture.
void ZolvinView::Resume()
{
    if (!fRuntime || fSuspendCount <= 0)
    {
        return;
    }
    if (0 == --fSuspendCount)
    {
        if (fViewDelegate)
        {
            fViewDelegate->WillResume(*this);
        }
        fRuntime->Resume(true);
        fRuntime->GetDisplay().Invalidate();
        if (fViewDelegate)
        {
            fViewDelegate->DidResume(*this);
        }
    }
}

// Makes the view's GL context current while the engine is torn down, then restores whatever
// context the caller had current.
void ZolvinView::Terminate()
{
    KitGLContext* previous = KitGLContext::Current();
    if (GetContext() && previous != GetContext())
    {
        GetContext()->MakeCurrent();
    }
    RemoveApplicationObserver();
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    // Clearing fBeganRunLoop lets a later RunWithPath start the loop again on a new runtime.
    fBeganRunLoop = false;
    // The listener goes first: a menu release it still has queued must not
    // reach the runtime deleted below.
    if (fMFiInputListener)
    {
        fMFiInputListener->Stop();
        fMFiInputListener.reset();
    }
    // Gyroscope polling stops as well; StartPolling must be called again after a new run.
    fGyroscopeEnabled = false;
    // The engine was built on *fPlatform, so the engine and its runtime go first, then the runtime
    // delegate, then the platform.
    delete fEngine;
    fEngine = nullptr;
    fRuntime = nullptr;
    delete fRuntimeDelegate;
    fRuntimeDelegate = nullptr;
    delete fPlatform;
    fPlatform = nullptr;
    // The sensor proxy is invalidated and dropped. Only InitCommon creates one, so after Terminate
    // GetSensorObserver returns null.
    if (fObserverProxy)
    {
        fObserverProxy->Invalidate();
        fObserverProxy.reset();
    }
    if (previous && previous != GetContext())
    {
        previous->MakeCurrent();
    }
}

// Null events, and any event after Terminate (when there is no runtime), are dropped, so the
// handlers below call this without checks.
void ZolvinView::DispatchEvent(const MEvent* event)
{
    if (event && fRuntime)
    {
        fRuntime->DispatchEvent(*event);
    }
}

// A frame runs only after BeginRunLoop and while the runtime's suspend state is 0 or less. The
// invalidation that SetBounds requests is applied after the frame, so the next frame redraws
// everything.
void ZolvinView::DrawRect()
{
    if (fRuntime && fBeganRunLoop && fRuntime->GetSuspendState() <= 0)
    {
        DrawView();
    }
    if (fShouldInvalidate && fRuntime)
    {
        fRuntime->GetDisplay().Invalidate();
        fShouldInvalidate = false;
    }
}

// Renders at once without running a frame, and only after the application has loaded.
void ZolvinView::RedrawPicture()
{
    if (fRuntime && fBeganRunLoop && fRuntime->IsProperty(Runtime::kIsApplicationLoaded))
    {
        fRuntime->GetDisplay().RenderNow();
    }
}

// Motion and MFi input are polled first, so events from this poll are dispatched before this frame
// runs. fAfterFrame is called after every frame that ran.
void ZolvinView::DrawView()
{
    PollAndDispatchMotionEvents();
    if (fMFiInputListener)
    {
        fMFiInputListener->Poll();
    }
    if (fRuntime)
    {
        (*fRuntime)();
        if (fAfterFrame)
        {
            fAfterFrame();
        }
    }
}

// What the platform asks of the view ----------------------------------------

PlatformSurface* ZolvinView::CreateViewSurface()
{
    return new IPhoneViewSurface(this);
}

PlatformTimer* ZolvinView::CreateViewTimer(MCallback& callback)
{
    return new IPhoneViewTimer(callback, fController);
}

void ZolvinView::GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const
{
    // A window has no notch and no home indicator.
    top = left = bottom = right = 0.f;
}

void ZolvinView::DismissKeyboard()
{
    EndTextEditing();
}

// Focusing the object that is already active only moves the text-input rectangle. Focusing a
// different one ends editing on the old one first, so the old one gets kEnded before the new one
// gets kBegan.
void ZolvinView::FocusNativeView(void* nativeView)
{
    // Only native text objects can take focus; other native objects, and text objects without a
    // view, are ignored.
    IPhoneNativeTextObject* text =
        dynamic_cast<IPhoneNativeTextObject*>(static_cast<IPhoneNativeDisplayObject*>(nativeView));
    if (!text || !text->GetView())
    {
        return;
    }
    if (text == fActiveText)
    {
        PlaceTextInput(); // its caret may have moved
        return;
    }
    EndTextEditing();
    fActiveText = text;
    text->Editor().SetFocused(true);
    text->ContentChanged();
    PlaceTextInput();
    DispatchUserInput(text, UserInputEvent::kBegan);
}

// Focuses the object, then empties it with one proposed change. For "hello" the listeners get
// kBegan and then an edit event with start 1 and 5 deleted.
void ZolvinView::ClearNativeText(void* nativeView)
{
    IPhoneNativeTextObject* text =
        dynamic_cast<IPhoneNativeTextObject*>(static_cast<IPhoneNativeDisplayObject*>(nativeView));
    if (!text || !text->GetView())
    {
        return;
    }
    FocusNativeView(nativeView);
    // The game's "began" listener may have moved the keyboard on, or
    // emptied the field itself.
    if (text == fActiveText && text->Editor().Length() > 0)
    {
        ProposeTextChange(0, text->Editor().Length(), "");
    }
}

// Forgets the object before it goes. It stops being the active text, with no kEnded event, and its
// queued edit events are cancelled, because their closures hold its raw pointer.
void ZolvinView::NativeViewWillGo(void* nativeView)
{
    IPhoneNativeDisplayObject* object = static_cast<IPhoneNativeDisplayObject*>(nativeView);
    if (fActiveText && static_cast<IPhoneNativeDisplayObject*>(fActiveText) == object)
    {
        fActiveText = nullptr;
    }
    for (auto it = fPendingEdits.begin(); it != fPendingEdits.end();)
    {
        if (static_cast<IPhoneNativeDisplayObject*>(it->second.second) == object)
        {
            KitRunLoop::Main().Cancel(it->second.first);
            it = fPendingEdits.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// fActiveText is cleared before kEnded goes out, so a listener that focuses another field, or
// calls this again, starts with no active text. The composition (marked) text is dropped as well.
void ZolvinView::EndTextEditing()
{
    IPhoneNativeTextObject* text = fActiveText;
    if (!text)
    {
        return;
    }
    fActiveText = nullptr;
    text->Editor().SetFocused(false);
    text->Editor().SetMarkedText("");
    text->ContentChanged();
    DispatchUserInput(text, UserInputEvent::kEnded);
}

void ZolvinView::DispatchUserInput(IPhoneNativeTextObject* object, int phase)
{
    UserInputEvent event(phase);
    object->DispatchEventWithTarget(event);
}

// The caret rectangle is moved from overlay coordinates to view coordinates by adding the
// overlay's origin. For example, a caret at (12, 4) in an overlay at (100, 200) starts text input
// at (112, 204).
void ZolvinView::PlaceTextInput()
{
    KitOverlay* view = fActiveText ? fActiveText->GetView() : nullptr;
    if (!view)
    {
        return;
    }
    float x, y, w, h;
    fActiveText->Editor().CaretRect(view->Width(), view->Height(), x, y, w, h);
    KitInput::StartTextInput(view->X() + x, view->Y() + y, w, h);
}

// Returns false and changes nothing when no text is active, when it is not editable, or when the
// object rejects the replacement. Otherwise the edit is applied at once and its event is queued
// 0.05 s later. The queued event is kept in fPendingEdits under an increasing sequence number so
// NativeViewWillGo can cancel it.
bool ZolvinView::ProposeTextChange(size_t start, size_t end, const std::string& replacement,
                                   KitTextEditor::EditKind kind)
{
    IPhoneNativeTextObject* text = fActiveText;
    if (!text || !text->IsEditable() || text->ShouldRejectChange(replacement))
    {
        return false;
    }
    KitTextEditor& editor = text->Editor();
    const std::string oldText = editor.Text();
    // Offsets as the editor will apply them (clamped, never inside a pair).
    size_t from = start, to = end;
    editor.ClampRange(from, to);
    editor.Replace(from, to, replacement, kind);
    // The event describes this change alone: the text as this change left
    // it, not as it stands when the event goes out (more keys may have come
    // in the meantime).
    const std::string newText = editor.Text();
    text->ContentChanged();
    PlaceTextInput();
    const uint64_t sequence = fNextEdit++;
    // Positions in the event are 1-based. Replacing the range [2, 5) of "abcdef" with "X" reports
    // start 3, 3 deleted, old "abcdef" and new "abXf".
    const int startPosition = (int)from + 1;
    const int numDeleted = (int)(to - from);
    // The closure copies the strings and keeps the raw object pointer. It removes its own entry
    // before dispatching, so fPendingEdits holds only edits whose event has not yet gone out.
    const uint64_t timer = KitRunLoop::Main().PerformAfterDelay(
        this, 0.05, [this, sequence, text, startPosition, numDeleted, replacement, oldText, newText]() {
            fPendingEdits.erase(sequence);
            UserInputEvent event(startPosition, numDeleted, replacement.c_str(), oldText.c_str(), newText.c_str());
            text->DispatchEventWithTarget(event);
        });
    fPendingEdits[sequence] = std::make_pair(timer, text);
    return true;
}

// Typed text first commits any composition, then replaces the selection. If the change is refused,
// the object is still refreshed so that the cleared marked text shows.
void ZolvinView::InsertText(const std::string& text)
{
    if (!fActiveText || IsInputSwallowed())
    {
        return;
    }
    fActiveText->Editor().SetMarkedText("");
    size_t start, end;
    fActiveText->Editor().GetSelection(start, end);
    if (!ProposeTextChange(start, end, text, KitTextEditor::kEditTyping))
    {
        fActiveText->ContentChanged();
    }
}

// Composition text goes to the editor only. No change is proposed and no edit event goes out until
// InsertText commits it.
void ZolvinView::SetMarkedText(const std::string& text)
{
    if (!fActiveText || IsInputSwallowed() || !fActiveText->IsEditable())
    {
        return;
    }
    fActiveText->Editor().SetMarkedText(text);
    fActiveText->ContentChanged();
    PlaceTextInput();
}

// Called only while a text object is active; PressesBegan checks fActiveText before calling it.
// Keys are handled in this order: movement, deletion, Ctrl or Cmd shortcuts, Return and Escape,
// then printable characters. Each branch returns, so one press does at most one of these things.
void ZolvinView::TextPress(const KitPress& press)
{
    IPhoneNativeTextObject* text = fActiveText;
    KitTextEditor& editor = text->Editor();
    enum : uint32_t
    {
        kA = 4, kC = 6, kV = 25, kX = 27, kY = 28, kZ = 29, kReturn = 40, kEscape = 41, kBackspace = 42, kHome = 74,
        kPageUp = 75, kDeleteForward = 76, kEnd = 77, kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
        kKeypadEnter = 88,
    };
    // Control and Command act alike for every shortcut below.
    const bool command = 0 != (press.modifierFlags & (KitPress::kControl | KitPress::kCommand));
    // Shift itself, not caps lock, extends the selection.
    const bool shift = 0 != (press.modifierFlags & KitPress::kShift);
    size_t start, end;
    editor.GetSelection(start, end);
    // The movement keys; with Ctrl, Left and Right go by words, Home and
    // End to the text's ends.
    KitTextEditor::Movement movement;
    // With Ctrl or Cmd held, Up, Down, Page Up and Page Down do not move the caret. They fall
    // through to the shortcut switch, which ignores them.
    bool moves = true;
    switch (press.keyCode)
    {
        case kLeft: movement = command ? KitTextEditor::kMoveWordLeft : KitTextEditor::kMoveLeft; break;
        case kRight: movement = command ? KitTextEditor::kMoveWordRight : KitTextEditor::kMoveRight; break;
        case kUp: movement = KitTextEditor::kMoveUp; moves = !command; break;
        case kDown: movement = KitTextEditor::kMoveDown; moves = !command; break;
        case kPageUp: movement = KitTextEditor::kMovePageUp; moves = !command; break;
        case kPageDown: movement = KitTextEditor::kMovePageDown; moves = !command; break;
        case kHome: movement = command ? KitTextEditor::kMoveTextStart : KitTextEditor::kMoveLineStart; break;
        case kEnd: movement = command ? KitTextEditor::kMoveTextEnd : KitTextEditor::kMoveLineEnd; break;
        default: moves = false; movement = KitTextEditor::kMoveLeft; break;
    }
    if (moves)
    {
        text->MoveSelection(movement, shift);
        PlaceTextInput();
        return;
    }
    // start and end are overwritten with the range to delete. An empty range, for example when
    // nothing lies on that side of the caret, proposes nothing.
    if (kBackspace == press.keyCode || kDeleteForward == press.keyCode)
    {
        // The selection, or what is before or after the caret: a
        // character, with Ctrl a word.
        const bool back = kBackspace == press.keyCode;
        if (back)
        {
            editor.RangeBeforeCaret(start, end, command);
        }
        else
        {
            editor.RangeAfterCaret(start, end, command);
        }
        if (start < end)
        {
            ProposeTextChange(start, end, "",
                              back ? KitTextEditor::kEditDeleteBackward : KitTextEditor::kEditDeleteForward);
        }
        return;
    }
    // Select All changes only the selection, so no edit event is sent.
    if (command)
    {
        switch (press.keyCode)
        {
            case kA:
                editor.SetSelection(0, editor.Length());
                text->ContentChanged();
                return;
            case kC:
            case kX:
                // Nothing leaves a secure field.
                if (editor.IsSecure() || start == end)
                {
                    return;
                }
                // Cut copies first and then removes the selection as an ordinary proposed change.
                // If the object refuses that change, the clipboard has already been set.
                KitInput::SetClipboardText(editor.SelectedText());
                if (kX == press.keyCode)
                {
                    ProposeTextChange(start, end, "");
                }
                return;
            case kV:
            {
                std::string pasted;
                // A failed read or an empty clipboard pastes nothing.
                if (KitInput::GetClipboardText(pasted) && !pasted.empty())
                {
                    ProposeTextChange(start, end, pasted);
                }
                return;
            }
            case kZ:
            case kY:
            {
                // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, as changes
                // of their own that the object may refuse.
                const bool redo = kY == press.keyCode || shift;
                std::string replacement;
                // UndoChange and RedoChange fill in start, end and the replacement. The result
                // then goes through ProposeTextChange like any other edit.
                if (redo ? editor.RedoChange(start, end, replacement) : editor.UndoChange(start, end, replacement))
                {
                    ProposeTextChange(start, end, replacement,
                                      redo ? KitTextEditor::kEditRedo : KitTextEditor::kEditUndo);
                }
                return;
            }
            default:
                return;
        }
    }
    // In a multiline field, Return and keypad Enter insert a newline. In a single-line field they
    // send kSubmitted and leave the text unchanged. Escape is swallowed.
    switch (press.keyCode)
    {
        case kReturn:
        case kKeypadEnter:
            if (editor.IsMultiline())
            {
                ProposeTextChange(start, end, "\n", KitTextEditor::kEditTyping);
            }
            else
            {
                DispatchUserInput(text, UserInputEvent::kSubmitted);
            }
            return;
        case kEscape:
            return;
        default:
            break;
    }
    // A string whose first byte is DEL is dropped even when it is longer than one byte, which
    // IsCharacterText alone would let through.
    if (IsCharacterText(press.characters) && '\x7f' != press.characters[0])
    {
        ProposeTextChange(start, end, press.characters, KitTextEditor::kEditTyping);
    }
}

// Only one runtime-error alert is shown at a time; the flag stays set until its button is pressed.
// The Suspend here is paired with the Resume in the button handler, unless the app delegate
// handles the click.
void ZolvinView::ShowRuntimeErrorAlert(const char* title, const char* message)
{
    if (fRuntimeErrorAlert)
    {
        return; // the first error's alert ends the game; this one was logged
    }
    fRuntimeErrorAlert = true;
    Suspend();
    PresentRuntimeErrorAlert(title ? title : "", message ? message : "");
}

// While another presentation is up, this retries every kRuntimeErrorAlertRetry (0.1 s) until the
// presenter is free. Title and message are copied into each retry.
void ZolvinView::PresentRuntimeErrorAlert(const std::string& title, const std::string& message)
{
    KitPresenter& presenter = KitPresenter::Shared();
    if (presenter.IsPresenting())
    {
        // Another alert (the game's own) is up: this one follows it.
        KitRunLoop::Main().PerformAfterDelay(this, kRuntimeErrorAlertRetry, [this, title, message]() {
            PresentRuntimeErrorAlert(title, message);
        });
        return;
    }
    std::unique_ptr<KitAlertView> alert(new KitAlertView(title.c_str(), message.c_str(), { "OK" }));
    // Clears the flag so a later error can show an alert again. If the app delegate returns true
    // from AlertViewClickedButtonAtIndex, the runtime stays suspended.
    alert->SetButtonHandler([this, title, message](int index) {
        fRuntimeErrorAlert = false;
        // The picture without the alert, as it stands while the game ends.
        Display();
        KitApplicationDelegate* delegate = KitApplication::Shared().GetDelegate();
        if (!delegate || !delegate->AlertViewClickedButtonAtIndex(title, message, index))
        {
            Resume();
        }
    });
    presenter.Present(*this, std::move(alert));
}

void ZolvinView::SetBounds(float width, float height)
{
    KitGLView::SetBounds(width, height);
    // The display is invalidated at the end of the next DrawRect, not here.
    fShouldInvalidate = true;
}

void ZolvinView::NotifyRuntimeAboutOrientationChange(int interfaceOrientation)
{
    if (fRuntime)
    {
        // The interface orientation is converted to a device orientation before it reaches the
        // runtime.
        fRuntime->WindowDidRotate((uint32_t)InterfaceOrientationToDeviceOrientation(interfaceOrientation));
    }
}

// Sensors --------------------------------------------------------------------

std::shared_ptr<ZolvinSensorObserver> ZolvinView::GetSensorObserver()
{
    // Returns the proxy, not the view; after Terminate this is null.
    return fObserverProxy;
}

bool ZolvinView::IsDarkMode() const
{
    return KitDesktopSettings::PrefersDarkStyle();
}

// Repeated calls keep the first start time. That baseline makes the first poll wait one update
// interval, and with fHasGyroscopeSample false the first sample only serves as a reference and
// sends no event.
void ZolvinView::StartPolling()
{
    if (fGyroscopeEnabled)
    {
        return;
    }
    fGyroscopeEnabled = true;
    fGyroscopePreviousTimestampZolvin = Kel_AbsoluteToMilliseconds(KitClock::NowAbsolute());
    fHasGyroscopeSample = false;
}

void ZolvinView::StopPolling()
{
    fGyroscopeEnabled = false;
}

// Called every frame from DrawView, but the gyroscope is read only once at least the update
// interval has passed, counted in whole milliseconds. For example, 0.02 s gives 20 ms, so at
// frames about 16.7 ms apart a sample is read every second frame.
void ZolvinView::PollAndDispatchMotionEvents()
{
    if (!fGyroscopeEnabled)
    {
        return;
    }
    KitMotionManager& motion = KitMotionManager::Shared();
    const uint64_t interval = (uint64_t)(motion.GetGyroUpdateInterval() * 1000.0);
    const uint64_t now = Kel_AbsoluteToMilliseconds(KitClock::NowAbsolute());
    if (now - fGyroscopePreviousTimestampZolvin < interval)
    {
        return;
    }
    fGyroscopePreviousTimestampZolvin = now;
    const KitMotionManager::GyroData data = motion.ReadGyroData();
    if (fHasGyroscopeSample)
    {
        // Each event carries the gap between this sample and the previous one, in the samples' own
        // timestamp units; samples at 10.00 and 10.02 give 0.02.
        GyroscopeEvent event(nullptr, data.x, data.y, data.z, data.timestamp - fGyroscopePreviousTimestamp);
        DispatchEvent(&event);
    }
    fHasGyroscopeSample = true;
    fGyroscopePreviousTimestamp = data.timestamp;
}

void ZolvinView::LocationDidUpdate(const KitLocation& l)
{
    LocationEvent event(l.latitude, l.longitude, l.altitude, l.horizontalAccuracy, l.speed, l.course, l.timestamp);
    DispatchEvent(&event);
}

// Any other nonzero code is passed on as an error event with its message. For code 1 the location
// and heading notifications are ended before that event goes out.
void ZolvinView::LocationDidFail(int code, const char* message)
{
    if (0 == code)
    {
        return; // no position yet
    }
    if (1 == code && fPlatform)
    {
        // Access denied: location and heading events stop.
        const MPlatformDevice& device = fPlatform->GetDevice();
        device.EndNotifications(MPlatformDevice::kLocationEvent);
        device.EndNotifications(MPlatformDevice::kHeadingEvent);
    }
    LocationEvent event(message ? message : "", code);
    DispatchEvent(&event);
}

void ZolvinView::HeadingDidUpdate(double trueHeading, double magneticHeading)
{
    HeadingEvent event(trueHeading, magneticHeading);
    DispatchEvent(&event);
}

// ExchangeOrientation stores the new device orientation and returns the one it replaced. An
// OrientationEvent goes out only when the previous orientation was known and differs from the new
// one.
void ZolvinView::DidOrientationChange()
{
    const int deviceOrientation = KitDevice::Shared().GetOrientation();
    if (KitDevice::kUnknown == deviceOrientation || !fRuntime || !fPlatform)
    {
        return;
    }
    IPhoneDeviceServices* services = dynamic_cast<IPhoneDeviceServices*>(&fPlatform->GetDevice());
    if (!services)
    {
        return;
    }
    const int current = IPhoneDeviceServices::OrientationForDeviceOrientation(deviceOrientation);
    const int previous = services->ExchangeOrientation(deviceOrientation);
    if (DeviceOrientation::kUnknown != previous && previous != current)
    {
        OrientationEvent event((uint8_t)current, (uint8_t)previous);
        DispatchEvent(&event);
    }
    // A ResizeEvent follows when the content height changed since the last orientation report.
    // fLastContentHeight starts at -1, so the first report only records the height; reports of 480
    // and then 320 send one ResizeEvent.
    const int contentHeight = fRuntime->GetDisplay().GetContentHeight();
    if (fLastContentHeight >= 0 && fLastContentHeight != contentHeight)
    {
        ResizeEvent resize;
        DispatchEvent(&resize);
    }
    fLastContentHeight = contentHeight;
}

// Input ----------------------------------------------------------------------

void ZolvinView::LocationInView(const KitTouch& touch, float& x, float& y) const
{
    x = touch.x * GetContentScaleFactor();
    y = touch.y * GetContentScaleFactor();
}

// -1 means no force. A zero force from a finger counts as unknown, while a stylus reports its
// force even when it is 0.
float ZolvinView::GetTouchForce(const KitTouch& touch)
{
    return (0.f != touch.force || KitTouch::kStylus == touch.type) ? touch.force : -1.f;
}

// Touches that are inhibited, empty, or taken by an overlay or a native view never reach the game.
// Only the first touch sets the start point that single-touch moves and drags measure from.
void ZolvinView::TouchesBegan(const TouchSet& touches)
{
    if (fInhibitCount > 0 || touches.empty() || InputTakenByOverlay(touches, KitTouch::kBegan)
        || InputTakenByNativeView(touches, KitTouch::kBegan))
    {
        return;
    }
    const KitTouch& touch = *touches.front();
    LocationInView(touch, fStartTouchX, fStartTouchY);
    if (IsMultipleTouchEnabled())
    {
        DispatchTouches(touches);
    }
    else
    {
        TouchEvent event(TouchEvent::kBegan, fStartTouchX, fStartTouchY, fStartTouchX, fStartTouchY,
                         GetTouchForce(touch));
        // The touch's address serves as its id across phases, the same key that fTouchesData uses.
        event.SetId((void*)&touch);
        DispatchEvent(&event);
    }
    if (fTapDelay > 0.0 && touch.tapCount >= 2)
    {
        // Drops the single tap still waiting, so a double tap reports only
        // the event with two taps; the view's other pending work (editing
        // events) stays.
        if (fPendingTap)
        {
            KitRunLoop::Main().Cancel(fPendingTap);
            fPendingTap = 0;
        }
    }
}

// Every move that reaches the game also sends a DragEvent from the start point to the first
// touch's current point.
void ZolvinView::TouchesMoved(const TouchSet& touches)
{
    if (fInhibitCount > 0 || touches.empty() || InputTakenByOverlay(touches, KitTouch::kMoved)
        || InputTakenByNativeView(touches, KitTouch::kMoved))
    {
        return;
    }
    const KitTouch& touch = *touches.front();
    float x, y;
    LocationInView(touch, x, y);
    float xStart = fStartTouchX, yStart = fStartTouchY;
    if (IsMultipleTouchEnabled())
    {
        // The drag of a finger runs from where that finger began, not from
        // where the last finger landed.
        auto entry = fTouchesData.find(&touch);
        if (entry != fTouchesData.end())
        {
            xStart = entry->second.first;
            yStart = entry->second.second;
        }
        DispatchTouches(touches);
    }
    else
    {
        TouchEvent event(TouchEvent::kMoved, x, y, fStartTouchX, fStartTouchY, GetTouchForce(touch));
        event.SetId((void*)&touch);
        DispatchEvent(&event);
    }
    DragEvent drag(xStart, yStart, x, y);
    DispatchEvent(&drag);
}

// When fTapDelay is set, a tap waits that long, so a following double tap can cancel it in
// TouchesBegan. fPendingTap tracks only the latest waiting tap.
void ZolvinView::TouchesEnded(const TouchSet& touches)
{
    if (fInhibitCount > 0 || touches.empty() || InputTakenByOverlay(touches, KitTouch::kEnded)
        || InputTakenByNativeView(touches, KitTouch::kEnded))
    {
        return;
    }
    const KitTouch& touch = *touches.front();
    float x, y;
    LocationInView(touch, x, y);
    if (IsMultipleTouchEnabled())
    {
        DispatchTouches(touches);
    }
    else
    {
        TouchEvent event(TouchEvent::kEnded, x, y, fStartTouchX, fStartTouchY, GetTouchForce(touch));
        event.SetId((void*)&touch);
        DispatchEvent(&event);
    }
    if (touch.tapCount > 0)
    {
        if (fTapDelay > 0.0)
        {
            // Only a tap that waits is kept on the heap.
            auto tap = std::make_shared<TapEvent>(touch.tapCount, x, y);
            fPendingTap = KitRunLoop::Main().PerformAfterDelay(this, fTapDelay, [this, tap]() {
                fPendingTap = 0;
                DispatchTapEvent(*tap);
            });
        }
        else
        {
            const TapEvent tap(touch.tapCount, x, y);
            DispatchTapEvent(tap);
        }
    }
}

// Cancelled touches send no tap and no drag.
void ZolvinView::TouchesCancelled(const TouchSet& touches)
{
    if (fInhibitCount > 0 || touches.empty() || InputTakenByOverlay(touches, KitTouch::kCancelled)
        || InputTakenByNativeView(touches, KitTouch::kCancelled))
    {
        return;
    }
    if (IsMultipleTouchEnabled())
    {
        DispatchTouches(touches);
        return;
    }
    const KitTouch& touch = *touches.front();
    float x, y;
    LocationInView(touch, x, y);
    TouchEvent event(TouchEvent::kCancelled, x, y, fStartTouchX, fStartTouchY, GetTouchForce(touch));
    event.SetId((void*)&touch);
    DispatchEvent(&event);
}

// All touches share the first touch's phase, and an out-of-range phase counts as began. Began
// records each finger's start point; later phases report it, and ended or cancelled then forget
// it. A finger with no record starts where it is now. For example, a finger that began at (50, 60)
// and moved to (70, 60) reports start (50, 60).
void ZolvinView::DispatchTouches(const TouchSet& touches)
{
    if (touches.empty())
    {
        return;
    }
    int phase = touches.front()->phase;
    if (phase < KitTouch::kBegan || phase > KitTouch::kCancelled)
    {
        phase = KitTouch::kBegan;
    }
    const bool record = KitTouch::kBegan == phase;
    std::vector<TouchEvent> records;
    records.reserve(touches.size());
    for (KitTouch* touch : touches)
    {
        float x, y;
        LocationInView(*touch, x, y);
        auto entry = fTouchesData.find(touch);
        if (record)
        {
            fTouchesData[touch] = std::make_pair(x, y);
            entry = fTouchesData.find(touch);
        }
        const float xStart = entry != fTouchesData.end() ? entry->second.first : x;
        const float yStart = entry != fTouchesData.end() ? entry->second.second : y;
        records.emplace_back((uint16_t)phase, x, y, xStart, yStart, GetTouchForce(*touch));
        records.back().SetId(touch);
        if (KitTouch::kEnded == phase || KitTouch::kCancelled == phase)
        {
            fTouchesData.erase(touch);
        }
    }
    MultitouchEvent event(records.data(), (int)records.size());
    DispatchEvent(&event);
}

void ZolvinView::DispatchTapEvent(const TapEvent& event)
{
    DispatchEvent(&event);
}

// Any string longer than one byte counts, for example a multibyte character. A single control byte
// such as a tab does not.
bool ZolvinView::IsCharacterText(const std::string& text)
{
    // One byte judged in the "C" locale.
    return text.size() > 1 || (1 == text.size() && (unsigned char)text[0] >= 0x20 && (unsigned char)text[0] < 0x7f);
}

// A wheel over a native view scrolls it vertically and goes no further. Otherwise the first button
// pressed decides, for the whole press, whether a native view or the game gets the mouse; with no
// button down, hovering over a native view keeps the mouse from the game.
void ZolvinView::MouseChanged(const KitMouse& mouse)
{
    if (IsInputSwallowed())
    {
        return;
    }
    KitOverlay* view = TouchableOverlayAt(mouse.x, mouse.y);
    if (KitMouse::kWheel == mouse.kind && view)
    {
        if (0.f != mouse.notchesY)
        {
            view->HandleWheel(mouse.x, mouse.y, mouse.notchesY);
        }
        return;
    }
    if (KitMouse::kDown == mouse.kind && mouse.buttons == mouse.button)
    {
        fMouseOnNativeView = nullptr != view; // the first button down decides
    }
    // pressed also covers the release, so the up that ends a press on a native view stays with
    // that view.
    const bool pressed = 0 != mouse.buttons || KitMouse::kUp == mouse.kind;
    const bool viewHasIt = KitMouse::kWheel != mouse.kind && (pressed ? fMouseOnNativeView : nullptr != view);
    // Cleared once no button is down, after viewHasIt has used it, so the next press decides
    // again.
    if (0 == mouse.buttons)
    {
        fMouseOnNativeView = false;
    }
    if (viewHasIt || fInhibitCount > 0)
    {
        return;
    }
    int type = MouseEvent::kMove;
    switch (mouse.kind)
    {
        case KitMouse::kDown: type = MouseEvent::kDown; break;
        case KitMouse::kUp: type = MouseEvent::kUp; break;
        case KitMouse::kWheel: type = MouseEvent::kScroll; break;
        default: type = 0 != mouse.buttons ? MouseEvent::kDrag : MouseEvent::kMove; break;
    }
    // Scrolling is in pixels of the view, kScrollPerNotch points a notch;
    // scrollY grows as the wheel turns towards the user (the way the page
    // would move down), scrollX to the right.
    const float scale = GetContentScaleFactor();
    // For example, notchesY of -1 at scale 2 gives a scrollY of 2 * kScrollPerNotch.
    const uint32_t flags = mouse.modifierFlags;
    MouseEvent event(type, mouse.clickCount, 0 != (mouse.buttons & KitMouse::kLeft),
                     0 != (mouse.buttons & KitMouse::kRight), 0 != (mouse.buttons & KitMouse::kMiddle),
                     mouse.x * scale, mouse.y * scale, mouse.notchesX * kScrollPerNotch * scale,
                     0.f - mouse.notchesY * kScrollPerNotch * scale, 0 != (flags & KitPress::kShift),
                     0 != (flags & KitPress::kAlternate), 0 != (flags & KitPress::kControl),
                     0 != (flags & KitPress::kCommand));
    DispatchEvent(&event);
}

// While input is swallowed, every touch goes to the presenter instead of the game. Moves are taken
// too but not forwarded; otherwise nothing is taken. Only the first touch of the set is passed on.
bool ZolvinView::InputTakenByOverlay(const TouchSet& touches, int phase)
{
    if (!IsInputSwallowed())
    {
        return false;
    }
    KitPresenter& presenter = KitPresenter::Shared();
    const KitTouch& touch = *touches.front();
    switch (phase)
    {
        case KitTouch::kBegan: presenter.TouchBegan(touch.x, touch.y); break;
        case KitTouch::kEnded: presenter.TouchEnded(touch.x, touch.y); break;
        case KitTouch::kCancelled: presenter.TouchCancelled(); break;
        default: break;
    }
    return true;
}

// Decides whether another finger may come down at (x, y). With multiple touch off, it is refused
// when the target already owns a finger, where the game counts as the null target, and allowed
// when the native view there takes multiple touches. So while the game has a finger down, a second
// finger over the game is refused.
bool ZolvinView::TakesAnotherTouchAt(float x, float y, const TouchSet& down) const
{
    if (IsMultipleTouchEnabled())
    {
        return true;
    }
    if (IsInputSwallowed())
    {
        return false;
    }
    // The native view the finger lands on, or the game (null).
    const KitOverlay* view = TouchableOverlayAt(x, y);
    if (view && view->IsMultipleTouchEnabled())
    {
        return true;
    }
    for (const KitTouch* touch : down)
    {
        auto entry = fNativeViewTouches.find(touch);
        const KitOverlay* owner = entry == fNativeViewTouches.end() ? nullptr : entry->second;
        if (owner == view)
        {
            return false; // that one already has its finger
        }
    }
    return true;
}

// Began claims the finger for the native view under it. Later phases go to the same view wherever
// the finger now is, and ended or cancelled release the claim.
bool ZolvinView::InputTakenByNativeView(const TouchSet& touches, int phase)
{
    if (touches.size() > 1 && KitTouch::kCancelled == phase)
    {
        // Every finger still down lifts at once (the window lost them):
        // each native view hears of its own, the game of the others.
        TouchSet rest;
        for (KitTouch* touch : touches)
        {
            if (!InputTakenByNativeView(TouchSet{ touch }, phase))
            {
                rest.push_back(touch);
            }
        }
        // If no finger belonged to a native view, the caller handles all of them. Otherwise the
        // game's remaining fingers are cancelled here and the caller is told that everything was
        // taken.
        if (rest.size() == touches.size())
        {
            return false;
        }
        if (!rest.empty())
        {
            TouchesCancelled(rest);
        }
        return true;
    }
    const KitTouch& touch = *touches.front();
    KitOverlay* view = nullptr;
    if (KitTouch::kBegan == phase)
    {
        view = TouchableOverlayAt(touch.x, touch.y);
        if (!view)
        {
            return false;
        }
        fNativeViewTouches[&touch] = view;
    }
    else
    {
        auto entry = fNativeViewTouches.find(&touch);
        if (entry == fNativeViewTouches.end())
        {
            return false;
        }
        view = entry->second;
        if (KitTouch::kEnded == phase || KitTouch::kCancelled == phase)
        {
            fNativeViewTouches.erase(entry);
        }
        // The view may have gone with its object since the touch began: the
        // gesture still belongs to no one else.
        bool present = false;
        for (size_t i = 0; i < OverlayCount() && !present; ++i)
        {
            present = OverlayAt(i) == view;
        }
        if (!present)
        {
            return true;
        }
    }
    view->HandleTouch(phase, touch.x, touch.y, (uintptr_t)&touch, touch.tapCount, touch.modifierFlags);
    return true;
}

void ZolvinView::PressesBegan(const PressSet& presses)
{
    if (IsInputSwallowed())
    {
        // The layer in front may answer Escape.
        for (const KitPress* press : presses)
        {
            if (press->hasKey)
            {
                KitPresenter::Shared().KeyPressed(press->keyCode & 0xffff);
            }
        }
        return;
    }
    // Keys go to the active text. Without one they go to the game as a key-down, plus a character
    // event when printable. Presses with no key are sent by press type.
    for (const KitPress* press : presses)
    {
        if (press->hasKey && fActiveText)
        {
            // The text takes the key: the game gets neither it nor its
            // characters.
            TextPress(*press);
        }
        else if (press->hasKey)
        {
            DispatchKeyEvent(press->keyCode, press->modifierFlags, KeyEvent::kDown);
            if (IsCharacterText(press->characters))
            {
                CharacterEvent character(nullptr, press->characters.c_str());
                DispatchEvent(&character);
            }
        }
        else if (!KitGameControllers::Shared().HasControllers())
        {
            // With a controller connected, its own buttons speak for it.
            DispatchTypeEvent(press->type, KeyEvent::kDown);
        }
    }
}

void ZolvinView::PressesEnded(const PressSet& presses)
{
    if (IsInputSwallowed())
    {
        return;
    }
    // Key-ups are dropped while a text is active, matching the key-downs it took in PressesBegan.
    for (const KitPress* press : presses)
    {
        if (press->hasKey && fActiveText)
        {
            continue;
        }
        if (press->hasKey)
        {
            DispatchKeyEvent(press->keyCode, press->modifierFlags, KeyEvent::kUp);
        }
        else if (!KitGameControllers::Shared().HasControllers())
        {
            DispatchTypeEvent(press->type, KeyEvent::kUp);
        }
    }
}

// Only the low 16 bits of the key code name the key. Caps lock counts as shift here, unlike the
// selection handling in TextPress.
void ZolvinView::DispatchKeyEvent(uint32_t keyCode, uint32_t flags, int phase)
{
    const uint32_t code = keyCode & 0xffff;
    KeyEvent event(nullptr, phase, AppleKeyServices::GetNameForKey(code), (int)code,
                   0 != (flags & (KitPress::kAlphaShift | KitPress::kShift)),
                   0 != (flags & KitPress::kAlternate),
                   0 != (flags & KitPress::kControl),
                   0 != (flags & KitPress::kCommand));
    DispatchEvent(&event);
}

// Press types carry only a name, with key code 0 and no modifiers.
void ZolvinView::DispatchTypeEvent(int pressType, int phase)
{
    KeyEvent event(nullptr, phase, AppleKeyServices::GetNameForPressType(pressType), 0, false, false, false, false);
    DispatchEvent(&event);
}

} // namespace Kel
