/*
 * Implements the platform operations that need the host view, handing each to the view when there
 * is one and otherwise answering as a screenless platform would: a null surface, a unit scale,
 * zero insets and no native objects. URLs go to the desktop's xdg-open: ParseScheme checks the
 * URL's shape and pulls out its lowercased scheme, CanOpenScheme decides whether the opener would
 * handle it, and OpenWithDesktop starts the opener directly and reaps it on a detached thread. The
 * idle timer keeps a lazily made screen saver in step with the view. Font names merge the phone's
 * list with the fontconfig list, dropping repeats.
 */
#include "platform/ios/IPhonePlatformBase.h"

#include "Core/Log.h"
#include "Runtime/LuaResource.h"
#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhoneNativeAlerts.h"
#include "platform/ios/IPhoneNativeTextBox.h"
#include "platform/ios/IPhoneNativeVideo.h"
#include "platform/ios/IPhoneNativeTextField.h"
#include "platform/ios/IPhoneNativeViewWrapper.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitScreen.h"
#include "platform/ios/kit/KitScreenSaver.h"
#include "platform/ios/kit/KitSystemFonts.h"

extern "C" {
#include "lua.h"
}

#include <fontconfig/fontconfig.h>
#include <gio/gio.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Kel {

IPhonePlatformBase::IPhonePlatformBase(IPhoneHostView* view, const char* bundlePath)
:   Super(bundlePath),
    fView(view),
    fIdleTimerDisabled(false),
    fScreenSaver(),
    fAlerts(new IPhoneNativeAlerts())
{
}

IPhonePlatformBase::~IPhonePlatformBase() = default;

float IPhonePlatformBase::GetContentScaleFactor() const
{
    // Without a view the factor is 1, so sizes in points pass through unscaled.
    return fView ? fView->GetContentScaleFactor() : 1.0f;
}

PlatformSurface* IPhonePlatformBase::CreateScreenSurface() const
{
    return fView ? fView->CreateViewSurface() : nullptr;
}

PlatformTimer* IPhonePlatformBase::CreateTimerWithCallback(MCallback& callback) const
{
    return fView ? fView->CreateViewTimer(callback) : Super::CreateTimerWithCallback(callback);
}

// Saving pictures is not available here; this and the next two answer false whatever they are
// given.
bool IPhonePlatformBase::SaveImageToPhotoLibrary(const char*) const
{
    return false;
}

bool IPhonePlatformBase::SaveBitmap(PlatformBitmap*, const char*, float) const
{
    return false;
}

bool IPhonePlatformBase::AddBitmapToPhotoLibrary(PlatformBitmap*) const
{
    return false;
}

namespace {

// A URL as the system's URL parser accepts it: a scheme (a letter, then
// letters, digits, "+", "-", "."), a colon, and no characters that a URL
// may not hold unescaped.
bool ParseScheme(const char* url, std::string& scheme)
{
    if (!url || !isalpha((unsigned char)url[0]))
    {
        return false;
    }
    const char* p = url;
    // The scan stops at the first character a scheme cannot hold, which must be the colon: in "my
    // app:x" it stops at the space, so the URL is refused.
    while (isalnum((unsigned char)*p) || '+' == *p || '-' == *p || '.' == *p)
    {
        ++p;
    }
    if (':' != *p)
    {
        return false;
    }
    // Everything after the colon is checked too: a control character, space, DEL or any of the
    // listed marks makes the whole URL unparsable rather than escaped.
    for (const char* q = p + 1; *q; ++q)
    {
        const unsigned char c = (unsigned char)*q;
        if (c <= ' ' || c == 0x7f || strchr("\"<>\\^`{|}", c))
        {
            return false;
        }
    }
    scheme.assign(url, p - url);
    for (char& c : scheme)
    {
        c = (char)tolower((unsigned char)c);
    }
    return true;
}

// The schemes the desktop's opener (xdg-open) hands to a browser or a mail
// client.
bool IsDesktopScheme(const std::string& scheme)
{
    return "http" == scheme || "https" == scheme || "mailto" == scheme;
}

// Whether an executable of the name stands in a folder of PATH, as
// posix_spawnp would find it.
bool FindsOnPath(const char* name)
{
    const char* path = getenv("PATH");
    if (!path)
    {
        return false;
    }
    // Copied so the colon-separated folders can be cut out with substr.
    std::string folders(path);
    size_t start = 0;
    // Using <= lets a trailing colon yield one last empty entry: "/usr/bin:" tries "/usr/bin" and
    // then ".".
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (std::string::npos == end)
        {
            end = folders.size();
        }
        // An empty entry, as in "::" or a leading ":", stands for the current folder, matching the
        // shell's rule.
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + name;
        // access with X_OK asks for execute permission, so a file of that name that cannot run
        // does not count.
        if (0 == access(candidate.c_str(), X_OK))
        {
            return true;
        }
        // Past the last entry end equals the size, so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return false;
}

const char kOpener[] = "xdg-open";

} // anonymous namespace

bool IPhonePlatformBase::StartsDesktopPrograms()
{
    return KitScreen::IsWindowed();
}

