/*
 * fLoaded is set by the delayed fill that Load schedules and cleared when the ad is shown;
 * fShowing holds while its layer is presented. Show hands a KitTestAdLayer to KitPresenter, and
 * the layer's button handler calls Closed. Every listener callback goes through Report, queued
 * under this ad, so the destructor cancels any that are still owed. A banner is one overlay,
 * created by the first Place and moved by later calls.
 */
#include "platform/applovin/KitLocalAd.h"

#include "platform/applovin/KitTestAdLayer.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitRunLoop.h"

namespace Kel {

using Zolvin::MAdsClient;

const char KitLocalAd::kRewardLabel[] = "coin";
const char KitLocalAd::kNetworkName[] = "Local";

KitLocalAd::KitLocalAd(MAdsClient::Format format, const std::string& unitId)
:   fFormat(format),
    fUnitId(unitId),
    fListener(nullptr),
    fLoaded(false),
    fShowing(false),
    fLayer(nullptr),
    fBannerView(nullptr),
    fBanner(nullptr)
{
}

KitLocalAd::~KitLocalAd()
{
    // Pending fills and reports are cancelled before the members they read are destroyed.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    // Only a layer that is still the presented one is dismissed; after Closed, fLayer is null and
    // this is skipped.
    if (fLayer && KitPresenter::Shared().Presented() == fLayer)
    {
        fLayer->TakeButtonHandler();
        KitPresenter::Shared().Dismiss(fLayer);
    }
    // A placed banner stays in its view, as a view stays in its superview.
}

KitGLView* KitLocalAd::View()
{
    return KitApplication::Shared().GetEventView();
}

MAdsClient::AdInfo KitLocalAd::Info() const
{
    MAdsClient::AdInfo info;
    info.format = fFormat;
    info.unitId = fUnitId;
    info.networkName = kNetworkName;
    info.placement = fPlacement;
    info.revenue = 0.;
    return info;
}

void KitLocalAd::Report(std::function<void(MAdsClient::MAdListener&, const MAdsClient::AdInfo&)> report)
{
    // Delayed by nothing, but grouped under this ad so that its end
    // cancels what it still owes.
    KitRunLoop::Main().PerformAfterDelay(this, 0., [this, report]() {
        // The listener is read when the report runs, so one set or cleared after scheduling is the
        // one that counts.
        if (fListener)
        {
            report(*fListener, Info());
        }
    });
}

void KitLocalAd::Load()
{
    // A reload makes the ad not ready until its fill fires kFillDelay seconds later.
    fLoaded = false;
    KitRunLoop::Main().PerformAfterDelay(this, kFillDelay, [this]() {
        fLoaded = true;
        if (fListener)
        {
            fListener->AdLoaded(Info());
        }
    });
}

void KitLocalAd::Show(const std::string& placement)
{
    fPlacement = placement;
    KitGLView* view = View();
    KitPresenter& presenter = KitPresenter::Shared();
    if (!fLoaded || fShowing || !view || presenter.IsPresenting())
    {
        // The reason is chosen in order: not loaded or already showing, then no view, then a busy
        // presenter; for example, a loaded ad with no view reports "There is no view to show the
        // ad in".
        const char* why = !fLoaded || fShowing ? "The ad is not ready to show"
                          : (!view ? "There is no view to show the ad in" : "Another screen is showing");
        Report([why](MAdsClient::MAdListener& l, const MAdsClient::AdInfo& ad) { l.AdDisplayFailed(ad, why); });
        return;
    }
    const bool rewarded = MAdsClient::kRewarded == fFormat;
    // Rewarded ads and other full-screen ads get different colours.
    std::unique_ptr<KitModalLayer> layer(rewarded ? new KitTestAdLayer(0.1f, 0.5f, 0.2f)
                                                  : new KitTestAdLayer(0.1f, 0.2f, 0.6f));
    layer->SetButtonHandler([this](int) { Closed(); });
    // The raw pointer is taken before the unique_ptr is moved into the presenter.
    KitModalLayer* shown = layer.get();
    if (!presenter.Present(*view, std::move(layer)))
    {
        Report([](MAdsClient::MAdListener& l, const MAdsClient::AdInfo& ad) {
            l.AdDisplayFailed(ad, "Another screen is showing");
        });
        return;
    }
    fLayer = shown;
    fShowing = true;
    fLoaded = false; // a shown ad is spent
    // The listener hears displayed, then revenue paid (revenue 0), then, for rewarded ads only,
    // video started.
    Report([rewarded](MAdsClient::MAdListener& l, const MAdsClient::AdInfo& ad) {
        l.AdDisplayed(ad);
        l.AdRevenuePaid(ad);
        if (rewarded)
        {
            l.RewardedVideoStarted(ad);
        }
    });
}

void KitLocalAd::Closed()
{
    // Clearing fLayer keeps the destructor from dismissing a layer that has already closed.
    fLayer = nullptr;
    fShowing = false;
    const bool rewarded = MAdsClient::kRewarded == fFormat;
    // A rewarded ad reports completion and a reward of kRewardAmount kRewardLabel before hidden;
    // other formats report only hidden.
    Report([rewarded](MAdsClient::MAdListener& l, const MAdsClient::AdInfo& ad) {
        if (rewarded)
        {
            l.RewardedVideoCompleted(ad);
            l.UserRewarded(ad, kRewardAmount, kRewardLabel);
        }
        l.AdHidden(ad);
    });
}

void KitLocalAd::Place(float x, float y, float width, float height)
{
    // Only the first Place creates the overlay; later calls only move it.
    if (!fBanner)
    {
        KitGLView* view = View();
        if (!view)
        {
            return;
        }
        std::unique_ptr<KitOverlay> banner(new KitOverlay(x, y, width, height));
        banner->SetBackgroundColor(1.f, 0.5f, 0.f, 1.f);
        // fBanner keeps the pointer that AddOverlay returns for the overlay it was given.
        fBanner = view->AddOverlay(std::move(banner));
        fBannerView = view;
    }
    fBanner->SetFrame(x, y, width, height);
}

void KitLocalAd::Remove()
{
    // The overlay is removed only if the event view is still the view it was placed in; otherwise
    // the pointers are simply dropped.
    if (fBanner && fBannerView && View() == fBannerView)
    {
        fBannerView->RemoveOverlay(fBanner);
    }
    fBanner = nullptr;
    fBannerView = nullptr;
}

} // namespace Kel
