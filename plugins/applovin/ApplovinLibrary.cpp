/*
 * Implements the Lua functions of plugin.applovinMax over the installed MAdsClient. Open creates
 * one library object per process and binds it as the upvalue of every function. Each function
 * reaches it through Enter, which also stores the usage text that prefixes logged messages. init
 * must run first: it attaches the Lua listener to the three delegates in Shared and starts the
 * client. load then makes or reuses each type's ad in the shared store, show and hide act on that
 * ad and its Status, and the finalizer empties the store and detaches the delegates. Misuse is
 * logged and the function returns nothing.
 */
#include "ApplovinLibrary.h"

#include "ApplovinAdStore.h"
#include "MAdsClient.h"
#include "ZolvinApplovinDelegate.h"

#include "Lua/LuaStackGuard.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Zolvin {

const char ApplovinLibrary::kName[] = "plugin.applovinMax";
const char ApplovinLibrary::kVersion[] = "1.3.0";

namespace {

const char kMetatableName[] = "applovinMax.library";
const char kInitRequired[] = "applovin.init() must be called before calling other API methods";

// The process's delegates and store. Calls queued on the main queue point
// at them, so they live for the process; the library's finalizer empties
// them, and an opening finds them in use while sOpen holds.
struct Shared
{
    ApplovinAdStore store;
    // Each delegate keeps its ad-type name and a reference to the store declared above it, so the
    // store must be declared, and thus built, first.
    ZolvinApplovinDelegate interstitial{ "interstitial", store };
    ZolvinApplovinDelegate rewarded{ "rewardedVideo", store };
    ZolvinApplovinDelegate banner{ "banner", store };