bool IPhonePlatformBase::CanOpenScheme(const std::string& scheme)
{
    // Refused before any lookup when the scheme is empty, the run is off screen, or no xdg-open
    // can be found on PATH; without the opener no scheme can open.
    if (scheme.empty() || !StartsDesktopPrograms() || !FindsOnPath(kOpener))
    {
        return false;
    }
    if (IsDesktopScheme(scheme))
    {
        return true;
    }
    // Others when the desktop has a handler registered for them (an
    // application's x-scheme-handler in its MIME associations), which the
    // opener hands them to.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    // The lookup hands back a reference of its own, released at once; only whether a handler
    // exists matters.
    if (handler)
    {
        g_object_unref(handler);
    }
    return nullptr != handler;
}

bool IPhonePlatformBase::OpenUrl(const char* url) const
{
    return OpenWithDesktop(url);
}

bool IPhonePlatformBase::OpenWithDesktop(const char* url)
{
    std::string scheme;
    // A malformed URL fails before anything else, so it is neither logged nor started.
    if (!ParseScheme(url, scheme))
    {
        return false;
    }
    // Checked here, ahead of CanOpenScheme which would also refuse, so that the off-screen case
    // leaves a log line naming the URL.
    if (!StartsDesktopPrograms())
    {
        Kel_Log("Off screen, not opening URL: %s\n", url);
        return false;
    }
    if (!CanOpenScheme(scheme))
    {
        return false;
    }
    // The URL goes to the opener as one argument, never through a shell.
    char* const argv[] = { const_cast<char*>(kOpener), const_cast<char*>(url), nullptr };
    pid_t pid = 0;
    // posix_spawnp searches PATH as FindsOnPath did and passes the process's own environment on; a
    // non-zero result means no child was started.
    if (0 != posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ))
    {
        return false;
    }
    // The opener hands the URL on and exits; its exit is collected aside so
    // that it leaves no zombie, without holding up the frame.
    std::thread([pid]() {
        int status = 0;
        // waitpid is retried only when a signal interrupts it; any other failure ends the thread.
        while (waitpid(pid, &status, 0) < 0 && EINTR == errno)
        {
        }
    }).detach();
    Kel_Log("Opening URL: %s\n", url);
    return true;
}

int IPhonePlatformBase::CanOpenUrl(const char* url) const
{
    std::string scheme;
    // Three answers: -1 for a URL that does not parse, 0 for one the desktop cannot open, 1 for
    // one it can.
    if (!ParseScheme(url, scheme))
    {
        return -1;
    }
    return CanOpenScheme(scheme) ? 1 : 0;
}

PlatformModalInteraction* IPhonePlatformBase::CreateVideoPlayer(const LuaStateHandle&) const
{
    return nullptr;
}

void IPhonePlatformBase::SetIdleTimer(bool enabled) const
{
    // Stored as the opposite of enabled, so a fresh platform, with false here, reports the idle
    // timer as on.
    fIdleTimerDisabled = !enabled;
    // The screen saver is made only the first time the timer is turned off; turning it on before
    // that creates nothing.
    if (fIdleTimerDisabled && !fScreenSaver)
    {
        fScreenSaver.reset(new KitScreenSaver(KitFileManager::DisplayName(GetBundle())));
    }
    if (fScreenSaver)
    {
        // Once made, the saver follows every later change in both directions.
        fScreenSaver->SetKeptAwake(fIdleTimerDisabled);
    }
    if (fView)
    {
        fView->IdleTimerDidChange(fIdleTimerDisabled);
    }
}

bool IPhonePlatformBase::GetIdleTimer() const
{
    return !fIdleTimerDisabled;
}

void IPhonePlatformBase::GetSafeAreaInsets(float& top, float& left, float& bottom, float& right) const
{
    top = left = bottom = right = 0.0f;
    if (fView)
    {
        fView->GetSafeAreaInsets(top, left, bottom, right);
        // The view's insets are in points and are turned into pixels: a 20-point top inset at
        // scale 2 gives 40.
        const float scale = fView->GetContentScaleFactor();
        top *= scale;
        left *= scale;
        bottom *= scale;
        right *= scale;
    }
}

NativeAlertRef IPhonePlatformBase::ShowNativeAlert(const char* title, const char* message, const char** labels,
                                                   unsigned numButtons, LuaResource* resource) const
{
    return fAlerts->Show(fView, title, message, labels, numButtons, resource);
}

