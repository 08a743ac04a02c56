/*
 * Builds the Lua sqlite3 module. open and open_memory return a full userdata box that holds the
 * connection, its statement list and the game's folder lists, and the metatable routes database
 * methods to thin wrappers over the SQLite C API. Every file name passes through ResolvePath,
 * which keeps databases inside the game's writable folders, or read-only inside its resource
 * folder. The authorizer set on each connection applies the same check to ATTACH. LuaSqlite3::Open
 * must run before any database is made, because it registers the metatable that Box checks and
 * initializes the statement type.
 */
#include "Sqlite/LuaSqlite3.h"

#include "Core/String.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaStackGuard.h"
#include "PlatformInterface/MPlatform.h"
#include "Sqlite/LuaSqlite3Statement.h"

#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <sys/stat.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

const char LuaSqlite3::kMetatableName[] = "sqlite3.database";

namespace {

// Raises a Lua error unless the argument is a database userdata. A closed database still passes,
// which lets isopen, __gc and __tostring work on it.
LuaSqlite3Database* Box(lua_State* L, int index)
{
    return static_cast<LuaSqlite3Database*>(luaL_checkudata(L, index, LuaSqlite3::kMetatableName));
}

// Methods that need the live handle go through CheckDatabase, so calling them on a closed database
// raises instead.
sqlite3* Open(lua_State* L)
{
    return LuaSqlite3::CheckDatabase(L, 1)->fDatabase;
}

// Empty names and ':memory:' are treated alike: neither names a file in the game's folders, so the
// path checks skip both.
bool IsMemoryName(const char* name)
{
    return '\0' == name[0] || 0 == strcmp(name, ":memory:");
}

// The real path of an existing file or folder; empty when there is none.
std::string RealPath(const std::string& path)
{
    // realpath with a null buffer mallocs its answer, which is why it is freed after copying; it
    // fails for a path that does not exist.
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
    {
        return std::string();
    }
    std::string result(real);
    free(real);
    return result;
}

bool IsInside(const std::string& path, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
    {
        // The path must continue past the folder with a '/', so '/a/docs2/x' is not inside
        // '/a/docs', and the folder itself does not count. Empty entries, for folders that could
        // not be found, match nothing.
        if (!folder.empty() && 0 == path.compare(0, folder.size(), folder) && path.size() > folder.size()
            && '/' == path[folder.size()])
        {
            return true;
        }
    }
    return false;
}

// The game's folders as real paths: those a database may be written in,
// and those it may only be read from (the resources).
void GameFolders(lua_State* L, std::vector<std::string>& writable, std::vector<std::string>& readOnly)
{
    const MPlatform* platform = LuaContext::GetPlatform(L);
    if (!platform)
    {
        // With no platform both lists stay empty, and ResolvePath then refuses every name except
        // memory names.
        return;
    }
    // Documents first: relative names are files of the documents folder.
    static const int kWritable[] =
    {
        MPlatform::kDocumentsDir, MPlatform::kTmpDir, MPlatform::kCachesDir, MPlatform::kSystemCachesDir,
        MPlatform::kApplicationSupportDir,
    };
    for (int directory : kWritable)
    {
        String path(platform->GetAllocator());
        platform->PathForFile(nullptr, directory, 0, path);
        // Every directory gets an entry, even an empty one when its path is unknown or missing, so
        // the documents folder stays at the front where ResolvePath looks for it.
        writable.push_back(path.IsEmpty() ? std::string() : RealPath(path.GetString()));
    }
    String resources(platform->GetAllocator());
    platform->PathForFile(nullptr, MPlatform::kResourceDir, 0, resources);
    readOnly.push_back(resources.IsEmpty() ? std::string() : RealPath(resources.GetString()));
}

// ATTACH and VACUUM INTO write files: only inside the game's writable
// folders. The pragmas that move SQLite's own files elsewhere are refused.
int Authorize(void* user, int action, const char* first, const char*, const char*, const char*)
{
    const LuaSqlite3Database* database = static_cast<const LuaSqlite3Database*>(user);
    if (SQLITE_ATTACH == action)
    {
        // A null or memory name attaches nothing on disk, so it is allowed.
        if (!first || IsMemoryName(first))
        {
            return SQLITE_OK;
        }
        std::string path;
        std::string why;
        bool readOnlyFile = false;
        // No read-only folders are given, so a resource database can never be attached.
        static const std::vector<std::string> kNone;
        // SQLite resolves a relative name against the process's folder,
        // which is none of the game's: only absolute paths are checked.
        const bool allowed = '/' == first[0] && database->fWritableFolders
                             && LuaSqlite3::ResolvePath(first, *database->fWritableFolders, kNone, path,
                                                        readOnlyFile, why);
        // Resolving inside a writable folder is not enough: the name must already equal the
        // resolved real path. A name reached through a link or written with '..' is denied even
        // when it lands inside.
        return allowed && path == first ? SQLITE_OK : SQLITE_DENY;
    }
    if (SQLITE_PRAGMA == action && first
        && (0 == strcasecmp(first, "temp_store_directory") || 0 == strcasecmp(first, "data_store_directory")))
    {
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

// The box takes ownership of both folder lists, and CloseDatabase deletes them when it closes the
// connection. The authorizer gets the box's address, which holds because a Lua full userdata does
// not move. The box is left on the stack top as the openers' result.
void PushDatabase(lua_State* L, sqlite3* handle, std::vector<std::string>* writable, std::vector<std::string>* readOnly)
{
    LuaSqlite3Database* box = static_cast<LuaSqlite3Database*>(lua_newuserdata(L, sizeof(LuaSqlite3Database)));
    box->fDatabase = handle;
    box->fStatements = nullptr;
    box->fWritableFolders = writable;
    box->fReadOnlyFolders = readOnly;
    luaL_getmetatable(L, LuaSqlite3::kMetatableName);
    lua_setmetatable(L, -2);
    sqlite3_set_authorizer(handle, Authorize, box);
}

// What lsqlite3's open answers on failure: nil, the code and the message.
int OpenFailed(lua_State* L, int code, const char* message)
{
    lua_pushnil(L);
    lua_pushinteger(L, code);
    lua_pushstring(L, message);
    return 3;
}

// Finalizes the statements (all, or only those of db:rows and its
// siblings) and, when asked, closes the connection. Answers SQLite's code.
int CloseDatabase(lua_State* L, LuaSqlite3Database* box, bool temporaryOnly, bool close)
{
    // The next link is read before Finalize runs on the current statement, so the walk never reads
    // a statement after finalizing it.
    LuaSqlite3Statement* statement = box->fStatements;
    while (statement)
    {
        LuaSqlite3Statement* next = statement->fNext;
        if (!temporaryOnly || statement->fTemporary)
        {
            statement->Finalize(L);
        }
        statement = next;
    }
    // With close false only statements are touched. A second close answers SQLITE_OK without
    // calling SQLite, so __gc after an explicit close does nothing further.
    if (!close || !box->fDatabase)
    {
        return SQLITE_OK;
    }
    const int rc = sqlite3_close(box->fDatabase);
    box->fDatabase = nullptr;
    // The folder lists live exactly as long as the connection.
    delete box->fWritableFolders;
    delete box->fReadOnlyFolders;
    box->fWritableFolders = nullptr;
    box->fReadOnlyFolders = nullptr;
    return rc;
}

// exec's row callback runs Lua under a protected call: an error stops the
// statement (SQLite sees an abort) and waits on the stack until exec can
// raise it outside SQLite.
struct ExecState
{
    lua_State* L;
    // Stack indices, within exec's frame, of the Lua callback and of its first argument.
    int function;
    int data;
    // Set when the callback raised; the error message is then left on the Lua stack.
    bool failed;
};

// Calls function(data, columns, values, names), where values and names are 1-based arrays of text.
// A NULL column leaves a hole in values, so #values may be less than columns.
int ExecRow(void* user, int columns, char** values, char** names)
{
    ExecState* state = static_cast<ExecState*>(user);
    lua_State* L = state->L;
    lua_pushvalue(L, state->function);
    lua_pushvalue(L, state->data);
    lua_pushinteger(L, columns);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i)
    {
        if (values[i])
        {
            lua_pushstring(L, values[i]);
            lua_rawseti(L, -2, i + 1);
        }
    }
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i)
    {
        lua_pushstring(L, names[i]);
        lua_rawseti(L, -2, i + 1);
    }
    // The protected call keeps a Lua error from unwinding through SQLite's C frames.
    if (0 != lua_pcall(L, 4, 1, 0))
    {
        state->failed = true; // the error stays on top
        return SQLITE_ABORT;
    }
    // As lsqlite3: the callback continues the statement by answering 0.
    const bool proceed = lua_isnumber(L, -1) && 0 == lua_tonumber(L, -1);
    lua_pop(L, 1);
    return proceed ? SQLITE_OK : SQLITE_ABORT;
}

// Module functions ------------------------------------------------------------

int OpenFile(lua_State* L)
{
    const char* name = LuaArgs::CheckString(L, 1);
    // The access mode SQLite accepts (one of three) and the flags a game may
    // ask for; URI names never.
    const lua_Integer asked = LuaArgs::OptInteger(L, 2, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0, INT_MAX);
    // With the default READWRITE|CREATE both bits are kept. READONLY|CREATE drops CREATE and opens
    // read-only. Any bit outside the four listed here, such as SQLITE_OPEN_URI, is dropped.
    const int extra = int(asked) & (SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE
                                    | SQLITE_OPEN_PRIVATECACHE);
    int flags = (asked & SQLITE_OPEN_READWRITE)
                    ? SQLITE_OPEN_READWRITE | (int(asked) & SQLITE_OPEN_CREATE)
                    : SQLITE_OPEN_READONLY;

    // The lists are on the heap because the box keeps them. Each failure path below deletes them,
    // and success hands them to PushDatabase.
    std::vector<std::string>* writable = new std::vector<std::string>();
    std::vector<std::string>* readOnly = new std::vector<std::string>();
    GameFolders(L, *writable, *readOnly);
    std::string path;
    std::string why;
    bool readOnlyFile = false;
    if (!LuaSqlite3::ResolvePath(name, *writable, *readOnly, path, readOnlyFile, why))
    {
        delete writable;
        delete readOnly;
        const std::string message = "unable to open database file: " + why;
        return OpenFailed(L, SQLITE_CANTOPEN, message.c_str());
    }
    if (readOnlyFile)
    {
        flags = SQLITE_OPEN_READONLY; // the game's own folder is never written
    }
    sqlite3* handle = nullptr;
    // SQLite opens the resolved real path, not the game's name, so the file opened is the one that
    // was checked.
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags | extra, nullptr);
    if (SQLITE_OK != rc)
    {
        // On failure SQLite may still hand back a handle. Its message is copied before the handle
        // is closed, and sqlite3_close also accepts null.
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        delete writable;
        delete readOnly;
        return OpenFailed(L, rc, message.c_str());
    }
    PushDatabase(L, handle, writable, readOnly);
    return 1;
}