    ZolvinApplovinDelegate& Of(const std::string& adType)
    {
        // Any name other than "rewardedVideo" or "banner" falls to the interstitial delegate.
        return "rewardedVideo" == adType ? rewarded : ("banner" == adType ? banner : interstitial);
    }
};

Shared& TheShared()
{
    // The object is deliberately leaked, so the raw Shared pointer captured by StartClient's
    // callback stays valid even after the library is finalized.
    static Shared* sShared = new Shared(); // never freed: see above
    return *sShared;
}

// True from a successful Initialize until the finalizer runs; while it holds, a second Open is
// refused.
bool sOpen = false;

std::string Format(const char* format, ...) ZOLVIN_PRINTF_LIKE(1, 2);
std::string Format(const char* format, ...)
{
    // Output longer than 511 characters is cut off by vsnprintf, which always writes the
    // terminating null.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

bool IsOneOf(const std::string& text, std::initializer_list<const char*> list)
{
    for (const char* item : list)
    {
        if (text == item)
        {
            return true;
        }
    }
    return false;
}

bool IsAdType(const std::string& text)
{
    return IsOneOf(text, { "banner", "interstitial", "rewardedVideo" });
}

// The ad type of load and show: nil or absent "interstitial", a boolean
// true "rewardedVideo"; false (logged) for another type.
bool ReadAdType(lua_State* L, int index, std::string& out)
{
    // Numbers, tables and other non-string types return false. Any string passes here and is
    // checked against IsAdType later, and only when the argument was a string.
    switch (lua_type(L, index))
    {
        case LUA_TNONE:
        case LUA_TNIL: out = "interstitial"; return true;
        case LUA_TBOOLEAN: out = lua_toboolean(L, index) ? "rewardedVideo" : "interstitial"; return true;
        case LUA_TSTRING: out = lua_tostring(L, index); return true;
        default: return false;
    }
}

std::string TypeName(lua_State* L, int index)
{
    return luaL_typename(L, index);
}

} // anonymous namespace

void ApplovinLibrary::Log(lua_State* L, const char* prefix, const std::string& message) const
{
    // fFunctionSignature is the usage text Enter stored last, so a message logged by a later
    // function call carries that function's usage.
    const std::string text = fFunctionSignature.empty() ? message : fFunctionSignature + ", " + message;
    ZolvinLuaLogPrefix(L, prefix, "%s", text.c_str());
}

bool ApplovinLibrary::Initialize(void*)
{
    // A second open in the same process, for example from another Lua state, fails here and leaves
    // the first one's ads untouched.
    if (sOpen)
    {
        return false;
    }
    sOpen = true;
    // Discards any ads or status left in the long-lived store before the new library uses it.
    TheShared().store.Clear();
    return true;
}

int ApplovinLibrary::Finalizer(lua_State* L)
{
    ApplovinLibrary* library = static_cast<ApplovinLibrary*>(ZolvinLuaToUserdata(L, 1));
    if (!library)
    {
        return 0;
    }
    Shared& shared = TheShared();
    // The store is cleared before the delegates are detached, so every ad's listener is already
    // null by the time the delegates lose their Lua listener.
    shared.store.Clear();
    for (ZolvinApplovinDelegate* delegate : { &shared.interstitial, &shared.rewarded, &shared.banner })
    {
        delegate->Detach();
    }
    sOpen = false;
    delete library;
    return 0;
}

ApplovinLibrary* ApplovinLibrary::Enter(lua_State* L, const char* usage, bool requireInit)
{
    // The library userdata is upvalue 1 of every function, because Open passes one upvalue to
    // luaL_openlib.
    ApplovinLibrary* library = static_cast<ApplovinLibrary*>(ZolvinLuaToUserdata(L, lua_upvalueindex(1)));
    if (!library)
    {
        return nullptr;
    }
    library->fFunctionSignature = usage;
    // init attaches all three delegates together, so the interstitial delegate having a listener
    // is enough to show that init has run.
    if (requireInit && !TheShared().interstitial.Listener())
    {
        library->Error(L, kInitRequired);
        return nullptr;
    }
    return library;
}

void ApplovinLibrary::StartClient(const std::string& sdkKey, bool verbose, const std::string& privacyPolicy)
{
    MAdsClient& client = MAdsClient::Installed();
    MAdsClient::Settings settings;
    settings.verboseLogging = verbose;
    settings.muted = false;
    settings.privacyPolicyUrl = privacyPolicy;
    Shared* shared = &TheShared();
    // Set before Start; it does not mean that Start's completion callback has run.
    shared->store.clientStarted = true;
    client.Start(sdkKey, settings, [shared]() {
        // The "init" phase event reaches the game through the interstitial delegate, since all
        // three delegates share one listener.
        ZolvinValue event = ZolvinValueNewDictionary();
        ZolvinValue phase = ZolvinValueNewCString("init");
        ZolvinValueDictionarySetString(event, ZolvinEventPhaseKey(), phase);
        ZolvinValueRelease(phase);
        shared->interstitial.DispatchLuaEvent(event);
    });
    ZolvinLog("%s: %s (SDK: %s)\n", kName, kVersion, client.Version().c_str());
}

int ApplovinLibrary::init(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovin.init(listener, options)", false);
    if (!library)
    {
        return 0;
    }
    Shared& shared = TheShared();
    // A second init is refused with a warning and leaves the first call's listener and options in
    // effect.
    if (shared.interstitial.Listener())
    {
        library->Log(L, "WARNING: ", "init() should only be called once");
        return 0;
    }
    const int count = lua_gettop(L);
    if (2 != count)
    {
        library->Error(L, Format("Expected 2 arguments, got %d", count));
        return 0;
    }
    if (!ZolvinLuaIsListener(L, 1, "applovinMax"))
    {
        library->Error(L, Format("listener expected, got: %s", luaL_typename(L, 1)));
        return 0;
    }
    // The options are read before the listener is kept: an init refused
    // for its options keeps nothing, so a corrected one can follow.
    if (!lua_istable(L, 2))
    {
        library->Error(L, Format("options (table) expected, got %s", luaL_typename(L, 2)));
        return 0;
    }
    std::string sdkKey, privacyPolicy;
    bool hasKey = false, verbose = false;
    // lua_next leaves a key and value on the stack and the loop pops the value. An early exit
    // therefore pops both (lua_pop 2) to keep the stack balanced.
    for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    {
        if (LUA_TSTRING != lua_type(L, -2))
        {
            library->Error(L, "options must be a key/value table");
            lua_pop(L, 2);
            return 0;
        }
        const std::string key = lua_tostring(L, -2);
        std::string message;
        if ("sdkKey" == key)
        {
            if (LUA_TSTRING == lua_type(L, -1))
            {
                sdkKey = lua_tostring(L, -1);
                hasKey = true;
            }
            else
            {
                message = Format("options.sdkKey (string) expected, got: %s", luaL_typename(L, -1));
            }
        }
        else if ("privacyPolicy" == key)
        {
            if (LUA_TSTRING == lua_type(L, -1))
            {
                privacyPolicy = lua_tostring(L, -1);
            }
            else
            {
                message = Format("options.privacyPolicy (string) expected, got: %s", luaL_typename(L, -1));
            }
        }
        else if ("verboseLogging" == key)
        {
            if (LUA_TBOOLEAN == lua_type(L, -1))
            {
                verbose = lua_toboolean(L, -1);
            }
            else
            {
                message = Format("options.verboseLogging (boolean) expected, got: %s", luaL_typename(L, -1));
            }
        }
        else if ("testMode" == key)
        {
            if (LUA_TBOOLEAN == lua_type(L, -1))
            {
                // testMode is accepted but has no effect; only a non-boolean value is rejected.
                library->Log(L, "WARNING: ", "options.testMode (boolean) does not have effect anymore");
            }
            else
            {
                message = Format("options.testMode (boolean) expected, got: %s", luaL_typename(L, -1));
            }
        }
        else
        {
            message = "Invalid option '" + key + "'";
        }
        if (!message.empty())
        {
            library->Error(L, message);
            lua_pop(L, 2);
            return 0;
        }
    }
    if (!hasKey)
    {
        library->Error(L, "options.sdkKey is required");
        return 0;
    }

    // Delegates get the main Lua thread, falling back to the calling state when there is none, so
    // events do not depend on the coroutine that called init.
    lua_State* main = ZolvinLuaGetZolvinThread(L);
    if (!main)
    {
        main = L;
    }
    for (ZolvinApplovinDelegate* delegate : { &shared.interstitial, &shared.rewarded, &shared.banner })
    {
        // Each delegate receives its own new reference to the same listener function, so three
        // references are made.
        delegate->Attach(main, ZolvinLuaNewRef(L, 1));
    }

    MAdsClient& client = MAdsClient::Installed();
    if (client.HasTrackingUsageDescription())
    {
        // The client starts whatever the answer; a library closed by then
        // starts nothing.
        client.RequestTrackingAuthorization([sdkKey, verbose, privacyPolicy]() {
            if (sOpen && TheShared().interstitial.Listener())
            {
                StartClient(sdkKey, verbose, privacyPolicy);
            }
        });
    }
    else
    {
        StartClient(sdkKey, verbose, privacyPolicy);
    }
    return 0;
}

int ApplovinLibrary::load(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovinMax.load( adType, options )", true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    // Zero arguments pass this check: a missing adType reads as "interstitial".
    if (count > 2)
    {
        library->Error(L, Format("Expected 1 or 2 arguments, got %d", count));
        return 0;
    }
    std::string adType;
    if (!ReadAdType(L, 1, adType))
    {
        library->Error(L, "adType (string) expected, got: " + TypeName(L, 1));
        return 0;
    }
    // Only a string adType needs the name check below; nil and boolean values already map to a
    // valid type.
    const bool stringType = LUA_TSTRING == lua_type(L, 1);
    // Lua's own indexing: what cannot be indexed raises its error.
    lua_getfield(L, 2, "iOSUnitId");
    const bool noUnit = lua_isnil(L, -1);
    lua_pop(L, 1);
    // This only logs; the call goes on, and the !hasUnit check below reports the missing id again
    // and returns.
    if (noUnit)
    {
        library->Error(L, "iOSUnitId expected, ads won't load without it");
    }
    std::string unitId, bannerSize;
    bool hasUnit = false, hasSize = false;
    if (lua_istable(L, 2))
    {
        for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
        {
            if (LUA_TSTRING != lua_type(L, -2))
            {
                library->Error(L, "options must be a key/value table");
                lua_pop(L, 2);
                return 0;
            }
            const std::string key = lua_tostring(L, -2);
            std::string message;
            if ("bannerSize" == key)
            {
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    bannerSize = lua_tostring(L, -1);
                    hasSize = true;
                }
                else
                {
                    message = "options.bannerSize (string) expected, got: " + TypeName(L, -1);
                }
            }
            else if ("iOSUnitId" == key)
            {
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    unitId = lua_tostring(L, -1);
                    hasUnit = true;
                }
                else
                {
                    message = "options.iOSUnitId (string) expected, got: " + TypeName(L, -1);
                }
            }
            else if ("androidUnitId" != key)
            {
                message = "Invalid option '" + key + "'";
            }
            if (!message.empty())
            {
                library->Error(L, message);
                lua_pop(L, 2);
                return 0;
            }
        }
    }
    else
    {
        library->Error(L, "options (table) expected, got " + TypeName(L, 2));
        return 0;
    }
    if (stringType && !IsAdType(adType))
    {
        library->Error(L, "Invalid adType '" + adType + "'");
        return 0;
    }
    // bannerSize is checked whenever adType was given as a string, even when the type is not
    // "banner".
    if (stringType && hasSize && !IsOneOf(bannerSize, { "standard", "leader", "mrec" }))
    {
        library->Error(L, "Invalid banner size '" + bannerSize + "'");
        return 0;
    }
    if (!hasUnit)
    {
        library->Error(L, "iOSUnitId is param is required in options table but found nil");
        return 0;
    }

    MAdsClient& client = MAdsClient::Installed();
    Shared& shared = TheShared();
    ApplovinAdStore& store = shared.store;
    // True for load counts 0, 20, 40 and so on, and false for 1 through 19. The fallback client
    // always reports 0, so there it is always true.
    const bool zolvinKey = 0 == client.LoadCount(adType) % 20;
    if ("rewardedVideo" == adType)
    {
        // Once made, the rewarded ad serves every later load.
        if (!store.rewarded)
        {
            store.rewarded = client.NewAd(MAdsClient::kRewarded, unitId);
            store.rewarded->SetListener(&shared.rewarded);
        }
        // A fresh Status starts with every flag false, so show fails until something sets hasAd
        // and isLoaded for this load.
        store.SetStatus(adType, std::unique_ptr<ApplovinAdStore::Status>(new ApplovinAdStore::Status(zolvinKey)));
        store.rewarded->Load();
    }
    else if ("interstitial" == adType)
    {
        if (store.interstitial)
        {
            // The old interstitial is detached before being replaced, so nothing it reports
            // afterwards reaches the delegate; the assignment below then destroys it.
            store.interstitial->SetListener(nullptr);
        }
        store.interstitial = client.NewAd(MAdsClient::kInterstitial, unitId);
        store.interstitial->SetListener(&shared.interstitial);
        store.SetStatus(adType, std::unique_ptr<ApplovinAdStore::Status>(new ApplovinAdStore::Status(zolvinKey)));
        store.interstitial->Load();
    }
    else
    {
        // Two content points 1000 units apart give the scale. If content y 0 maps to 20 and y 1000
        // maps to 520, yRatio is (520 − 20) / 1000 = 0.5.
        float x0 = 0.f, y0 = 0.f, x1 = 1000.f, y1 = 1000.f;
        client.ContentToView(library->fContext, x0, y0);
        client.ContentToView(library->fContext, x1, y1);
        store.yRatio = (y1 - y0) / 1000.;
        if (store.banner)
        {
            store.banner->SetListener(nullptr);
            // The previous banner is detached and removed from the view before the new one
            // replaces it, so two banners never show at once.
            store.banner->Remove();
        }
        MAdsClient::Format format = MAdsClient::kBanner;
        store.bannerWidth = 320.f;
        store.bannerHeight = 50.f;
        if ("leader" == bannerSize)
        {
            format = MAdsClient::kLeader;
            store.bannerWidth = 728.f;
            store.bannerHeight = 90.f;
        }
        else if ("mrec" == bannerSize)
        {
            format = MAdsClient::kMediumRectangle;
            // mrec keeps the default width, giving 320×250; standard is 320×50 and leader is
            // 728×90.
            store.bannerHeight = 250.f;
        }
        store.banner = client.NewAd(format, unitId);
        store.banner->SetListener(&shared.banner);
        store.SetStatus(adType, std::unique_ptr<ApplovinAdStore::Status>(new ApplovinAdStore::Status(zolvinKey)));
        store.banner->Load();
    }
    return 0;
}

