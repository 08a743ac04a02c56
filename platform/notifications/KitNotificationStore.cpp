/*
 * Keeps scheduled notifications in an SQLite table, one row each, holding the fire date, five text
 * fields, a badge and the user info as a blob. The authorization flag and the badge number go to a
 * KitUserDefaults opened on the same path. Open runs lazily from Add, Remove, RemoveAll and All;
 * it creates the folder and the table, and after a failure the next call tries again. User info is
 * written through a private binary archive: PutValue writes a tree of kind-tagged values, and
 * Reader reads it back, rejecting truncated input, unknown tags or trailing bytes.
 */
#include "platform/notifications/KitNotificationStore.h"

#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitUserDefaults.h"
#include "plugins/notifications/MNotificationsClient.h"

#include "Core/Log.h"

#include <sqlite3.h>

#include <cstring>

namespace Kel {

using Zolvin::MNotificationsClient;

namespace {

// Keys in the user defaults, which are kept apart from the notifications table.
const char kAuthorizedKey[] = "authorized";
const char kBadgeKey[] = "badge";

// The text columns and the keys they keep, in column order after
// fire_date.
const char* const kTextColumns[][2] = {
    { "title", MNotificationsClient::kAlertTitleKey },
    { "body", MNotificationsClient::kAlertBodyKey },
    { "action", MNotificationsClient::kAlertActionKey },
    { "launch_image", MNotificationsClient::kAlertLaunchImageKey },
    { "sound", MNotificationsClient::kSoundNameKey },
};

// Writes four bytes, low byte first: 0x01020304 becomes 04 03 02 01.
void PutCount(std::string& out, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
    {
        out += char((n >> (8 * i)) & 0xff);
    }
}

// Each value is one kind byte followed by its payload; containers recurse with depth + 1.
void PutValue(std::string& out, ZolvinValue value, int depth)
{
    const ZolvinValueKind kind = ZolvinValueGetKind(value);
    // Past the maximum depth the whole subtree becomes a single null tag.
    if (depth > ZOLVIN_VALUE_MAX_DEPTH)
    {
        out += char(kZolvinValueNull);
        return;
    }
    switch (kind)
    {
        case kZolvinValueBoolean:
            out += char(kind);
            // A boolean is its tag plus a single byte, 0 or 1.
            out += char(ZolvinValueGetBoolean(value) ? 1 : 0);
            return;
        case kZolvinValueNumber:
        {
            out += char(kind);
            const double number = ZolvinValueGetNumber(value);
            uint64_t bits;
            // The double's bit pattern is copied with memcpy and written low byte first, the same
            // order Reader uses to rebuild it.
            memcpy(&bits, &number, sizeof bits);
            for (int i = 0; i < 8; ++i)
            {
                out += char((bits >> (8 * i)) & 0xff);
            }
            return;
        }
        case kZolvinValueString:
        case kZolvinValueData:
        {
            out += char(kind);
            size_t length = 0;
            const void* bytes = kZolvinValueString == kind ? (const void*)ZolvinValueGetString(value, &length)
                                                           : ZolvinValueGetData(value, &length);
            // A four-byte length followed by the raw bytes, with no terminator.
            PutCount(out, (uint32_t)length);
            out.append((const char*)bytes, length);
            return;
        }
        case kZolvinValueArray:
        case kZolvinValueDictionary:
        {
            out += char(kind);
            const size_t n = ZolvinValueGetCount(value);
            // For a dictionary, the count is of pairs, and each pair is the key followed by the
            // value.
            PutCount(out, (uint32_t)n);
            for (size_t i = 0; i < n; ++i)
            {
                if (kZolvinValueArray == kind)
                {
                    PutValue(out, ZolvinValueArrayGet(value, i), depth + 1);
                }
                else
                {
                    PutValue(out, ZolvinValueDictionaryKeyAt(value, i), depth + 1);
                    PutValue(out, ZolvinValueDictionaryValueAt(value, i), depth + 1);
                }
            }
            return;
        }
        default:
            // Null and any other kind are written as a lone null tag.
            out += char(kZolvinValueNull);
    }
}

// Reads from a borrowed string that must outlive it; fAt never goes past the end.
class Reader
{
public:
    explicit Reader(const std::string& bytes) : fBytes(bytes), fAt(0) {}

    bool AtEnd() const { return fAt == fBytes.size(); }