int OpenMemory(lua_State* L)
{
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (SQLITE_OK != rc)
    {
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        return OpenFailed(L, rc, message.c_str());
    }
    // No name is resolved here, yet the folder lists are still filled so that the authorizer can
    // check ATTACH on this connection.
    std::vector<std::string>* writable = new std::vector<std::string>();
    std::vector<std::string>* readOnly = new std::vector<std::string>();
    GameFolders(L, *writable, *readOnly);
    PushDatabase(L, handle, writable, readOnly);
    return 1;
}

int Version(lua_State* L)
{
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int LibraryVersion(lua_State* L)
{
    // Reports the binding's own version string, not SQLite's.
    lua_pushliteral(L, "0.9.5");
    return 1;
}

int Complete(lua_State* L)
{
    // sqlite3_complete answers nonzero when the text ends in a complete SQL statement; the C int
    // becomes a Lua boolean.
    lua_pushboolean(L, sqlite3_complete(LuaArgs::CheckString(L, 1)));
    return 1;
}

// Database methods --------------------------------------------------------------

int IsOpen(lua_State* L)
{
    // Box rather than CheckDatabase, so a closed database answers false instead of raising.
    lua_pushboolean(L, nullptr != Box(L, 1)->fDatabase);
    return 1;
}

int Close(lua_State* L)
{
    lua_pushinteger(L, CloseDatabase(L, LuaSqlite3::CheckDatabase(L, 1), false, true));
    return 1;
}

int CloseStatements(lua_State* L)
{
    // A true argument 2 finalizes only the temporary statements, those of rows, nrows and urows;
    // the connection stays open either way.
    lua_pushinteger(L, CloseDatabase(L, LuaSqlite3::CheckDatabase(L, 1), LuaArgs::Truth(L, 2), false));
    return 1;
}

int Exec(lua_State* L)
{
    sqlite3* handle = Open(L);
    const char* sql = LuaArgs::CheckString(L, 2);
    if (lua_isnoneornil(L, 3))
    {
        // With no callback, sqlite3_exec runs every statement in the text and only its code comes
        // back.
        lua_pushinteger(L, sqlite3_exec(handle, sql, nullptr, nullptr, nullptr));
        return 1;
    }
    LuaArgs::CheckFunction(L, 3);
    // Argument 4, the callback's first argument, may be absent: it reads
    // as nil, and the stack keeps the depth the call gave it.
    ExecState state = { L, 3, 4, false };
    const int rc = sqlite3_exec(handle, sql, ExecRow, &state, nullptr);
    if (state.failed)
    {
        // lua_error raises the message ExecRow left on top. Raising inside the callback would have
        // jumped across sqlite3_exec; here the code is not pushed.
        lua_error(L); // the callback's error, now that SQLite is done
    }
    lua_pushinteger(L, rc);
    return 1;
}

int Prepare(lua_State* L)
{
    sqlite3* handle = Open(L);
    size_t length = 0;
    const char* sql = LuaArgs::CheckString(L, 2, &length);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The byte length is passed, clamped to INT_MAX, so SQLite stops at the Lua string's end even
    // with embedded zeros. Only the first statement is compiled.
    const int rc = sqlite3_prepare_v2(handle, sql, (int)(length < INT_MAX ? length : INT_MAX), &statement, &tail);
    if (SQLITE_OK != rc)
    {
        // Failure answers nil and the code, with no message; errmsg gives the text.
        lua_pushnil(L);
        lua_pushinteger(L, rc);
        return 2;
    }
    LuaSqlite3Statement::Push(L, 1, statement, false);
    // The text after the first statement comes back so that a caller can prepare the rest in turn;
    // it is an empty string when nothing follows.
    lua_pushstring(L, tail ? tail : "");
    return 2;
}

int RowIterator(lua_State* L, lua_CFunction iterate)
{
    sqlite3* handle = Open(L);
    size_t length = 0;
    const char* sql = LuaArgs::CheckString(L, 2, &length);
    sqlite3_stmt* statement = nullptr;
    if (SQLITE_OK != sqlite3_prepare_v2(handle, sql, (int)(length < INT_MAX ? length : INT_MAX), &statement, nullptr))
    {
        // A SQL error raises here rather than returning nil, so a for loop gets an error instead
        // of a nil iterator.
        LuaArgs::Raise(L, "%s", sqlite3_errmsg(handle));
    }
    lua_pushcfunction(L, iterate);
    // Iterator and statement form the pair a generic for uses. The statement is marked temporary,
    // so close_vm(true) can finalize it.
    LuaSqlite3Statement::Push(L, 1, statement, true);
    return 2;
}

// The three share RowIterator and differ only in the iterator they pass.
int Rows(lua_State* L) { return RowIterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateArrayRows)); }
int Nrows(lua_State* L) { return RowIterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateNamedRows)); }
int Urows(lua_State* L) { return RowIterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateUnpackedRows)); }

