// Kel::KitSqliteStore: opens a store of the game's data, an SQLite file
// under the game's home, the one way every store of the kit and its
// clients does.
#ifndef KEL_PLATFORM_IOS_KIT_KITSQLITESTORE_H
#define KEL_PLATFORM_IOS_KIT_KITSQLITESTORE_H

#include <string>

struct sqlite3;

namespace Kel {

class KitSqliteStore
{
public:
    // Makes the file's folder, opens the file read-write (making it), waits
    // up to busyMS for another process's lock and runs setup, the store's
    // pragmas and schema (statements separated by ';'). On failure nothing
    // stays open, database is null and error says why.
    static bool Open(const std::string& path, int busyMS, const char* setup, sqlite3*& database, std::string& error);
};

} // namespace Kel

#endif
