/*
 * Installs one process-wide ads client whose ads are KitLocalAd objects. Deferred work goes
 * through the main run loop; Start and After group it under this client, so the destructor cancels
 * what is still pending. Load counts are integer user defaults keyed by ad type. View geometry
 * comes from the runtime's view controller, with the event view as a fallback. The tracking prompt
 * is delegated to the installed tracking client.
 */
#include "platform/applovin/KitAdsClient.h"

#include "platform/applovin/KitLocalAd.h"
#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitGLViewController.h"
#include "platform/ios/kit/KitUserDefaults.h"
#include "RunLoop/KitRunLoop.h"
#include "plugins/tracking/MTrackingClient.h"

#include "Core/Log.h"

namespace Kel {

const char KitAdsClient::kVersion[] = "13.0.0-local";

void KitAdsClient::InstallShared()
{
    static KitAdsClient* sShared = nullptr;
    if (sShared)
    {
        return;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    sShared = new KitAdsClient(KitUserDefaults::PathForBundle(bundle),
                               bundle.InfoString("NSUserTrackingUsageDescription"));
    Zolvin::MAdsClient::Install(sShared);
}

KitAdsClient::KitAdsClient(const std::string& defaultsPath, const std::string& usage)
:   fDefaults(new KitUserDefaults(defaultsPath)),
    fUsage(usage),
    fConsent(false),
    fCreativeDebugger(false)
{
}

KitAdsClient::~KitAdsClient()
{
    // Cancels whatever Start or After queued under this client, so no callback runs after the
    // client is gone.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

// The key and settings are ignored; the completion is queued with zero delay, so it runs after
// Start returns, never inside it.
void KitAdsClient::Start(const std::string&, const Settings&, std::function<void()> completion)
{
    // The key is the game's business: it is neither kept nor logged.
    KitRunLoop::Main().PerformAfterDelay(this, 0., std::move(completion));
}

void KitAdsClient::ShowMediationDebugger()
{
    Kel_Log("ads: the local test service serves every ad itself; it has no mediation to debug\n");
}

std::unique_ptr<Zolvin::MAdsClient::MAd> KitAdsClient::NewAd(Format format, const std::string& unitId)
{
    return std::unique_ptr<MAd>(new KitLocalAd(format, unitId));
}

void KitAdsClient::RequestTrackingAuthorization(std::function<void()> then)
{
    // The authorization result is dropped; then is called whatever the user answered.
    Zolvin::MTrackingClient::Installed().RequestTrackingAuthorization([then](int) { then(); });
}

void KitAdsClient::ContentToView(void* context, float& x, float& y)
{
    // A null context leaves x and y unchanged.
    if (context)
    {
        static_cast<ZolvinRuntime*>(context)->ZolvinPointToUIKitPoint(x, y);
    }
}

bool KitAdsClient::ViewSize(void* context, float& width, float& height)
{
    KitGLView* view = nullptr;
    if (context)
    {
        KitGLViewController* controller = static_cast<ZolvinRuntime*>(context)->AppViewController();
        // Only a controller's loaded view is used; otherwise the event view is tried below.
        view = controller && controller->IsViewLoaded() ? controller->GetView() : nullptr;
    }
    if (!view)
    {
        view = KitLocalAd::View();
    }
    if (!view)
    {
        // When it returns false, width and height are left untouched.
        return false;
    }
    width = view->BoundsWidth();
    height = view->BoundsHeight();
    return true;
}

long long KitAdsClient::LoadCount(const std::string& adType)
{
    KitUserDefaults::Value value;
    std::string error;
    const KitUserDefaults::Status found = fDefaults->ObjectForKey(adType, value, error);
    // A missing key is not an error and gives 0 silently; a failed read is logged and also gives
    // 0.
    if (KitUserDefaults::kFailed == found)
    {
        Kel_Log("WARNING: the ads' load count cannot be read: %s\n", error.c_str());
    }
    return KitUserDefaults::kFound == found ? (long long)value.integer : 0;
}

void KitAdsClient::SetLoadCount(const std::string& adType, long long count)
{
    bool entryFailed = false;
    std::string error;
    if (!fDefaults->SetObjects({ { adType, KitUserDefaults::Value::Integer("q", count) } }, entryFailed, error))
    {
        Kel_Log("WARNING: the ads' load count cannot be kept: %s\n", error.c_str());
    }
}

void KitAdsClient::Post(std::function<void()> f)
{
    // Post is not grouped under this client, so the destructor's cancel does not reach it, unlike
    // work queued by After.
    KitRunLoop::Main().Post(std::move(f));
}

void KitAdsClient::After(double seconds, std::function<void()> f)
{
    KitRunLoop::Main().PerformAfterDelay(this, seconds, std::move(f));
}

} // namespace Kel
