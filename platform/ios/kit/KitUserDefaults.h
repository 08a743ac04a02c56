// Kel::KitUserDefaults: the kit's user-defaults store: typed values under
// text keys, kept in one SQLite file per game (in its home, under
// Library/Preferences) across restarts and crashes.
//
// One row per key: the key, a type tag and the value in a column without
// type affinity, so that SQLite stores what it is given. The tags are the
// number encodings "B" (boolean), "c", "s", "i", "q" (signed 8, 16, 32, 64
// bits), "C", "S", "I", "Q" (unsigned), "f", "d" (float, double), and
// "string" (UTF-8 text) and "bytes" (any other text). Every value reads back
// exactly as it was written: unsigned 64-bit values travel as their bits,
// and a NaN (which SQLite would store as NULL) is kept as its IEEE bytes.
//
// Keys and values are bound parameters, never SQL text. Every write is one
// transaction, committed durably (synchronous FULL): a process killed after
// a write returned loses nothing, and a write that fails leaves nothing of
// itself. Two processes of one game share the file: a busy store is waited
// for (the busy timeout) instead of failing.
//
// The file is opened on first use and kept open. When it cannot be opened or
// is not a database the operation fails with SQLite's reason and the next
// one tries again; the file is never deleted or replaced.
#ifndef KEL_PLATFORM_IOS_KIT_KITUSERDEFAULTS_H
#define KEL_PLATFORM_IOS_KIT_KITUSERDEFAULTS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Kel {

class KitBundle;

class KitUserDefaults
{
public:
    // A stored value: its type tag and contents. The integer types and "B"
    // keep their value in integer (the unsigned ones as their bits), "f"
    // and "d" in real, "string" and "bytes" in bytes.
    struct Value
    {
        std::string type;
        int64_t integer = 0;
        double real = 0.0;
        std::string bytes;

        static Value Boolean(bool value);
        // encoding: one of "c", "s", "i", "q", "C", "S", "I", "Q".
        static Value Integer(const char* encoding, int64_t bits);
        static Value Float(float value);
        static Value Double(double value);
        // "string" when the bytes are UTF-8 without zero bytes, else "bytes".
        static Value Text(const std::string& bytes);
    };

    enum Status
    {
        kFound,
        kNotFound,
        kFailed,
    };

    enum { kDefaultBusyTimeoutMS = 5000 };

    // The store of a bundle's home: Library/Preferences/preferences.sqlite3.
    static std::string PathForBundle(const KitBundle& bundle);

    explicit KitUserDefaults(const std::string& path);
    ~KitUserDefaults();
    KitUserDefaults(const KitUserDefaults&) = delete;
    KitUserDefaults& operator=(const KitUserDefaults&) = delete;

    const std::string& Path() const { return fPath; }
    // How long a busy store is waited for.
    void SetBusyTimeout(int milliseconds);

    // On kFailed, error says why.
    Status ObjectForKey(const std::string& key, Value& out, std::string& error);
    // All the entries or none. False and the reason when nothing was
    // written; entryFailed tells a value that could not be stored from a
    // store that could not be written.
    bool SetObjects(const std::vector<std::pair<std::string, Value>>& entries, bool& entryFailed,
                    std::string& error);
    // Keys that are not there are no error.
    bool RemoveObjects(const std::vector<std::string>& keys, std::string& error);
    // Stores value unless the key holds one, and answers what the key holds
    // then, in one transaction: two processes that race agree on one value.
    Status AddObjectIfAbsent(const std::string& key, const Value& value, Value& stored, std::string& error);
    // Opens the file unless it is open: false and the reason when the store
    // cannot be reached (every operation does this first).
    bool Open(std::string& error);

private:
    void Close();
    bool Execute(const char* sql, std::string& error);
    bool Prepare(sqlite3_stmt*& statement, const char* sql, std::string& error);
    bool Bind(sqlite3_stmt* statement, const std::string& key, const Value& value);
    Status Read(const std::string& key, Value& out, std::string& error);
    bool Write(const std::string& key, const Value& value, std::string& error);
    void Rollback();
    std::string LastError() const;

    std::string fPath;
    int fBusyTimeoutMS;
    sqlite3* fDatabase;
    sqlite3_stmt* fSelect;
    sqlite3_stmt* fUpsert;
    sqlite3_stmt* fInsertIfAbsent;
    sqlite3_stmt* fDelete;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITUSERDEFAULTS_H