void IPhonePlatformBase::CancelNativeAlert(NativeAlertRef alert, int index) const
{
    fAlerts->Cancel(alert, index);
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeTextBox(const Rect& bounds) const
{
    // Without a view there is nothing to lay a text box on.
    if (!fView || !fView->GetOverlayView())
    {
        return nullptr;
    }
    return new IPhoneNativeTextBox(bounds);
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeTextField(const Rect& bounds) const
{
    if (!fView || !fView->GetOverlayView())
    {
        return nullptr;
    }
    return new IPhoneNativeTextField(bounds);
}

void IPhonePlatformBase::SetKeyboardFocus(PlatformDisplayObject* textObject) const
{
    if (!fView)
    {
        return;
    }
    // A null object means no focus: the keyboard is dismissed.
    if (!textObject)
    {
        fView->DismissKeyboard();
        return;
    }
    // Text fields and text boxes take the keyboard; any other object is
    // ignored.
    if (IPhoneNativeTextObject* text = dynamic_cast<IPhoneNativeTextObject*>(textObject))
    {
        fView->FocusNativeView(static_cast<IPhoneNativeDisplayObject*>(text));
    }
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeObject(const Rect& bounds,
                                                              const ZolvinNativeObject& object) const
{
    // Without a view there is nothing to lay a native view on.
    if (!fView || !fView->GetOverlayView())
    {
        return nullptr;
    }
    return new IPhoneNativeViewWrapper(bounds, object);
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeVideo(const Rect& bounds) const
{
    if (!fView || !fView->GetOverlayView())
    {
        return nullptr;
    }
    return new IPhoneNativeVideo(bounds);
}

int IPhonePlatformBase::ReservedB() const
{
    return 0;
}

float IPhonePlatformBase::GetStandardFontSize() const
{
    // At scale 2 the 17-point size gives 34.
    return 17.0f * GetContentScaleFactor(); // the body text style's size
}

int IPhonePlatformBase::GetFontNames(lua_State* L, int index) const
{
    if (!L || !lua_istable(L, index))
    {
        return 0;
    }
    // A negative index is made absolute first because each lua_pushstring below moves the stack
    // top: with 3 values and index -1 the table is at 3.
    const int table = index < 0 ? lua_gettop(L) + index + 1 : index;

    // The phone's fonts, each family's name and then its faces', and the
    // installed fonts in the order the font configuration lists them, by
    // their PostScript names: every name that answers, once.
    std::vector<std::string> names = KitSystemFonts::Names();
    // Seeded with the phone's names so a fontconfig face of the same name is not listed twice.
    std::set<std::string> seen(names.begin(), names.end());
    FcPattern* pattern = FcPatternCreate();
    // Only the family and PostScript names are fetched for each installed font; an empty pattern
    // matches every font.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, (char*)nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts)
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcChar8* name = nullptr;
            // Fonts without a PostScript name are skipped.
            if (FcResultMatch == FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) && name
                && seen.insert((const char*)name).second)
            {
                names.push_back((const char*)name);
            }
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // Entries go to keys 1 to count of the table, and count is returned.
    int count = 0;
    for (const std::string& name : names)
    {
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, table, ++count);
    }
    return count;
}

PlatformString IPhonePlatformBase::GetPluginsDirectory(const char* filename) const
{
    // The plugins folder is "zolvin-plugins" under the bundle's resource path; with a filename the
    // file's path inside it is returned instead.
    PlatformString folder = MakeString(KitFileManager::AppendPathComponent(GetBundle().ResourcePath(), "zolvin-plugins"));
    return filename ? MakeString(KitFileManager::AppendPathComponent(folder.GetString(), filename)) : folder;
}

PlatformModalInteraction* IPhonePlatformBase::GetImageProvider(const LuaStateHandle&) const
{
    return nullptr;
}

PlatformModalInteraction* IPhonePlatformBase::GetVideoProvider(const LuaStateHandle&) const
{
    return nullptr;
}

void IPhonePlatformBase::SetStatusBarMode(int) const
{
}

int IPhonePlatformBase::GetStatusBarMode() const
{
    // With no status bar to change, the mode always reads as hidden and setting it does nothing.
    return kHiddenStatusBar;
}

void IPhonePlatformBase::SetActivityIndicator(bool) const
{
}

PlatformWebPopup* IPhonePlatformBase::GetWebPopup() const
{
    return nullptr;
}

bool IPhonePlatformBase::CanShowPopup(const char*) const
{
    return false;
}

bool IPhonePlatformBase::ShowPopup(lua_State*, const char*, int) const
{
    return false;
}

bool IPhonePlatformBase::HidePopup(const char*) const
{
    return false;
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeMapView(const Rect&) const
{
    return nullptr;
}

PlatformDisplayObject* IPhonePlatformBase::CreateNativeWebView(const Rect&) const
{
    return nullptr;
}

void IPhonePlatformBase::SetTapDelay(float) const
{
}

float IPhonePlatformBase::GetTapDelay() const
{
    return 0.0f;
}

NotificationRef IPhonePlatformBase::ScheduleNotification(lua_State*, int) const
{
    return nullptr;
}

void IPhonePlatformBase::ReleaseNotification(NotificationRef) const
{
}

void IPhonePlatformBase::CancelNotification(NotificationRef) const
{
}

void IPhonePlatformBase::RuntimeErrorNotification(const char*, const char*, const char*) const
{
}

void IPhonePlatformBase::SetNativeProperty(lua_State*, const char*, int) const
{
}

int IPhonePlatformBase::GetNativeProperty(lua_State*, const char*) const
{
    return 0;
}

} // namespace Kel
