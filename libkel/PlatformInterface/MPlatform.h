// The engine's view of its host platform. The runtime, the Lua context and
// the libraries reach the operating system only through this interface; the
// host makes one concrete platform, hands it to the runtime and deletes it
// after the runtime.
//
// Ownership: Create... hands a new object to the caller, who deletes it
// through its virtual destructor; Get... answers an object the platform
// owns (several are made on first call and kept).
//
// Failure is reported by results only: null objects, false, -1 from
// CanOpenUrl, 0 values pushed, an empty path, a failed OperationResult.
// Nothing throws across this interface. A platform without a service answers
// its "absent" result (null pickers, false popups, a status bar that does
// nothing) and the Lua libraries turn that into their own warnings.
//
// Every operation runs on the thread that runs the runtime.
#ifndef KEL_MPLATFORM_H
#define KEL_MPLATFORM_H

#include "Core/String.h"
#include "PlatformInterface/Preference.h"

#include <cstdint>
#include <map>
#include <string>

struct Kel_Allocator;
struct ZolvinNativeObject;
struct lua_State;

namespace Kel {

class LuaResource;
class MCallback;
class MCrypto;
class MPlatformDevice;
class OperationResult;
class PlatformAudioPlayer;
class PlatformAudioRecorder;
class PlatformBitmap;
class PlatformDisplayObject;
class PlatformEventSound;
class PlatformFont;
class PlatformModalInteraction;
class PlatformReachability;
class PlatformSurface;
class PlatformTimer;
class PlatformWebPopup;
class Runtime;
struct LuaStateHandle;
struct Rect;

// The host's string type of the platform's own path operations; Linux has
// none of its own, so it is the engine's string. A string whose text is null
// is "no path".
typedef String PlatformString;

// Named font metrics: "ascent", "descent", "leading", "height".
typedef std::map<std::string, float> FontMetricsMap;

// The opaque handles of native alerts and scheduled notifications.
typedef void* NativeAlertRef;
typedef void* NotificationRef;

class MPlatform
{
public:
    // Base directories of PathForFile; the values are the system library's
    // directory constants.
    enum Directory
    {
        kResourceDir = 0,
        kDocumentsDir = 1,
        kTmpDir = 2,
        kSystemResourceDir = 3,
        kDirectoryA = 4,
        kDirectoryB = 5,
        kCachesDir = 7,
        kSystemCachesDir = 8,
        kPluginsDir = 9,
        kVirtualTexturesDir = 10,
        kApplicationSupportDir = 11,

        kNumDirs = 12
    };

    // Flags of PathForFile.
    enum
    {
        kTestFileExists = 0x2, // answer an empty path unless the file exists
    };

    // Status bar modes of SetStatusBarMode / GetStatusBarMode.
    enum StatusBarMode
    {
        kHiddenStatusBar = 0,
        kDefaultStatusBar,
        kTranslucentStatusBar,
        kDarkStatusBar,
        kLightTransparentStatusBar,
        kDarkTransparentStatusBar,
    };

    // GetPreferredLanguage kinds.
    enum PreferredLanguage
    {
        kLocaleIdentifier = 0,
        kLocaleLanguage,
        kLocaleCountry,
        kUILanguage,
    };

    // CreateFont(int, float) kinds.
    enum SystemFont
    {
        kSystemFont = 0,
        kSystemFontBold = 1,
    };

public:
    virtual Kel_Allocator* GetAllocator() const = 0;
    virtual MPlatformDevice& GetDevice() const = 0;
    virtual void* ReservedA() const = 0; // null

    // Surfaces and the frame timer.
    virtual PlatformSurface* CreateScreenSurface() const = 0;
    // Null when the off-screen frame buffer cannot be made.
    virtual PlatformSurface* CreateOffscreenSurface(const PlatformSurface& parent) const = 0;
    // Null when the platform has no timer (the runtime then raises an error).
    virtual PlatformTimer* CreateTimerWithCallback(MCallback& callback) const = 0;

