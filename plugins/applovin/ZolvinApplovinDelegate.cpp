/*
 * Each delegate takes the reports of one ad type's ads and turns each into a dictionary that
 * DispatchLuaEvent queues on the client's main queue. The queued call rebuilds the dictionary as
 * an "adsRequest" Lua event with provider "applovinMax" and an isError field, then hands it to the
 * attached listener. A load marks the store's status loaded, adds one to the persisted load count
 * and resets the shared retry count. A load failure schedules a reload with a delay that doubles
 * up to 64 s. A rewarded ad that closes, or a full-screen ad that fails to show, is loaded again
 * through the store.
 */
#include "ZolvinApplovinDelegate.h"

#include "ApplovinAdStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zolvin {

namespace {

// Load failures since the last successful load, shared by the delegates of every ad type in the
// process; AdLoadFailed turns it into the retry delay.
uint32_t sRetryCount = 0;

// Each setter adds a newly made value under key and then releases the reference made here, so the
// caller holds none.
void SetString(ZolvinValue dictionary, const char* key, const std::string& text)
{
    ZolvinValue value = ZolvinValueNewString(text.data(), text.size());
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

void SetNumber(ZolvinValue dictionary, const char* key, double number)
{
    ZolvinValue value = ZolvinValueNewNumber(number);
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

void SetBoolean(ZolvinValue dictionary, const char* key, bool flag)
{
    ZolvinValue value = ZolvinValueNewBoolean(flag ? 1 : 0);
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

// Takes over value: the caller's reference is released after it is set, so the caller must not
// release it again.
void SetDictionary(ZolvinValue dictionary, const char* key, ZolvinValue value)
{
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

} // anonymous namespace

// The type text is copied; the store is held by reference and must outlive the delegate.
ZolvinApplovinDelegate::ZolvinApplovinDelegate(const char* adType, ApplovinAdStore& store)
:   fAdType(adType),
    fStore(store),
    fL(nullptr),
    fListener(nullptr),
    fGeneration(0)
{
}

void ZolvinApplovinDelegate::Attach(lua_State* L, ZolvinLuaRef listener)
{
    fL = L;
    fListener = listener;
}

void ZolvinApplovinDelegate::Detach()
{
    // The reference is deleted only when both the state and the reference are known; the
    // generation moves on either way, so calls already queued compare unequal and drop their
    // events.
    if (fListener && fL)
    {
        ZolvinLuaDeleteRef(fL, fListener);
    }
    fListener = nullptr;
    fL = nullptr;
    ++fGeneration;
}

uint32_t ZolvinApplovinDelegate::RetryCount()
{
    return sRetryCount;
}

void ZolvinApplovinDelegate::ResetRetryCount()
{
    sRetryCount = 0;
}

ZolvinValue ZolvinApplovinDelegate::PhaseEvent(const char* phase) const
{
    ZolvinValue event = ZolvinValueNewDictionary();
    SetString(event, ZolvinEventPhaseKey(), phase);
    SetString(event, ZolvinEventTypeKey(), fAdType);
    return event;
}

void ZolvinApplovinDelegate::DispatchLuaEvent(ZolvinValue dictionary)
{
    // Captured now and compared when the queued call runs; the call also captures this, so the
    // delegate has to stay alive until the queue has run it.
    const uint64_t generation = fGeneration;
    MAdsClient::Installed().Post([this, dictionary, generation]() {
        // A listener released since (the state closed) drops the event.
        if (generation == fGeneration && fL && fListener)
        {
            lua_State* L = fL;
            ZolvinLuaNewEvent(L, ZolvinEventAdsRequestName());
            const size_t count = ZolvinValueGetCount(dictionary);
            bool hasIsError = false;
            for (size_t i = 0; i < count; ++i)
            {
                const char* key = ZolvinValueGetString(ZolvinValueDictionaryKeyAt(dictionary, i), nullptr);
                // Keys that are not text are skipped.
                if (!key)
                {
                    continue;
                }
                // isError counts as present once its key is seen, even if its value then pushes
                // nothing.
                hasIsError = hasIsError || 0 == strcmp(key, ZolvinEventIsErrorKey());
                // A value that pushes nothing (a count of zero) leaves the event without that
                // field.
                if (ZolvinLuaPushValue(L, ZolvinValueDictionaryValueAt(dictionary, i)) > 0)
                {
                    lua_setfield(L, -2, key);
                }
            }
            // Dictionaries built by PhaseEvent carry no isError, so those events get false here
            // and the listener always finds the field.
            if (!hasIsError)
            {
                lua_pushboolean(L, 0);
                lua_setfield(L, -2, ZolvinEventIsErrorKey());
            }
            lua_pushstring(L, "applovinMax");
            lua_setfield(L, -2, ZolvinEventProviderKey());
            ZolvinLuaDispatchEvent(L, fListener, 0);
        }
        // Released here whether the event was delivered or dropped.
        ZolvinValueRelease(dictionary);
    });
}

void ZolvinApplovinDelegate::Reload(const char* adType)
{
    // A type with no stored ad is passed over.
    if (MAdsClient::MAd* ad = fStore.AdOf(adType))
    {
        ad->Load();
    }
}

void ZolvinApplovinDelegate::AdLoaded(const MAdsClient::AdInfo&)
{
    if (ApplovinAdStore::Status* status = fStore.StatusOf(fAdType))
    {
        status->hasAd = true;
        status->isLoaded = true;
    }
    Dispatch("loaded");
    MAdsClient& client = MAdsClient::Installed();
    // The count is read and written through the client, one more per load.
    client.SetLoadCount(fAdType, client.LoadCount(fAdType) + 1);
    sRetryCount = 0;
}

void ZolvinApplovinDelegate::Failed(const std::string& message)
{
    ZolvinValue event = PhaseEvent("failed");
    SetBoolean(event, ZolvinEventIsErrorKey(), true);
    SetString(event, ZolvinEventResponseKey(), message);
    DispatchLuaEvent(event);
}

void ZolvinApplovinDelegate::AdLoadFailed(const std::string&, const std::string& message)
{
    Failed(message);
    // n is the count before this failure: the first failure after a load has n = 0.
    const uint32_t n = sRetryCount;
    sRetryCount = n + 1;
    // Banners still add to the shared count, so a banner failure lengthens the next retry delay of
    // the other types.
    if ("banner" == fAdType)
    {
        return; // a banner view refreshes itself
    }
    // Two to the power min(n + 1, 6): the first failure waits 2 s, the second 4, the third 8, and
    // the sixth and every later one 64.
    const double delay = std::pow(2., (double)std::min<uint32_t>(n + 1, 6));
    // The ad is looked up when the delay is over: one replaced or dropped
    // meanwhile is not reloaded.
    const std::string adType = fAdType;
    // The delayed call keeps a copy of the type and a pointer to the store, not this delegate.
    ApplovinAdStore* store = &fStore;
    MAdsClient::Installed().After(delay, [store, adType]() {
        if (MAdsClient::MAd* ad = store->AdOf(adType))
        {
            ad->Load();
        }
    });
}

void ZolvinApplovinDelegate::AdDisplayed(const MAdsClient::AdInfo&)
{
    Dispatch("displayed");
}

void ZolvinApplovinDelegate::AdHidden(const MAdsClient::AdInfo& ad)
{
    // Medium rectangles report no hidden phase; a closed rewarded ad is loaded again for its next
    // show.
    if (MAdsClient::kMediumRectangle != ad.format)
    {
        Dispatch("hidden");
    }
    if (MAdsClient::kRewarded == ad.format)
    {
        Reload("rewardedVideo");
    }
}

void ZolvinApplovinDelegate::AdClicked(const MAdsClient::AdInfo&)
{
    Dispatch("clicked");
}

void ZolvinApplovinDelegate::AdDisplayFailed(const MAdsClient::AdInfo& ad, const std::string& message)
{
    Failed(message);
    // Only the two full-screen formats reload; any other format only reports the failure.
    if (MAdsClient::kRewarded == ad.format)
    {
        Reload("rewardedVideo");
    }
    else if (MAdsClient::kInterstitial == ad.format)
    {
        Reload("interstitial");
    }
}

void ZolvinApplovinDelegate::AdRevenuePaid(const MAdsClient::AdInfo& ad)
{
    // Built by hand rather than with PhaseEvent so that isError is false; its keys are the ones
    // AppsFlyerPlugin::logRevenueAds reads from its decoded table.
    ZolvinValue event = ZolvinValueNewDictionary();
    SetString(event, ZolvinEventPhaseKey(), "impressionData");
    SetBoolean(event, ZolvinEventIsErrorKey(), false);
    SetString(event, ZolvinEventTypeKey(), fAdType);
    SetString(event, "monetizationNetwork", "APPLOVIN_MAX");
    SetString(event, "currencyIso4217Code", "USD");
    SetNumber(event, "value", ad.revenue);
    // The country code is asked of the client at each report.
    SetString(event, "countryCode", MAdsClient::Installed().CountryCode());
    SetString(event, "adUnitName", ad.unitId);
    SetString(event, "adSource", ad.networkName);
    SetString(event, "adFormat", fAdType);
    // An ad without a placement reports "unknown".
    SetString(event, "placement", ad.placement.empty() ? std::string("unknown") : ad.placement);
    DispatchLuaEvent(event);
}

void ZolvinApplovinDelegate::AdExpanded(const MAdsClient::AdInfo&)
{
    Dispatch("expanded");
}

void ZolvinApplovinDelegate::AdCollapsed(const MAdsClient::AdInfo&)
{
    Dispatch("collapsed");
}

void ZolvinApplovinDelegate::UserRewarded(const MAdsClient::AdInfo&, int amount, const std::string& label)
{
    ZolvinValue event = PhaseEvent("userReceivedReward");
    ZolvinValue data = ZolvinValueNewDictionary();
    // The reward goes inside a nested data table, amount as a number.
    SetNumber(data, "amount", amount);
    SetString(data, "label", label);
    SetDictionary(event, "data", data);
    DispatchLuaEvent(event);
}

void ZolvinApplovinDelegate::RewardedVideoStarted(const MAdsClient::AdInfo&)
{
    Dispatch("playbackBegan");
}

void ZolvinApplovinDelegate::RewardedVideoCompleted(const MAdsClient::AdInfo&)
{
    ZolvinValue event = PhaseEvent("playbackEnded");
    ZolvinValue data = ZolvinValueNewDictionary();
    // Sent only on completion, so the event always says 100 percent and fully watched.
    SetNumber(data, "percentPlayed", 100);
    SetBoolean(data, "fullyWatched", true);
    SetDictionary(event, "data", data);
    DispatchLuaEvent(event);
}

} // namespace Zolvin
