/*
 * Nothing is written until ConfigureDefaultApp has read the options list and opened the store.
 * Until then, Insert, SetDefault and AppInstanceId do nothing or return empty. Events and
 * conversions go through Insert, which binds the current time as ?1. The user id and user
 * properties are kept through KitUserDefaults, which is given the same path as the event store.
 * The database opens once and stays open until destruction.
 */
#include "platform/analytics/KitAnalytics.h"

#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitSqliteStore.h"
#include "platform/ios/kit/KitUserDefaults.h"

#include "Core/Log.h"
#include "PluginInterface/ZolvinValueJSON.h"

#include <glib.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace Kel {

const char KitAnalytics::kAppInstanceIdKey[] = "appInstanceId";

std::string KitAnalytics::StorePath(const KitBundle& bundle)
{
    return KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle)
           + "/analytics.sqlite3";
}

void KitAnalytics::InstallShared()
{
    // The client is made on the first call and kept for the life of the process; later calls
    // return without making another.
    static KitAnalytics* sShared = nullptr;
    if (!sShared)
    {
        sShared = new KitAnalytics(StorePath(KitBundle::MainBundle()));
        Zolvin::MAnalyticsClient::Install(sShared);
    }
}

KitAnalytics::KitAnalytics(const std::string& storePath)
:   fPath(storePath),
    fConfigured(false),
    fDefaults(new KitUserDefaults(storePath)),
    fDatabase(nullptr)
{
}

KitAnalytics::~KitAnalytics()
{
    if (fDatabase)
    {
        sqlite3_close(fDatabase);
    }
}