    // Bitmaps.
    virtual PlatformBitmap* CreateBitmap(const char* filePath, bool isMask) const = 0;
    virtual PlatformBitmap* CreateTextBitmap(const char* text, const PlatformFont& font, const char* alignment,
                                             float& baselineOffset, float width, float height) const = 0;
    virtual bool SaveImageToPhotoLibrary(const char* filePath) const = 0;
    virtual bool SaveBitmap(PlatformBitmap* bitmap, const char* filePath, float jpegQuality) const = 0;
    virtual bool AddBitmapToPhotoLibrary(PlatformBitmap* bitmap) const = 0;

    // URLs: OpenUrl is false for a null or unparseable URL; CanOpenUrl is
    // 1, 0, or -1 for a null or unparseable URL.
    virtual bool OpenUrl(const char* url) const = 0;
    virtual int CanOpenUrl(const char* url) const = 0;

    virtual FontMetricsMap GetFontMetrics(const PlatformFont& font) const = 0;

    // The digest and HMAC service, owned by the platform; null where the
    // platform has none.
    virtual const MCrypto* GetCrypto() const = 0;

    // which: a PreferredLanguage; an unknown kind or a missing answer leaves
    // result without text.
    virtual void GetPreferredLanguage(int which, String& result) const = 0;

    // Preferences: a value, a failure with a message, or not found.
    virtual Preference::ReadValueResult GetPreference(const char* categoryName, const char* keyName) const = 0;
    virtual OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const = 0;
    virtual OperationResult DeletePreferences(const char* categoryName, const char** keyNameArray,
                                              unsigned keyNameCount) const = 0;

    // Sounds.
    virtual PlatformEventSound* CreateEventSound(const LuaStateHandle& handle, const char* filePath) const = 0;
    virtual void ReleaseEventSound(PlatformEventSound* soundID) const = 0;
    virtual void PlayEventSound(PlatformEventSound* soundID) const = 0;
    virtual PlatformAudioRecorder* CreateAudioRecorder(const LuaStateHandle& handle, const char* filePath) const = 0;
    virtual PlatformAudioPlayer* GetAudioPlayer(const LuaStateHandle& handle) const = 0;

    // Full-screen players and pickers, made on first call and kept.
    virtual PlatformModalInteraction* CreateVideoPlayer(const LuaStateHandle& handle) const = 0;
    virtual PlatformModalInteraction* GetImageProvider(const LuaStateHandle& handle) const = 0;
    virtual PlatformModalInteraction* GetVideoProvider(const LuaStateHandle& handle) const = 0;

    // Status bar, idle timer, safe area.
    virtual void SetStatusBarMode(int newValue) const = 0;
    virtual int GetStatusBarMode() const = 0;
    virtual int GetStatusBarHeight() const = 0;
    virtual int GetTopStatusBarContentHeightInPixels() const = 0;
    virtual int GetBottomStatusBarContentHeightInPixels() const = 0;
    virtual void SetIdleTimer(bool enabled) const = 0;
    virtual bool GetIdleTimer() const = 0;
    virtual void GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const = 0;

    // Alerts and popups. ShowNativeAlert takes ownership of the listener.
    virtual NativeAlertRef ShowNativeAlert(const char* title, const char* message, const char** buttonLabels,
                                           unsigned numButtons, LuaResource* resource) const = 0;
    virtual void CancelNativeAlert(NativeAlertRef alert, int index) const = 0;
    virtual void SetActivityIndicator(bool visible) const = 0;
    virtual PlatformWebPopup* GetWebPopup() const = 0;
    virtual bool CanShowPopup(const char* name) const = 0;
    virtual bool ShowPopup(lua_State* L, const char* name, int optionsIndex) const = 0;
    virtual bool HidePopup(const char* name) const = 0;

