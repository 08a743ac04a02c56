/*
 * Keeps typed values under text keys in one SQLite table, opening the connection lazily on each
 * public call and preparing four statements once per open. The Value factories pick a type tag.
 * Bind turns each tag into a SQLite storage class: integer, double, a NaN as its little-endian
 * IEEE bytes, text or blob. Read reverses this and checks the stored class against the tag. Every
 * public write wraps its statements in BEGIN IMMEDIATE and COMMIT and rolls back on any failure. A
 * failed Open closes whatever it opened, so fDatabase stays null and the next call retries from
 * the start.
 */
#include "platform/ios/kit/KitUserDefaults.h"

#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitSqliteStore.h"

#include <glib.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace Kel {

namespace {

// The tags bound and read as SQLite integers; a new integer encoding must be listed here or Bind
// rejects it.
const char* const kIntegerTypes[] = { "B", "c", "s", "i", "q", "C", "S", "I", "Q" };

// Exact string comparison over the list, so "b" or "int" is not an integer type.
bool IsIntegerType(const std::string& type)
{
    for (const char* t : kIntegerTypes)
    {
        if (type == t)
        {
            return true;
        }
    }
    return false;
}

// Both tags are read back into Value::bytes, and Read accepts TEXT or BLOB storage for either.
bool IsTextType(const std::string& type)
{
    return "string" == type || "bytes" == type;
}

// IEEE bits, least significant byte first: how a NaN is kept, since SQLite
// turns a NaN bound as a number into NULL.
template <typename T, typename Bits>
std::string BytesOf(T value)
{
    // memcpy takes the value's bits without casting through a pointer; for example a float quiet
    // NaN 0x7FC00000 becomes the bytes 00 00 C0 7F.
    Bits bits;
    memcpy(&bits, &value, sizeof(bits));
    std::string bytes(sizeof(bits), '\0');
    for (size_t i = 0; i < sizeof(bits); ++i)
    {
        // Byte i holds bits 8i to 8i+7, so the stored order is the same whatever the host's byte
        // order.
        bytes[i] = char((bits >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Reads exactly sizeof(Bits) bytes, so the caller must first check the blob's size, as Read does.
template <typename T, typename Bits>
T ValueOf(const unsigned char* bytes)
{
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(bits); ++i)
    {
        // Each byte is widened to Bits before the shift, so shifts up to 56 stay within the type.
        bits |= Bits(bytes[i]) << (8 * i);
    }
    T value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

} // anonymous namespace

// Values ----------------------------------------------------------------------

KitUserDefaults::Value KitUserDefaults::Value::Boolean(bool value)
{
    Value v;
    v.type = "B";
    v.integer = value ? 1 : 0;
    return v;
}

KitUserDefaults::Value KitUserDefaults::Value::Integer(const char* encoding, int64_t bits)
{
    Value v;
    // A null encoding falls back to "q". Any other string is kept as given, and one outside the
    // known tags fails later in Bind.
    v.type = encoding ? encoding : "q";
    v.integer = bits;
    return v;
}

KitUserDefaults::Value KitUserDefaults::Value::Float(float value)
{
    Value v;
    v.type = "f";
    v.real = value; // exact
    return v;
}

KitUserDefaults::Value KitUserDefaults::Value::Double(double value)
{
    Value v;
    v.type = "d";
    v.real = value;
    return v;
}

KitUserDefaults::Value KitUserDefaults::Value::Text(const std::string& bytes)
{
    Value v;
    // g_utf8_validate refuses zero bytes inside the given length.
    v.type = g_utf8_validate(bytes.data(), (gssize)bytes.size(), nullptr) ? "string" : "bytes";
    v.bytes = bytes;
    return v;
}

// The store -------------------------------------------------------------------

std::string KitUserDefaults::PathForBundle(const KitBundle& bundle)
{
    return KitFileManager::HomeDirectory(bundle) + "/Library/Preferences/preferences.sqlite3";
}

KitUserDefaults::KitUserDefaults(const std::string& path)
:   fPath(path),
    fBusyTimeoutMS(kDefaultBusyTimeoutMS),
    fDatabase(nullptr),
    fSelect(nullptr),
    fUpsert(nullptr),
    fInsertIfAbsent(nullptr),
    fDelete(nullptr)
{
}

KitUserDefaults::~KitUserDefaults()
{
    Close();
}

// Remembered so that a later Open applies it; an open connection takes it at once.
void KitUserDefaults::SetBusyTimeout(int milliseconds)
{
    fBusyTimeoutMS = milliseconds;
    if (fDatabase)
    {
        sqlite3_busy_timeout(fDatabase, milliseconds);
    }
}

std::string KitUserDefaults::LastError() const
{
    return fDatabase ? sqlite3_errmsg(fDatabase) : "the store is not open";
}

bool KitUserDefaults::Execute(const char* sql, std::string& error)
{
    char* message = nullptr;
    // SQLite allocates the message and it must be freed with sqlite3_free; when there is none, the
    // connection's own message stands in.
    if (SQLITE_OK != sqlite3_exec(fDatabase, sql, nullptr, nullptr, &message))
    {
        error = message ? message : LastError();
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool KitUserDefaults::Prepare(sqlite3_stmt*& statement, const char* sql, std::string& error)
{
    // A length of -1 reads sql up to its terminating zero. The statements are kept until Close, as
    // the persistent flag expects.
    if (SQLITE_OK != sqlite3_prepare_v3(fDatabase, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr))
    {
        error = LastError();
        return false;
    }
    return true;
}

bool KitUserDefaults::Open(std::string& error)
{
    // An open store keeps the statements prepared when it was opened; nothing is prepared again.
    if (fDatabase)
    {
        return true;
    }
    // Read-write when the file allows it, else read-only: reads still work
    // and writes fail with SQLite's reason.
    const bool ready = KitSqliteStore::Open(fPath, fBusyTimeoutMS,
                                            "PRAGMA synchronous = FULL;"
                                            "CREATE TABLE IF NOT EXISTS defaults"
                                            " (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
                                            fDatabase, error)
                       && Prepare(fSelect, "SELECT type, value FROM defaults WHERE key = ?1", error)
                       && Prepare(fUpsert, "INSERT OR REPLACE INTO defaults (key, type, value) VALUES (?1, ?2, ?3)",
                                  error)
                       && Prepare(fInsertIfAbsent, "INSERT OR IGNORE INTO defaults (key, type, value) VALUES (?1, ?2, ?3)",
                                  error)
                       && Prepare(fDelete, "DELETE FROM defaults WHERE key = ?1", error);
    // Any step may have failed after the connection or some statements were made; Close releases
    // them all and leaves fDatabase null for a retry.
    if (!ready)
    {
        Close();
        return false;
    }
    return true;
}

void KitUserDefaults::Close()
{
    // Statements are finalized before the connection is closed, because sqlite3_close refuses a
    // connection with statements still unfinalized; finalizing a null statement does nothing.
    for (sqlite3_stmt** statement : { &fSelect, &fUpsert, &fInsertIfAbsent, &fDelete })
    {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (fDatabase)
    {
        sqlite3_close(fDatabase);
        fDatabase = nullptr;
    }
}

void KitUserDefaults::Rollback()
{
    // Only while a transaction is open (autocommit off). Its result is ignored, since the caller
    // already reports the first failure.
    if (fDatabase && !sqlite3_get_autocommit(fDatabase))
    {
        sqlite3_exec(fDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool KitUserDefaults::Bind(sqlite3_stmt* statement, const std::string& key, const Value& value)
{
    // Reset and clear first, so nothing bound for an earlier value stays on the statement.
    // SQLITE_STATIC means key and value must outlive the step, and every caller steps at once.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (SQLITE_OK != sqlite3_bind_text(statement, 1, key.data(), (int)key.size(), SQLITE_STATIC)
        || SQLITE_OK != sqlite3_bind_text(statement, 2, value.type.data(), (int)value.type.size(), SQLITE_STATIC))
    {
        return false;
    }
    if (IsIntegerType(value.type))
    {
        return SQLITE_OK == sqlite3_bind_int64(statement, 3, value.integer);
    }
    if ("f" == value.type || "d" == value.type)
    {
        if (std::isnan(value.real))
        {
            // A float NaN is narrowed back to float, giving 4 bytes; a double gives 8.
            // SQLITE_TRANSIENT is needed because bits is destroyed on return, before the step.
            const std::string bits = "f" == value.type ? BytesOf<float, uint32_t>(float(value.real))
                                                       : BytesOf<double, uint64_t>(value.real);
            return SQLITE_OK == sqlite3_bind_blob(statement, 3, bits.data(), (int)bits.size(), SQLITE_TRANSIENT);
        }
        return SQLITE_OK == sqlite3_bind_double(statement, 3, value.real);
    }
    if ("string" == value.type)
    {
        return SQLITE_OK == sqlite3_bind_text64(statement, 3, value.bytes.data(), value.bytes.size(), SQLITE_STATIC,
                                                SQLITE_UTF8);
    }
    if ("bytes" == value.type)
    {
        return SQLITE_OK == sqlite3_bind_blob64(statement, 3, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
    }
    // An unknown tag fails here, which Write and AddObjectIfAbsent report as a type they cannot
    // store.
    return false;
}

KitUserDefaults::Status KitUserDefaults::Read(const std::string& key, Value& out, std::string& error)
{
    // Only parameter 1 is used and it is bound again on each call, so no clearing is needed.
    sqlite3_reset(fSelect);
    sqlite3_bind_text(fSelect, 1, key.data(), (int)key.size(), SQLITE_STATIC);
    const int rc = sqlite3_step(fSelect);
    if (SQLITE_DONE == rc)
    {
        sqlite3_reset(fSelect);
        return kNotFound;
    }
    if (SQLITE_ROW != rc)
    {
        error = LastError();
        sqlite3_reset(fSelect);
        return kFailed;
    }

    Value value;
    const unsigned char* type = sqlite3_column_text(fSelect, 0);
    // A NULL tag becomes empty, matches no branch below, and is returned as it is.
    value.type = type ? (const char*)type : "";
    const int storage = sqlite3_column_type(fSelect, 1);
    // The pointer is fetched before the byte count, the order SQLite asks for, so the count
    // describes those bytes.
    const unsigned char* blob = (const unsigned char*)sqlite3_column_blob(fSelect, 1);
    const size_t size = (size_t)sqlite3_column_bytes(fSelect, 1);
    bool matches = true;
    if (IsIntegerType(value.type))
    {
        // The integer is read anyway, but storage other than INTEGER makes the read fail.
        matches = SQLITE_INTEGER == storage;
        value.integer = sqlite3_column_int64(fSelect, 1);
    }
    else if ("f" == value.type || "d" == value.type)
    {
        const size_t width = "f" == value.type ? sizeof(float) : sizeof(double);
        // A blob of exactly the tag's width (4 for "f", 8 for "d") is a NaN that Bind stored as
        // bytes; any other value must be REAL or INTEGER, which column_double converts.
        if (SQLITE_BLOB == storage && size == width)
        {
            value.real = sizeof(float) == width ? double(ValueOf<float, uint32_t>(blob)) : ValueOf<double, uint64_t>(blob);
        }
        else
        {
            matches = SQLITE_FLOAT == storage || SQLITE_INTEGER == storage;
            value.real = sqlite3_column_double(fSelect, 1);
        }
    }
    else if (IsTextType(value.type))
    {
        matches = SQLITE_TEXT == storage || SQLITE_BLOB == storage;
        // A null pointer, from an empty or NULL value, gives empty bytes.
        value.bytes.assign(blob ? (const char*)blob : "", blob ? size : 0);
    }
    // Any other tag is answered as it is: the caller names what it cannot
    // read.
    sqlite3_reset(fSelect);
    // On a mismatch out is left as it was.
    if (!matches)
    {
        error = "the value stored under the key does not match its type '" + value.type + "'";
        return kFailed;
    }
    out = value;
    return kFound;
}

bool KitUserDefaults::Write(const std::string& key, const Value& value, std::string& error)
{
    if (!Bind(fUpsert, key, value))
    {
        error = "cannot store a value of type '" + value.type + "'";
        return false;
    }
    const int rc = sqlite3_step(fUpsert);
    if (SQLITE_DONE != rc)
    {
        error = LastError();
    }
    // Reset whatever the outcome, so the statement is ready for the next entry and does not hold
    // the transaction open.
    sqlite3_reset(fUpsert);
    return SQLITE_DONE == rc;
}

KitUserDefaults::Status KitUserDefaults::ObjectForKey(const std::string& key, Value& out, std::string& error)
{
    if (!Open(error))
    {
        return kFailed;
    }
    return Read(key, out, error);
}

bool KitUserDefaults::SetObjects(const std::vector<std::pair<std::string, Value>>& entries, bool& entryFailed,
                                 std::string& error)
{
    // Cleared first, so a failure to open or begin reports a store that could not be written.
    entryFailed = false;
    // IMMEDIATE takes the write lock at once, so that a second process waits
    // here instead of failing halfway.
    if (!Open(error) || !Execute("BEGIN IMMEDIATE", error))
    {
        return false;
    }
    for (const auto& entry : entries)
    {
        if (!Write(entry.first, entry.second, error))
        {
            // The first entry that fails undoes every earlier entry of the call.
            Rollback();
            entryFailed = true;
            return false;
        }
    }
    if (!Execute("COMMIT", error))
    {
        // A COMMIT that fails can leave the transaction open; rolling back keeps the next call
        // from starting inside it.
        Rollback();
        return false;
    }
    return true;
}

bool KitUserDefaults::RemoveObjects(const std::vector<std::string>& keys, std::string& error)
{
    if (!Open(error) || !Execute("BEGIN IMMEDIATE", error))
    {
        return false;
    }
    for (const std::string& key : keys)
    {
        sqlite3_reset(fDelete);
        sqlite3_bind_text(fDelete, 1, key.data(), (int)key.size(), SQLITE_STATIC);
        const int rc = sqlite3_step(fDelete);
        sqlite3_reset(fDelete);
        // Deleting a key that is not there still ends in SQLITE_DONE, which is why missing keys
        // are no error.
        if (SQLITE_DONE != rc)
        {
            error = LastError();
            Rollback();
            return false;
        }
    }
    if (!Execute("COMMIT", error))
    {
        Rollback();
        return false;
    }
    return true;
}

KitUserDefaults::Status KitUserDefaults::AddObjectIfAbsent(const std::string& key, const Value& value, Value& stored,
                                                           std::string& error)
{
    if (!Open(error) || !Execute("BEGIN IMMEDIATE", error))
    {
        return kFailed;
    }
    // Any code other than SQLITE_DONE serves here; it marks a failed bind so that status becomes
    // kFailed.
    int rc = SQLITE_MISUSE;
    if (Bind(fInsertIfAbsent, key, value))
    {
        rc = sqlite3_step(fInsertIfAbsent);
        if (SQLITE_DONE != rc)
        {
            error = LastError();
        }
    }
    else
    {
        error = "cannot store a value of type '" + value.type + "'";
    }
    sqlite3_reset(fInsertIfAbsent);
    // Read inside the same transaction, so the answer is whatever the row holds after the
    // insert-or-ignore: this value, or one stored before.
    Status status = SQLITE_DONE == rc ? Read(key, stored, error) : kFailed;
    // COMMIT is tried only when the read did not fail.
    if (kFailed == status || !Execute("COMMIT", error))
    {
        Rollback();
        return kFailed;
    }
    return status;
}

} // namespace Kel