int ApplovinLibrary::isLoaded(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovin.isLoaded( adType )", true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (count > 1)
    {
        library->Error(L, Format("Expected 1 argument, got %d", count));
        return 0;
    }
    const int type = lua_type(L, 1);
    // A nil or boolean adType answers false without any check or logged message.
    if (LUA_TNONE == type || LUA_TNIL == type || LUA_TBOOLEAN == type)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (LUA_TSTRING != type)
    {
        library->Error(L, "adType (string) expected, got: " + TypeName(L, 1));
        return 0;
    }
    const std::string adType = lua_tostring(L, 1);
    if (!IsAdType(adType))
    {
        library->Error(L, "Invalid adType '" + adType + "'");
        return 0;
    }
    const ApplovinAdStore& store = TheShared().store;
    bool ready = false;
    // "banner" passes the name check, but only rewarded and interstitial are queried, so a banner
    // always answers false.
    if ("rewardedVideo" == adType)
    {
        ready = store.rewarded && store.rewarded->IsReady();
    }
    else if ("interstitial" == adType)
    {
        ready = store.interstitial && store.interstitial->IsReady();
    }
    lua_pushboolean(L, ready ? 1 : 0);
    return 1;
}

void ApplovinLibrary::PlaceBanner(lua_State* L, bool hasY, bool yIsNumber, const std::string& yText, double yNumber)
{
    MAdsClient& client = MAdsClient::Installed();
    ApplovinAdStore& store = TheShared().store;
    float width = 0.f, height = 0.f;
    // The value ViewSize returns is not read; if the client leaves width and height alone, they
    // stay 0.
    client.ViewSize(fContext, width, height);
    const float bw = store.bannerWidth, bh = store.bannerHeight;
    // Centred horizontally: in a 375-point-wide view, a 320-point banner gets x = 27.5.
    const float x = (width - bw) / 2.f;
    float y = 0.f; // without y: the view's top edge
    if (hasY && !yIsNumber)
    {
        // Any text other than "top" or "center" is "bottom", since show has already rejected any
        // other text.
        y = "top" == yText ? 0.f : ("center" == yText ? (height - bh) / 2.f : height - bh);
    }
    else if (hasY)
    {
        // The content y in view points; one that leaves the view puts the
        // banner's bottom at the view's.
        const float candidate = (float)std::floor(yNumber * store.yRatio);
        y = candidate;
        // With yNumber 300 and yRatio 0.5 the candidate is 150. In a 180-point-tall view, a
        // 50-point banner would end at 200, so it moves to 180 − 50 = 130.
        if (candidate < 0.f || candidate + bh > height)
        {
            Log(L, "WARNING: ", "Banner y position off screen. Adjusting position.");
            y = height - bh;
        }
    }
    store.banner->Place(x, y, bw, bh);
}