    // Native display objects; bounds in content units.
    virtual PlatformDisplayObject* CreateNativeTextBox(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeTextField(const Rect& bounds) const = 0;
    virtual void SetKeyboardFocus(PlatformDisplayObject* textObject) const = 0;
    virtual PlatformDisplayObject* CreateNativeMapView(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeWebView(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeVideo(const Rect& bounds) const = 0;
    // A view a plugin draws (the record's callbacks); null where the host
    // has no native views.
    virtual PlatformDisplayObject* CreateNativeObject(const Rect& bounds, const ZolvinNativeObject& object) const = 0;
    virtual int ReservedB() const = 0; // 0

    // Fonts.
    virtual float GetStandardFontSize() const = 0;
    virtual int GetFontNames(lua_State* L, int index) const = 0;
    virtual PlatformFont* CreateFont(int systemFont, float size) const = 0;
    virtual PlatformFont* CreateFont(const char* fontName, float size) const = 0;

    virtual void SetTapDelay(float delay) const = 0;
    virtual float GetTapDelay() const = 0;

    // Local notifications.
    virtual NotificationRef ScheduleNotification(lua_State* L, int index) const = 0;
    virtual void ReleaseNotification(NotificationRef notificationId) const = 0;
    virtual void CancelNotification(NotificationRef notificationId) const = 0;
    virtual void ReservedC(void* argument) const = 0;
    virtual void ReservedD(void* argument) const = 0;

    // The alert shown for an unhandled Lua error.
    virtual void RuntimeErrorNotification(const char* errorType, const char* message,
                                          const char* stackTraceback) const = 0;

    // native.setProperty / getProperty and system.getInfo's platform keys;
    // the getters answer the number of values pushed.
    virtual void SetNativeProperty(lua_State* L, const char* key, int valueIndex) const = 0;
    virtual int GetNativeProperty(lua_State* L, const char* key) const = 0;
    virtual int PushSystemInfo(lua_State* L, const char* key) const = 0;

    // A fatal set-up problem (code 0, no message: the runtime could not make
    // its Lua context or timer).
    virtual void RaiseError(int code, const char* message) const = 0;

    // Sets result to the full path of filename in the base directory, or to
    // the directory itself for a null filename; empties it when there is no
    // such directory or, with kTestFileExists, no such file.
    virtual void PathForFile(const char* filename, int baseDir, unsigned flags, String& result) const = 0;
    virtual void SetDirectoryAPath(const char* path) const = 0;
    virtual void SetDirectoryBPath(const char* path) const = 0;
    virtual bool FileExists(const char* filename) const = 0;

    // The whole of native.setSync and native.getSync; answer the number of
    // results pushed.
    virtual int SetSync(lua_State* L) const = 0;
    virtual int GetSync(lua_State* L) const = 0;

    // Bracket every entry from the platform into engine code.
    virtual void BeginRuntime(const Runtime& runtime) const = 0;
    virtual void EndRuntime(const Runtime& runtime) const = 0;
    virtual int ReservedE() const = 0; // 0

    // A named request to the host; false when the platform does not handle
    // the name.
    virtual bool RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const = 0;

    // Told after the runtime has suspended itself and when it resumes.
    virtual void Suspend() const = 0;
    virtual void Resume() const = 0;

    virtual ~MPlatform() = default;

    // Directory A and B from a host string; a string without text changes
    // nothing.
    virtual void SetResourceDirectory(const PlatformString& path) const = 0;
    virtual void SetDocumentsDirectory(const PlatformString& path) const = 0;

    // Network services of the platform itself. The listener belongs to the
    // platform from the call on; answers a connection handle or null.
    virtual void* HttpRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                              int paramsIndex) const = 0;
    virtual void* HttpDownload(lua_State* L, const char* url, const char* method, LuaResource* listener,
                               int paramsIndex, const char* filePath) const = 0;
    virtual PlatformReachability* CreateReachability(const LuaStateHandle& handle, const char* address,
                                                     LuaResource* listener) const = 0;
    virtual int ReservedF() const = 0; // 1

    // What PathForFile builds on.
    virtual bool ValidateResourceFile(const char* filename, int size) const = 0;
    virtual PlatformString PathForResourceFile(const char* filename) const = 0;
    virtual PlatformString GetDocumentsDirectory(const char* filename) const = 0;
    virtual PlatformString GetApplicationSupportDirectory(const char* filename) const = 0;
    virtual PlatformString GetCachesDirectory(const char* filename) const = 0;
    virtual PlatformString GetTemporaryDirectory(const char* filename) const = 0;
    virtual PlatformString GetPluginsDirectory(const char* filename) const = 0;
    virtual PlatformString JoinPath(const char* filename, const PlatformString& directory) const = 0;

    // The clock the runtime measures game time with, in the units of
    // Kel_GetAbsoluteTime. A platform may answer a stepped clock instead of
    // the wall clock so that game time is reproducible.
    virtual uint64_t GetAbsoluteTime() const = 0;
};

} // namespace Kel

#endif