    bool Take(size_t n, const char*& out)
    {
        // Compares what remains against n rather than computing fAt + n, so a large count read
        // from a broken archive cannot overflow.
        if (fBytes.size() - fAt < n)
        {
            return false;
        }
        out = fBytes.data() + fAt;
        fAt += n;
        return true;
    }

    bool Count(uint32_t& n)
    {
        const char* p = nullptr;
        if (!Take(4, p))
        {
            return false;
        }
        n = 0;
        for (int i = 0; i < 4; ++i)
        {
            // The inverse of PutCount.
            n |= uint32_t((unsigned char)p[i]) << (8 * i);
        }
        return true;
    }

    // A new value, or null for a broken archive.
    ZolvinValue Value(int depth)
    {
        const char* p = nullptr;
        if (depth > ZOLVIN_VALUE_MAX_DEPTH || !Take(1, p))
        {
            return nullptr;
        }
        const int kind = (unsigned char)*p;
        uint32_t n = 0;
        switch (kind)
        {
            case kZolvinValueNull:
                return ZolvinValueNewNull();
            case kZolvinValueBoolean:
                return Take(1, p) ? ZolvinValueNewBoolean(*p) : nullptr;
            case kZolvinValueNumber:
            {
                if (!Take(8, p))
                {
                    return nullptr;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                {
                    bits |= uint64_t((unsigned char)p[i]) << (8 * i);
                }
                double number;
                memcpy(&number, &bits, sizeof number);
                return ZolvinValueNewNumber(number);
            }
            case kZolvinValueString:
            case kZolvinValueData:
                // The count is read first, then exactly that many bytes; fewer remaining fails the
                // whole archive.
                if (!Count(n) || !Take(n, p))
                {
                    return nullptr;
                }
                return kZolvinValueString == kind ? ZolvinValueNewString(p, n) : ZolvinValueNewData(p, n);
            case kZolvinValueArray:
            case kZolvinValueDictionary:
            {
                if (!Count(n))
                {
                    return nullptr;
                }
                // Filled as it is read. Any failed element releases the whole container, so a
                // broken archive yields null, not a partial value.
                ZolvinValue container = kZolvinValueArray == kind ? ZolvinValueNewArray() : ZolvinValueNewDictionary();
                for (uint32_t i = 0; i < n; ++i)
                {
                    // A dictionary reads the key first. If the key fails, the element is never
                    // read, and kept is false.
                    ZolvinValue key = kZolvinValueDictionary == kind ? Value(depth + 1) : nullptr;
                    ZolvinValue element = (kZolvinValueArray == kind || key) ? Value(depth + 1) : nullptr;
                    const bool kept = element
                                      && (kZolvinValueArray == kind ? ZolvinValueArrayAppend(container, element)
                                                                    : ZolvinValueDictionarySet(container, key, element));
                    ZolvinValueRelease(key);
                    ZolvinValueRelease(element);
                    if (!kept)
                    {
                        ZolvinValueRelease(container);
                        return nullptr;
                    }
                }
                return container;
            }
            default:
                // An unknown kind byte makes the archive broken.
                return nullptr;
        }
    }

private:
    const std::string& fBytes;
    size_t fAt;
};

} // anonymous namespace

std::string KitNotificationStore::Archive(ZolvinValue value)
{
    std::string out;
    PutValue(out, value, 0);
    return out;
}

ZolvinValue KitNotificationStore::Unarchive(const std::string& bytes)
{
    Reader reader(bytes);
    ZolvinValue value = reader.Value(0);
    // A value followed by extra bytes is rejected: a valid archive plus one trailing byte gives
    // null.
    if (value && !reader.AtEnd())
    {
        ZolvinValueRelease(value);
        return nullptr;
    }
    return value;
}

std::string KitNotificationStore::PathForBundle(const KitBundle& bundle)
{
    return KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle)
           + "/notifications.sqlite3";
}

KitNotificationStore::KitNotificationStore(const std::string& path)
:   fPath(path),
    fDatabase(nullptr),
    fDefaults(new KitUserDefaults(path))
{
}

KitNotificationStore::~KitNotificationStore()
{
    if (fDatabase)
    {
        sqlite3_close(fDatabase);
    }
}

bool KitNotificationStore::Execute(const char* sql)
{
    char* message = nullptr;
    // sqlite3_exec runs each statement in the text in order and stops at the first error; its
    // message must be freed with sqlite3_free.
    if (SQLITE_OK != sqlite3_exec(fDatabase, sql, nullptr, nullptr, &message))
    {
        Kel_Log("WARNING: the notifications store %s: %s\n", fPath.c_str(), message ? message : sqlite3_errmsg(fDatabase));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool KitNotificationStore::Open()
{
    if (fDatabase)
    {
        return true;
    }
    // The folder is everything before the last '/'.
    const std::string folder = fPath.substr(0, fPath.find_last_of('/'));
    std::string error;
    if (!KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error))
    {
        Kel_Log("WARNING: the notifications store cannot be made in %s: %s\n", folder.c_str(), error.c_str());
        return false;
    }
    // SQLite may return a handle even when the open fails; that handle must still be closed. A
    // null handle means allocation failed.
    if (SQLITE_OK != sqlite3_open_v2(fPath.c_str(), &fDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr))
    {
        Kel_Log("WARNING: the notifications store %s cannot be opened: %s\n", fPath.c_str(),
                fDatabase ? sqlite3_errmsg(fDatabase) : "out of memory");
        sqlite3_close(fDatabase);
        fDatabase = nullptr;
        return false;
    }
    // Uses the same busy timeout as the user defaults, which open the same file.
    sqlite3_busy_timeout(fDatabase, KitUserDefaults::kDefaultBusyTimeoutMS);
    // Both steps can run on every open: the table is made only if it is missing. On failure the
    // connection is closed so that the next call starts over.
    if (!Execute("PRAGMA synchronous = FULL;"
                 "CREATE TABLE IF NOT EXISTS notifications (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " fire_date REAL NOT NULL, title TEXT, body TEXT, action TEXT, launch_image TEXT, sound TEXT,"
                 " badge INTEGER NOT NULL DEFAULT 0, custom BLOB)"))
    {
        sqlite3_close(fDatabase);
        fDatabase = nullptr;
        return false;
    }
    return true;
}

// Returns the new row's id, or 0 on any failure.
long long KitNotificationStore::Add(ZolvinValue n)
{
    if (!Open())
    {
        return 0;
    }
    sqlite3_stmt* statement = nullptr;
    if (SQLITE_OK != sqlite3_prepare_v2(fDatabase,
                                        "INSERT INTO notifications (fire_date, title, body, action, launch_image,"
                                        " sound, badge, custom) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                        -1, &statement, nullptr))
    {
        Kel_Log("WARNING: the notifications store: %s\n", sqlite3_errmsg(fDatabase));
        return 0;
    }
    sqlite3_bind_double(statement, 1, ZolvinValueGetNumber(ZolvinValueDictionaryGetString(n, MNotificationsClient::kFireDateKey)));
    int column = 2;
    for (const auto& text : kTextColumns)
    {
        size_t length = 0;
        const char* s = ZolvinValueGetString(ZolvinValueDictionaryGetString(n, text[1]), &length);
        // A missing text leaves its parameter unbound, which SQLite stores as NULL; All then skips
        // that key, so it stays absent.
        if (s)
        {
            // SQLITE_TRANSIENT makes SQLite copy the text, which belongs to the notification
            // value.
            sqlite3_bind_text(statement, column, s, (int)length, SQLITE_TRANSIENT);
        }
        ++column;
    }
    // The badge is cut to an integer.
    sqlite3_bind_int64(statement, 7,
                       (sqlite3_int64)ZolvinValueGetNumber(ZolvinValueDictionaryGetString(n, MNotificationsClient::kBadgeKey)));
    if (ZolvinValue custom = ZolvinValueDictionaryGetString(n, MNotificationsClient::kUserInfoKey))
    {
        const std::string archive = Archive(custom);
        // The archive is a local string, and SQLITE_TRANSIENT copies it before it goes out of
        // scope.
        sqlite3_bind_blob(statement, 8, archive.data(), (int)archive.size(), SQLITE_TRANSIENT);
    }
    long long id = 0;
    if (SQLITE_DONE == sqlite3_step(statement))
    {
        id = sqlite3_last_insert_rowid(fDatabase);
    }
    else
    {
        Kel_Log("WARNING: a notification cannot be kept: %s\n", sqlite3_errmsg(fDatabase));
    }
    // Every prepared statement is finalized, whether the insert succeeded or not.
    sqlite3_finalize(statement);
    return id;
}

bool KitNotificationStore::Remove(long long id)
{
    if (!Open())
    {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    // Deleting an id with no row still reaches SQLITE_DONE and counts as removed.
    bool removed = SQLITE_OK == sqlite3_prepare_v2(fDatabase, "DELETE FROM notifications WHERE id = ?1", -1, &statement,
                                                   nullptr);
    if (removed)
    {
        sqlite3_bind_int64(statement, 1, id);
        removed = SQLITE_DONE == sqlite3_step(statement);
    }
    if (!removed)
    {
        Kel_Log("WARNING: a notification cannot be removed: %s\n", sqlite3_errmsg(fDatabase));
    }
    // Finalizing a null statement does nothing, so a failed prepare is safe here.
    sqlite3_finalize(statement);
    return removed;
}

bool KitNotificationStore::RemoveAll()
{
    return Open() && Execute("DELETE FROM notifications");
}

std::vector<ZolvinValue> KitNotificationStore::All()
{
    std::vector<ZolvinValue> all;
    sqlite3_stmt* statement = nullptr;
    // Earliest fire date first; equal dates keep insertion order, since ids only grow.
    if (!Open()
        || SQLITE_OK != sqlite3_prepare_v2(fDatabase,
                                           "SELECT id, fire_date, title, body, action, launch_image, sound, badge,"
                                           " custom FROM notifications ORDER BY fire_date, id",
                                           -1, &statement, nullptr))
    {
        // A store that cannot be opened or read yields an empty list.
        return all;
    }
    auto setNumber = [](ZolvinValue n, const char* key, double number) {
        ZolvinValue value = ZolvinValueNewNumber(number);
        ZolvinValueDictionarySetString(n, key, value);
        ZolvinValueRelease(value);
    };
    while (SQLITE_ROW == sqlite3_step(statement))
    {
        // A new dictionary, whose reference passes to the caller.
        ZolvinValue n = ZolvinValueNewDictionary();
        setNumber(n, MNotificationsClient::kIdentifierKey, (double)sqlite3_column_int64(statement, 0));
        setNumber(n, MNotificationsClient::kFireDateKey, sqlite3_column_double(statement, 1));
        int column = 2;
        for (const auto& text : kTextColumns)
        {
            if (SQLITE_NULL != sqlite3_column_type(statement, column))
            {
                // Calls sqlite3_column_text before sqlite3_column_bytes, so the byte count matches
                // the returned text.
                ZolvinValue value = ZolvinValueNewString((const char*)sqlite3_column_text(statement, column),
                                                         (size_t)sqlite3_column_bytes(statement, column));
                ZolvinValueDictionarySetString(n, text[1], value);
                ZolvinValueRelease(value);
            }
            ++column;
        }
        setNumber(n, MNotificationsClient::kBadgeKey, (double)sqlite3_column_int64(statement, 7));
        // A blob that fails to unarchive drops only the user info; the rest of the notification is
        // still returned.
        if (SQLITE_BLOB == sqlite3_column_type(statement, 8))
        {
            const std::string archive((const char*)sqlite3_column_blob(statement, 8),
                                      (size_t)sqlite3_column_bytes(statement, 8));
            if (ZolvinValue custom = Unarchive(archive))
            {
                ZolvinValueDictionarySetString(n, MNotificationsClient::kUserInfoKey, custom);
                ZolvinValueRelease(custom);
            }
        }
        all.push_back(n);
    }
    sqlite3_finalize(statement);
    return all;
}

bool KitNotificationStore::IsAuthorized()
{
    KitUserDefaults::Value value;
    std::string error;
    // A missing key or a read error counts as not authorized.
    return KitUserDefaults::kFound == fDefaults->ObjectForKey(kAuthorizedKey, value, error) && 0 != value.integer;
}

void KitNotificationStore::SetAuthorized(bool authorized)
{
    bool entryFailed = false;
    std::string error;
    // A failure to save is only logged; the call still returns normally.
    if (!fDefaults->SetObjects({ { kAuthorizedKey, KitUserDefaults::Value::Boolean(authorized) } }, entryFailed, error))
    {
        Kel_Log("WARNING: the notifications' authorization cannot be kept: %s\n", error.c_str());
    }
}

void KitNotificationStore::SetBadge(long badge)
{
    bool entryFailed = false;
    std::string error;
    if (!fDefaults->SetObjects({ { kBadgeKey, KitUserDefaults::Value::Integer("q", badge) } }, entryFailed, error))
    {
        Kel_Log("WARNING: the badge cannot be kept: %s\n", error.c_str());
    }
}

} // namespace Kel