int ApplovinLibrary::show(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovin.show( adType [, options] )", true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (count >= 3)
    {
        library->Error(L, Format("Expected 1 or 2 arguments, got %d", count));
        return 0;
    }
    std::string adType;
    if (!ReadAdType(L, 1, adType))
    {
        library->Error(L, "adType (string) expected, got: " + TypeName(L, 1));
        return 0;
    }
    std::string placement, yText;
    double yNumber = 0.;
    bool hasY = false, yIsNumber = false;
    const int optionsType = lua_type(L, 2);
    // A string in the options slot is taken as the placement.
    if (LUA_TSTRING == optionsType)
    {
        placement = lua_tostring(L, 2);
    }
    else if (LUA_TTABLE == optionsType)
    {
        for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
        {
            if (LUA_TSTRING != lua_type(L, -2))
            {
                library->Error(L, "options must be a key/value table");
                lua_pop(L, 2);
                return 0;
            }
            const std::string key = lua_tostring(L, -2);
            std::string message;
            if ("placement" == key)
            {
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    placement = lua_tostring(L, -1);
                }
                else
                {
                    message = "options.placement (string) expected, got: " + TypeName(L, -1);
                }
            }
            else if ("y" == key)
            {
                if (LUA_TNUMBER == lua_type(L, -1))
                {
                    hasY = yIsNumber = true;
                    yNumber = lua_tonumber(L, -1);
                }
                else if (LUA_TSTRING == lua_type(L, -1))
                {
                    hasY = true;
                    yIsNumber = false;
                    yText = lua_tostring(L, -1);
                }
                else
                {
                    message = "options.y (string or number) expected, got: " + TypeName(L, -1);
                }
            }
            else
            {
                message = "Invalid option '" + key + "'";
            }
            if (!message.empty())
            {
                library->Error(L, message);
                lua_pop(L, 2);
                return 0;
            }
        }
    }
    else if (LUA_TNONE != optionsType && LUA_TNIL != optionsType)
    {
        library->Error(L, "options (table) expected, got: " + TypeName(L, 2));
        return 0;
    }
    // Validation ends here, so a bad option is reported before a bad adType name, and nothing is
    // shown after any error.
    if (LUA_TSTRING == lua_type(L, 1) && !IsAdType(adType))
    {
        library->Error(L, "Invalid adType '" + adType + "'");
        return 0;
    }
    if (hasY && !yIsNumber && !IsOneOf(yText, { "top", "center", "bottom" }))
    {
        library->Error(L, "y '" + yText + "' invalid");
        return 0;
    }

    Shared& shared = TheShared();
    ApplovinAdStore& store = shared.store;
    ApplovinAdStore::Status* status = store.StatusOf(adType);
    if ("rewardedVideo" == adType || "interstitial" == adType)
    {
        const bool rewarded = "rewardedVideo" == adType;
        MAdsClient::MAd* ad = store.AdOf(adType);
        // All four must hold: a status for this type, hasAd and isLoaded set on it, and an ad in
        // the store.
        if (!status || !status->hasAd || !status->isLoaded || !ad)
        {
            library->Error(L, rewarded ? "Rewarded video not loaded" : "Interstitial not loaded");
            return 0;
        }
        // The listener is set to the type's delegate again before Show.
        ad->SetListener(&shared.Of(adType));
        ad->Show(placement);
        return 0;
    }
    // Checks run in this order, so a visible banner whose isLoaded is false reports "already
    // visible", not "not loaded".
    if (!status || !status->hasAd || !store.banner)
    {
        library->Error(L, "Banner not loaded");
        return 0;
    }
    if (status->bannerIsVisible)
    {
        library->Error(L, "Banner already visable");
        return 0;
    }
    if (!status->isLoaded)
    {
        library->Error(L, "Banner not loaded");
        return 0;
    }
    // Placement happens before the banner is marked visible, and the "displayed" event is sent by
    // this function rather than by the ad.
    library->PlaceBanner(L, hasY, yIsNumber, yText, yNumber);
    status->bannerIsVisible = true;
    if (!placement.empty())
    {
        store.banner->SetPlacement(placement);
    }
    shared.banner.DispatchLuaEvent(shared.banner.PhaseEvent("displayed"));
    return 0;
}