int ErrorCode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(Open(L)));
    return 1;
}

int ErrorMessage(lua_State* L)
{
    lua_pushstring(L, sqlite3_errmsg(Open(L)));
    return 1;
}

int LastInsertRowid(lua_State* L)
{
    // The 64-bit rowid becomes a lua_Number, so values beyond 2^53 lose precision.
    lua_pushnumber(L, lua_Number(sqlite3_last_insert_rowid(Open(L))));
    return 1;
}

int Changes(lua_State* L)
{
    lua_pushinteger(L, sqlite3_changes(Open(L)));
    return 1;
}

int TotalChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(Open(L)));
    return 1;
}

int BusyTimeout(lua_State* L)
{
    sqlite3* handle = Open(L);
    // Fractions are truncated and the value is checked against int range before the cast; SQLite
    // turns the busy handler off for zero or less.
    const lua_Integer milliseconds = LuaArgs::CheckInteger(L, 2, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction);
    lua_pushinteger(L, sqlite3_busy_timeout(handle, (int)milliseconds));
    return 1;
}

int Interrupt(lua_State* L)
{
    // A statement running on this connection stops with SQLITE_INTERRUPT at its next check.
    sqlite3_interrupt(Open(L));
    return 0;
}

int DatabaseFilename(lua_State* L)
{
    sqlite3* handle = Open(L);
    // Argument 2 names the database, 'main' by default. nil comes back when SQLite answers null,
    // as for a name that is not attached.
    const char* name = sqlite3_db_filename(handle, LuaArgs::OptString(L, 2, "main"));
    if (name)
    {
        lua_pushstring(L, name);
    }
    else
    {
        lua_pushnil(L);
    }
    return 1;
}

