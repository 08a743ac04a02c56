/*
 * Installs one process-wide attribution client and registers a factory for its delegate class.
 * Events and ad revenue go to a SQLite store that opens on first use; the device id is kept
 * through KitUserDefaults at the same path. Start keeps the anonymize flag, then Report waits for
 * the tracking answer or the timeout, makes the id and hands over a fixed organic conversion.
 * Purchase validation always fails. Deferred work is queued under this client, so the destructor
 * cancels it.
 */
#include "platform/appsflyer/KitAttributionClient.h"

#include "platform/appsflyer/ZolvinAppsFlyerDelegate.h"
#include "platform/ios/ZolvinDelegate.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitSqliteStore.h"
#include "platform/ios/kit/KitUserDefaults.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"
#include "plugins/tracking/MTrackingClient.h"

#include "Core/Log.h"
#include "PluginInterface/ZolvinValueJSON.h"

#include <glib.h>
#include <sqlite3.h>

#include <ctime>

namespace Kel {

const char KitAttributionClient::kVersion[] = "6.15.0-local";
const char KitAttributionClient::kUserIdKey[] = "appsflyerUID";
const char KitAttributionClient::kNoStoreError[] = "No store is available to validate the purchase";

namespace {

double WallClock()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

void Set(ZolvinValue dictionary, const char* key, ZolvinValue value)
{
    // The caller's reference is released after storing, so a fresh value can be passed inline, as
    // every call site here does.
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

std::string JSON(ZolvinValue value)
{
    std::string text;
    // A null value, or one JSON cannot write, becomes "{}", so the NOT NULL vals column always
    // gets text.
    if (!value || !ZolvinValueJSON::Write(value, ZolvinValueJSON::kCompact, text))
    {
        text = "{}";
    }
    return text;
}

} // anonymous namespace

void KitAttributionClient::InstallShared()
{
    static KitAttributionClient* sShared = nullptr;
    if (sShared)
    {
        return;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    // The client asks about tracking only when the bundle has a non-empty
    // NSUserTrackingUsageDescription.
    sShared = new KitAttributionClient(
        KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle)
            + "/attribution.sqlite3",
        !bundle.InfoString("NSUserTrackingUsageDescription").empty());
    Zolvin::MAttributionClient::Install(sShared);
    ZolvinDelegate::Register(ZolvinAppsFlyerDelegate::kClassName,
                             []() -> ZolvinDelegate* { return new ZolvinAppsFlyerDelegate(); });
}

KitAttributionClient::KitAttributionClient(const std::string& storePath, bool asksTracking)
:   fPath(storePath),
    fAsksTracking(asksTracking),
    fAnonymize(true),
    fDefaults(new KitUserDefaults(storePath)),
    fDatabase(nullptr)
{
}

KitAttributionClient::~KitAttributionClient()
{
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    if (fDatabase)
    {
        sqlite3_close(fDatabase);
    }
}

bool KitAttributionClient::Open()
{
    if (fDatabase)
    {
        return true;
    }
    std::string error;
    // In revenue, every column other than time may be NULL, while events needs name and vals.
    if (!KitSqliteStore::Open(fPath, KitUserDefaults::kDefaultBusyTimeoutMS,
                              "PRAGMA synchronous = FULL;"
                              "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, time REAL NOT NULL,"
                              " name TEXT NOT NULL, vals TEXT NOT NULL);"
                              "CREATE TABLE IF NOT EXISTS revenue (id INTEGER PRIMARY KEY, time REAL NOT NULL,"
                              " monetization TEXT, mediation INTEGER, currency TEXT, value REAL,"
                              " parameters TEXT)",
                              fDatabase, error))
    {
        Kel_Log("WARNING: attribution: the store %s cannot be opened: %s\n", fPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool KitAttributionClient::Insert(const char* sql, const std::vector<Column>& columns)
{
    if (!Open())
    {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool kept = SQLITE_OK == sqlite3_prepare_v2(fDatabase, sql, -1, &statement, nullptr);
    if (kept)
    {
        sqlite3_bind_double(statement, 1, WallClock());
        // Columns bind from ?2 in order, text as text and numbers as doubles; LogAdRevenue's five
        // columns fill ?2 to ?6.
        int index = 2;
        for (const Column& column : columns)
        {
            if (column.isText)
            {
                // SQLITE_STATIC holds because the columns vector outlives the step and the
                // finalize below.
                sqlite3_bind_text(statement, index++, column.text.data(), (int)column.text.size(), SQLITE_STATIC);
            }
            else
            {
                sqlite3_bind_double(statement, index++, column.number);
            }
        }
        kept = SQLITE_DONE == sqlite3_step(statement);
    }
    if (!kept)
    {
        Kel_Log("WARNING: attribution: a row cannot be kept: %s\n", sqlite3_errmsg(fDatabase));
    }
    sqlite3_finalize(statement);
    return kept;
}

bool KitAttributionClient::MakeUserId()
{
    gchar* made = g_uuid_string_random();
    const std::string offered = made;
    g_free(made);
    KitUserDefaults::Value stored;
    std::string error;
    if (KitUserDefaults::kFound
            != fDefaults->AddObjectIfAbsent(kUserIdKey, KitUserDefaults::Value::Text(offered), stored, error)
        || "string" != stored.type)
    {
        Kel_Log("WARNING: attribution: no device id can be kept: %s\n", error.c_str());
        return false;
    }
    fUserId = stored.bytes;
    // True only when this call's UUID is the one now stored, meaning the id was created just now;
    // Report passes this on as is_first_launch.
    return fUserId == offered;
}

std::string KitAttributionClient::UserId()
{
    // This reads and caches the id without creating one; it stays empty if none has been stored
    // yet.
    if (fUserId.empty())
    {
        KitUserDefaults::Value stored;
        std::string error;
        if (KitUserDefaults::kFound == fDefaults->ObjectForKey(kUserIdKey, stored, error) && "string" == stored.type)
        {
            fUserId = stored.bytes;
        }
    }
    return fUserId;
}

void KitAttributionClient::Start(const Configuration& configuration, ConversionHandler conversion)
{
    fAnonymize = configuration.anonymizeUser;
    // Neither key is kept nor logged.
    Kel_Log("attribution: the local client starts for app %s; every install is organic\n",
            configuration.appId.c_str());
    // The deadline is an absolute clock time; for example, now 10 and a timeout of 60 make Report
    // wait until 70.
    Report(std::move(conversion), KitClock::Now() + configuration.trackingTimeout);
}

void KitAttributionClient::Report(ConversionHandler conversion, double waitedUntil)
{
    // While the game may still ask the user, the report waits for the
    // answer, looking again on the run loop.
    const int status = Zolvin::MTrackingClient::Installed().TrackingAuthorizationStatus();
    // It polls every kTrackingPollInterval only while the client asks about tracking, the status
    // is undetermined and the deadline has not passed.
    if (fAsksTracking && Zolvin::MTrackingClient::kNotDetermined == status && KitClock::Now() < waitedUntil)
    {
        KitRunLoop::Main().PerformAfterDelay(this, kTrackingPollInterval,
                                             [this, conversion, waitedUntil]() { Report(conversion, waitedUntil); });
        return;
    }
    const bool first = MakeUserId();
    ZolvinValue data = ZolvinValueNewDictionary();
    Set(data, "af_status", ZolvinValueNewCString("Organic"));
    Set(data, "af_message", ZolvinValueNewCString("organic install"));
    Set(data, "is_first_launch", ZolvinValueNewBoolean(first ? 1 : 0));
    conversion(data);
    // The dictionary is released only after the handler has returned.
    ZolvinValueRelease(data);
}

void KitAttributionClient::LogEvent(const std::string& name, ZolvinValue values, EventCompletion completion)
{
    // The row is written at once, while the completion is deferred; an empty message means it was
    // kept.
    const bool kept = Insert("INSERT INTO events (time, name, vals) VALUES (?1, ?2, ?3)", { name, JSON(values) });
    KitRunLoop::Main().PerformAfterDelay(this, 0., [completion, kept]() {
        completion(kept ? "" : "The event cannot be kept");
    });
}

void KitAttributionClient::ValidateAndLogPurchase(const std::string&, const std::string&, const std::string&,
                                                  const std::string&, ZolvinValue, PurchaseSuccess,
                                                  PurchaseFailure failure)
{
    // All purchase arguments are ignored and success is never called; failure runs on the next
    // run-loop turn with kNoStoreError.
    KitRunLoop::Main().PerformAfterDelay(this, 0., [failure]() {
        ZolvinValue response = ZolvinValueNewDictionary();
        Set(response, "status", ZolvinValueNewCString("failure"));
        Set(response, "error", ZolvinValueNewCString(kNoStoreError));
        failure(kNoStoreError, response);
        ZolvinValueRelease(response);
    });
}

void KitAttributionClient::LogAdRevenue(const std::string& monetizationNetwork, int mediationNetwork,
                                        const std::string& currency, double revenue, ZolvinValue parameters)
{
    Insert("INSERT INTO revenue (time, monetization, mediation, currency, value, parameters)"
           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           { monetizationNetwork, (double)mediationNetwork, currency, revenue, JSON(parameters) });
}

void KitAttributionClient::ContinueUserActivity(const std::string& url)
{
    Kel_Log("attribution: %s is not a link of this application: no link is attributed here\n", url.c_str());
}

void KitAttributionClient::Post(std::function<void()> f)
{
    // Post is not grouped under this client, so the destructor's cancel does not reach it.
    KitRunLoop::Main().Post(std::move(f));
}

void KitAttributionClient::After(double seconds, std::function<void()> f)
{
    KitRunLoop::Main().PerformAfterDelay(this, seconds, std::move(f));
}

} // namespace Kel