int ApplovinLibrary::hide(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovin.hide( adType )", true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (1 != count)
    {
        library->Error(L, Format("Expected 1 argument, got %d", count));
        return 0;
    }
    if (LUA_TSTRING != lua_type(L, 1))
    {
        library->Error(L, "adType (string) expected, got: " + TypeName(L, 1));
        return 0;
    }
    const std::string adType = lua_tostring(L, 1);
    if ("banner" != adType)
    {
        library->Error(L, "Invalid adType '" + adType + "'. Only banners can be hidden");
        return 0;
    }
    Shared& shared = TheShared();
    ApplovinAdStore& store = shared.store;
    ApplovinAdStore::Status* status = store.StatusOf(adType);
    // hide needs a banner that is either visible or loaded.
    if (!status || !status->hasAd || !store.banner || !(status->bannerIsVisible || status->isLoaded))
    {
        library->Error(L, "Banner not loaded");
        return 0;
    }
    // The "hidden" event is sent before the listener is cleared. After the status and ad are
    // dropped, show reports "Banner not loaded" until the next load.
    shared.banner.DispatchLuaEvent(shared.banner.PhaseEvent("hidden"));
    store.banner->SetListener(nullptr);
    store.banner->Remove();
    store.RemoveStatus(adType);
    store.banner.reset();
    return 0;
}

