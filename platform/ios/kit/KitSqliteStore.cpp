/*
 * Opens an SQLite store in one step. It makes the parent folder, opens the file read-write with
 * creation, sets the busy timeout and runs the setup statements. On any failure it closes and
 * nulls the handle and fills error.
 */
#include "platform/ios/kit/KitSqliteStore.h"

#include "platform/ios/kit/KitFileManager.h"

#include <sqlite3.h>

namespace Kel {

bool KitSqliteStore::Open(const std::string& path, int busyMS, const char* setup, sqlite3*& database,
                          std::string& error)
{
    database = nullptr;
    const size_t slash = path.find_last_of('/');
    // slash > 0 skips a file at the root ("/x.db") and a bare file name; neither has a folder to
    // make.
    if (slash != std::string::npos && slash > 0)
    {
        std::string folderError;
        if (!KitFileManager::CreateDirectoryAtPath(path.substr(0, slash).c_str(), true, folderError))
        {
            error = "cannot make its folder: " + folderError;
            return false;
        }
    }
    const int rc = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (SQLITE_OK != rc)
    {
        // sqlite3_open_v2 usually hands back a handle even on failure. That handle carries the
        // detailed message and must still be closed; sqlite3_close accepts null.
        error = database ? sqlite3_errmsg(database) : sqlite3_errstr(rc);
        sqlite3_close(database);
        database = nullptr;
        return false;
    }
    // Waits up to busyMS for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(database, busyMS);
    // The setup is the first look at the file: a file that is not a
    // database fails here, before anything could write to it.
    char* message = nullptr;
    if (setup && SQLITE_OK != sqlite3_exec(database, setup, nullptr, nullptr, &message))
    {
        error = message ? message : sqlite3_errmsg(database);
        // The message was allocated by sqlite3_exec; sqlite3_free also accepts null.
        sqlite3_free(message);
        sqlite3_close(database);
        database = nullptr;
        return false;
    }
    return true;
}

} // namespace Kel
