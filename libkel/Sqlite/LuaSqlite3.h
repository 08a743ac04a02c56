// Kel::LuaSqlite3: the `sqlite3` Lua module, the lsqlite3 interface games
// use, over the system's SQLite 3:
//
//     local db = sqlite3.open(system.pathForFile("data.db", system.DocumentsDirectory))
//     db:exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name)")
//     local stmt = db:prepare("INSERT INTO t (name) VALUES (?)")
//     stmt:bind(1, "x"); stmt:step(); stmt:finalize()
//     for row in db:nrows("SELECT * FROM t") do print(row.id, row.name) end
//     db:close()
//
// Module: open, open_memory, version, lversion, complete, and the result
// codes (OK ... DONE), open flags and column types as constants. Database:
// close, close_vm, isopen, exec (with a row callback), prepare, rows, nrows,
// urows, errcode / error_code, errmsg / error_message, last_insert_rowid,
// changes, total_changes, busy_timeout, interrupt, db_filename. Statements:
// see LuaSqlite3Statement. SQL functions, collations, hooks, backups and
// blob streams of lsqlite3 are not provided.
//
// Files stay inside the game's own folders, as system.pathForFile resolves
// them: a relative name is a file of the documents directory, an absolute
// path must lie in the documents, temporary, caches or application support
// directories (or, opened read-only, in the game's resources). Anything
// else, URI names included, fails as lsqlite3's open fails (nil,
// sqlite3.CANTOPEN, a message), and ATTACH and VACUUM INTO are held to the
// same folders. ":memory:" and "" (a private temporary database) are always
// allowed.
//
// A Lua error raised in an exec callback stops the statement and is raised
// again from exec once SQLite is out of the way; nothing unwinds through
// SQLite's own frames.
#ifndef KEL_SQLITE_LUASQLITE3_H
#define KEL_SQLITE_LUASQLITE3_H

#include <string>
#include <vector>

struct lua_State;
struct sqlite3;

namespace Kel {

class LuaSqlite3Statement;

// The database userdata.
struct LuaSqlite3Database
{
    sqlite3* fDatabase;                      // null once closed
    LuaSqlite3Statement* fStatements;        // open statements, newest first
    std::vector<std::string>* fWritableFolders;
    std::vector<std::string>* fReadOnlyFolders;
};

class LuaSqlite3
{
public:
    static const char kMetatableName[];

    // The module's opener: pushes the `sqlite3` table (also the global of
    // that name) and answers 1.
    static int Open(lua_State* L);

    // The open database at index; raises otherwise.
    static LuaSqlite3Database* CheckDatabase(lua_State* L, int index);

    // Where a game's database file may be: the real path of name, and
    // whether it may only be read. False (and why) when the name leads
    // outside the game's folders.
    static bool ResolvePath(const char* name, const std::vector<std::string>& writable,
                            const std::vector<std::string>& readOnly, std::string& path, bool& readOnlyFile,
                            std::string& why);
};

} // namespace Kel

#endif // KEL_SQLITE_LUASQLITE3_H
