/*
 * Serves the tracking client interface from two KitUserDefaults stores: one for the user, which
 * holds the advertising identifier, and one for the game, which holds the permission. A request
 * whose permission is already decided is answered on the next run-loop turn. Otherwise it is
 * queued in fWaiting and Prompt shows one alert, retrying every kRetryInterval until a view exists
 * and no other alert is up. Answered records the chosen status, clears fPrompt and then calls
 * every queued answer. The identifier is made once, stored only if absent and cached in
 * fIdentifier.
 */
#include "platform/tracking/KitTrackingManager.h"

#include "platform/ios/kit/KitAlertView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitPresenter.h"
#include "platform/ios/kit/KitUserDefaults.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include <glib.h>

namespace Kel {

const char KitTrackingManager::kDeclineButton[] = "Ask App Not to Track";
const char KitTrackingManager::kAllowButton[] = "Allow";

namespace {

const char kIdentifierKey[] = "advertisingIdentifier";
const char kStatusKey[] = "trackingAuthorizationStatus";

} // anonymous namespace

void KitTrackingManager::InstallShared()
{
    // The manager is created once and never deleted; later calls return at once.
    static KitTrackingManager* sShared = nullptr;
    if (sShared)
    {
        return;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    // The home is <data>/zolvin/<game>: the user's store sits beside the
    // games' homes.
    const std::string home = KitFileManager::HomeDirectory(bundle);
    // For example, a home of "/d/zolvin/game" gives "/d/zolvin". A home with no '/' is used whole,
    // since substr(0, npos) copies everything.
    const std::string user = home.substr(0, home.find_last_of('/'));
    const std::string name = KitFileManager::DisplayName(bundle);
    sShared = new KitTrackingManager(
        user + "/advertising.sqlite3",
        KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle)
            + "/tracking.sqlite3",
        bundle.InfoString("NSUserTrackingUsageDescription"), name);
    Zolvin::MTrackingClient::Install(sShared);
}

KitTrackingManager::KitTrackingManager(const std::string& identifierStore, const std::string& statusStore,
                                       const std::string& usage, const std::string& name)
:   fIdentifiers(new KitUserDefaults(identifierStore)),
    fStatus(new KitUserDefaults(statusStore)),
    fUsage(usage),
    fName(name),
    fPrompt(nullptr)
{
}

KitTrackingManager::~KitTrackingManager()
{
    // Pending retries were queued with this as their target, so they must be cancelled before the
    // object goes away. The prompt is dismissed only if it is still the one shown.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    if (fPrompt && KitPresenter::Shared().Presented() == fPrompt)
    {
        KitPresenter::Shared().Dismiss(fPrompt);
    }
}

int KitTrackingManager::TrackingAuthorizationStatus()
{
    KitUserDefaults::Value value;
    std::string error;
    const KitUserDefaults::Status found = fStatus->ObjectForKey(kStatusKey, value, error);
    if (KitUserDefaults::kFailed == found)
    {
        Kel_Log("WARNING: the tracking permission cannot be read: %s\n", error.c_str());
    }
    // An absent entry and a failed read both count as not determined, which leads the next request
    // to prompt.
    return KitUserDefaults::kFound == found ? (int)value.integer : kNotDetermined;
}

bool KitTrackingManager::IsAdvertisingTrackingEnabled()
{
    return kAuthorized == TrackingAuthorizationStatus();
}

std::string KitTrackingManager::AdvertisingIdentifier()
{
    // A stored identifier is still withheld unless tracking is authorized.
    if (!IsAdvertisingTrackingEnabled())
    {
        return kZeroIdentifier;
    }
    if (fIdentifier.empty())
    {
        gchar* made = g_uuid_string_random();
        gchar* upper = g_ascii_strup(made, -1);
        KitUserDefaults::Value stored;
        std::string error;
        // If another identifier is already stored, stored returns that one and the freshly made
        // UUID is discarded, so every game sees the same value. Only a string entry is accepted.
        if (KitUserDefaults::kFound
                == fIdentifiers->AddObjectIfAbsent(kIdentifierKey, KitUserDefaults::Value::Text(upper), stored, error)
            && "string" == stored.type)
        {
            fIdentifier = stored.bytes;
        }
        else
        {
            Kel_Log("WARNING: no advertising identifier can be kept: %s\n", error.c_str());
        }
        g_free(upper);
        g_free(made);
    }
    // After a failure fIdentifier stays empty, so the next call tries again.
    return fIdentifier.empty() ? std::string(kZeroIdentifier) : fIdentifier;
}

void KitTrackingManager::RequestTrackingAuthorization(std::function<void(int)> answer)
{
    const int status = TrackingAuthorizationStatus();
    if (kNotDetermined != status)
    {
        // Posting keeps the answer out of this call, matching the prompt path, which also answers
        // later.
        KitRunLoop::Main().Post([answer, status]() { answer(status); });
        return;
    }
    // The request is queued before Prompt, so an alert that is already showing answers it as well.
    fWaiting.push_back(std::move(answer));
    Prompt();
}

void KitTrackingManager::Prompt()
{
    KitPresenter& presenter = KitPresenter::Shared();
    if (fPrompt && presenter.Presented() == fPrompt)
    {
        return; // showing: its answer serves every request
    }
    // The prompt waits for the game's view (a request made while the game
    // launches) and for another alert to go.
    KitGLView* view = KitApplication::Shared().GetEventView();
    if (!view || presenter.IsPresenting())
    {
        // Cancelling first leaves at most one retry pending, however many requests arrive while
        // waiting.
        KitRunLoop::Main().CancelPreviousPerformRequests(this);
        KitRunLoop::Main().PerformAfterDelay(this, kRetryInterval, [this]() { Prompt(); });
        return;
    }
    if (fUsage.empty())
    {
        Kel_Log("WARNING: Info.plist has no NSUserTrackingUsageDescription: the tracking prompt says nothing of why\n");
    }
    const std::string title = "Allow \xe2\x80\x9c" + fName
                              + "\xe2\x80\x9d to track your activity across other companies\xe2\x80\x99 apps and websites?";
    std::unique_ptr<KitAlertView> alert(new KitAlertView(title.c_str(), fUsage.c_str(), { kDeclineButton, kAllowButton }));
    // Button index 1 records kAuthorized and every other index records kDenied.
    alert->SetButtonHandler([this](int index) { Answered(1 == index ? kAuthorized : kDenied); });
    KitModalLayer* layer = alert.get();
    if (presenter.Present(*view, std::move(alert)))
    {
        // fPrompt is set only when the presenter accepted the alert; Prompt compares it with the
        // presented layer.
        fPrompt = layer;
    }
}

void KitTrackingManager::Answered(int status)
{
    fPrompt = nullptr;
    bool entryFailed = false;
    std::string error;
    // The waiting answers get the status even when it could not be stored.
    if (!fStatus->SetObjects({ { kStatusKey, KitUserDefaults::Value::Integer("q", status) } }, entryFailed, error))
    {
        Kel_Log("WARNING: the tracking permission cannot be kept: %s\n", error.c_str());
    }
    std::vector<std::function<void(int)>> waiting;
    // Swapping first means an answer that requests again queues into a fresh list, not the one
    // being iterated.
    waiting.swap(fWaiting);
    for (auto& answer : waiting)
    {
        answer(status);
    }
}

} // namespace Kel