int Collect(lua_State* L)
{
    LuaSqlite3Database* box = Box(L, 1);
    // __gc closes a connection that is still open and discards SQLite's answer, since a finalizer
    // has no caller to report to.
    CloseDatabase(L, box, false, true);
    return 0;
}

int ToString(lua_State* L)
{
    LuaSqlite3Database* box = Box(L, 1);
    if (box->fDatabase)
    {
        // %p shows the box's address, which stays the same for the userdata's life.
        lua_pushfstring(L, "sqlite database (%p)", static_cast<void*>(box));
    }
    else
    {
        lua_pushliteral(L, "sqlite database (closed)");
    }
    return 1;
}

// Expects the module table on the stack top, where luaL_register left it, and sets each code as
// one of its fields.
void SetConstants(lua_State* L)
{
    static const struct { const char* name; int value; } kConstants[] =
    {
        { "OK", SQLITE_OK }, { "ERROR", SQLITE_ERROR }, { "INTERNAL", SQLITE_INTERNAL }, { "PERM", SQLITE_PERM },
        { "ABORT", SQLITE_ABORT }, { "BUSY", SQLITE_BUSY }, { "LOCKED", SQLITE_LOCKED }, { "NOMEM", SQLITE_NOMEM },
        { "READONLY", SQLITE_READONLY }, { "INTERRUPT", SQLITE_INTERRUPT }, { "IOERR", SQLITE_IOERR },
        { "CORRUPT", SQLITE_CORRUPT }, { "NOTFOUND", SQLITE_NOTFOUND }, { "FULL", SQLITE_FULL },
        { "CANTOPEN", SQLITE_CANTOPEN }, { "PROTOCOL", SQLITE_PROTOCOL }, { "EMPTY", SQLITE_EMPTY },
        { "SCHEMA", SQLITE_SCHEMA }, { "TOOBIG", SQLITE_TOOBIG }, { "CONSTRAINT", SQLITE_CONSTRAINT },
        { "MISMATCH", SQLITE_MISMATCH }, { "MISUSE", SQLITE_MISUSE }, { "NOLFS", SQLITE_NOLFS },
        { "AUTH", SQLITE_AUTH }, { "FORMAT", SQLITE_FORMAT }, { "RANGE", SQLITE_RANGE },
        { "NOTADB", SQLITE_NOTADB }, { "ROW", SQLITE_ROW }, { "DONE", SQLITE_DONE },
        { "OPEN_READONLY", SQLITE_OPEN_READONLY }, { "OPEN_READWRITE", SQLITE_OPEN_READWRITE },
        { "OPEN_CREATE", SQLITE_OPEN_CREATE }, { "OPEN_NOMUTEX", SQLITE_OPEN_NOMUTEX },
        { "OPEN_FULLMUTEX", SQLITE_OPEN_FULLMUTEX }, { "OPEN_SHAREDCACHE", SQLITE_OPEN_SHAREDCACHE },
        { "OPEN_PRIVATECACHE", SQLITE_OPEN_PRIVATECACHE },
        { "INTEGER", SQLITE_INTEGER }, { "FLOAT", SQLITE_FLOAT }, { "TEXT", SQLITE_TEXT }, { "BLOB", SQLITE_BLOB },
        { "NULL", SQLITE_NULL },
    };
    for (const auto& c : kConstants)
    {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
}

} // anonymous namespace

