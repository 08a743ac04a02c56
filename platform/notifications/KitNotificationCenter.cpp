/*
 * Turns the engine's local notifications into run-loop timers. InstallShared builds a single
 * center for the main bundle and starts it. Start, and each successful ScheduleLocalNotification,
 * hands a notification to Wait, which arms a timer and files it in fWaiting under the store's id.
 * When the timer fires, Fire drops the entry from the map and from the store, then either gives
 * the notification to the application delegate or shows it on the desktop. Each Waiting entry owns
 * one reference to its notification; Fire, both cancel calls and the destructor each release it.
 */
#include "platform/notifications/KitNotificationCenter.h"

#include "platform/notifications/KitDesktopNotifications.h"
#include "platform/notifications/KitNotificationStore.h"
#include "platform/notifications/ZolvinNotificationsDelegate.h"
#include "platform/ios/ZolvinDelegate.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitApplicationDelegate.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include <sys/time.h>

namespace Kel {

namespace {

// Seconds since the epoch, with a microsecond fraction; Wait subtracts this from the stored fire
// date, so fire dates are read on this scale.
double WallClock()
{
    struct timeval now = {};
    gettimeofday(&now, nullptr);
    return (double)now.tv_sec + now.tv_usec * 1e-6;
}

// A missing entry, or one that is not a string, yields a null text and so an empty string.
std::string StringOf(ZolvinValue notification, const char* key)
{
    const char* text = ZolvinValueGetString(ZolvinValueDictionaryGetString(notification, key), nullptr);
    return text ? text : "";
}

// The stored number is cast to long long, so any fraction is cut off.
long long IdentifierOf(ZolvinValue notification)
{
    return (long long)ZolvinValueGetNumber(
        ZolvinValueDictionaryGetString(notification, Zolvin::MNotificationsClient::kIdentifierKey));
}

} // anonymous namespace

void KitNotificationCenter::InstallShared()
{
    // A function-local static, so a second call returns at once; the center is never deleted.
    static KitNotificationCenter* sShared = nullptr;
    if (sShared)
    {
        return;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    const std::string name = KitFileManager::DisplayName(bundle);
    sShared = new KitNotificationCenter(KitNotificationStore::PathForBundle(bundle), bundle.ResourcePath(), name);
    Zolvin::MNotificationsClient::Install(sShared);
    ZolvinDelegate::Register(ZolvinNotificationsDelegate::kClassName,
                             []() -> ZolvinDelegate* { return new ZolvinNotificationsDelegate(); });
    // Start runs last, once the client is installed and the delegate class registered.
    sShared->Start();
}

KitNotificationCenter::KitNotificationCenter(const std::string& storePath, const std::string& resourceFolder,
                                             const std::string& name)
:   fStore(new KitNotificationStore(storePath)),
    fDesktop(new KitDesktopNotifications(name)),
    fResourceFolder(resourceFolder),
    fName(name),
    fStartTime(WallClock())
{
}

KitNotificationCenter::~KitNotificationCenter()
{
    // Cancelling each timer keeps a pending Fire from running on a destroyed center; the release
    // drops the entry's own reference.
    for (auto& waiting : fWaiting)
    {
        KitRunLoop::Main().Cancel(waiting.second.timer);
        ZolvinValueRelease(waiting.second.notification);
    }
}

void KitNotificationCenter::Start()
{
    // Set again here, so that only fire dates earlier than this launch count as having fallen due
    // while the game was not running.
    fStartTime = WallClock();
    // A game that never scheduled one gets no store.
    if (!KitFileManager::FileExistsAtPath(fStore->Path().c_str()))
    {
        return;
    }
    // All returns new dictionaries, and each one's reference passes to its Waiting entry.
    for (ZolvinValue notification : fStore->All())
    {
        Wait(IdentifierOf(notification), notification);
    }
}

void KitNotificationCenter::Wait(long long id, ZolvinValue notification)
{
    // Example: due 100.0 and now 104.5 gives a delay of -4.5, which is clamped to 0.
    const double due = ZolvinValueGetNumber(ZolvinValueDictionaryGetString(notification, kFireDateKey));
    const double delay = due - WallClock();
    Waiting waiting = { notification, 0 };
    // The timer captures only the id, so a notification cancelled before its timer runs makes Fire
    // return at the map lookup.
    waiting.timer = KitRunLoop::Main().PerformAfterDelay(this, delay > 0.0 ? delay : 0.0, [this, id]() { Fire(id); });
    fWaiting[id] = waiting;
}

void KitNotificationCenter::Fire(long long id)
{
    auto it = fWaiting.find(id);
    if (it == fWaiting.end())
    {
        return;
    }
    ZolvinValue notification = it->second.notification;
    // The entry leaves both the map and the store before the delegate runs, so a cancel from
    // inside the delegate finds nothing to release twice.
    fWaiting.erase(it);
    fStore->Remove(id);
    const double due = ZolvinValueGetNumber(ZolvinValueDictionaryGetString(notification, kFireDateKey));
    KitApplication& app = KitApplication::Shared();
    // Example: started at 1000.0 with a due time of 990.0, it goes to the desktop even when
    // active; an inactive application also gets the desktop.
    if (due >= fStartTime && KitApplication::kActive == app.GetState())
    {
        if (KitApplicationDelegate* delegate = app.GetDelegate())
        {
            delegate->DidReceiveLocalNotification(app, notification);
        }
    }
    else
    {
        ShowOnDesktop(notification);
    }
    // Releases the entry's reference; ShowOnDesktop took its own for the click.
    ZolvinValueRelease(notification);
}

std::string KitNotificationCenter::SoundFile(const std::string& name) const
{
    // Rejects names that could leave the resource folder: "../a.wav" by its prefix, "a/../b" by
    // "/../", "a/.." by its suffix. Names such as "..a" pass.
    if (name.empty() || '/' == name[0] || "." == name || ".." == name || 0 == name.compare(0, 3, "../")
        || std::string::npos != name.find("/../") || (name.size() >= 3 && 0 == name.compare(name.size() - 3, 3, "/..")))
    {
        return std::string();
    }
    const std::string path = KitFileManager::AppendPathComponent(fResourceFolder, name);
    bool isDirectory = false;
    // A name that points to a directory also gives an empty path.
    return KitFileManager::FileExistsAtPath(path.c_str(), &isDirectory) && !isDirectory ? path : std::string();
}

void KitNotificationCenter::ShowOnDesktop(ZolvinValue notification)
{
    const std::string title = StringOf(notification, kAlertTitleKey);
    const std::string action = StringOf(notification, kAlertActionKey);
    const std::string sound = StringOf(notification, kSoundNameKey);
    std::string soundFile = SoundFile(sound);
    // An empty sound name means silence, with no warning.
    if (!sound.empty() && soundFile.empty())
    {
        Kel_Log("WARNING: the notification's sound '%s' is no file of the game: it plays no sound\n", sound.c_str());
    }
    // The click's message needs the notification after this call.
    ZolvinValue kept = ZolvinValueRetain(notification);
    // Every copy of the click handler shares this one reference, which is released when the last
    // copy goes.
    std::shared_ptr<ZolvinValueRecord> held(kept, [](ZolvinValue v) { ZolvinValueRelease(v); });
    std::string error;
    // An empty title falls back to the application's name, and an empty action label to "Open".
    if (!fDesktop->Show(title.empty() ? fName : title, StringOf(notification, kAlertBodyKey),
                        action.empty() ? "Open" : action, soundFile,
                        [held]() {
                            KitApplication& app = KitApplication::Shared();
                            app.OpenedFromNotification([&app, &held]() {
                                if (KitApplicationDelegate* delegate = app.GetDelegate())
                                {
                                    delegate->DidReceiveLocalNotification(app, held.get());
                                }
                            });
                        },
                        error))
    {
        Kel_Log("WARNING: a notification cannot be shown on the desktop: %s\n", error.c_str());
    }
}

void KitNotificationCenter::RequestAuthorization(int, std::function<void(bool)> answer)
{
    // Always granted and kept; the answer goes through the run loop instead of being called from
    // inside this call.
    fStore->SetAuthorized(true);
    KitRunLoop::Main().Post([answer]() { answer(true); });
}

void KitNotificationCenter::RegisterUserNotificationSettings(int)
{
    fStore->SetAuthorized(true);
}

bool KitNotificationCenter::AreNotificationsEnabled()
{
    return fStore->IsAuthorized();
}

void KitNotificationCenter::RegisterForRemoteNotifications()
{
    KitApplication::Shared().RegisterForRemoteNotifications();
}

bool KitNotificationCenter::ScheduleLocalNotification(ZolvinValue notification)
{
    // The store assigns the id. Zero means the row was not kept, so nothing is scheduled.
    const long long id = fStore->Add(notification);
    if (!id)
    {
        return false;
    }
    ZolvinValue identifier = ZolvinValueNewNumber((double)id);
    // Writing the id into the caller's dictionary lets a later CancelLocalNotification of the same
    // value find it.
    ZolvinValueDictionarySetString(notification, kIdentifierKey, identifier);
    ZolvinValueRelease(identifier);
    // The retain is the entry's own reference; the caller keeps its own.
    Wait(id, ZolvinValueRetain(notification));
    return true;
}

void KitNotificationCenter::CancelLocalNotification(ZolvinValue notification)
{
    const long long id = IdentifierOf(notification);
    auto it = fWaiting.find(id);
    if (it != fWaiting.end())
    {
        KitRunLoop::Main().Cancel(it->second.timer);
        ZolvinValueRelease(it->second.notification);
        fWaiting.erase(it);
    }
    // Store ids start at 1, so an id of zero or below was never given by the store.
    if (id > 0)
    {
        fStore->Remove(id);
    }
}

void KitNotificationCenter::CancelAllLocalNotifications()
{
    for (auto& waiting : fWaiting)
    {
        // The same release as the destructor, followed by clearing both the map and the store.
        KitRunLoop::Main().Cancel(waiting.second.timer);
        ZolvinValueRelease(waiting.second.notification);
    }
    fWaiting.clear();
    fStore->RemoveAll();
}

void KitNotificationCenter::SetApplicationIconBadgeNumber(long number)
{
    // Only stored; nothing displays it.
    fStore->SetBadge(number);
}

} // namespace Kel
