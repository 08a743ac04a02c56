// Kel::LuaSqlite3Statement: a prepared statement of the `sqlite3` module as
// Lua holds it (a full userdata): bind, step, reset, finalize, the column
// readers and the row iterators of lsqlite3.
//
// A statement belongs to its database: it keeps the database's userdata
// alive (a registry reference) while it is open, and the database finalizes
// every statement still open when it closes, so that no statement outlives
// the connection it was prepared on. A finalized statement answers
// sqlite3.MISUSE from step, reset and the binders, and its column readers
// raise "attempt to use closed sqlite3 statement".
#ifndef KEL_SQLITE_LUASQLITE3STATEMENT_H
#define KEL_SQLITE_LUASQLITE3STATEMENT_H

struct lua_State;
struct sqlite3_stmt;

namespace Kel {

struct LuaSqlite3Database;

class LuaSqlite3Statement
{
public:
    static const char kMetatableName[];

    // Rows as they reach Lua: an array of the columns, a table by column
    // name, or the values themselves.
    enum RowShape
    {
        kArrayRow,
        kNamedRow,
        kUnpackedRow,
    };

    // Registers the metatable with the methods.
    static void Initialize(lua_State* L);

    // A new statement userdata (pushed) over the prepared statement, owned
    // from now on, for the database userdata at databaseIndex. A temporary
    // statement (made by db:rows and its siblings) is finalized by its
    // iterator once the rows are done.
    static LuaSqlite3Statement* Push(lua_State* L, int databaseIndex, sqlite3_stmt* statement, bool temporary);
    // The open statement at index; raises otherwise.
    static LuaSqlite3Statement* Check(lua_State* L, int index);

    // Finalizes the statement and lets go of its database; answers
    // SQLite's code. Safe on a closed statement (answers OK).
    int Finalize(lua_State* L);

    // The iterator function of rows, nrows and urows: (statement) -> the
    // next row, nothing after the last. Errors raise SQLite's message.
    static int IterateArrayRows(lua_State* L);
    static int IterateNamedRows(lua_State* L);
    static int IterateUnpackedRows(lua_State* L);

    // Pushes the values of the current row; answers how many were pushed.
    static int PushRow(lua_State* L, sqlite3_stmt* statement, RowShape shape);
    // Pushes one column's value: numbers, strings (text and blobs, every
    // byte) or nil.
    static void PushColumn(lua_State* L, sqlite3_stmt* statement, int column);
    // Binds the Lua value at index to parameter n; answers SQLite's code.
    // Values that no column can hold raise the argument error for index.
    static int Bind(lua_State* L, sqlite3_stmt* statement, int n, int index);

    sqlite3_stmt* fStatement;
    LuaSqlite3Database* fDatabase; // null once finalized
    LuaSqlite3Statement* fPrevious;
    LuaSqlite3Statement* fNext;
    int fDatabaseRef;
    bool fTemporary;

private:
    static int IterateRows(lua_State* L, RowShape shape);
};

} // namespace Kel

#endif // KEL_SQLITE_LUASQLITE3STATEMENT_H