// Using a database after close therefore raises a Lua error, and no null handle ever reaches
// SQLite.
LuaSqlite3Database* LuaSqlite3::CheckDatabase(lua_State* L, int index)
{
    LuaSqlite3Database* box = Box(L, index);
    if (!box->fDatabase)
    {
        LuaArgs::Raise(L, "attempt to use closed sqlite3 database");
    }
    return box;
}

// A relative name is joined to the first writable folder, the folder part is resolved with
// realpath, and a final link is followed. The result must lie below a writable folder, or below a
// resource folder, read-only. Example: 'save.db' with documents at /d becomes /d/save.db, and
// '/d/../r/x.db' resolves to /r/x.db, read-only when /r is the resource folder.
bool LuaSqlite3::ResolvePath(const char* name, const std::vector<std::string>& writable,
                             const std::vector<std::string>& readOnly, std::string& path, bool& readOnlyFile,
                             std::string& why)
{
    readOnlyFile = false;
    if (!name)
    {
        why = "no file name";
        return false;
    }
    if (IsMemoryName(name))
    {
        // Memory names pass unchanged, and OpenFile hands them to SQLite as given.
        path = name;
        return true;
    }
    if (0 == strncmp(name, "file:", 5))
    {
        // file: names are refused, and OpenFile never sets SQLITE_OPEN_URI either.
        why = "URI file names are not supported";
        return false;
    }
    std::string candidate = name;
    if ('/' != name[0])
    {
        if (writable.empty() || writable.front().empty())
        {
            why = "the game has no documents folder";
            return false;
        }
        candidate = writable.front() + "/" + name;
    }
    // A '/' is always found, since candidate is absolute or was joined with one. A slash at 0
    // means the file sits directly in '/'.
    const size_t slash = candidate.find_last_of('/');
    const std::string base = candidate.substr(slash + 1);
    // A trailing slash, '.' or '..' leaves no file name; '/d/saves/', for example, gives an empty
    // base.
    if (base.empty() || "." == base || ".." == base)
    {
        why = std::string("'") + name + "' names a folder";
        return false;
    }
    // Only the folder must exist. The file may be new, which is how a database gets created.
    const std::string folder = RealPath(slash ? candidate.substr(0, slash) : std::string("/"));
    if (folder.empty())
    {
        why = std::string("the folder of '") + name + "' does not exist";
        return false;
    }
    std::string real = folder + "/" + base;
    struct stat info;
    // lstat looks at the link itself. A missing file is no error here: its path is checked as it
    // would be made.
    if (0 == lstat(real.c_str(), &info) && S_ISLNK(info.st_mode))
    {
        // A link is where it leads.
        const std::string target = RealPath(real);
        if (target.empty())
        {
            why = std::string("'") + name + "' is a broken link";
            return false;
        }
        real = target;
    }
    // Writable folders are tried first, so a file inside both kinds opens read-write.
    if (IsInside(real, writable))
    {
        path = real;
        return true;
    }
    if (IsInside(real, readOnly))
    {
        path = real;
        readOnlyFile = true;
        return true;
    }
    why = std::string("'") + name + "' is outside the game's folders";
    return false;
}