bool KitAnalytics::ConfigureDefaultApp(const std::string& optionsPath)
{
    // Once configured, later calls return true without reading the file, so a second options path
    // is ignored.
    if (fConfigured)
    {
        return true;
    }
    std::ifstream file(optionsPath, std::ios::binary);
    if (!file)
    {
        return false;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    plist_t options = nullptr;
    // The parse result code is not checked; the test below turns away an empty result as well as a
    // list whose top node is not a dictionary.
    plist_from_memory(data.data(), (uint32_t)data.size(), &options);
    if (!options || PLIST_DICT != plist_get_node_type(options))
    {
        if (options)
        {
            plist_free(options);
        }
        Kel_Log("WARNING: %s is not a property list of options\n", optionsPath.c_str());
        return false;
    }
    std::string appId;
    // appId is only used in the log below, where an empty id prints nothing after "configured".
    KitBundle::IsString(plist_dict_get_item(options, "GOOGLE_APP_ID"), &appId);
    plist_free(options);
    // If the store cannot open, fConfigured stays false, so a later call reads the options again
    // and retries.
    if (!OpenEvents())
    {
        return false;
    }
    fConfigured = true;
    Kel_Log("analytics: configured%s%s; events are kept in %s\n", appId.empty() ? "" : " for ", appId.c_str(),
            fPath.c_str());
    return true;
}

bool KitAnalytics::OpenEvents()
{
    if (fDatabase)
    {
        return true;
    }
    std::string error;
    // The tables are created only if absent, so reopening an existing store keeps its rows; on
    // success Open fills fDatabase.
    if (!KitSqliteStore::Open(fPath, KitUserDefaults::kDefaultBusyTimeoutMS,
                              "PRAGMA synchronous = FULL;"
                              "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, time REAL NOT NULL,"
                              " name TEXT NOT NULL, parameters TEXT);"
                              "CREATE TABLE IF NOT EXISTS conversions (id INTEGER PRIMARY KEY, time REAL NOT NULL,"
                              " kind TEXT NOT NULL, sha256 TEXT NOT NULL);",
                              fDatabase, error))
    {
        Kel_Log("WARNING: the analytics store %s cannot be opened: %s\n", fPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool KitAnalytics::Insert(const char* sql, const std::string& a, const std::string* b)
{
    // An unconfigured client drops the row silently, returning false without logging.
    if (!fConfigured || !OpenEvents())
    {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool kept = SQLITE_OK == sqlite3_prepare_v2(fDatabase, sql, -1, &statement, nullptr);
    if (kept)
    {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        // The time is seconds with a fraction; for example, tv_sec 100 and tv_nsec 500000000 bind
        // as 100.5.
        sqlite3_bind_double(statement, 1, (double)now.tv_sec + now.tv_nsec * 1e-9);
        // SQLITE_STATIC is enough because a and b outlive the step and the finalize, both of which
        // happen within this call.
        sqlite3_bind_text(statement, 2, a.data(), (int)a.size(), SQLITE_STATIC);
        if (b)
        {
            sqlite3_bind_text(statement, 3, b->data(), (int)b->size(), SQLITE_STATIC);
        }
        else
        {
            sqlite3_bind_null(statement, 3);
        }
        // A single statement is its own transaction.
        kept = SQLITE_DONE == sqlite3_step(statement);
    }
    if (!kept)
    {
        Kel_Log("WARNING: analytics: a row cannot be kept: %s\n", sqlite3_errmsg(fDatabase));
    }
    // This runs on both paths; finalizing the null statement left by a failed prepare is harmless
    // in SQLite.
    sqlite3_finalize(statement);
    return kept;
}

void KitAnalytics::SetDefault(const std::string& key, const std::string& value)
{
    if (!fConfigured)
    {
        return;
    }
    bool entryFailed = false;
    std::string error;
    if (!fDefaults->SetObjects({ { key, KitUserDefaults::Value::Text(value) } }, entryFailed, error))
    {
        Kel_Log("WARNING: analytics: %s cannot be kept: %s\n", key.c_str(), error.c_str());
    }
}

void KitAnalytics::LogEvent(const std::string& name, ZolvinValue parameters)
{
    std::string json;
    // Null parameters give a NULL column with no warning. Parameters that JSON cannot hold are
    // logged and also give NULL, and the event is still kept.
    bool hasJSON = parameters && ZolvinValueJSON::Write(parameters, ZolvinValueJSON::kNumberKeysAsText, json);
    if (parameters && !hasJSON)
    {
        Kel_Log("WARNING: analytics: the parameters of the event '%s' have values JSON cannot hold; kept without "
                "them\n", name.c_str());
    }
    Insert("INSERT INTO events (time, name, parameters) VALUES (?1, ?2, ?3)", name, hasJSON ? &json : nullptr);
}

void KitAnalytics::SetUserProperty(const std::string& value, const std::string& name)
{
    // The value comes first; for example, name "level" is kept under "userProperty.level".
    SetDefault("userProperty." + name, value);
}

void KitAnalytics::SetUserId(const std::string& identifier)
{
    SetDefault("userId", identifier);
}

std::string KitAnalytics::AppInstanceId()
{
    if (!fConfigured)
    {
        return std::string();
    }
    // The id is cached after the first success; a failure leaves it empty, so the next call tries
    // again.
    if (fAppInstanceId.empty())
    {
        gchar* uuid = g_uuid_string_random();
        KitUserDefaults::Value made = KitUserDefaults::Value::Text(uuid);
        g_free(uuid);
        KitUserDefaults::Value stored;
        std::string error;
        // The value actually stored is used, which may be one kept earlier rather than the UUID
        // just made; a stored value that is not a string counts as failure.
        if (KitUserDefaults::kFound == fDefaults->AddObjectIfAbsent(kAppInstanceIdKey, made, stored, error)
            && "string" == stored.type)
        {
            fAppInstanceId = stored.bytes;
        }
        else
        {
            Kel_Log("WARNING: analytics: no app-instance id: %s\n", error.c_str());
        }
    }
    return fAppInstanceId;
}

void KitAnalytics::InitiateOnDeviceConversionMeasurement(ConversionKind kind, const std::string& value)
{
    // Only the hex SHA-256 of the raw bytes is kept; any kind other than kEmailAddress is recorded
    // as "phone".
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, (const guchar*)value.data(), value.size());
    const std::string hex = digest;
    g_free(digest);
    Insert("INSERT INTO conversions (time, kind, sha256) VALUES (?1, ?2, ?3)",
           kEmailAddress == kind ? "email" : "phone", &hex);
}

} // namespace Kel