int ApplovinLibrary::setUserDetails(lua_State* L)
{
    ApplovinLibrary* library = Enter(L, "applovin.setUserDetails( options )", true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (1 != count)
    {
        library->Error(L, Format("Expected 1 argument, got %d", count));
        return 0;
    }
    if (!lua_istable(L, 1))
    {
        library->Error(L, "options (table) expected, got " + TypeName(L, 1));
        return 0;
    }
    std::string userId;
    bool hasUserId = false;
    // Only the key userId is allowed. An empty table is accepted and changes nothing.
    for (lua_pushnil(L); lua_next(L, 1); lua_pop(L, 1))
    {
        std::string message;
        if (LUA_TSTRING != lua_type(L, -2))
        {
            message = "options must be a key/value table";
        }
        else if (0 != strcmp("userId", lua_tostring(L, -2)))
        {
            message = std::string("Invalid option '") + lua_tostring(L, -2) + "'";
        }
        else if (LUA_TSTRING != lua_type(L, -1))
        {
            message = "options.userId (string) expected, got: " + TypeName(L, -1);
        }
        else
        {
            userId = lua_tostring(L, -1);
            hasUserId = true;
        }
        if (!message.empty())
        {
            library->Error(L, message);
            lua_pop(L, 2);
            return 0;
        }
    }
    if (hasUserId)
    {
        MAdsClient::Installed().SetUserIdentifier(userId);
    }
    return 0;
}

int ApplovinLibrary::BooleanSetting(lua_State* L, const char* usage, const char* name,
                                    void (MAdsClient::*set)(bool))
{
    ApplovinLibrary* library = Enter(L, usage, true);
    if (!library)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    // The error branches do not return early; all paths reach the final return with nothing passed
    // to the client.
    if (1 != count)
    {
        library->Error(L, Format("Expected 1 argument, got %d", count));
    }
    else if (LUA_TBOOLEAN != lua_type(L, 1))
    {
        library->Error(L, std::string(name) + " (bool) expected, got " + TypeName(L, 1));
    }
    else
    {
        (MAdsClient::Installed().*set)(lua_toboolean(L, 1));
    }
    return 0;
}

int ApplovinLibrary::setHasUserConsent(lua_State* L)
{
    return BooleanSetting(L, "applovin.setHasUserConsent( bool )", "hasUserConsent", &MAdsClient::SetHasUserConsent);
}

int ApplovinLibrary::showDebugger(lua_State* L)
{
    if (Enter(L, "applovin.showDebugger()", true))
    {
        MAdsClient::Installed().ShowMediationDebugger();
    }
    return 0;
}

int ApplovinLibrary::setCreativeDebuggerEnabled(lua_State* L)
{
    return BooleanSetting(L, "applovin.setCreativeDebuggerEnabled( bool )", "setCreativeDebuggerEnabled",
                          &MAdsClient::SetCreativeDebuggerEnabled);
}

int ApplovinLibrary::Open(lua_State* L)
{
    // The metatable is set up on every open, even one that Initialize then refuses.
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    void* context = ZolvinLuaGetContext(L);
    if (!Initialize(context))
    {
        // A refused open returns no values.
        return 0; // another state holds the process's ads
    }
    // The userdata owns the library object, and its finalizer deletes it when Lua collects it.
    ZolvinLuaPushUserdata(L, new ApplovinLibrary(context), kMetatableName);
    static const luaL_Reg kFunctions[] = {
        { "init", KEL_LUA_CHECKED(init) },
        { "load", KEL_LUA_CHECKED(load) },
        { "isLoaded", KEL_LUA_CHECKED(isLoaded) },
        { "show", KEL_LUA_CHECKED(show) },
        { "hide", KEL_LUA_CHECKED(hide) },
        { "setUserDetails", KEL_LUA_CHECKED(setUserDetails) },
        { "setHasUserConsent", KEL_LUA_CHECKED(setHasUserConsent) },
        { "showDebugger", KEL_LUA_CHECKED(showDebugger) },
        { "setCreativeDebuggerEnabled", KEL_LUA_CHECKED(setCreativeDebuggerEnabled) },
        { nullptr, nullptr },
    };
    // luaL_openlib takes the userdata on top of the stack as the shared upvalue and leaves the
    // library table, which is returned.
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_applovinMax(lua_State* L)
{
    // Lua's loader finds this function because the dots of plugin.applovinMax become underscores
    // in luaopen_plugin_applovinMax.
    return Zolvin::ApplovinLibrary::Open(L);
}