int LuaSqlite3::Open(lua_State* L)
{
    static const luaL_Reg kModule[] =
    {
        { "open", KEL_LUA_CHECKED(OpenFile) },
        { "open_memory", KEL_LUA_CHECKED(OpenMemory) },
        { "version", KEL_LUA_CHECKED(Version) },
        { "lversion", KEL_LUA_CHECKED(LibraryVersion) },
        { "complete", KEL_LUA_CHECKED(Complete) },
        { nullptr, nullptr }
    };
    static const luaL_Reg kMethods[] =
    {
        { "isopen", KEL_LUA_CHECKED(IsOpen) },
        { "close", KEL_LUA_CHECKED(Close) },
        { "close_vm", KEL_LUA_CHECKED(CloseStatements) },
        { "exec", KEL_LUA_CHECKED(Exec) },
        { "execute", KEL_LUA_CHECKED(Exec) },
        { "prepare", KEL_LUA_CHECKED(Prepare) },
        { "rows", KEL_LUA_CHECKED(Rows) },
        { "nrows", KEL_LUA_CHECKED(Nrows) },
        { "urows", KEL_LUA_CHECKED(Urows) },
        { "errcode", KEL_LUA_CHECKED(ErrorCode) },
        { "error_code", KEL_LUA_CHECKED(ErrorCode) },
        { "errmsg", KEL_LUA_CHECKED(ErrorMessage) },
        { "error_message", KEL_LUA_CHECKED(ErrorMessage) },
        { "last_insert_rowid", KEL_LUA_CHECKED(LastInsertRowid) },
        { "changes", KEL_LUA_CHECKED(Changes) },
        { "total_changes", KEL_LUA_CHECKED(TotalChanges) },
        { "busy_timeout", KEL_LUA_CHECKED(BusyTimeout) },
        { "interrupt", KEL_LUA_CHECKED(Interrupt) },
        { "db_filename", KEL_LUA_CHECKED(DatabaseFilename) },
        { nullptr, nullptr }
    };
    // luaL_newmetatable answers false when the metatable already exists, so it is filled only once
    // per state.
    if (luaL_newmetatable(L, kMetatableName))
    {
        // Methods sit in an __index table, so database:exec(...) finds them there. execute,
        // error_code and error_message are aliases of exec, errcode and errmsg.
        lua_newtable(L);
        luaL_register(L, nullptr, kMethods);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, KEL_LUA_CHECKED(Collect));
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, KEL_LUA_CHECKED(ToString));
        lua_setfield(L, -2, "__tostring");
    }
    // Pops the metatable, which is pushed whether it is new or already existed.
    lua_pop(L, 1);
    LuaSqlite3Statement::Initialize(L);

    // luaL_register makes or reuses the global sqlite3 table and leaves it on top for SetConstants
    // and as the return value.
    luaL_register(L, "sqlite3", kModule);
    SetConstants(L);
    return 1;
}

} // namespace Kel
